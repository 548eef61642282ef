/*
 * Checks how a sensor format, which is a set of numbered channels plus one strobe sensor, is
 * saved, loaded and chosen, both as an ini-style ".sff" file and as a line-based KV4 file. Tests
 * that need a filled format build it with DistinctFormat, send it through a file or a failing
 * load, and compare the outcome with ExpectSameChannels. Files are written to a scratch folder,
 * while fixed inputs are read from the data folder and have to stay as they are. The remaining
 * tests fix the results of the UTC offset and month/year helpers, the expiry warnings, the
 * fallback to a samples folder, the switch to volts, and the sensor and unit choices.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "TestHelpers.h"
#include "sensors/FormatSelection.h"
#include "sensors/SensorFormat.h"
#include "sensors/SensorFormatTexts.h"
#include "util/DateTimeUtils.h"
#include "util/FileUtils.h"
#include "util/IniFile.h"
#include "util/NumberText.h"

using namespace sensors_test;

namespace {

// Computes the channel values from the channel number, so that a channel dropped, swapped or read
// into the wrong slot shows up as a mismatch. The result is the same on each call, which lets a
// test compare a used object with a new call instead of keeping a copy. Channel 12, for example,
// gets coefficients 3, 13, 0, 0.5, 0, 0, order 3, unit "mm" and range "5.0V".
TOrmSensorFormat DistinctFormat() {
    TOrmSensorFormat f;
    f.LoggerSerialNumber = "GZ0042";
    f.UTCTimeOffset = "-05:00";
    f.CalibrationDate = "03/24";
    f.MemoryBatteryExpiry = "11/27";
    f.MainBatteryExpiry = "01/26";
    // Left empty to check that an empty date comes back empty. MemoryBatteryExpires is not set
    // either, although its date is filled, which shows that date and flag are stored
    // independently.
    f.AuxiliaryBatteryExpiry = "";
    f.CalibrationExpires = true;
    f.MainBatteryExpires = true;
    f.SensorGroupName = "North dam";
    f.SensorGroupCalibrationPointValue = "12.5";
    f.SensorGroupCalibrationCertificateNumber = "C-9";
    // Channels run from 1 through FormatChannels inclusive, so the array index equals the channel
    // number; slot 0 is not filled here.
    for (int n = 1; n <= FormatChannels; ++n) {
        TOrmSensor& s = f.Channel[n];
        s.Name = "Sensor ch " + IntToStr(n);
        s.FileName = "S" + IntToStr(n);
        s.Channel = n;
        s.coef = {0.25 * n, 1.0 + n, 0, n % 3 == 0 ? 0.5 : 0, 0, 0};
        s.order = 1 + n % 5;
        s.EngUnit = n % 2 ? "kPa" : "mm";
        s.Range = n % 4 ? "2.5V" : "5.0V";
        // Channels divisible by 5 get unit indices and the others keep the new-sensor value 255,
        // so a load has to restore both the set and the unset state.
        if (n % 5 == 0) {
            s.BaseDimensionIndex = 2;
            s.BaseUnitIndex = 1;
            s.AssignedUnitIndex = 5;
        }
        // Points have to start at index 0 without a gap, because PointCount counts the run from
        // there; these two calls give a count of 2.
        s.AddPoint(0, n, 0.1);
        s.AddPoint(1, 2 * n, 0.2);
    }
    f.Strobe.Name = "Rain";
    f.Strobe.SensorType = 3;
    f.Strobe.coef = {0, 0.2, 0, 0, 0, 0};
    f.Strobe.EngUnit = "mm";
    return f;
}

// Uses non-fatal checks, so one run can report several differing fields and channels. Points are
// compared by count alone, and the format's own fields, such as serial number and dates, are left
// to the calling test.
void ExpectSameChannels(const TOrmSensorFormat& a, const TOrmSensorFormat& b) {
    for (int n = 1; n <= FormatChannels; ++n) {
        SCOPED_TRACE("channel " + IntToStr(n));
        EXPECT_EQ(a.Channel[n].Name, b.Channel[n].Name);
        EXPECT_EQ(a.Channel[n].coef, b.Channel[n].coef);
        EXPECT_EQ(a.Channel[n].order, b.Channel[n].order);
        EXPECT_EQ(a.Channel[n].EngUnit, b.Channel[n].EngUnit);
        EXPECT_EQ(a.Channel[n].Range, b.Channel[n].Range);
        EXPECT_EQ(a.Channel[n].Channel, b.Channel[n].Channel);
        EXPECT_EQ(a.Channel[n].BaseDimensionIndex, b.Channel[n].BaseDimensionIndex);
        EXPECT_EQ(a.Channel[n].AssignedUnitIndex, b.Channel[n].AssignedUnitIndex);
        EXPECT_EQ(a.Channel[n].PointCount(), b.Channel[n].PointCount());
    }
    EXPECT_EQ(a.Strobe.Name, b.Strobe.Name);
    EXPECT_EQ(a.Strobe.coef, b.Strobe.coef);
    EXPECT_EQ(a.Strobe.SensorType, b.Strobe.SensorType);
}

}  // namespace

TEST(SensorFormatFile, RoundTripKeepsAll25ChannelsAndTheStrobe) {
    const auto dir = ScratchDir();
    TOrmSensorFormat f = DistinctFormat();
    // Set on the saved object only. If the position did travel through the file, the loaded object
    // would show 45.5 instead of NaN.
    f.Latitude = 45.5;
    const std::string file = (dir / "North.sff").string();
    ASSERT_TRUE(f.SaveSensorFmtFile(file));

    TOrmSensorFormat back;
    std::string error;
    ASSERT_TRUE(back.LoadSensorFmtFile(file, "", &error)) << error;
    ExpectSameChannels(f, back);
    EXPECT_EQ(back.LoggerSerialNumber, "GZ0042");
    EXPECT_EQ(back.UTCTimeOffset, "-05:00");
    EXPECT_EQ(back.CalibrationDate, "03/24");
    EXPECT_EQ(back.MemoryBatteryExpiry, "11/27");
    EXPECT_EQ(back.AuxiliaryBatteryExpiry, "");
    EXPECT_TRUE(back.CalibrationExpires);
    EXPECT_FALSE(back.MemoryBatteryExpires);
    EXPECT_TRUE(back.MainBatteryExpires);
    EXPECT_EQ(back.SensorGroupName, "North dam");
    EXPECT_EQ(back.SensorGroupCalibrationCertificateNumber, "C-9");
    EXPECT_TRUE(std::isnan(back.Latitude));  // position is not stored in the file

    // Reads the file as a plain ini to fix the names on disk. A round trip alone would still pass
    // if saving and loading changed a section name together, and existing files would then no
    // longer load.
    TIniFile ini(file);
    EXPECT_TRUE(ini.SectionExists("Sensor Strobe"));
    EXPECT_TRUE(ini.SectionExists("Sensor Strobe Curve Fit"));
    EXPECT_TRUE(ini.SectionExists("Sensor 25 Calibration"));
    EXPECT_EQ(ini.ReadString("Logger", "Calibration Expires", ""), "1");
}

// The bytes a site file stores for its format are exactly the ".sff" file's, and
// making them touches no file, so a temporary folder shared with other runs or
// users cannot spoil them.
TEST(SensorFormatFile, FormatBytesAreTheFileWithoutWritingOne) {
    const auto dir = ScratchDir();
    TOrmSensorFormat f = DistinctFormat();
    const std::string file = (dir / "North.sff").string();
    ASSERT_TRUE(f.SaveSensorFmtFile(file));
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(FormatFileBytes(f, bytes, &error)) << error;
    EXPECT_EQ(bytes, ReadFileBytes(file));
}

// Puts the two rules for a missing section side by side: without section 20 the target's channel
// stays as it was, while without section 12 the channel's old name is cleared.
TEST(SensorFormatFile, ChannelsBeyond16OnlyWhenTheirSectionExists) {
    const auto dir = ScratchDir();
    TOrmSensorFormat f = DistinctFormat();
    const std::string file = (dir / "Partial.sff").string();
    ASSERT_TRUE(f.SaveSensorFmtFile(file));
    TIniFile ini(file);
    ini.EraseSection("Sensor 20");
    ini.EraseSection("Sensor 12");
    // The erasures have to reach the disk before the load below, which opens the file by its path.
    ini.UpdateFile();

    TOrmSensorFormat target;
    // These names are in neither case what the file held, so the result tells apart a channel left
    // alone, one reset to defaults and one loaded.
    target.Channel[20].Name = "kept";
    target.Channel[12].Name = "replaced";
    ASSERT_TRUE(target.LoadSensorFmtFile(file, ""));
    EXPECT_EQ(target.Channel[20].Name, "kept");
    EXPECT_EQ(target.Channel[21].Name, "Sensor ch 21");
    EXPECT_EQ(target.Channel[12].Name, "");  // channels 1-16 take the defaults
    // DistinctFormat gave channel 12 the coefficient 1.0 + 12 = 13. Only the main section was
    // erased, so the sections of one channel are read independently.
    EXPECT_EQ(target.Channel[12].coef[1], 13);  // its curve-fit section is still there
}

// In the older form the load sets the strobe's coefficients and unit text and resets its dimension
// to 255, but leaves the name alone. The two presets make this visible: dimension 3 has to go and
// "stays" has to survive.
TEST(SensorFormatFile, OlderStrobeForm) {
    TOrmSensorFormat f;
    f.Strobe.BaseDimensionIndex = 3;
    f.Strobe.Name = "stays";
    ASSERT_TRUE(f.LoadSensorFmtFile((DataDir() / "OldStrobe.sff").string(), ""));
    EXPECT_EQ(f.Strobe.coef[0], 0);
    EXPECT_EQ(f.Strobe.coef[1], 0.5);
    EXPECT_EQ(f.Strobe.EngUnit, "Counts");
    EXPECT_EQ(f.Strobe.BaseDimensionIndex, 255);
    EXPECT_EQ(f.Strobe.Name, "stays");
    EXPECT_EQ(f.Channel[1].Name, "Air temp");
    EXPECT_EQ(f.Channel[1].coef[1], 40);
    EXPECT_EQ(f.CalibrationDate, "03/24");  // the dash became a slash
    EXPECT_EQ(f.MainBatteryExpiry, "");     // month 13
    EXPECT_EQ(f.LoggerSerialNumber, "KB1234");
}

// A load is all or nothing: one unreadable number makes it return false, and channels, strobe and
// serial number keep their earlier values. The message has to lead the user to the exact key.
TEST(SensorFormatFile, MalformedNumberNamesFileSectionKeyAndChangesNothing) {
    TOrmSensorFormat f = DistinctFormat();
    std::string error;
    EXPECT_FALSE(f.LoadSensorFmtFile((DataDir() / "BadNumber.sff").string(), "", &error));
    EXPECT_NE(error.find("BadNumber.sff"), std::string::npos) << error;
    EXPECT_NE(error.find("Sensor 3 Curve Fit"), std::string::npos) << error;
    EXPECT_NE(error.find("C1"), std::string::npos) << error;
    EXPECT_EQ(f.LoggerSerialNumber, "GZ0042");
    ExpectSameChannels(DistinctFormat(), f);

    // Through the main-window loader: "Could not load" plus the detail.
    TFormatLoadResult r =
        LoadFormatFileIntoCurrent(f, (DataDir() / "BadNumber.sff").string(), ScratchDir(), ScratchDir());
    EXPECT_FALSE(r.Ok);
    // Error carries the short message with the full path, and the section and key information goes
    // into Detail, so both have to be shown to explain the failure.
    EXPECT_EQ(r.Error, "Could not load " + (DataDir() / "BadNumber.sff").string());
    EXPECT_NE(r.Detail.find("Sensor 3 Curve Fit"), std::string::npos);
    ExpectSameChannels(DistinctFormat(), f);
}

TEST(SensorFormatFile, CommaDecimalsFromAnotherLocaleAreRead) {
    TOrmSensorFormat f;
    std::string error;
    ASSERT_TRUE(f.LoadSensorFmtFile((DataDir() / "CommaLocale.sff").string(), "", &error)) << error;
    EXPECT_DOUBLE_EQ(f.Channel[2].coef[0], -12.5);
    EXPECT_DOUBLE_EQ(f.Channel[2].coef[1], 0.75);
    EXPECT_DOUBLE_EQ(f.Strobe.coef[1], 0.01);
}

TEST(KV4FormatFile, EightLinesFillTwoBanksAndTheStrobe) {
    TOrmSensorFormat f;
    f.Channel[17].Name = "untouched";
    std::string error;
    ASSERT_TRUE(f.LoadKV4FmtFile((DataDir() / "KV4.FMT").string(), "", &error)) << error;
    for (int k : {1, 9}) {
        SCOPED_TRACE(k);
        EXPECT_EQ(f.Channel[k].coef[0], 15);
        EXPECT_EQ(f.Channel[k].coef[1], -0.25);
        EXPECT_EQ(f.Channel[k].EngUnit, "mm");
        EXPECT_EQ(f.Channel[k].Name, "Piezo A");
        EXPECT_EQ(f.Channel[k].FileName, "Piezo A");
        EXPECT_EQ(f.Channel[k].Excitation, 2.5);
        EXPECT_FALSE(f.Channel[k].Logarithmic);
        EXPECT_EQ(f.Channel[k].BaseUnitIndex, 255);
    }
    for (int k : {3, 11}) {
        EXPECT_TRUE(f.Channel[k].Logarithmic);
        EXPECT_EQ(f.Channel[k].Resistance, 10000);
        EXPECT_EQ(f.Channel[k].coef[2], 1.2);
        EXPECT_EQ(f.Channel[k].Name, "Therm 3");
    }
    EXPECT_EQ(f.Channel[4].EngUnit, "No");
    EXPECT_FALSE(f.Channel[4].enabled);
    EXPECT_EQ(f.Channel[16].Name, "Volts 8");
    EXPECT_EQ(f.Channel[17].Name, "untouched");
    EXPECT_EQ(f.Strobe.EngUnit, "mm rain");
    EXPECT_EQ(f.Strobe.coef[1], 0.2);
}

TEST(KV4FormatFile, MalformedOrShortFileIsRefused) {
    TOrmSensorFormat f = DistinctFormat();
    EXPECT_FALSE(f.LoadKV4FmtFile((DataDir() / "BadKV4.FMT").string(), ""));
    // As with the ini form, a refused KV4 file must not leave the format half filled.
    ExpectSameChannels(DistinctFormat(), f);
    TFormatLoadResult r = LoadFormatFileIntoCurrent(f, (DataDir() / "BadKV4.FMT").string(), ScratchDir(), ScratchDir());
    EXPECT_FALSE(r.Ok);
    // rfind with start position 0 can match only at the beginning, so this is a test for the
    // prefix.
    EXPECT_EQ(r.Error.rfind("Could not load ", 0), 0u);
}

TEST(KV4FormatFile, AddSensorReplacesOneLine) {
    const auto dir = ScratchDir();
    const std::string file = (dir / "KV4.fmt").string();
    // Works on a scratch copy, because ReplaceKV4FmtLine rewrites the file it is given and other
    // tests read the original.
    WriteFileAtomic(file, ReadFileText(DataDir() / "KV4.FMT"));
    const std::string line = KV4FmtLine({1.5, -2, 0, 0, 0, 1e-7}, "kPa", "New sensor", "its text");
    // Fixes the exact text, including the uneven spaces around the commas and the short number
    // forms: -2 has no decimals and 1e-7 becomes 1E-7. The loader drops the surrounding spaces
    // again, since the name reads back as "New sensor".
    EXPECT_EQ(line, " 1.5 , -2 , 0 , 0 , 0 , 1E-7 , kPa , 8 , New sensor , 5 , 0 ,its text, 0 , 0");
    ASSERT_TRUE(ReplaceKV4FmtLine(file, 2, line));
    TOrmSensorFormat f;
    ASSERT_TRUE(f.LoadKV4FmtFile(file, ""));
    EXPECT_EQ(f.Channel[2].Name, "New sensor");
    EXPECT_EQ(f.Channel[10].coef[5], 1e-7);
    EXPECT_EQ(f.Channel[1].Name, "Piezo A");
    EXPECT_EQ(f.Strobe.EngUnit, "mm rain");

    std::string error;
    const std::string before = ReadFileText(file);
    // A line number beyond what can be replaced is refused, and the file text stays the same.
    EXPECT_FALSE(ReplaceKV4FmtLine(file, 12, line, &error));
    EXPECT_EQ(ReadFileText(file), before);
    EXPECT_FALSE(ReplaceKV4FmtLine((dir / "none.fmt").string(), 1, line, &error));
    EXPECT_EQ(error, "File not found");
}

// The code counts quarter hours from 127, the code of +00:00. So -05:00 gives 127 - 20 = 107, and
// +5:30 gives 127 + 22 = 149. The code 255 stands for an empty or unreadable text and turns back
// into an empty string.
TEST(FormatTexts, UTCOffsetCodes) {
    struct Case {
        const char* text;
        int code;
        const char* back;
    };
    const Case cases[] = {
        {"-05:00", 107, "-05:00"}, {"+5:30", 149, "+05:30"}, {"", 255, ""},
        {"+00:00", 127, "+00:00"}, {"-03:30", 113, "-03:30"}, {" + 09 : 45 ", 166, "+09:45"},
        {"0530", 255, ""},         {"-:", 255, ""},           {"+14:00", 183, "+14:00"},
        {"-12:00", 79, "-12:00"},  {"ab:cd", 255, ""},
    };
    for (const Case& c : cases) {
        // The two directions are checked as a pair, and the way back gives the normalized form:
        // "+5:30" returns as "+05:30", and inner spaces are gone.
        EXPECT_EQ(GetUTCOffsetValueFromTextString(c.text), c.code) << c.text;
        EXPECT_EQ(GetUTCOffsetStringFromValue(c.code), c.back) << c.code;
    }
    // Codes outside the range from 79 to 183 still give a usable text: 200 becomes the upper end
    // and 10 the lower end. 254 is a case of its own and gives a zero offset.
    EXPECT_EQ(GetUTCOffsetStringFromValue(200), "+14:00");
    EXPECT_EQ(GetUTCOffsetStringFromValue(254), "+00:00");
    EXPECT_EQ(GetUTCOffsetStringFromValue(10), "-12:00");
    // A quarter hour is 1/96 of a day, so 107 gives -20 / 96, which equals -5 / 24. An unset
    // offset counts as 0 days, so callers can add the result without testing for 255.
    EXPECT_DOUBLE_EQ(GetUTCOffsetInDaysFromValue(107), -5.0 / 24);
    EXPECT_DOUBLE_EQ(GetUTCOffsetInDaysFromValue(149), 5.5 / 24);
    EXPECT_EQ(GetUTCOffsetInDaysFromValue(255), 0);
}

// The two functions answer different questions. TwoDigitMonthYearIsOk looks at the untrimmed shape
// only, so "13/24" passes and " 03/24 " does not. FilterMonthYearString trims, turns the separator
// into a slash and also checks the month, so it gives an empty string for "13/24" and "03/24" for
// the padded text.
TEST(FormatTexts, MonthYear) {
    struct Case {
        const char* text;
        const char* filtered;
        bool ok;
    };
    const Case cases[] = {
        {"03-24", "03/24", true}, {" 03/24 ", "03/24", false}, {"13/24", "", true},
        {"3/24", "", false},      {"", "", false},             {"ab/cd", "", false},
        {"12.99", "12/99", true}, {"03/245", "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FilterMonthYearString(c.text), c.filtered) << c.text;
        EXPECT_EQ(TwoDigitMonthYearIsOk(c.text), c.ok) << c.text;
    }
    // The second argument supplies the separator and is also the result when the date cannot be
    // read, so an input field can show it as a hint.
    EXPECT_EQ(FilterMonthYearStringWithDelimiter("03/24", "MM-YY"), "03-24");
    EXPECT_EQ(FilterMonthYearStringWithDelimiter("3/24", "MM-YY"), "MM-YY");
}

// A warning needs the flag, a readable date and a day later than the 1st of that month. For 03/24
// that means none on 1 March 2024 and one on 2 March. By 2031 the main battery's 12/30 has passed
// as well, which makes two.
TEST(FormatSelection, ExpiryWarnings) {
    TOrmSensorFormat f;
    f.CalibrationDate = "03/24";
    f.CalibrationExpires = true;
    f.MemoryBatteryExpiry = "03/24";  // flag not set
    f.MainBatteryExpiry = "12/30";
    f.MainBatteryExpires = true;
    f.AuxiliaryBatteryExpiry = "13/20";  // no such month: no warning
    f.AuxiliaryBatteryExpires = true;
    EXPECT_TRUE(ExpiryWarnings(f, EncodeDate(2024, 3, 1)).empty());  // not later than the 1st
    const auto w = ExpiryWarnings(f, EncodeDate(2024, 3, 2));
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0], "You sensor calibration has expired. ");
    EXPECT_EQ(ExpiryWarnings(f, EncodeDate(2031, 1, 1)).size(), 2u);
}

// When the requested path does not exist, the loader takes the file of the same name from the
// samples folder. The FMT folder is not created by the test, so finding the file there shows that
// the loader made both the folder and the copy.
TEST(FormatSelection, LoadFromSamplesWhenMissing) {
    const auto project = ScratchDir();
    const auto samples = project / "samples";
    std::filesystem::create_directories(samples);
    TOrmSensorFormat source = DistinctFormat();
    ASSERT_TRUE(source.SaveSensorFmtFile((samples / "default8Ch.sff").string()));
    WriteFileAtomic(samples / "TEMPFMTFILE.FMT", ReadFileText(DataDir() / "KV4.FMT"));

    TOrmSensorFormat f;
    TFormatLoadResult r =
        LoadFormatFileIntoCurrent(f, (project / "FMT" / "default8Ch.sff").string(), project, samples);
    ASSERT_TRUE(r.Ok) << r.Error << r.Detail;
    EXPECT_TRUE(std::filesystem::exists(project / "FMT" / "default8Ch.sff"));
    EXPECT_EQ(r.FileName, (project / "FMT" / "default8Ch.sff").string());
    // The result also hands back the raw file contents, which have to equal the sample byte for
    // byte.
    EXPECT_EQ(std::string(r.FileBytes.begin(), r.FileBytes.end()), ReadFileText(samples / "default8Ch.sff"));
    EXPECT_TRUE(r.ShowName);
    ExpectSameChannels(source, f);

    r = LoadFormatFileIntoCurrent(f, "elsewhere/tempfmtfile.FMT", project, samples);
    EXPECT_FALSE(r.Ok);  // names are matched exactly in the samples folder
    // Only the last part of the path counts for the samples lookup; the folder "elsewhere" need
    // not exist.
    r = LoadFormatFileIntoCurrent(f, "elsewhere/TEMPFMTFILE.FMT", project, samples);
    ASSERT_TRUE(r.Ok) << r.Error << r.Detail;
    EXPECT_FALSE(r.ShowName);
    EXPECT_EQ(f.Channel[9].Name, "Piezo A");  // read as a KV4 file

    r = LoadFormatFileIntoCurrent(f, "none.sff", project, samples);
    EXPECT_FALSE(r.Ok);
    // A file found in neither place gets its own message, different from the one for a file that
    // exists but cannot be read.
    EXPECT_EQ(r.Error, "Could not load none.sff the file does not exist");
}

TEST(FormatSelection, VoltsSwitchAndBack) {
    TOrmSensorFormat f = DistinctFormat();
    const auto voltage = ShippedDir() / "Samples" / "VOLTAGE.sen";
    // SetOutputInVolts succeeds even when the sensor file is missing, as the end of this test
    // shows, so a wrong path has to be caught here.
    ASSERT_TRUE(std::filesystem::exists(voltage));
    ASSERT_TRUE(SetOutputInVolts(f, true, voltage));
    const TUnits& units = ShippedUnits();
    for (int n = 1; n <= FormatChannels; ++n) {
        // In volts mode a channel returns its input unchanged, also for the channels that had unit
        // indices, while OldChannel keeps the real sensors for the way back.
        EXPECT_DOUBLE_EQ(f.Channel[n].Value(units, 1.234), 1.234) << n;
        EXPECT_EQ(f.OldChannel[n].Name, "Sensor ch " + IntToStr(n));
    }
    ASSERT_TRUE(SetOutputInVolts(f, false, voltage));
    ExpectSameChannels(DistinctFormat(), f);

    // A missing voltage sensor leaves every key at its default.
    ASSERT_TRUE(SetOutputInVolts(f, true, ScratchDir() / "VOLTAGE.sen"));
    EXPECT_EQ(f.Channel[3].coef, (std::array<double, 6>{}));
    // Channel 3 had "2.5V", so the bare "2.5" shows that the loader's default replaced it.
    EXPECT_EQ(f.Channel[3].Range, "2.5");
}

// The sensor type decides the list: the default type 1 goes to Analog, 3 goes to Strobe, and 2
// appears in neither. The strobe label carries the file's short name in brackets, and that is the
// part used to find the file again.
TEST(FormatSelection, SensorChoicesAndUnits) {
    const auto project = ScratchDir();
    std::filesystem::create_directories(project / "SEN");
    TOrmSensor a;
    a.Name = "Piezo";
    ASSERT_TRUE(a.SaveFile((project / "SEN" / "piezo.sen").string()));
    TOrmSensor b;
    b.Name = "Rain gauge";
    b.SensorType = 3;
    ASSERT_TRUE(b.SaveFile((project / "SEN" / "RG1.sen").string()));
    TOrmSensor c;
    c.Name = "Odd";
    c.SensorType = 2;
    ASSERT_TRUE(c.SaveFile((project / "SEN" / "Odd.sen").string()));

    TSensorChoiceLists lists = BuildSensorChoiceLists(project);
    EXPECT_EQ(lists.Analog, std::vector<std::string>{"Piezo"});
    EXPECT_EQ(lists.Strobe, std::vector<std::string>{"Rain gauge (RG1)"});
    EXPECT_EQ(SensorChoiceShortName("Rain gauge (RG1)"), "RG1");
    TOrmSensor chosen;
    ASSERT_TRUE(LoadChosenSensor(chosen, "Rain gauge (RG1)", project));
    EXPECT_EQ(chosen.Name, "Rain gauge");
    EXPECT_FALSE(LoadChosenSensor(chosen, "Nothing", project));

    const TUnits& units = ShippedUnits();
    TOrmSensor s;
    ChooseUnitForChannel(s, units, "Pressure", "Kilopascal (kPa)");
    EXPECT_EQ(s.BaseDimensionIndex, units.FindDimension("Pressure"));
    EXPECT_EQ(units.Dimensions[s.BaseDimensionIndex].Units[s.AssignedUnitIndex].Abbreviation, "kPa");
    EXPECT_EQ(s.EngUnit, "kPa");
    ChooseUnitForChannel(s, units, "Pressure", "psi");
    EXPECT_EQ(s.EngUnit, "psi");
    // An unknown unit text sets the index to 255, so a unit chosen earlier does not linger.
    ChooseUnitForChannel(s, units, "Pressure", "nothing");
    EXPECT_EQ(s.AssignedUnitIndex, 255);
    EXPECT_FALSE(UnitChoiceTexts(units, "Pressure").empty());
}
