/*
 * Loads and stores sensor formats, supplies the sensor and unit choices of a channel, switches
 * channels to volts, and checks expiry dates. The choice functions work in pairs through display
 * texts: SensorChoiceItem writes the entry from which LoadChosenSensor takes a file name, and
 * UnitChoiceTexts writes the entries ChooseUnitForChannel compares. KV4FmtLine builds the text
 * that ReplaceKV4FmtLine can put into a file. No state is kept between calls; each function works
 * on the objects and folders it is given.
 */
#include "sensors/FormatSelection.h"

#include <algorithm>
#include <exception>
#include <system_error>

#include "sensors/SensorFormatTexts.h"
#include "util/FileUtils.h"
#include "util/IniFile.h"
#include "util/NumberText.h"
#include "util/StringUtils.h"

namespace fs = std::filesystem;

namespace {

bool Exists(const fs::path& p) {
    std::error_code ec;
    return fs::exists(p, ec) && !fs::is_directory(p, ec);
}

// A sensor copied through its INI form, as the volts switch does.
bool CopyThroughIni(TOrmSensor& from, TOrmSensor& to) {
    // Writing and reading back carries over what the INI form stores. A failed save returns before
    // the target is touched.
    TIniFile ini;
    if (!from.SaveToIni(ini, "")) return false;
    to.LoadFromIni(ini, "");
    return true;
}

}  // namespace

TFormatLoadResult LoadFormatFileIntoCurrent(TOrmSensorFormat& format, const std::string& fileName,
                                            const fs::path& projectFolder, const fs::path& samplesFolder) {
    TFormatLoadResult result;
    fs::path path = PathFromStored(fileName);
    const std::string shortName = ExtractFileName(fileName);
    // A missing file is replaced by the sample of the same short name, copied into the project's
    // "FMT" folder. For a stored "/old/FMT/a.sff" the sample "a.sff" becomes <project>/FMT/a.sff,
    // and from here on that copy is the file loaded and reported.
    if (!Exists(path)) {
        const fs::path sample = samplesFolder / shortName;
        if (shortName.empty() || !Exists(sample)) {
            result.Error = "Could not load " + fileName + " the file does not exist";
            return result;
        }
        try {
            const fs::path target = projectFolder / "FMT" / shortName;
            fs::create_directories(target.parent_path());
            WriteFileAtomic(target, ReadFileBytes(sample));
            path = target;
        } catch (const std::exception& e) {
            result.Error = "Could not load " + fileName;
            result.Detail = e.what();
            return result;
        }
    }
    result.FileName = path.string();
    std::string text;
    try {
        text = ReadFileText(path);
    } catch (const std::exception& e) {
        result.Error = "Could not load " + result.FileName;
        result.Detail = e.what();
        return result;
    }
    // Filled before the text is interpreted, so the bytes are in the result even when the format
    // cannot be decoded.
    result.FileBytes.assign(text.begin(), text.end());
    std::string detail;
    // The content decides between the two readers, not the extension.
    const bool ok = IsSensorFmtFileText(text) ? format.LoadSensorFmtFile(result.FileName, "", &detail)
                                              : format.LoadKV4FmtFile(result.FileName, "", &detail);
    if (!ok) {
        result.Error = "Could not load " + result.FileName;
        result.Detail = detail;
        return result;
    }
    result.Ok = true;
    result.ShowName = !SameText(ExtractFileNameNoExt(result.FileName), "TEMPFMTFILE");
    return result;
}

bool FormatFileBytes(TOrmSensorFormat& format, std::vector<uint8_t>& bytes, std::string* error) {
    try {
        TIniFile ini;
        format.SaveToIniFile(ini);
        const std::string text = ini.SaveToText();
        // Assigned last, so an exception while the text is being built leaves the caller's bytes
        // as they were.
        bytes.assign(text.begin(), text.end());
        return true;
    } catch (const std::exception& e) {
        if (error) *error = std::string("Could not store the sensor format: ") + e.what();
        return false;
    }
}

TSensorChoiceLists BuildSensorChoiceLists(const fs::path& projectFolder) {
    TSensorChoiceLists lists;
    const fs::path folder = projectFolder / "SEN";
    std::error_code ec;
    fs::create_directories(folder, ec);
    // An existing folder is no error for create_directories; the second test catches a path that
    // is there but is not a folder.
    if (ec || !fs::is_directory(folder, ec)) {
        lists.Error = "Could not create sensor directory in current project path";
        return lists;
    }
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (entry.is_regular_file(ec) && SameText(entry.path().extension().string(), ".sen"))
            files.push_back(entry.path());
    // Directory iteration has no defined order, so the sort is what keeps the lists in the same
    // order from one call to the next.
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        TOrmSensor sensor;
        // A sensor file that does not open is left out without stopping the list.
        if (!sensor.OpenFile(file.string())) continue;
        const std::string item = SensorChoiceItem(sensor, file.string());
        // Types 0 and 1 share the analog list and type 3 goes to the strobe list; a sensor of
        // another type appears in neither.
        if (sensor.SensorType == 0 || sensor.SensorType == 1)
            lists.Analog.push_back(item);
        else if (sensor.SensorType == 3)
            lists.Strobe.push_back(item);
    }
    return lists;
}

std::string SensorChoiceItem(const TOrmSensor& sensor, const std::string& sensorFileName) {
    const std::string fileName = Trim(ExtractFileNameNoExt(sensorFileName));
    // A sensor named "Wind" in "Wind.sen" is listed as "Wind"; named "Gust" in the same file it
    // becomes "Gust (Wind)", so the file can still be found from the entry.
    if (SameText(fileName, Trim(sensor.Name))) return sensor.Name;
    return sensor.Name + " (" + fileName + ")";
}

std::string SensorChoiceShortName(const std::string& item) {
    // Searching from the end skips parentheses inside the sensor's name: "Temp (C) (probe1)" gives
    // "probe1". Text without a pair in the right order is returned whole.
    const size_t open = item.rfind('(');
    const size_t close = item.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) return item;
    return item.substr(open + 1, close - open - 1);
}

bool LoadChosenSensor(TOrmSensor& sensor, const std::string& item, const fs::path& projectFolder,
                      std::string* error) {
    const std::string shortName = SensorChoiceShortName(item);
    // The name has to stand for a file directly in the "SEN" folder. This refusal and the one for
    // a missing file leave error untouched.
    if (shortName.find('/') != std::string::npos || shortName.find('\\') != std::string::npos) return false;
    const fs::path file = projectFolder / "SEN" / (shortName + ".sen");
    if (!Exists(file)) return false;
    return sensor.OpenFile(file.string(), error);
}

const char* const NotGraphedSensorWarning =
    "Changing the sensor to \"NotGraphed\" does not disable the channel in your datalogger.  The "
    "logger will still be making recordings on this channel.  The channel can be disabled by "
    "pressing the config button and using the programing tab.";

void ChooseUnitForChannel(TOrmSensor& sensor, const TUnits& units, const std::string& dimensionName,
                          const std::string& chosen) {
    // Cleared first, so an unknown dimension or unit leaves the sensor without an assigned unit.
    // BaseDimensionIndex changes only when the dimension is found, and EngUnit only when a unit
    // matches.
    sensor.AssignedUnitIndex = NoUnitIndex;
    const int d = units.FindDimension(dimensionName);
    if (d < 0) return;
    sensor.BaseDimensionIndex = d;
    for (int u = 0; u < 255; ++u) {
        const TUnit& unit = units.Dimensions[d].Units[u];
        if (!unit.IsAssigned) continue;
        // Accepts the full text from UnitChoiceTexts or the bare abbreviation. The loop runs on
        // after a match, so of several matching units the last one is kept.
        if (unit.Name + " (" + unit.Abbreviation + ")" == chosen || unit.Abbreviation == chosen) {
            sensor.AssignedUnitIndex = u;
            sensor.EngUnit = unit.Abbreviation;
        }
    }
}

std::vector<std::string> UnitChoiceTexts(const TUnits& units, const std::string& dimensionName) {
    std::vector<std::string> texts;
    const int d = units.FindDimension(dimensionName);
    if (d < 0) return texts;
    for (int u = 0; u < 255; ++u) {
        const TUnit& unit = units.Dimensions[d].Units[u];
        if (unit.IsAssigned) texts.push_back(unit.Name + " (" + unit.Abbreviation + ")");
    }
    return texts;
}

bool SetOutputInVolts(TOrmSensorFormat& format, bool volts, const fs::path& voltageSensorFile,
                      std::string* error) {
    try {
        // All changes go to a copy that replaces the format only after every channel succeeded; a
        // failure at channel 5 leaves channels 1 to 4 of the real format unchanged too.
        TOrmSensorFormat changed(format);
        if (volts) {
            TIniFile voltage(voltageSensorFile.string());
            for (int i = 1; i <= FormatChannels; ++i) {
                // The current sensor has to be saved in OldChannel before the voltage sensor is
                // loaded over it, since switching back reads it from there.
                if (!CopyThroughIni(changed.Channel[i], changed.OldChannel[i])) return false;
                changed.Channel[i].LoadFromIni(voltage, "");
            }
        } else {
            for (int i = 1; i <= FormatChannels; ++i)
                if (!CopyThroughIni(changed.OldChannel[i], changed.Channel[i])) return false;
        }
        format = std::move(changed);
        return true;
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return false;
    }
}

std::vector<std::string> ExpiryWarnings(const TOrmSensorFormat& format, TDateTime today) {
    struct Item {
        const std::string& Date;
        bool Expires;
        const char* Text;
    };
    const Item items[4] = {
        {format.CalibrationDate, format.CalibrationExpires, "You sensor calibration has expired. "},
        {format.MemoryBatteryExpiry, format.MemoryBatteryExpires, "You memory battery has expired. "},
        {format.MainBatteryExpiry, format.MainBatteryExpires, "You main battery has expired. "},
        {format.AuxiliaryBatteryExpiry, format.AuxiliaryBatteryExpires, "You auxiliary battery has expired. "},
    };
    std::vector<std::string> warnings;
    for (const Item& item : items) {
        // Items whose expiry is switched off or whose date text is not accepted give no warning.
        if (!item.Expires || !TwoDigitMonthYearIsOk(item.Date)) continue;
        // Characters 0-1 are the month and 3-4 the year of this century: "03/24" becomes 1 March
        // 2024, and the warning appears once today is later than that. Text that does not convert
        // gives month 0, which is no date, and the item is skipped.
        const int month = StrToIntDef(item.Date.substr(0, 2), 0);
        const int year = StrToIntDef(item.Date.substr(3, 2), 0);
        TDateTime expiry = 0;
        if (!TryEncodeDate(2000 + year, month, 1, expiry)) continue;
        if (today > expiry) warnings.push_back(item.Text);
    }
    return warnings;
}

std::string KV4FmtLine(const std::array<double, 6>& coefficients, const std::string& unitText,
                       const std::string& name, const std::string& description) {
    // The line starts with a space and holds the six coefficients from the constant term upward,
    // then the unit, name and description between fixed fields. The description is the one text
    // placed directly after its comma.
    std::string line = " ";
    for (int i = 0; i <= 5; ++i) {
        if (i) line += " , ";
        line += FloatToStr(coefficients[i]);
    }
    line += " , " + unitText + " , 8 , " + name + " , 5 , 0 ," + description + ", 0 , 0";
    return line;
}

bool ReplaceKV4FmtLine(const std::string& fileName, int channel, const std::string& line, std::string* error) {
    const fs::path path = PathFromStored(fileName);
    if (!Exists(path)) {
        if (error) *error = "File not found";
        return false;
    }
    try {
        std::vector<std::string> lines = SplitLines(ReadFileText(path));
        // Channel 1 is the first line. The message carries the zero-based index, so channel 9 in a
        // file of eight lines reports 8.
        if (channel < 1 || channel > static_cast<int>(lines.size())) {
            if (error)
                *error = "List index out of bounds (" + IntToStr(channel - 1) + ")";
            return false;
        }
        lines[channel - 1] = line;
        // The whole file is written again with "\r\n" between the lines, whichever line ends it
        // had before.
        WriteFileAtomic(path, JoinLines(lines, "\r\n"));
        return true;
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return false;
    }
}
