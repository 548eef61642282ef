// Recordings made by the simulator, downloaded the way the program reads memory and
// run through the RAW processor: every record feature must come out with the right
// times and values.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>

#include "processing/ProcessRawIntoProject.h"
#include "processing/RawFileReader.h"
#include "settings/ProjectOptions.h"
#include "sensors/SensorFormat.h"
#include "sensors/UnitsUnit.h"
#include "sim/SimTestSupport.h"
#include "util/DateTimeUtils.h"
#include "util/FileUtils.h"
#include "util/StringUtils.h"

namespace {

// Builds recordings with an in-process simulated logger, downloads them as RAW text, converts them
// with ProcessRawData and compares the resulting lines with the signals that were recorded. A
// scenario has to be complete before it is handed to TSimLogger, which makes its recording from
// it; DownloadRaw and Process then give text that DataLines parses back into times and values. The
// parameterised test runs this path over many settings, and the later tests look at the memory
// ring, live recording, the header, saved state and scenario files.
struct TLine {
    bool Power = false;
    // Stays 0 for a power interruption, whose line carries no date.
    int64_t Time = 0;
    std::vector<double> Values;
};

// Takes the first nine lines as headings. The year comes from the caller, so a recording must lie
// within one calendar year for its times to be right. A line without a readable date and time
// fails the test, but parsing goes on.
std::vector<TLine> DataLines(const std::string& text, int year) {
    std::vector<TLine> out;
    std::vector<std::string> lines = SplitLines(text);
    for (size_t i = 9; i < lines.size(); ++i) {
        TLine l;
        if (lines[i] == "POWER INTERRUPTION") {
            l.Power = true;
            out.push_back(l);
            continue;
        }
        int mo, d, y, h, mi, s;
        if (std::sscanf(lines[i].c_str(), "\"%d/%d/%d\",\"%d:%d:%d\"", &mo, &d, &y, &h, &mi, &s) != 6) {
            ADD_FAILURE() << "not a data line: " << lines[i];
            continue;
        }
        (void)y;
        // Adding the time of day to midnight, instead of passing the hour to SimJoin, makes
        // 24:00:00 come out as 00:00:00 of the next day.
        l.Time = SimJoin(year, mo, d, 0, 0, 0) + h * 3600 + mi * 60 + s;
        // The values start after the second comma: "03/10/24","12:00:00",1.25,0.5 leaves 1.25 and
        // 0.5.
        std::stringstream ss(lines[i].substr(lines[i].find(',', lines[i].find(',') + 1) + 1));
        std::string item;
        while (std::getline(ss, item, ',')) l.Values.push_back(std::atof(item.c_str()));
        out.push_back(l);
    }
    return out;
}

TProcessedRaw Process(const std::string& raw, int64_t clock) {
    TOrmSensorFormat format;
    // A linear coefficient of 1 lets the results be compared directly with the simulator's volts.
    // Channels count from 1, so entry 0 is left alone.
    for (size_t c = 1; c < format.Channel.size(); ++c) format.Channel[c].coef[1] = 1;
    format.Strobe.coef[1] = 1;
    TUnits units;
    TProjectOptions options;
    // The first record must stay in the output, because the recording test checks the time of the
    // first line.
    options.SkipFirstLineIfMultiplexed = false;
    return ProcessRawData(raw, format, units, DateTimeToFileDate(SimSecondsToDateTime(clock)), options, true);
}

// Settings are "Key=value" strings applied in order on top of FixedScenario. ExpectWrap says
// whether the recording must be long enough to overwrite its own beginning.
struct TCase {
    const char* Name;
    std::vector<std::string> Settings;
    bool ExpectWrap = false;
};

class SimRecording : public testing::TestWithParam<TCase> {};

TEST_P(SimRecording, ProcessesIntoTheSignalsItRecorded) {
    const TCase& c = GetParam();
    TSimScenario sc = FixedScenario();
    for (const std::string& s : c.Settings) {
        // Only the first '=' splits, so a value may hold colons, commas and further '=' signs.
        size_t eq = s.find('=');
        SetScenarioOption(sc, s.substr(0, eq), s.substr(eq + 1));
    }
    TSimLogger logger(sc);
    const TSimConfig& cfg = logger.Recorder().Config();
    const TBytes header = logger.LiveHeader();
    // Second-generation loggers show a wrap by a start sector other than 1. The others keep start
    // and stop addresses in header bytes 44 and 46; data begins at 160, so a stop still at 160
    // does not count as a wrap.
    const bool wrapped = logger.IsGen2() ? logger.Recorder().StartSector() != 1
                                         : Get16(header, 44) >= Get16(header, 46) && Get16(header, 46) != 160;
    // Makes sure the case exercises what it is meant to: a change in record size could otherwise
    // turn a wrapping case into a plain one unnoticed.
    EXPECT_EQ(wrapped, c.ExpectWrap);

    const std::string raw = DownloadRaw(logger);
    TProcessedRaw r = Process(raw, logger.ClockNow());
    ASSERT_TRUE(r.Ok) << r.ErrorString;

    const int year = SimSplit(logger.ClockNow()).Year;
    std::vector<TLine> lines = DataLines(r.Prn, year);
    ASSERT_GT(lines.size(), 2u);
    int powers = 0;
    // Zero means that no data line has been seen yet.
    int64_t previous = 0;
    const TSimSignals& signals = logger.Recorder().Signals();
    int checked = 0;
    // Column of the first analog channel of bank 2: after bank 1's columns.
    int bank1Columns = 0;
    for (int n = 1; n <= cfg.TotalChannels; ++n) bank1Columns += cfg.Active[n];
    // Accumulators 6 and 7 add no columns of their own when AccumOverflow is set.
    for (int a = 1; a <= 7; ++a) bank1Columns += cfg.AccumEnabled && cfg.Accum[a] && !(a >= 6 && cfg.AccumOverflow);
    bank1Columns += cfg.StrobeAccum + cfg.Parallels;
    // The step across an outage is irregular, so the first data line after a power mark skips the
    // rate check. Its time must still be later than the line before.
    bool afterPower = false;
    for (const TLine& l : lines) {
        if (l.Power) {
            ++powers;
            afterPower = true;
            continue;
        }
        if (previous != 0) {
            ASSERT_GT(l.Time, previous) << SimFormatTime(l.Time);
            if (!cfg.Exception && !afterPower) {
                int64_t step = l.Time - previous;
                // A midnight line may follow its predecessor by less than the rate; the line after
                // it must again be a full rate later.
                bool midnight = l.Time % SimSecsPerDay == 0;
                EXPECT_TRUE(step == cfg.Rate || (midnight && step < cfg.Rate))
                    << "gap before " << SimFormatTime(l.Time);
            }
        }
        afterPower = false;
        previous = l.Time;
        // Without Double one count is 2.5 / 127 = 0.0197 V, so rounding costs up to 0.0098 V,
        // inside 0.011. The five volt range doubles both figures.
        const double tolerance = cfg.Double ? 0.0005 : (cfg.FiveVolt[1] ? 0.021 : 0.011);
        // The signal may swing beyond the input range, while a recorded value stops at full scale.
        double expected = std::clamp(signals.Volts(1, l.Time), 0.0, cfg.FiveVolt[1] ? 4.9999 : 2.4999);
        ASSERT_NEAR(l.Values.at(0), expected, tolerance) << SimFormatTime(l.Time);
        if (cfg.Mux) {
            double second = std::clamp(signals.Volts(9, l.Time), 0.0, 2.4999);
            ASSERT_NEAR(l.Values.at(size_t(bank1Columns)), second, 0.011) << SimFormatTime(l.Time);
        }
        // An exception recording holds readings above the threshold, apart from the midnight lines
        // and the first one. With ExceptionValue 40 a reading must round to at least 41 counts,
        // which is about 0.80 V. At this point previous already equals l.Time, so the last
        // condition leaves out the first line.
        if (cfg.Exception && l.Time % SimSecsPerDay != 0 && previous != lines.front().Time)
            EXPECT_GT(std::lround(signals.Volts(1, l.Time) / 2.5 * 127), cfg.ExceptionValue);
        ++checked;
    }
    // The loop leaves the last data line's time in previous, so records lost at the end show up
    // here.
    EXPECT_EQ(previous, logger.Recorder().LastRecordTime());
    // Wrapped recordings have lost their beginning. For the others, two days before 2024-03-10
    // 12:00:00 gives a first line at 2024-03-08 12:00:00.
    if (!c.ExpectWrap && !logger.IsGen2()) EXPECT_EQ(lines.front().Time, sc.Clock - int64_t(sc.Days * 86400));
    EXPECT_EQ(powers, int(sc.Outages.size()));
    // Index order in cfg.Summary and cfg.SummaryCount is minimum, maximum, average.
    for (int k = 0; k < 3; ++k) {
        const std::string& side = k == 0 ? r.Min : k == 1 ? r.Max : r.Avg;
        if (!cfg.Summary[k]) {
            EXPECT_TRUE(side.empty());
            continue;
        }
        std::vector<TLine> s = DataLines(side, year);
        // Two days at 600 s give about 288 records, so a SummaryCount of 6 should give about 48
        // lines. One line either way allows for an unfinished interval.
        EXPECT_NEAR(double(s.size()), double(checked) / cfg.SummaryCount[k], 1.0) << k;
    }
}

// GVSectors and GVSectorsWrapped differ only in Days: four days fit into three sectors, seven do
// not. A change to rate, channels or memory can move a case across that border, and ExpectWrap
// must then follow.
const TCase Cases[] = {
    {"KB16Basic", {"Rate=00:10:00", "Days=2"}},
    {"KB16DoubleAccumStrobe4Parallels",
     {"Rate=300", "Days=1", "Double=1", "FiveVolt=1,3", "Accumulators=1,2,5", "Strobe=4", "Parallels=1"}},
    {"KB16Strobe2Accum67", {"Rate=600", "Days=1", "Accumulators=6,7", "Strobe=2"}},
    {"KB16Strobe1", {"Rate=600", "Days=1", "Strobe=1", "Channels=1"}},
    {"KB16Multiplexed", {"Rate=900", "Days=2", "Multiplexed=1", "Channels=1,2,3,4,5,6,7,8"}},
    {"KB16Exception", {"Rate=120", "Days=2", "Exception=1", "ExceptionChannels=1", "ExceptionValue=40"}},
    {"KB16Summaries", {"Rate=600", "Days=2", "Minimum=1", "Maximum=1", "Average=1", "SummaryEvery=6"}},
    {"KB16PowerInterruptions",
     {"Rate=600", "Days=3", "Outage=2024-03-08 10:03:00,95", "Outage=2024-03-09 23:30:00,75"}},
    {"KB16RingWrapped", {"Memory=32", "Rate=120", "Days=5", "Double=1", "Channels=1,2,3,4,5,6,7,8"}, true},
    {"GVSectors", {"Model=GV", "Sectors=3", "Rate=120", "Days=4", "Double=1", "Accumulators=1,2,3,4,5",
                   "Strobe=4", "Parallels=1", "Channels=1,2,3,4,5,6,7,8,9,10,11"}},
    {"GVSectorsWrapped", {"Model=GV", "Sectors=3", "Rate=120", "Days=7", "Double=1", "Strobe=4",
                          "Accumulators=1,2,3,4,5", "Parallels=1", "Channels=1,2,3,4,5,6,7,8,9,10,11"}, true},
    {"GVOldFirmwareFiveMarkers", {"Model=GV", "Firmware=4.1", "Sectors=3", "Rate=120", "Days=4",
                                  "Double=1", "Accumulators=1,2,3,4,5", "Strobe=4", "Parallels=1",
                                  "Channels=1,2,3,4,5,6,7,8,9,10,11"}},
    {"GZDoubleSummaries",
     {"Model=GZ", "Sectors=5", "Rate=120", "Days=5", "Double=1",
      "Channels=1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25", "Average=1",
      "SummaryEvery=30"}},
};

// Names become part of the test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Sim, SimRecording, testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<TCase>& info) { return std::string(info.param.Name); });

TEST(SimRecordingRing, AWrappedRingOpensWithAStartStamp) {
    TSimScenario sc = FixedScenario(TSimModel::KB16, 5);
    SetScenarioOption(sc, "Memory", "32");
    SetScenarioOption(sc, "Rate", "120");
    SetScenarioOption(sc, "Double", "1");
    SetScenarioOption(sc, "Channels", "1,2,3,4,5,6,7,8");
    TSimLogger logger(sc);
    TBytes h = logger.LiveHeader();
    const int start = Get16(h, 44), stop = Get16(h, 46);
    ASSERT_GT(start, stop);
    // Byte 31 is the high byte of the last memory page: 0x7E here, which puts the end of the ring
    // at 0x7F00.
    EXPECT_EQ((h[31] + 1) * 256, 0x7F00);
    // Bytes with the top bit set mark a stamp. The oldest data left after a wrap must begin with
    // one, or the records behind it would have no time.
    TBytes marker = logger.ReadMemory(start, 5);
    for (uint8_t b : marker) EXPECT_GE(b, 0x80);
    // The ring holds nearly all of the memory: no more than one wake-up plus a stamp is lost.
    int used = (0x7F00 - start) + (stop - 160);
    // The ring has 32512 - 160 = 32352 bytes and the allowance is 2 * 24 = 48, so more than 32304
    // must be in use.
    EXPECT_GT(used, 0x7F00 - 160 - 2 * (5 + 16 + 3));
}

TEST(SimRecordingRing, StopsWhenFullIfAskedTo) {
    TSimScenario sc = FixedScenario(TSimModel::KB16, 5);
    SetScenarioOption(sc, "Memory", "32");
    SetScenarioOption(sc, "Rate", "120");
    SetScenarioOption(sc, "Double", "1");
    SetScenarioOption(sc, "Channels", "1,2,3,4,5,6,7,8");
    SetScenarioOption(sc, "StopOnMemFull", "1");
    TSimLogger logger(sc);
    TBytes h = logger.LiveHeader();
    // The start has not moved from the first data address, so nothing old was overwritten.
    EXPECT_EQ(Get16(h, 44), 160);
    EXPECT_TRUE(h[12] & 1);  // memory full
    EXPECT_FALSE(logger.Recorder().Recording());
    TProcessedRaw r = Process(DownloadRaw(logger), logger.ClockNow());
    EXPECT_TRUE(r.Ok) << r.ErrorString;
}

TEST(SimRecordingLive, KeepsRecordingWhileItRuns) {
    TSimScenario sc = FixedScenario(TSimModel::GV, 1);
    SetScenarioOption(sc, "Rate", "60");
    TSimLogger logger(sc);
    const int64_t last = logger.Recorder().LastRecordTime();
    const int stop = Get16(logger.LiveHeader(), 46);
    // Advance takes seconds since the logger was created, not a step from the previous call.
    logger.Advance(600.0);  // ten minutes later
    EXPECT_EQ(logger.Recorder().LastRecordTime(), last + 600);
    // At one record a minute ten records are added. No midnight falls between 12:00 and 12:10, so
    // the stop address moves by plain records only.
    EXPECT_EQ(Get16(logger.LiveHeader(), 46), stop + 10 * logger.Recorder().Config().RecordSize());
    TProcessedRaw r = Process(DownloadRaw(logger), logger.ClockNow());
    EXPECT_TRUE(r.Ok) << r.ErrorString;
}

TEST(SimRecordingHeader, DecodesAsTheScenarioSaysWithLiveSectorsAndReadings) {
    TSimScenario sc = FixedScenario(TSimModel::GZ, 9);
    SetScenarioOption(sc, "Sectors", "4");
    SetScenarioOption(sc, "Rate", "60");
    SetScenarioOption(sc, "Channels", "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25");
    SetScenarioOption(sc, "Description", "DAM EAST");
    TSimLogger logger(sc);
    TLoggerHeader bytes;
    TBytes live = logger.LiveHeader();
    // std::copy does not check the target's size: the live header must not be longer than
    // TLoggerHeader.
    std::copy(live.begin(), live.end(), bytes.begin());
    TDecodedLoggerHeader d = DecodedLoggerHeader(bytes);
    EXPECT_TRUE(d.IsGZLogger);
    // The description field is 11 characters wide and padded with spaces.
    EXPECT_EQ(d.UnitDescription, "DAM EAST   ");
    EXPECT_EQ(d.TotalSectors, 4);
    // Nine days must run past the first sector yet not fill the four, so the start sector is still
    // 1.
    EXPECT_GT(d.CurrentSector, 1);
    EXPECT_EQ(d.StartSector, 1);
    EXPECT_EQ(d.MaxRAM, 0xF800);
    EXPECT_EQ(d.MajorVersion, 4);
    EXPECT_EQ(d.MinorVersion, 2);
    for (int c = 1; c <= 24; ++c) EXPECT_TRUE(d.AnalogActive[c]) << c;
    const double now = double(logger.ClockNow());
    EXPECT_NEAR(d.AnalogReading[1], logger.Recorder().Signals().Volts(1, int64_t(now)), 0.011);
    EXPECT_NEAR(d.AnalogReading[20], logger.Recorder().Signals().Volts(20, int64_t(now)), 0.011);
    EXPECT_NEAR(d.MainBatteryVolt, sc.MainBattery, 0.15);
}

TEST(SimState, SavedStateCarriesOnExactlyLikeTheOriginal) {
    TSimScenario sc = FixedScenario(TSimModel::GV, 2);
    SetScenarioOption(sc, "Sectors", "3");
    SetScenarioOption(sc, "Rate", "120");
    SetScenarioOption(sc, "Double", "1");
    SetScenarioOption(sc, "Channels", "1,2,3,4,5,6,7,8,9,10,11");
    TSimLogger a(sc);
    // Non-default notepad contents, so that the comparison after loading would notice a notepad
    // that was not saved.
    TBytes pad(16, 0x42);
    a.WriteNotepadBlock(false, 3, pad.data());
    a.Advance(3600);
    std::unique_ptr<TSimLogger> b = TSimLogger::LoadState(a.SaveState());
    EXPECT_EQ(b->ClockNow(), a.ClockNow());
    EXPECT_TRUE(DownloadRaw(*b) == DownloadRaw(a));
    EXPECT_EQ(b->Notepad(), a.Notepad());
    // Both go on recording the same data (eight days: the sectors wrap).
    a.Advance(3600 + 8 * 86400.0);
    // The restored logger counts its seconds from zero at loading, so it gets 3600 less than the
    // first one to reach the same moment.
    b->Advance(8 * 86400.0);
    // Proves that the sectors wrapped, so the final comparison covers overwritten sectors too.
    EXPECT_NE(a.Recorder().StartSector(), 1);
    EXPECT_TRUE(DownloadRaw(*b) == DownloadRaw(a));

    EXPECT_THROW(TSimLogger::LoadState("[Logger]\nModel=GV\n"), std::runtime_error);
}

TEST(SimScenarioFile, ReadsAnIniFileAndNamesBadKeys) {
    TSimScenario sc = ScenarioFromIni(
        "[Logger]\r\nModel=GZ\r\nSectors=6\r\n[Recording]\r\nRate=00:05:00\r\nChannels=1, 3,25\r\n"
        "Outage1=2024-01-02 03:04:05,30\r\nOutage2=2024-01-03 00:00:00,60\r\n[Signals]\r\nSignal3=1.2,0.1,6\r\n");
    EXPECT_EQ(sc.Model, TSimModel::GZ);
    EXPECT_EQ(sc.Sectors, 6);
    EXPECT_EQ(sc.SampleRateSec, 300);
    EXPECT_EQ(sc.Channels, (std::vector<int>{1, 3, 25}));
    EXPECT_EQ(sc.Outages.size(), 2u);
    EXPECT_DOUBLE_EQ(sc.Signals[3].Mean, 1.2);
    EXPECT_DOUBLE_EQ(sc.Signals[3].PeriodHours, 6);
    struct Bad {
        const char* text;
        const char* mentions;
    };
    const Bad bad[] = {{"[Logger]\nModel=KB17\n", "Model"},
                       {"[Recording]\nRate=25:00:00\n", "Rate"},
                       {"[Recording]\nChannels=1,x\n", "Channels"},
                       {"[Recording]\nStrobe=3\n", "Strobe"},
                       {"[Logger]\nColour=red\n", "Colour"}};
    for (const Bad& b : bad) {
        try {
            ScenarioFromIni(b.text);
            // Reached only when the bad text was accepted without an exception.
            ADD_FAILURE() << b.text;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(b.mentions), std::string::npos) << e.what();
        }
    }
}

}  // namespace

namespace {

// Every example scenario shipped with the simulator loads, records and processes.
TEST(SimScenarioExamples, LoadRecordAndProcess) {
    const std::filesystem::path folder = std::filesystem::path(ORVANE_SOURCE_DIR) / "src/tools/vestrel-sim/scenarios";
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".ini") continue;
        ++count;
        TSimScenario sc = ScenarioFromIni(ReadFileText(entry.path()));
        // Replaces the scenario's clock before the logger is built, so the result does not depend
        // on the day the test runs.
        SimParseTime("2024-03-10 12:00:00", sc.Clock);
        TSimLogger logger(sc);
        TProcessedRaw r = Process(SimRecordingAsRaw(logger), logger.ClockNow());
        EXPECT_TRUE(r.Ok) << entry.path().filename() << ": " << r.ErrorString;
        EXPECT_GT(SplitLines(r.Prn).size(), 100u) << entry.path().filename();
    }
    // An empty folder would otherwise pass without testing anything.
    EXPECT_GT(count, 0);
}

}  // namespace
