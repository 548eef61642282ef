/*
 * Checks the translation between raw logger header bytes and the decoded record. Most tests set a
 * few bytes with HeaderWith, decode them and look at the fields that depend on them. The
 * round-trip tests go the other way first, through EncodeLoggerHeader, and compare records with
 * ExpectSameDecoded or the bytes themselves. The last ones cover the primary half, bytes 0 to 79,
 * and the KB16 secondary header that fills the second half. Byte 21 matters throughout, because it
 * selects the logger type and so the meaning of other bytes.
 */
#include <gtest/gtest.h>

#include <random>

#include "logger/records/LoggerHeader.h"
#include "logger/records/SecondaryHeader.h"

namespace {

// Bytes that are not listed are zero, which makes the header a KB16 unless byte 21 says otherwise.
// Indexes must lie inside the header.
TLoggerHeader HeaderWith(std::initializer_list<std::pair<int, uint8_t>> bytes) {
    TLoggerHeader h{};
    for (auto [k, v] : bytes) h[size_t(k)] = v;
    return h;
}

// The top two bits of byte 21 give the type: 01 is a GV, 10 a GZ, and both 00 and 11 a KB16, the
// latter with the ROM 4.0 flag. The low bits, here 0x05, are the analog and strobe exception
// flags, with the parallel flag between them clear.
TEST(LoggerHeader, LoggerTypeFromByte21) {
    struct Case {
        uint8_t byte21;
        bool kb16, gv, gz, gen2;
    };
    const Case cases[] = {
        {0x05, true, false, false, false},
        {0xC5, true, false, false, false},
        {0x45, false, true, false, true},
        {0x85, false, false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.byte21));
        auto d = DecodedLoggerHeader(HeaderWith({{21, c.byte21}}));
        EXPECT_EQ(d.IsKB16, c.kb16);
        EXPECT_EQ(d.IsGVLogger, c.gv);
        EXPECT_EQ(d.IsGZLogger, c.gz);
        EXPECT_EQ(d.IsGen2Logger, c.gen2);
        EXPECT_TRUE(d.AnalogExcept);
        EXPECT_TRUE(d.StrobeExcept);
        EXPECT_FALSE(d.ParallelExcept);
    }
    EXPECT_TRUE(DecodedLoggerHeader(HeaderWith({{21, 0xC5}})).ROMVer40);
}

TEST(LoggerHeader, Generation2SectorsAndVersions) {
    auto d = DecodedLoggerHeader(HeaderWith({{21, 0x40}, {157, 32}}));
    EXPECT_EQ(d.StartSector, 1);
    EXPECT_EQ(d.CurrentSector, 1);
    EXPECT_EQ(d.TotalSectors, 1);  // both sectors 0: sector 1 of 1

    // With a start sector other than 0 the bytes are taken as they are, so current sector 0 stays
    // 0 and the total comes from byte 157.
    d = DecodedLoggerHeader(HeaderWith({{21, 0x80}, {65, 3}, {66, 0}, {157, 32}}));
    EXPECT_EQ(d.StartSector, 3);
    EXPECT_EQ(d.CurrentSector, 0);
    EXPECT_EQ(d.TotalSectors, 32);

    d = DecodedLoggerHeader(HeaderWith({{21, 0x40}, {154, 7}, {155, 0x23}, {156, 0x51}}));
    EXPECT_EQ(d.MajorVersion, 3);
    EXPECT_EQ(d.MinorVersion, 1);
    EXPECT_EQ(d.ReleaseVersion, 0);
    // The low halves of bytes 155 and 156 are the major and minor version. From major version 4
    // the high halves and byte 154 form the release: 2, 5 and 07 give 0x2507 = 9479. Version 3
    // above reports release 0 for similar bytes.
    d = DecodedLoggerHeader(HeaderWith({{21, 0x40}, {154, 7}, {155, 0x24}, {156, 0x51}}));
    EXPECT_EQ(d.MajorVersion, 4);
    EXPECT_EQ(d.ReleaseVersion, 9479);

    // A KB16 has no such fields: versions read -1 and sectors 1, whatever bytes 65, 155 and 157
    // hold.
    d = DecodedLoggerHeader(HeaderWith({{21, 0x00}, {65, 5}, {155, 0x24}, {157, 9}}));
    EXPECT_EQ(d.MajorVersion, -1);
    EXPECT_EQ(d.MinorVersion, -1);
    EXPECT_EQ(d.ReleaseVersion, -1);
    EXPECT_EQ(d.StartSector, 1);
    EXPECT_EQ(d.TotalSectors, 1);
}

TEST(LoggerHeader, ExtendedChannelsByLoggerType) {
    // Exception channels 9-25 and analog channels 9-25 on a GZ, 9-11 on a GV, none
    // on a KB16; readings of channels 9-25 on the 2.5 V range.
    auto bytes = HeaderWith({{100, 0x01}, {101, 0x80}, {102, 0x01}, {103, 0xFF},
                             {104, 0x01}, {105, 0x01}, {106, 0}, {107, 127},
                             {110, 0}, {111, 127}, {112, 0}, {113, 127},
                             {136, 0}, {137, 127}, {138, 0}, {139, 127}, {26, 0xFF}});
    // The same bytes are decoded three times with only the type changed, so differences in the
    // results come from the type alone. Byte 26 is 0xFF, yet channels 9 and up stay on the 2.5 V
    // range.
    bytes[21] = 0x80;
    auto gz = DecodedLoggerHeader(bytes);
    EXPECT_TRUE(gz.ExceptionChannels[9]);
    EXPECT_TRUE(gz.ExceptionChannels[24]);
    EXPECT_TRUE(gz.ExceptionChannels[25]);
    EXPECT_TRUE(gz.AnalogActive[16]);
    EXPECT_TRUE(gz.AnalogActive[17]);
    EXPECT_TRUE(gz.AnalogActive[25]);
    EXPECT_DOUBLE_EQ(gz.AnalogReading[9], 2.5);
    EXPECT_DOUBLE_EQ(gz.AnalogReading[24], 2.5);
    EXPECT_DOUBLE_EQ(gz.AnalogReading[25], 2.5);  // bytes 138-139, kept

    bytes[21] = 0x40;
    auto gv = DecodedLoggerHeader(bytes);
    EXPECT_TRUE(gv.ExceptionChannels[25]);
    EXPECT_TRUE(gv.AnalogActive[11]);
    // Byte 103 marks channels 9 to 16 active, but a GV stops at 11. Channel 12 stays inactive and
    // its reading 0, although bytes 112-113 hold the same pair as channel 11's.
    EXPECT_FALSE(gv.AnalogActive[12]);
    EXPECT_FALSE(gv.AnalogActive[17]);
    EXPECT_DOUBLE_EQ(gv.AnalogReading[11], 2.5);
    EXPECT_DOUBLE_EQ(gv.AnalogReading[12], 0.0);

    bytes[21] = 0x00;
    auto kb16 = DecodedLoggerHeader(bytes);
    EXPECT_FALSE(kb16.ExceptionChannels[9]);
    EXPECT_FALSE(kb16.AnalogActive[9]);
    EXPECT_DOUBLE_EQ(kb16.AnalogReading[9], 0.0);
}

// The high byte comes first, but the exception value and window are split over distant bytes: 24
// with 64 and 25 with 65. The counters use neighbours, so 80-81 holding 1 and 0 give 256.
TEST(LoggerHeader, SixteenBitExceptionValuesAndCounters) {
    auto d = DecodedLoggerHeader(HeaderWith({{24, 0x01}, {64, 0x02}, {25, 0x03}, {65, 0x04},
                                             {80, 0x01}, {81, 0x00}, {90, 0xAB}, {91, 0xCD}}));
    EXPECT_EQ(d.AnalogExceptValue, 0x0102);
    EXPECT_EQ(d.AnalogWindowSize, 0x0304);
    EXPECT_EQ(d.MinDelay, 256);
    EXPECT_EQ(d.AvgCount, 0xABCD);
}

TEST(LoggerHeader, WarmUpIsTheBitCode) {
    auto d = DecodedLoggerHeader(HeaderWith({{23, 0xFF}}));
    // Bits 2 to 6 stay in place and are not shifted down. Together with mode 3 in the low bits and
    // double precision in bit 7 they make up 0xFF.
    EXPECT_EQ(d.WarmUp, 0x7C);
    EXPECT_EQ(d.ExceptionMode, 3);
    EXPECT_TRUE(d.DoublePrecision);
}

TEST(LoggerHeader, DescriptionBytesUpTo32And127AreSpaces) {
    TLoggerHeader h{};
    // The text keeps its full 11 characters, with no trimming. 0xC4 must survive, so the
    // comparison with 32 has to treat bytes as unsigned.
    const uint8_t info[11] = {'S', 'I', 'T', 'E', 32, 0, 127, 9, '7', 0xC4, 1};
    std::copy(info, info + 11, h.begin() + 1);
    EXPECT_EQ(DecodedLoggerHeader(h).UnitDescription, std::string("SITE    7\xC4 "));
}

// Four bytes need the strobe (0x08) and its accumulator (0x04) in byte 16, overflow in byte 29 and
// accumulators 6 to 8 in byte 28. Without overflow or accumulator 6 the count drops to 2, and
// without either bit of byte 16 to 1.
TEST(LoggerHeader, BytesOfStrobeCount) {
    struct Case {
        uint8_t byte16, byte28, byte29;
        int expected;
    };
    const Case cases[] = {
        {0x0C, 0xE0, 0x10, 4},  // strobe + strobe accumulator, overflow, 6-8 active
        {0x0C, 0xC0, 0x10, 2},  // 6 missing: two bytes from accumulator 8
        {0x0C, 0xE0, 0x00, 2},  // no overflow
        {0x0C, 0x00, 0x10, 1},
        {0x08, 0xE0, 0x10, 1},  // strobe itself off
        {0x04, 0xE0, 0x10, 1},  // strobe accumulator off
    };
    for (const auto& c : cases) {
        auto d = DecodedLoggerHeader(HeaderWith({{16, c.byte16}, {28, c.byte28}, {29, c.byte29}}));
        EXPECT_EQ(d.BytesOfStrobeCount, c.expected)
            << int(c.byte16) << " " << int(c.byte28) << " " << int(c.byte29);
    }
}

// Bit 5 of byte 30 also sets two readings per wakeup. The snapshot bit 0x40 in byte 16 switches
// the multiplexor off again.
TEST(LoggerHeader, MultiplexorNeedsBit5OfByte30WithoutSnapshot) {
    EXPECT_TRUE(DecodedLoggerHeader(HeaderWith({{30, 0x20}})).MultiplexorEnabled);
    EXPECT_EQ(DecodedLoggerHeader(HeaderWith({{30, 0x20}})).ReadingsPerWakeup, 2);
    EXPECT_FALSE(DecodedLoggerHeader(HeaderWith({{30, 0x20}, {16, 0x40}})).MultiplexorEnabled);
    EXPECT_FALSE(DecodedLoggerHeader(HeaderWith({{30, 0x40}})).MultiplexorEnabled);
}

// Decoding into a used record mixes old and new: fields without a header byte keep their value,
// while channel 20, which a KB16 does not have, must not stay active.
TEST(LoggerHeader, DecoderLeavesFieldsTheHeaderDoesNotCarry) {
    TDecodedLoggerHeader d;
    d.PowerSwitcherDisabled = true;
    d.VersionString = "kept";
    d.AnalogActive[20] = true;  // reset by decoding: arrays are cleared first
    OrmDecodeLoggerHeader(TLoggerHeader{}, d);
    EXPECT_TRUE(d.PowerSwitcherDisabled);
    EXPECT_EQ(d.VersionString, "kept");
    EXPECT_FALSE(d.AnalogActive[20]);
}

// Compares the fields a header can carry. PowerSwitcherDisabled, VersionString and the secondary
// header fields are left out, and a new field goes unchecked until it gets its own line here.
void ExpectSameDecoded(const TDecodedLoggerHeader& a, const TDecodedLoggerHeader& b) {
#define SAME(f) EXPECT_EQ(a.f, b.f) << #f
    SAME(UnitNumber); SAME(UnitDescription); SAME(MemoryFull); SAME(MemoryOutOfSync);
    SAME(LastRecording); SAME(AnalogsEnabled); SAME(AccumEnabled); SAME(StrobeEnabled);
    SAME(StrobeAccumEnabled); SAME(ParallelsEnabled); SAME(RecordingMode); SAME(AutoAlert);
    SAME(SnapShotModeEnabled); SAME(StopOnMemFull); SAME(StartMode); SAME(MUXOK);
    SAME(SampleRate); SAME(AnalogExcept); SAME(ParallelExcept); SAME(StrobeExcept);
    SAME(Minimum); SAME(Maximum); SAME(Average); SAME(ROMVer40); SAME(MajorVersion);
    SAME(MinorVersion); SAME(ReleaseVersion); SAME(IsKB16); SAME(IsGVLogger); SAME(IsGZLogger);
    SAME(IsGen2Logger); SAME(ExceptionChannels); SAME(ExceptionMode); SAME(WarmUp);
    SAME(DoublePrecision); SAME(AnalogExceptValue); SAME(AnalogWindowSize);
    SAME(Analog5VoltScale); SAME(AnalogActive); SAME(AccumActive); SAME(ParallelModeNormal);
    SAME(ParallelMode50MSec); SAME(ParallelModeOverflowEnable); SAME(ParallelModeComplement);
    SAME(ParallelMUX); SAME(AUXOn); SAME(AccumOverflow); SAME(DoneSnapshotRun);
    SAME(ReadingsPerWakeup); SAME(ReadingsPerSecond); SAME(MaxRAM); SAME(AccumReading);
    SAME(StrobeAccumReading); SAME(ParallelReading); SAME(MemStartPointer);
    SAME(MemStopPointer); SAME(MultiplexorEnabled); SAME(MinDelay); SAME(MinCount);
    SAME(MaxDelay); SAME(MaxCount); SAME(AvgDelay); SAME(AvgCount); SAME(StartSector);
    SAME(CurrentSector); SAME(TotalSectors); SAME(BytesOfStrobeCount);
#undef SAME
    // Voltages are rebuilt by scaling whole steps, so they are compared with a tolerance. Channels
    // count from 1; element 0 is not looked at.
    for (int n = 1; n <= 25; ++n) EXPECT_NEAR(a.AnalogReading[n], b.AnalogReading[n], 1e-9) << n;
    EXPECT_NEAR(a.MainBatteryVolt, b.MainBatteryVolt, 1e-9);
    EXPECT_NEAR(a.AUXBatteryVolt, b.AUXBatteryVolt, 1e-9);
}

// The record must hold only combinations that a header can express, or decoding would rightly
// return something else. Several fields below are therefore tied to each other or to the type.
TEST(LoggerHeader, EncodeThenDecodeGivesTheRecordBack) {
    for (int type = 0; type < 3; ++type) {
        SCOPED_TRACE(type);
        TDecodedLoggerHeader d;
        d.UnitNumber = 42;
        d.UnitDescription = "NORTH WELL ";
        d.IsKB16 = type == 0;
        d.IsGVLogger = type == 1;
        d.IsGZLogger = type == 2;
        d.IsGen2Logger = type != 0;
        d.ROMVer40 = type == 0;  // a KB16 with the 4.0 flag; GV reports it set
        if (type == 1) d.ROMVer40 = true;
        d.AnalogsEnabled = d.AccumEnabled = d.StrobeEnabled = d.StrobeAccumEnabled = true;
        d.ParallelsEnabled = true;
        d.RecordingMode = rmException;
        d.AutoAlert = true;
        d.StartMode = smAfterClockDelay;
        d.SampleRate = {0, 15, 0};
        d.LastRecording = {13, 45, 0};
        d.Minimum = d.Average = true;
        d.AnalogExcept = true;
        // Lies within the 0x7C mask of the warm-up bits.
        d.WarmUp = 0x24;
        d.DoublePrecision = true;
        d.AnalogExceptValue = 0x1234;
        // On the newer types byte 65 serves as both the low byte of the window and the start
        // sector, so 0x0402 has to go with StartSector = 2 below.
        d.AnalogWindowSize = type == 0 ? 0x0456 : 0x0402;  // low byte = start sector
        // Highest analog channel of the type. The loop takes every second channel, so the inactive
        // ones between them are checked too.
        const int channels = type == 2 ? 25 : type == 1 ? 11 : 8;
        for (int n = 1; n <= channels; n += 2) {
            d.AnalogActive[n] = true;
            d.ExceptionChannels[n] = true;
            // A reading is stored as a step out of 32767. Channel 25 uses step 25000, and channel
            // 3 is scaled to 5 V to match its range flag below.
            d.AnalogReading[n] = (n == 3 ? 5.0 : 2.5) * (1000.0 * n) / 32767;  // on a step
        }
        d.Analog5VoltScale[3] = true;
        // Accumulators 6 to 8 with overflow are what makes the decoder report 4 strobe bytes.
        d.AccumActive[1] = d.AccumActive[6] = d.AccumActive[7] = d.AccumActive[8] = true;
        d.AccumOverflow = true;
        d.BytesOfStrobeCount = 4;
        // Both this and the multiplexor flag come from bit 5 of byte 30, so they must agree.
        d.ReadingsPerWakeup = 2;
        d.MultiplexorEnabled = true;
        d.ReadingsPerSecond = 64;
        d.MaxRAM = 32768;
        d.AccumReading[3] = 17;
        d.StrobeAccumReading = 99;
        d.ParallelReading[2] = true;
        // Whole steps out of 127, so storing the voltage in a byte loses nothing.
        d.MainBatteryVolt = 100 / 127.0 * MainBatteryCoef;
        d.AUXBatteryVolt = 90 / 127.0 * AUXBatteryCoef;
        d.MemStartPointer = 160;
        d.MemStopPointer = 20000;
        d.MinDelay = 300;
        d.AvgCount = 7;
        if (type == 0) {
            d.MajorVersion = d.MinorVersion = d.ReleaseVersion = -1;
            d.StartSector = d.CurrentSector = d.TotalSectors = 1;
        } else {
            d.MajorVersion = 4;
            d.MinorVersion = 2;
            // Spread over three bytes: 1 in the high half of byte 155, A in that of 156, and 07 in
            // 154. It needs major version 4 to be read back.
            d.ReleaseVersion = 0x1A07;
            d.StartSector = 2;
            d.CurrentSector = 5;
            d.TotalSectors = 32;
        }
        TLoggerHeader bytes;
        EncodeLoggerHeader(d, bytes);
        ExpectSameDecoded(DecodedLoggerHeader(bytes), d);
    }
}

TEST(LoggerHeader, EncodingIsStableForAnyHeader) {
    // encode(decode(x)) is a fixed point: decoding and encoding it again changes
    // nothing, whatever bytes the logger sent first.
    std::mt19937 random(99);
    for (int round = 0; round < 300; ++round) {
        TLoggerHeader h;
        for (auto& b : h) b = uint8_t(random());
        // Neither array is given values here, so the comparison counts on the encoder to write
        // each byte. The first pass may change the input, for example by turning control
        // characters of the description into spaces; the second may not.
        TLoggerHeader once, twice;
        EncodeLoggerHeader(DecodedLoggerHeader(h), once);
        EncodeLoggerHeader(DecodedLoggerHeader(once), twice);
        ASSERT_EQ(once, twice) << "round " << round;
    }
}

// The second half starts at byte 80. Minimums take two bytes per channel from 92, maximums from
// 108 and averages four bytes from 124, high byte first, so channel 2's minimum is at 94-95.
TEST(LoggerHeader, KB16SecondaryHeaderFieldsFillTheSecondHalf) {
    TDecodedLoggerHeader d;
    d.IsKB16 = true;
    d.AnalogMinimum[2] = {0x11, 0x22};
    d.AnalogMaximum[8] = {0x33, 0x44};
    d.AverageAnalog[1] = 0x01020304;
    d.StartYear = 26;
    TLoggerHeader h;
    EncodeLoggerHeader(d, h);
    EXPECT_EQ(h[94], 0x11);
    EXPECT_EQ(h[95], 0x22);
    EXPECT_EQ(h[122], 0x33);
    EXPECT_EQ(h[123], 0x44);
    EXPECT_EQ(h[124], 0x01);
    EXPECT_EQ(h[127], 0x04);
    EXPECT_EQ(h[159], 26);
}

// Only bytes 0 and 79 of the first half are set, so the parity is 7 ^ 0x80 = 0x87. Including byte
// 80 would change it.
TEST(LoggerHeader, PrimaryHalfAndParity) {
    TLoggerHeader h{};
    h[0] = 7;
    h[79] = 0x80;
    h[80] = 0xAA;  // not part of the primary header
    auto primary = PrimaryHeaderOf(h);
    EXPECT_EQ(primary.LoggerNum, 7);
    EXPECT_EQ(primary.SpanAndZero[15], 0x80);
    EXPECT_EQ(primary.XORParity, 7 ^ 0x80);
    TLoggerHeader back{};
    SetPrimaryHeader(back, primary);
    EXPECT_TRUE(std::equal(back.begin(), back.begin() + 80, h.begin()));
    // Writing the primary half back must stop before the secondary half.
    EXPECT_EQ(back[80], 0);
}

TEST(SecondaryHeader, BytesAndRecordAreInverse) {
    std::mt19937 random(7);
    uint8_t bytes[80];
    for (auto& b : bytes) b = uint8_t(random());
    TKB16SecondaryHeader s;
    DecodeSecondaryHeader(bytes, s);
    EXPECT_EQ(s.CountUntilStartMin, bytes[0] << 8 | bytes[1]);
    EXPECT_EQ(s.CountBetweenAvg, bytes[10] << 8 | bytes[11]);
    EXPECT_EQ(s.AnalogMinimum[1].MSB, bytes[12]);
    EXPECT_EQ(s.AnalogMaximum[8].LSB, bytes[43]);
    // The casts come before the shifts because a byte of 0x80 or more shifted by 24 does not fit a
    // signed int.
    EXPECT_EQ(s.AverageAnalog[8], uint32_t(bytes[72]) << 24 | uint32_t(bytes[73]) << 16 |
                                      uint32_t(bytes[74]) << 8 | bytes[75]);
    EXPECT_EQ(s.StartYear, bytes[79]);
    uint8_t again[80];
    EncodeSecondaryHeader(s, again);
    EXPECT_TRUE(std::equal(bytes, bytes + 80, again));
}

}  // namespace

namespace {

// The alert flag is bit 5 of byte 17, where the configuration write puts it;
// bit 5 of byte 16 is the recording mode's.
TEST(LoggerHeader, AlertIsNotTheRecordingModeBit) {
    // Each header sets bit 5 in just one of the two bytes, so reading the wrong byte fails both
    // halves of the test.
    const TDecodedLoggerHeader exception = DecodedLoggerHeader(HeaderWith({{16, 0x20}}));
    EXPECT_EQ(exception.RecordingMode, rmException);
    EXPECT_FALSE(exception.AutoAlert);
    const TDecodedLoggerHeader alert = DecodedLoggerHeader(HeaderWith({{17, 0x20}}));
    EXPECT_TRUE(alert.AutoAlert);
    EXPECT_EQ(alert.RecordingMode, rmTimed);
}

}  // namespace
