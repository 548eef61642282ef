/*
 * Pins down the arithmetic that reading logger memory rests on: bytes per record, channel and date
 * marker counts by logger type and firmware, the classes of marker bytes, and the days until
 * memory is full. The tests start from MakeTestLoggerHeader and set just the fields they are
 * about. The memory estimates combine record size with samples per day, so their expected values
 * are written out as sums and a change to the record layout shows up there too.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "processing/MemoryFillEstimate.h"
#include "processing/RawDataLayout.h"
#include "support/RawBuilder.h"

namespace {

TEST(RawDataLayout, RecordSize) {
    struct Case {
        const char* name;
        TTestLoggerType type;
        void (*set)(TDecodedLoggerHeader&);
        int recordSize, analogSize;
    };
    const Case cases[] = {
        {"two double-precision channels, two accumulators, parallels, strobe",
         TTestLoggerType::KB16,
         [](TDecodedLoggerHeader& h) {
             // Two channels at 2 bytes make the analog part of 4; two accumulators, the parallels
             // and the strobe add 1 byte each, 8 in all.
             h.AnalogActive[1] = h.AnalogActive[2] = true;
             h.DoublePrecision = true;
             h.AccumActive[1] = h.AccumActive[2] = true;
             h.ParallelsEnabled = h.StrobeAccumEnabled = true;
         },
         8, 4},
        {"enables are not looked at", TTestLoggerType::KB16,
         [](TDecodedLoggerHeader& h) {
             // One byte for the channel and one for the accumulator, although both enable flags
             // are off.
             h.AnalogActive[3] = true;
             h.AccumActive[5] = true;
             h.AnalogsEnabled = h.AccumEnabled = false;
         },
         2, 1},
        {"four-byte strobe count is counted through accumulators 6-8",
         TTestLoggerType::KB16,
         [](TDecodedLoggerHeader& h) {
             // One strobe byte plus three accumulator bytes make 4. The overflow flag adds nothing
             // of its own, so the accumulator flags must be set as well.
             h.StrobeAccumEnabled = h.AccumOverflow = true;
             h.AccumActive[6] = h.AccumActive[7] = h.AccumActive[8] = true;
         },
         4, 0},
        {"channels beyond 8 do not exist on a KB16", TTestLoggerType::KB16,
         [](TDecodedLoggerHeader& h) { h.AnalogActive[9] = h.AnalogActive[25] = true; }, 0, 0},
        {"a GV has 11 channels", TTestLoggerType::GV,
         [](TDecodedLoggerHeader& h) {
             // Channel 11 is the last that counts: it takes 2 bytes in double precision, and
             // channel 12 takes none.
             h.AnalogActive[11] = h.AnalogActive[12] = true;
             h.DoublePrecision = true;
         },
         2, 2},
        {"a GZ has 25 channels", TTestLoggerType::GZ,
         [](TDecodedLoggerHeader& h) {
             for (int n = 1; n <= 25; ++n) h.AnalogActive[n] = true;
         },
         25, 25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TDecodedLoggerHeader h = MakeTestLoggerHeader(c.type);
        c.set(h);
        EXPECT_EQ(RecordSize(h), c.recordSize);
        EXPECT_EQ(AnalogRecordSize(h), c.analogSize);
        // The test builder writes records of the size the reader expects.
        h.AccumEnabled = true;
        // Empty values must still give a record of full length, since a reader stepping by
        // RecordSize would lose its place after a shorter one.
        EXPECT_EQ(int(TRawBuilder::EncodeRecord(h, {}).size()), RecordSize(h));
    }
}

TEST(RawDataLayout, ChannelsAndDateMarkersByLogger) {
    struct Case {
        TTestLoggerType type;
        int major, minor;
        int channels, markers;
    };
    // The sixth marker starts at firmware 4.2 on a GV. The major number is compared first, so 5.0
    // has six markers in spite of its minor 0, while 4.0 and 3.9 have five. A KB16 has five even
    // when the version reads 9.9.
    const Case cases[] = {
        {TTestLoggerType::KB16, -1, -1, 8, 5}, {TTestLoggerType::KB16, 9, 9, 8, 5},
        {TTestLoggerType::GV, 3, 9, 11, 5},    {TTestLoggerType::GV, 4, 1, 11, 5},
        {TTestLoggerType::GV, 4, 2, 11, 6},    {TTestLoggerType::GZ, 5, 0, 25, 6},
        {TTestLoggerType::GZ, 4, 0, 25, 5},
    };
    for (const auto& c : cases) {
        TDecodedLoggerHeader h = MakeTestLoggerHeader(c.type);
        h.MajorVersion = c.major;
        h.MinorVersion = c.minor;
        EXPECT_EQ(TotalChannels(h), c.channels);
        EXPECT_EQ(NumberOfDateMarkers(h), c.markers) << c.major << "." << c.minor;
    }
}

TEST(RawDataLayout, ByteClassesAndMarkerYears) {
    // Time stamp bytes run from 0x80 to 0xEF; the four values are the two edges and their outer
    // neighbours.
    EXPECT_FALSE(IsTimeStampByte(0x7F));
    EXPECT_TRUE(IsTimeStampByte(0x80));
    EXPECT_TRUE(IsTimeStampByte(0xEF));
    EXPECT_FALSE(IsTimeStampByte(0xF0));
    // Two-digit years turn over at 70: 70 belongs to the 1900s and 69 to the 2000s.
    EXPECT_EQ(YearFromMarker(69), 2069);
    EXPECT_EQ(YearFromMarker(70), 1970);
    EXPECT_EQ(YearFromMarker(0), 2000);
}

TEST(MemoryFill, SamplesPerDay) {
    struct Case {
        TKB16TimeReading rate;
        int samples;
    };
    // A started interval counts as a whole sample, so the quotient is rounded up: 23 hours gives
    // 86400 / 82800 = 1.04, hence 2, and 99 hours gives 0.87 of an hour's share of nothing less
    // than 1. A zero rate returns 0 instead of dividing by it.
    const Case cases[] = {
        {{0, 7, 0}, 206},  // 86400 / 420 = 205.7
        {{0, 15, 0}, 96},  {{0, 0, 1}, 86400}, {{24, 0, 0}, 1},
        {{23, 0, 0}, 2},   {{0, 0, 0}, 0},     {{99, 0, 0}, 1},
    };
    for (const auto& c : cases) {
        TDecodedLoggerHeader h = MakeTestLoggerHeader(TTestLoggerType::KB16);
        h.SampleRate = c.rate;
        EXPECT_EQ(SamplesPerDay(h), c.samples)
            << int(c.rate.Hour) << ":" << int(c.rate.Min) << ":" << int(c.rate.Sec);
    }
}

// Common setup of the estimates below: records of 6 bytes, 96 a day. The expected sums repeat
// these numbers, so they must change together with the channels or the rate set here.
TDecodedLoggerHeader FourChannelLogger(TTestLoggerType type) {
    TDecodedLoggerHeader h = MakeTestLoggerHeader(type);
    h.AnalogsEnabled = true;
    for (int n = 1; n <= 4; ++n) h.AnalogActive[n] = true;
    h.AccumEnabled = true;
    h.AccumActive[1] = true;
    h.ParallelsEnabled = true;
    h.SampleRate = {0, 15, 0};
    return h;
}

TEST(MemoryFill, KB16CountsTheWholeMemory) {
    TDecodedLoggerHeader h = FourChannelLogger(TTestLoggerType::KB16);
    h.MemStopPointer = 30000;  // not looked at
    // 4 + 1 + 1 = 6 bytes a record, 96 records and a day marker a day.
    EXPECT_DOUBLE_EQ(CalcMemFill(h), (65536.0 - 160 - 512) / (96 * 6 + 3));

    h.AccumEnabled = false;  // accumulator flags count only when enabled
    h.AnalogsEnabled = false;
    // Only the parallel byte is left in a record, so a day takes 99 bytes and 64864 / 99 gives
    // about 655 days.
    EXPECT_DOUBLE_EQ(CalcMemFill(h), (65536.0 - 160 - 512) / (96 * 1 + 3));

    // Two readings at each wakeup use the memory twice as fast, which halves the days.
    h.ReadingsPerWakeup = 2;
    EXPECT_DOUBLE_EQ(CalcMemFill(h), (65536.0 - 160 - 512) / (96 * 1 + 3) / 2);
}

TEST(MemoryFill, Generation2CountsFreeSectors) {
    TDecodedLoggerHeader h = FourChannelLogger(TTestLoggerType::GV);
    h.MemStopPointer = 40000;
    // B is the size of a record and D what a day takes: 96 * 6 + 3 = 579 bytes.
    const double B = 6, D = 96 * B + 3;
    // What is left of the sector being written, beyond the stop pointer: 25536 bytes, less one
    // record and one day marker, is 25527.
    const double current = 65536 - 40000 - B - 3;
    const double empty = 65536 - 160 - 5 - B - 3;
    struct Case {
        int start, current, total, used;
    };
    // The used count is the distance from start to current sector, and it wraps at the end of
    // memory: from 30 to 2 of 32 is 2 - 30 + 32 = 4.
    const Case cases[] = {
        {1, 1, 32, 0}, {3, 10, 32, 7}, {30, 2, 32, 4}, {1, 32, 32, 31},
    };
    for (const auto& c : cases) {
        h.StartSector = c.start;
        h.CurrentSector = c.current;
        h.TotalSectors = c.total;
        // The current sector is neither used up nor empty, hence the extra 1. Start 3 and current
        // 10 leave 32 - 7 - 1 = 24 empty sectors.
        EXPECT_DOUBLE_EQ(CalcMemFill(h), (current + empty * (c.total - c.used - 1)) / D)
            << c.start << " " << c.current;
    }
}

TEST(MemoryFill, ZeroSampleRateGivesNoDays) {
    TDecodedLoggerHeader h = FourChannelLogger(TTestLoggerType::GZ);
    h.SampleRate = {0, 0, 0};
    // Without samples only the day marker would be left to divide by, giving thousands of days;
    // the answer has to be 0 for both ways of counting memory.
    EXPECT_EQ(CalcMemFill(h), 0.0);
    h = FourChannelLogger(TTestLoggerType::KB16);
    h.SampleRate = {0, 0, 0};
    EXPECT_EQ(CalcMemFill(h), 0.0);
}

TEST(MemoryFill, EmptyConfigurationStaysFinite) {
    // Nothing recorded: each day still costs its day marker.
    TDecodedLoggerHeader h = MakeTestLoggerHeader(TTestLoggerType::KB16);
    // The 3 marker bytes keep the divisor above zero: 64864 / 3 is about 21621 days.
    EXPECT_DOUBLE_EQ(CalcMemFill(h), (65536.0 - 160 - 512) / 3);
}

}  // namespace
