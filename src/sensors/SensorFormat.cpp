/*
 * Converts a sensor format to and from INI sections and reads the older comma-separated channel
 * files. Saving and loading go through SaveToIniFile and LoadFromIniFile, which must agree on
 * every section and key name. Both file formats are loaded so that a failure leaves the current
 * format as it was: the INI path fills a copy and then moves it in, the older path converts all
 * lines before it assigns any. Errors leave the file functions as false plus an optional text, not
 * as exceptions.
 */
#include "sensors/SensorFormat.h"

#include <cmath>
#include <exception>
#include <limits>

#include "sensors/SensorFormatTexts.h"
#include "util/CommaText.h"
#include "util/ConvertError.h"
#include "util/FileUtils.h"
#include "util/IniFile.h"
#include "util/NumberText.h"
#include "util/StringUtils.h"

namespace {

const char* const LoggerSection = "Logger";
const char* const GroupSection = "Sensor Group Information";

// Given NoUnitIndex, this makes the sensor rely on its EngUnit text; the notepad encoders then
// store the text instead of indices.
void SetAllUnitIndices(TOrmSensor& s, int value) {
    s.BaseDimensionIndex = s.BaseUnitIndex = s.AssignedUnitIndex = value;
}

int ToInt(double value) {
    // Written as a negation so that NaN, which fails every comparison, also gives 0. The bounds
    // are exclusive, so a value just below the upper one still fits an int after rounding.
    if (!(value > -2147483648.0 && value < 2147483647.0)) return 0;
    return static_cast<int>(RoundHalfEven(value));
}

}  // namespace

// The position starts as NaN because 0 would read as a real place. The channel vectors have one
// element more than there are channels, so that channel numbers from 1 serve as indices.
TOrmSensorFormat::TOrmSensorFormat()
    : Latitude(std::numeric_limits<double>::quiet_NaN()),
      Longitude(std::numeric_limits<double>::quiet_NaN()),
      Elevation(std::numeric_limits<double>::quiet_NaN()),
      Channel(FormatChannels + 1),
      OldChannel(FormatChannels + 1) {}

// Latitude, longitude, elevation and the OldChannel sensors are not written, so a file does not
// carry them.
void TOrmSensorFormat::SaveToIniFile(TIniFile& ini) {
    ini.WriteString(LoggerSection, "Logger Serial Number", LoggerSerialNumber);
    ini.WriteString(LoggerSection, "UTC Time Offset", UTCTimeOffset);
    ini.WriteString(LoggerSection, "Calibration Date", CalibrationDate);
    ini.WriteString(LoggerSection, "Memory Battery Expiry", MemoryBatteryExpiry);
    ini.WriteString(LoggerSection, "Main Battery Expiry", MainBatteryExpiry);
    ini.WriteString(LoggerSection, "Auxiliary Battery Expiry", AuxiliaryBatteryExpiry);
    ini.WriteBool(LoggerSection, "Calibration Expires", CalibrationExpires);
    ini.WriteBool(LoggerSection, "Memory Battery Expires", MemoryBatteryExpires);
    ini.WriteBool(LoggerSection, "Main Battery Expires", MainBatteryExpires);
    ini.WriteBool(LoggerSection, "Auxiliary Battery Expires", AuxiliaryBatteryExpires);

    ini.WriteString(GroupSection, "Sensor Group Name", SensorGroupName);
    ini.WriteString(GroupSection, "Sensor Group Calibration Date", SensorGroupCalibrationDate);
    ini.WriteString(GroupSection, "Sensor Group Logger Serial Number", SensorGroupLoggerSerialNumber);
    ini.WriteString(GroupSection, "Sensor Group Sensor Serial Number", SensorGroupSensorSerialNumber);
    ini.WriteString(GroupSection, "Sensor Group Calibration By", SensorGroupCalibrationBy);
    ini.WriteString(GroupSection, "Sensor Group Calibration For", SensorGroupCalibrationFor);
    ini.WriteString(GroupSection, "Sensor Group Order Number", SensorGroupOrderNumber);
    ini.WriteString(GroupSection, "Sensor Group Calibration Certificate Number",
                    SensorGroupCalibrationCertificateNumber);
    ini.WriteString(GroupSection, "Sensor Group Calibration Reference", SensorGroupCalibrationReference);
    ini.WriteString(GroupSection, "Sensor Group Calibration Point Value", SensorGroupCalibrationPointValue);

    // Each sensor writes itself under its number. The loader looks for the matching sections by
    // names such as "Sensor 17".
    for (int n = 1; n <= FormatChannels; ++n) Channel[n].SaveToIni(ini, IntToStr(n));
    Strobe.SaveToIni(ini, "Strobe");
}

// The format is first collected in the INI object and UpdateFile comes last. An exception on the
// way becomes false, with its message in `error` unless that is null.
bool TOrmSensorFormat::SaveSensorFmtFile(const std::string& fmtFileName, std::string* error) {
    try {
        TIniFile ini;
        ini.SetFileName(PathFromStored(fmtFileName).string());
        SaveToIniFile(ini);
        ini.UpdateFile();
        return true;
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return false;
    }
}

// Assigns members one by one, so an exception part way would leave a mix of old and new values;
// LoadSensorFmtFile therefore calls it on a copy. Missing logger and group keys give empty texts
// and false flags, not the previous values.
void TOrmSensorFormat::LoadFromIniFile(const TIniFile& ini) {
    LoggerSerialNumber = ini.ReadString(LoggerSection, "Logger Serial Number", "");
    UTCTimeOffset = ini.ReadString(LoggerSection, "UTC Time Offset", "");
    // The four logger dates pass through FilterMonthYearString, while the group calibration date
    // below is taken as it stands.
    CalibrationDate = FilterMonthYearString(ini.ReadString(LoggerSection, "Calibration Date", ""));
    MemoryBatteryExpiry = FilterMonthYearString(ini.ReadString(LoggerSection, "Memory Battery Expiry", ""));
    MainBatteryExpiry = FilterMonthYearString(ini.ReadString(LoggerSection, "Main Battery Expiry", ""));
    AuxiliaryBatteryExpiry =
        FilterMonthYearString(ini.ReadString(LoggerSection, "Auxiliary Battery Expiry", ""));
    CalibrationExpires = ini.ReadBool(LoggerSection, "Calibration Expires", false);
    MemoryBatteryExpires = ini.ReadBool(LoggerSection, "Memory Battery Expires", false);
    MainBatteryExpires = ini.ReadBool(LoggerSection, "Main Battery Expires", false);
    AuxiliaryBatteryExpires = ini.ReadBool(LoggerSection, "Auxiliary Battery Expires", false);

    SensorGroupName = ini.ReadString(GroupSection, "Sensor Group Name", "");
    SensorGroupCalibrationDate = ini.ReadString(GroupSection, "Sensor Group Calibration Date", "");
    SensorGroupLoggerSerialNumber = ini.ReadString(GroupSection, "Sensor Group Logger Serial Number", "");
    SensorGroupSensorSerialNumber = ini.ReadString(GroupSection, "Sensor Group Sensor Serial Number", "");
    SensorGroupCalibrationBy = ini.ReadString(GroupSection, "Sensor Group Calibration By", "");
    SensorGroupCalibrationFor = ini.ReadString(GroupSection, "Sensor Group Calibration For", "");
    SensorGroupOrderNumber = ini.ReadString(GroupSection, "Sensor Group Order Number", "");
    SensorGroupCalibrationCertificateNumber =
        ini.ReadString(GroupSection, "Sensor Group Calibration Certificate Number", "");
    SensorGroupCalibrationReference = ini.ReadString(GroupSection, "Sensor Group Calibration Reference", "");
    SensorGroupCalibrationPointValue = ini.ReadString(GroupSection, "Sensor Group Calibration Point Value", "");

    if (ini.SectionExists("Sensor Strobe")) {
        Strobe.LoadFromIni(ini, "Strobe");
    } else {
        // Older files: a multiplier and a unit text.
        Strobe.coef = {0, ini.ReadFloatChecked("Strobe", "Strobe Multiplier", 1), 0, 0, 0, 0};
        // Without indices the unit text read next is what describes the strobe. A file lacking
        // both keys gives multiplier 1 and "Counts".
        SetAllUnitIndices(Strobe, NoUnitIndex);
        Strobe.EngUnit = ini.ReadString("Strobe", "Strobe Units", "Counts");
    }
    // Channels 1 to 16 are loaded without a check, while a higher channel whose section is absent
    // keeps its present sensor.
    for (int n = 1; n <= 16; ++n) Channel[n].LoadFromIni(ini, IntToStr(n));
    for (int n = 17; n <= FormatChannels; ++n)
        if (ini.SectionExists("Sensor " + IntToStr(n))) Channel[n].LoadFromIni(ini, IntToStr(n));
}

bool TOrmSensorFormat::LoadSensorFmtFile(const std::string& fmtFileName, const std::string& sensorFileDir,
                                         std::string* error) {
    try {
        TIniFile ini(PathFromStored(fmtFileName).string());
        // Starting from a copy of the current format, not an empty one, keeps what the file does
        // not hold, such as the position.
        TOrmSensorFormat loaded(*this);
        loaded.LoadFromIniFile(ini);
        *this = std::move(loaded);
        return true;
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return false;
    }
}

// A plain case-sensitive search that finds the text anywhere, without parsing the file.
bool IsSensorFmtFileText(const std::string& text) { return text.find("[Sensor 1]") != std::string::npos; }

namespace {

// A KV4 channel line made ready for comma-text splitting: exponent letters "D" in
// the six coefficients become "E", the name (item 9) and the description (item 12)
// are quoted so that their blanks survive.
TStringList SplitKV4Line(const std::string& line) {
    // Starts with one piece, so an empty line gives one empty item. Every comma separates here,
    // even one inside quotes.
    TStringList pieces(1);
    for (char c : line) {
        if (c == ',')
            pieces.emplace_back();
        else
            pieces.back() += c;
    }
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (i < 6) {
            // "1.5D-3" becomes "1.5E-3". Limiting this to the first six items keeps a D in a unit
            // or name intact.
            for (char& c : pieces[i])
                if (c == 'D' || c == 'd') c = 'E';
        }
        // Quotes inside the text are doubled, so that they do not end the quoted item early.
        if (i == 8 || i == 11) pieces[i] = "\"" + StringReplaceAll(Trim(pieces[i]), "\"", "\"\"") + "\"";
    }
    std::string prepared;
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (i) prepared += ',';
        prepared += pieces[i];
    }
    return CommaTextSplit(prepared);
}

}  // namespace

bool TOrmSensorFormat::LoadKV4FmtFile(const std::string& kv4FmtFileName, const std::string& sensorFileDir,
                                      std::string* error) {
    std::string text;
    try {
        text = ReadFileText(PathFromStored(kv4FmtFileName));
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return false;
    }
    std::string detail;
    if (LoadKV4FmtText(text, &detail)) return true;
    if (error) *error = kv4FmtFileName + ": " + detail;
    return false;
}

// Needs eight channel lines. Counting items from 0, it uses 0 to 5 for coefficients, 6 for the
// unit, 7 for flags, 8 for the name, 12 for excitation and 13 for resistance.
bool TOrmSensorFormat::LoadKV4FmtText(const std::string& text, std::string* error) {
    // Every line is converted first; the channels change only when all of them did.
    struct Line {
        std::array<double, 6> Coef;
        std::string Unit, Name;
        double Excitation;
        int Resistance;
        bool Logarithmic;
    };
    std::array<Line, 8> parsed;
    std::string strobeUnit;
    double strobeMultiplier = 1;
    try {
        const std::vector<std::string> lines = SplitLines(text);
        for (int k = 1; k <= 8; ++k) {
            if (k > static_cast<int>(lines.size()))
                throw EConvertError("line " + IntToStr(k) + " is missing");
            const TStringList items = SplitKV4Line(lines[k - 1]);
            // Item 13 is the highest one read below, so 14 items are the minimum; further ones are
            // ignored.
            if (items.size() < 14) throw EConvertError("line " + IntToStr(k) + " has too few items");
            Line& p = parsed[k - 1];
            for (int i = 0; i <= 5; ++i) p.Coef[i] = StrToFloat(items[i]);
            p.Unit = items[6];
            p.Name = items[8];
            p.Excitation = StrToFloat(items[12]);
            // Goes through a floating-point number, so a resistance written with decimals is
            // accepted and one outside the int range becomes 0.
            p.Resistance = ToInt(StrToFloat(items[13]));
            // Only the bit with value 2 counts: 3 means logarithmic, 5 does not.
            p.Logarithmic = (StrToInt(items[7]) & 2) != 0;
        }
        // The strobe line is read only when there are exactly nine lines. Otherwise the strobe
        // gets multiplier 1 and an empty unit.
        if (lines.size() == 9) {
            const std::string& line = lines[8];
            const size_t first = line.find(',');
            // Passes a missing first comma on as npos; npos + 1 would wrap to 0 and search from
            // the start of the line.
            const size_t second = first == std::string::npos ? first : line.find(',', first + 1);
            if (second == std::string::npos) throw EConvertError("the strobe line is malformed");
            // The third comma is optional. The multiplier ends there or at the end of the line.
            const size_t third = line.find(',', second + 1);
            strobeUnit = Trim(line.substr(first + 1, second - first - 1));
            strobeMultiplier = StrToFloat(line.substr(
                second + 1, third == std::string::npos ? std::string::npos : third - second - 1));
        }
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return false;
    }
    for (int k = 1; k <= 8; ++k) {
        const Line& p = parsed[k - 1];
        for (int ch : {k, k + 8}) {
            TOrmSensor& s = Channel[ch];
            s.coef = p.Coef;
            // Only the exact text "No" switches a channel off; other units leave the flag as it
            // is.
            if (p.Unit == "No") s.enabled = false;
            SetAllUnitIndices(s, NoUnitIndex);
            s.EngUnit = p.Unit;
            s.Name = p.Name;
            s.FileName = p.Name;
            s.Excitation = p.Excitation;
            s.Resistance = p.Resistance;
            s.Logarithmic = p.Logarithmic;
        }
    }
    // The multiplier becomes C1 with all other coefficients 0, the same form the INI loader gives
    // an older strobe section.
    Strobe.coef = {0, strobeMultiplier, 0, 0, 0, 0};
    SetAllUnitIndices(Strobe, NoUnitIndex);
    Strobe.EngUnit = strobeUnit;
    return true;
}
