// The sample RAW download shipped in data/Samples is made by MakeSampleRecording
// below. Run this test with ORVANE_WRITE_SAMPLES=1 to write the file again after
// changing the generator; otherwise the test checks that the shipped file is what
// the generator makes, that it processes cleanly and that orvane-cli summarises it.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "processing/MemoryFillEstimate.h"
#include "processing/ProcessRawUnit.h"
#include "processing/RawFileReader.h"
#include "sensors/SensorFormat.h"
#include "sensors/UnitsUnit.h"
#include "support/RawBuilder.h"
#include "util/FileUtils.h"
#include "util/StringUtils.h"

namespace {

const std::string SamplePath = ORVANE_SOURCE_DIR "/data/Samples/Sample_GV.raw";
constexpr int SampleCount = 344;  // 10:00 on the first day to 23:45 on the fourth

// A GV weather and water station: air temperature (thermistor divider), water
// level (piezometer, 2.5 V), solar radiation (5 V range) and the station battery
// through a divider, double precision; a rain gauge on accumulator 1; a pump
// contact on the parallel inputs. Every 15 minutes for three and a half days.
TRawBuilder MakeSampleRecording() {
    TDecodedLoggerHeader h = MakeTestLoggerHeader(TTestLoggerType::GV);
    h.UnitNumber = 12;
    h.UnitDescription = "WEATHER STN";
    h.AnalogsEnabled = true;
    for (int n = 1; n <= 4; ++n) h.AnalogActive[n] = true;
    h.Analog5VoltScale[3] = true;
    h.DoublePrecision = true;
    h.AccumEnabled = true;
    h.AccumActive[1] = true;
    h.ParallelsEnabled = true;
    h.ParallelModeNormal = true;
    h.SampleRate = {0, 15, 0};
    h.WarmUp = 40;  // 100 ms
    h.MajorVersion = 4;
    h.MinorVersion = 2;
    h.ReleaseVersion = 0x0105;
    h.MainBatteryVolt = 47 / 127.0 * MainBatteryCoef;
    h.AUXBatteryVolt = 106 / 127.0 * AUXBatteryCoef;

    const TDateTime start = EncodeDateTime(2026, 3, 2, 10, 0, 0, 0);
    int rain = 0;
    auto sample = [&](int i, TDateTime t) {
        const double hour = (t - std::floor(t)) * 24.0;
        const double day = std::floor(t - std::floor(start));
        TRawRecordValues v;
        // Warmest mid-afternoon; a colder third day.
        v.AnalogVolts[1] = 1.30 - 0.22 * std::sin(2 * M_PI * (hour - 9.0) / 24.0) +
                           (day == 2 ? 0.12 : 0.0) + 0.004 * std::sin(i * 1.7);
        // Rain on the second afternoon: tips, then the water level rises and falls.
        const bool raining = day == 1 && hour >= 13.0 && hour < 18.0;
        const int tips = raining ? 1 + (i * 7) % 4 : 0;
        rain += tips;
        v.Accum[1] = uint8_t(tips);
        v.AnalogVolts[2] = 1.05 + 0.0009 * rain + 0.002 * std::sin(i * 0.9);
        const double sun = std::sin(M_PI * (hour - 6.5) / 12.0);
        v.AnalogVolts[3] = sun > 0 ? (raining ? 0.6 : 3.6) * sun : 0.0;
        v.AnalogVolts[4] = 1.62 - 0.0004 * i + (sun > 0 ? 0.05 * sun : 0.0);
        v.Parallel = v.AnalogVolts[2] > 1.12 ? 0x03 : 0x01;  // pump running
        return v;
    };

    TRawBuilder raw(h);
    raw.TimedRecording(start, SampleCount, sample);

    // The header as the logger reported it at the download: readings of the last
    // sample, the time of the last recording and the stop pointer.
    int y, mo, d, hh, mi, ss, ms;
    DecodeDateTime(raw.LastRecordTime(), y, mo, d, hh, mi, ss, ms);
    h.LastRecording = {uint8_t(hh), uint8_t(mi), uint8_t(ss)};
    TRawRecordValues last = sample(SampleCount - 1, raw.LastRecordTime());
    for (int n = 1; n <= 4; ++n) h.AnalogReading[n] = last.AnalogVolts[n];
    rain = 0;
    TRawBuilder final(h);
    final.TimedRecording(start, SampleCount, sample);
    final.UpdateMemoryPointers();
    return final;
}

TEST(SampleRaw, ShippedFileIsWhatTheGeneratorMakes) {
    const std::string text = MakeSampleRecording().Text();
    if (std::getenv("ORVANE_WRITE_SAMPLES")) {
        WriteFileAtomic(SamplePath, text);
        GTEST_SKIP() << "wrote " << SamplePath;
    }
    std::string shipped;
    ASSERT_TRUE(TryReadFileText(SamplePath, shipped)) << SamplePath;
    EXPECT_TRUE(shipped == text)
        << "data/Samples/Sample_GV.raw differs from the generator; run this test with "
           "ORVANE_WRITE_SAMPLES=1 to write it again";
}

TEST(SampleRaw, ReadsAndProcessesIntoOneLinePerSample) {
    TRawFileData raw = ReadRawFile(SamplePath);
    const TDecodedLoggerHeader& h = raw.DecodedHeader;
    EXPECT_TRUE(h.IsGVLogger);
    EXPECT_EQ(NumberOfDateMarkers(h), 6);
    EXPECT_EQ(RecordSize(h), 10);
    EXPECT_EQ(h.MemStopPointer - h.MemStartPointer, int(MakeSampleRecording().Stream().size()));
    EXPECT_GT(CalcMemFill(h), 100.0);
    EXPECT_TRUE(raw.Messages.empty());

    TOrmSensorFormat format;
    for (size_t c = 1; c < format.Channel.size(); ++c) format.Channel[c].coef[1] = 1;
    TUnits units;
    std::string prn, mn, mx, avg, csv, error;
    bool removed = false;
    ASSERT_TRUE(ProcessRAWFileAsStreams(
        ReadFileText(SamplePath), prn, mn, mx, avg, csv, format, units,
        DateTimeToFileDate(EncodeDateTime(2026, 3, 6, 8, 0, 0, 0)), "NFG", false, false, true,
        false, false, '-', "yyyy-mm-dd", ':', "hh:mm:ss", true, true, "NFG", false, removed,
        error))
        << error;
    auto lines = SplitLines(prn);
    ASSERT_EQ(lines.size(), size_t(9 + SampleCount));
    EXPECT_TRUE(StartsText("\"03/02/26\",\"10:00:00\"", lines[9])) << lines[9];
    EXPECT_TRUE(StartsText("\"03/03/26\",\"00:00:00\"", lines[9 + 56])) << lines[9 + 56];
    EXPECT_TRUE(StartsText("\"03/05/26\",\"23:45:00\"", lines.back())) << lines.back();
}

TEST(SampleRaw, CommandLineSummary) {
    const std::string command =
        std::string(ORVANE_BIN_DIR) + "/orvane-cli raw-info \"" + SamplePath + "\" 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[512];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    int status = pclose(pipe);
    EXPECT_EQ(status, 0) << output;
    for (const char* expected :
         {"GV (generation 2), firmware 4.2 release 261", "12 \"WEATHER STN\"",
          "every 00:15:00, double precision", "Analog channels: 1 2 3 4 (5 V range: 3)",
          "Record size:     10 bytes", "First record:    2026-03-02 10:00:00"})
        EXPECT_NE(output.find(expected), std::string::npos) << expected << "\n" << output;
}

}  // namespace
