// The fill-time window: memory sizes offered and selected per logger type, the
// restarted memory the estimate runs on, and the texts of the days.

#include <gtest/gtest.h>

#include "operations/FillTime.h"

namespace {

// A KB16 recording eight single-precision channels every 15 minutes: 96 records
// of 8 bytes and a 3-byte day marker, 771 bytes a day.
TDecodedLoggerHeader Kb16EightSingleChannels() {
    TDecodedLoggerHeader h;
    h.IsKB16 = true;
    h.AnalogsEnabled = true;
    for (int c = 1; c <= 8; ++c) h.AnalogActive[c] = true;
    h.DoublePrecision = false;
    h.SampleRate = {0, 15, 0};
    h.StopOnMemFull = true;
    h.MaxRAM = 32768;
    h.TotalSectors = 1;
    return h;
}

TDecodedLoggerHeader Gen2(bool gz, int sectors) {
    TDecodedLoggerHeader h = Kb16EightSingleChannels();
    h.IsKB16 = false;
    (gz ? h.IsGZLogger : h.IsGVLogger) = true;
    h.IsGen2Logger = true;
    h.MaxRAM = 65536;
    h.TotalSectors = sectors;
    return h;
}

TEST(FillTime, Kb16EightChannelsAtFifteenMinutesIn32kB) {
    // (32073 - 160 - 512) / 771 = 31401 / 771 days.
    const TFillTime f = CalculateFillTime(Kb16EightSingleChannels(), TFillMemorySize::KB32, 0);
    EXPECT_DOUBLE_EQ(f.Days, 31401.0 / 771.0);
    EXPECT_DOUBLE_EQ(f.Years, 31401.0 / 771.0 / 365.25);
    const std::vector<std::string> expected = {"Fill time (days): 40.727626459144",
                                               "Fill time (Years): 0.11150616415919",
                                               "Fill time: 40 Days 17 Hours 27 Min. 46 Sec."};
    EXPECT_EQ(FillTimeLines(f), expected);
    EXPECT_EQ(f.DateWhenFullText, "02/08/1900 17:27:46");
}

TEST(FillTime, RestartedMemoryOfEachSize) {
    const struct {
        TFillMemorySize Size;
        int MaxRAM, Sectors;
    } cases[] = {
        {TFillMemorySize::KB32, 32073, 1},
        {TFillMemorySize::KB64, 64856, 1},
        {TFillMemorySize::KB2048, 63488, 32},
        {TFillMemorySize::KB4096, 63488, 64},
    };
    TDecodedLoggerHeader page = Gen2(false, 3);
    page.MemStartPointer = 4000;
    page.MemStopPointer = 9000;
    page.StartSector = 2;
    page.CurrentSector = 3;
    for (const auto& c : cases) {
        SCOPED_TRACE(MemorySizeText(c.Size));
        const TDecodedLoggerHeader h = RestartedHeader(page, c.Size);
        EXPECT_EQ(h.MaxRAM, c.MaxRAM);
        EXPECT_EQ(h.TotalSectors, c.Sectors);
        EXPECT_EQ(h.MemStartPointer, 160);
        EXPECT_EQ(h.MemStopPointer, 160);
        EXPECT_EQ(h.StartSector, 1);
        EXPECT_EQ(h.CurrentSector, 1);
        EXPECT_EQ(MemorySizeFromText(MemorySizeText(c.Size)), c.Size);
    }
    EXPECT_EQ(MemorySizeFromText("128kB"), std::nullopt);
    EXPECT_EQ(MemorySizeFromText("32KB"), std::nullopt);
}

TEST(FillTime, SizesOfferedAndSelectedPerLoggerType) {
    TDecodedLoggerHeader kb16 = Kb16EightSingleChannels();
    using S = TFillMemorySize;
    const std::vector<S> kb16Sizes = {S::KB32, S::KB64}, gen2Sizes = {S::KB2048, S::KB4096};
    EXPECT_EQ(OfferedMemorySizes(kb16), kb16Sizes);
    kb16.MaxRAM = 60000;
    EXPECT_EQ(InitialMemorySize(kb16), S::KB32);
    kb16.MaxRAM = 60001;
    EXPECT_EQ(InitialMemorySize(kb16), S::KB64);

    EXPECT_EQ(OfferedMemorySizes(Gen2(false, 64)), gen2Sizes);
    EXPECT_EQ(OfferedMemorySizes(Gen2(true, 1)), gen2Sizes);
    EXPECT_EQ(InitialMemorySize(Gen2(false, 64)), S::KB4096);
    EXPECT_EQ(InitialMemorySize(Gen2(true, 32)), S::KB2048);
    // A one-sector board: nothing offered fits, so nothing is selected (never a
    // size the window does not offer for the type).
    EXPECT_EQ(InitialMemorySize(Gen2(false, 1)), std::nullopt);
    EXPECT_EQ(InitialMemorySize(Gen2(true, 3)), std::nullopt);
}

TEST(FillTime, Texts) {
    const struct {
        double Days;
        const char* FillTime;
        const char* TimeToFill;
    } cases[] = {
        {32096.0 / 771.0, "41 Days 15 Hours 5 Min. 50 Sec.", "41 Days 15 Hours 5 Min. 50 Sec."},
        {1 + 1.0 / 24, "1 Day 1 Hour 0 Min. 0 Sec.", "1 Day 1 Hour 0 Min. 0 Sec."},
        {0.5, "12 Hours 0 Min. 0 Sec.", "0 Days 12 Hours 0 Min. 0 Sec."},
        {365.25 + 0.25, "1 Year 0 Day 12 Hours 0 Min. 0 Sec.", "365 Days 12 Hours 0 Min. 0 Sec."},
        {2 * 365.25 + 1.75, "2 Years 1 Day 6 Hours 0 Min. 0 Sec.", "732 Days 6 Hours 0 Min. 0 Sec."},
        {365.25 + 2.75, "1 Year 2 Days 0 Hours 0 Min. 0 Sec.", "368 Days 0 Hours 0 Min. 0 Sec."},
        // The left-over days count the fraction: 367.9 - 365.25 = 2.65.
        {367.9, "1 Year 2 Days 21 Hours 36 Min. 0 Sec.", "367 Days 21 Hours 36 Min. 0 Sec."},
        // Within half a millisecond of the next day: the next day, not "24 Hours".
        {2 - 1e-10, "2 Days 0 Hours 0 Min. 0 Sec.", "2 Days 0 Hours 0 Min. 0 Sec."},
        // An estimate past full reads as nothing left.
        {-0.01, "0 Hours 0 Min. 0 Sec.", "0 Days 0 Hours 0 Min. 0 Sec."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Days);
        EXPECT_EQ(FillTimeText(c.Days), c.FillTime);
        EXPECT_EQ(TimeToFillText(c.Days), c.TimeToFill);
    }
}

}  // namespace
