/*
 * Checks the conversion between a raw primary header and its decoded record in both directions,
 * with the bit, parity and write-block helpers. Decoding tests set a few raw bytes and look at the
 * fields; encoding tests fill a record and look at the bytes. The random round trip joins the two,
 * and Representable must mirror every loss on the way, so a change to what the converters carry
 * has to be made there too. The warm-up field is an index after decoding but a bit code for
 * encoding.
 */
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "logger/records/HeaderBits.h"
#include "logger/records/PrimaryHeader.h"
#include "logger/records/WarmUpCodes.h"
#include "logger/records/XorParity.h"

namespace {

TKB16DecodedPrimaryHeader Decode(const TKB16PrimaryHeader& e) {
    TKB16DecodedPrimaryHeader d;
    DecodePrimaryHeader(e, d);
    return d;
}

TKB16PrimaryHeader Encode(const TKB16DecodedPrimaryHeader& d) {
    TKB16PrimaryHeader e;
    EncodePrimaryHeader(d, e);
    return e;
}

TEST(HeaderBits, TestBitAndSetBitOnlyKnowPositionsZeroToSeven) {
    EXPECT_TRUE(TestBit(0, 0x01));
    EXPECT_TRUE(TestBit(7, 0x80));
    EXPECT_FALSE(TestBit(6, 0x80));
    EXPECT_FALSE(TestBit(8, 0xFF));
    EXPECT_FALSE(TestBit(-1, 0xFF));
    EXPECT_EQ(SetBit(3, 0x01), 0x09);
    EXPECT_EQ(SetBit(7, 0x00), 0x80);
    // Outside positions 0 to 7 SetBit returns 0, so the byte passed in is lost, not handed back
    // unchanged.
    EXPECT_EQ(SetBit(8, 0x01), 0);
    EXPECT_EQ(SetBit(-1, 0x01), 0);
    const uint8_t frame[] = {0xC2, 0x10, 0x33};
    EXPECT_EQ(CalcXORParity(frame, 3), 0xC2 ^ 0x10 ^ 0x33);
}

// One row of the table: header offsets with the values to put there, and the checks on the result.
// Unlisted bytes are expected to be zero in a fresh header: the single precision cases never set
// byte 23, whose top bit selects double precision.
struct DecodeCase {
    const char* name;
    std::vector<std::pair<int, uint8_t>> bytes;
    std::function<void(const TKB16DecodedPrimaryHeader&)> check;
};

TEST(PrimaryHeader, DecodesEachByteAsLaidOut) {
    const std::vector<DecodeCase> cases = {
        {"memory mode", {{12, 0x81}},
         [](auto& d) { EXPECT_TRUE(d.MemoryFull); EXPECT_TRUE(d.MemoryOutOfSync); }},
        {"function mode", {{16, 0xD5}},
         [](auto& d) {
             // 0xD5 is 1101 0101: bits 0, 2, 4 and 7 give the four true flags, and bits 5 and 6
             // together hold 2, which is rmSnapshot.
             EXPECT_TRUE(d.AnalogsEnabled);
             EXPECT_FALSE(d.AccumEnabled);
             EXPECT_TRUE(d.StrobeEnabled);
             EXPECT_FALSE(d.StrobeAccumEnabled);
             EXPECT_TRUE(d.ParallelsEnabled);
             EXPECT_EQ(d.RecordingMode, rmSnapshot);
             EXPECT_TRUE(d.StopOnMemFull);
         }},
        {"recording mode 3 is kept by decoding", {{16, 0x60}},
         [](auto& d) { EXPECT_EQ(d.RecordingMode, 3); }},
        {"start mode and multiplexer", {{17, 0x83}},
         [](auto& d) { EXPECT_EQ(d.StartMode, 3); EXPECT_TRUE(d.MUXOK); }},
        {"times", {{13, 23}, {14, 59}, {15, 58}, {18, 1}, {19, 2}, {20, 3}},
         [](auto& d) {
             EXPECT_EQ(d.LastRecording, (TKB16TimeReading{23, 59, 58}));
             EXPECT_EQ(d.SampleRate, (TKB16TimeReading{1, 2, 3}));
         }},
        {"exception sources and summaries", {{21, 0xC5}},
         [](auto& d) {
             EXPECT_TRUE(d.AnalogExcept);
             EXPECT_FALSE(d.ParallelExcept);
             EXPECT_TRUE(d.StrobeExcept);
             EXPECT_FALSE(d.Minimum || d.Maximum || d.Average);
             EXPECT_TRUE(d.ROMVer40);
         }},
        {"exception channels", {{22, 0x81}},
         [](auto& d) {
             EXPECT_TRUE(d.ExceptionChannels[1]);
             EXPECT_FALSE(d.ExceptionChannels[2]);
             EXPECT_TRUE(d.ExceptionChannels[8]);
         }},
        {"exception mode, warm-up index, precision", {{23, 0x80 | (3 << 2) | 2}},
         [](auto& d) {
             // The byte is 0x8E: mode 2 in bits 0 and 1, warm-up code 3 in bits 2 to 6, precision
             // in bit 7.
             EXPECT_EQ(d.ExceptionMode, emTrackingWindow);
             EXPECT_EQ(d.WarmUp, 14);  // code 3 is index 14
             EXPECT_TRUE(d.DoublePrecision);
         }},
        {"channel masks", {{26, 0x02}, {27, 0x04}, {28, 0x80}},
         [](auto& d) {
             // Channel n is bit n - 1 of its mask, so 0x02 is channel 2, while the decoded arrays
             // are indexed by channel number.
             EXPECT_TRUE(d.Analog5VoltScale[2]);
             EXPECT_TRUE(d.AnalogActive[3]);
             EXPECT_TRUE(d.AccumActive[8]);
             EXPECT_FALSE(d.AccumActive[1]);
         }},
        {"parallel mode", {{29, 0xDF}},
         [](auto& d) {
             EXPECT_TRUE(d.ParallelModeNormal && d.ParallelMode50MSec &&
                         d.ParallelModeOverflowEnable && d.ParallelModeComplement);
             EXPECT_TRUE(d.AccumOverflow && d.AUXOn && d.ParallelMUX);
         }},
        {"snapshot byte 0", {{30, 0x00}},
         [](auto& d) {
             EXPECT_EQ(d.ReadingsPerSecond, 256);
             EXPECT_EQ(d.ReadingsPerWakeup, 1);
             EXPECT_FALSE(d.DoneSnapshotRun);
         }},
        {"snapshot byte all set", {{30, 0xFF}},
         [](auto& d) {
             // The top three bits hold the readings per wakeup less one: 7 means 8, and 0 means 1.
             EXPECT_EQ(d.ReadingsPerSecond, 2);
             EXPECT_EQ(d.ReadingsPerWakeup, 8);
             EXPECT_TRUE(d.DoneSnapshotRun);
         }},
        {"largest memory", {{31, 255}}, [](auto& d) { EXPECT_EQ(d.MaxRAM, 65536); }},
        {"smallest memory", {{31, 0}}, [](auto& d) { EXPECT_EQ(d.MaxRAM, 256); }},
        {"counters", {{32, 1}, {39, 8}, {40, 99}, {41, 0x41}},
         [](auto& d) {
             EXPECT_EQ(d.AccumReading[1], 1);
             EXPECT_EQ(d.AccumReading[8], 8);
             EXPECT_EQ(d.StrobeAccumReading, 99);
             EXPECT_TRUE(d.ParallelReading[1]);
             EXPECT_TRUE(d.ParallelReading[7]);
             EXPECT_FALSE(d.ParallelReading[8]);
         }},
        {"batteries at full scale", {{42, 127}, {43, 127}},
         [](auto& d) {
             EXPECT_DOUBLE_EQ(d.MainBatteryVolt, 11.34);
             EXPECT_DOUBLE_EQ(d.AUXBatteryVolt, 15.45);
         }},
        {"pointers high byte first", {{44, 0x12}, {45, 0x34}, {46, 0xFF}, {47, 0xFE}},
         [](auto& d) {
             EXPECT_EQ(d.MemStartPointer, 0x1234);
             EXPECT_EQ(d.MemStopPointer, 0xFFFE);
         }},
        {"single precision ignores the MSB", {{48, 0x7F}, {49, 127}},
         [](auto& d) { EXPECT_DOUBLE_EQ(d.AnalogReading[1], 2.5); }},
        {"single precision on the 5 V range", {{26, 0x80}, {63, 127}},
         [](auto& d) { EXPECT_DOUBLE_EQ(d.AnalogReading[8], 5.0); }},
        {"double precision full scale", {{23, 0x80}, {26, 0x01}, {48, 0x7F}, {49, 0xFF}},
         [](auto& d) { EXPECT_DOUBLE_EQ(d.AnalogReading[1], 5.0); }},
        {"double precision 2.5 V", {{23, 0x80}, {50, 0x40}, {51, 0x00}},
         [](auto& d) { EXPECT_DOUBLE_EQ(d.AnalogReading[2], 2.5 * 16384 / 32767); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TKB16PrimaryHeader e;
        for (auto [offset, value] : c.bytes) e.Bytes()[offset] = value;
        c.check(Decode(e));
    }
}

TEST(PrimaryHeader, DescriptionControlCharactersBecomeSpaces) {
    TKB16PrimaryHeader e;
    // The zero byte does not end the text: 0, 10, 31 and 127 each become a space and 0xE9 passes
    // through.
    const uint8_t info[11] = {'A', 0, 'B', 31, 127, ' ', 'C', 0xE9, 'D', 10, 'E'};
    std::copy(info, info + 11, e.UnitInfo);
    auto d = Decode(e);
    // The literal is split because a hex escape takes in every hex digit that follows, and D is
    // one.
    EXPECT_EQ(d.UnitDescription, std::string("A B   C\xE9" "D E"));
    EXPECT_EQ(d.UnitDescription.size(), 11u);
}

TEST(PrimaryHeader, EncodesDescriptionPaddedOrCut) {
    TKB16DecodedPrimaryHeader d;
    d.UnitDescription = "ABC";
    auto e = Encode(d);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(e.UnitInfo), 11), "ABC        ");
    d.UnitDescription = "ABCDEFGHIJKLMNO";
    e = Encode(d);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(e.UnitInfo), 11), "ABCDEFGHIJK");
}

// Values without a code are written as 0, neither refused nor masked: ExceptionMode 7 gives 0, not
// 7 & 3 = 3, and RecordingMode 3 is dropped although decoding lets it through.
TEST(PrimaryHeader, EncodingRules) {
    TKB16DecodedPrimaryHeader d;
    d.ReadingsPerSecond = 100;  // not a listed rate
    d.ReadingsPerWakeup = 3;
    d.MaxRAM = 65536;
    d.RecordingMode = 3;
    d.StartMode = 3;
    d.ExceptionMode = 7;
    // The encoder wants the bit code, already shifted to bits 2 to 6: .060 gives 8, which goes in
    // unchanged.
    d.WarmUp = KB16WarmupTimeBitCode(".060");
    d.DoublePrecision = true;
    auto e = Encode(d);
    EXPECT_EQ(e.SnapshotMode, 2 << 5);
    // Memory is stored in units of 256 less one: 65536 / 256 - 1 = 255.
    EXPECT_EQ(e.MaxRAM, 255);
    EXPECT_EQ(e.FunctionMode, 0);
    EXPECT_EQ(e.StartMode, 0);
    EXPECT_EQ(e.ExceptMode, 0x80 | 8);
    // Encoding leaves the parity byte at 0; it does not compute it from the other bytes.
    EXPECT_EQ(e.XORParity, 0);
    for (uint8_t b : e.SpanAndZero) EXPECT_EQ(b, 0);

    // The record is reused, so DoublePrecision is still true and supplies the 0x80 of the 0x83
    // below.
    d.RecordingMode = rmSnapshot;
    d.StartMode = smAfterException;
    d.ExceptionMode = emFixedWindow;
    d.WarmUp = 0;
    e = Encode(d);
    EXPECT_EQ(e.FunctionMode, 0x40);
    EXPECT_EQ(e.StartMode, 0x02);
    EXPECT_EQ(e.ExceptMode, 0x83);
}

TEST(PrimaryHeader, EncodesReadingsAndBatteries) {
    TKB16DecodedPrimaryHeader d;
    d.MainBatteryVolt = 9.0;       // 9 / 11.34 * 127 = 100.79
    d.AUXBatteryVolt = 15.45;
    d.AnalogReading[1] = 1.25;     // half of 2.5 V: 63.5 rounds to even 64
    d.Analog5VoltScale[2] = true;
    d.AnalogReading[2] = 5.0;
    auto e = Encode(d);
    EXPECT_EQ(e.CalcValMainBat, 101);
    EXPECT_EQ(e.CalcValAuxBat, 127);
    // Raw Analog entries count from 0 but AnalogReading from 1, so this is reading 1. Single
    // precision leaves the high byte 0.
    EXPECT_EQ(e.Analog[0].MSB, 0);
    EXPECT_EQ(e.Analog[0].LSB, 64);
    EXPECT_EQ(e.Analog[1].LSB, 127);

    d.DoublePrecision = true;
    d.AnalogReading[1] = 2.5;  // 32767 = 0x7FFF: MSB 0x7F, LSB 0xFF shr 1
    e = Encode(d);
    EXPECT_EQ(e.Analog[0].MSB, 0x7F);
    EXPECT_EQ(e.Analog[0].LSB, 0x7F);
}

// Converting NaN or an out-of-range double to an integer is undefined in C++, so such values need
// a defined result: 0, even for 1e300, which is not clamped to the full scale of 127.
TEST(PrimaryHeader, ReadingsThatAreNotNumbersEncodeAsZero) {
    TKB16DecodedPrimaryHeader d;
    d.AnalogReading[1] = std::nan("");
    d.MainBatteryVolt = 1e300;
    auto e = Encode(d);
    EXPECT_EQ(e.Analog[0].LSB, 0);
    EXPECT_EQ(e.CalcValMainBat, 0);
}

// What encode(decode(bytes)) must give back: the bytes with the parts the decoded
// record does not carry cleared.
TKB16PrimaryHeader Representable(TKB16PrimaryHeader e) {
    for (auto& c : e.UnitInfo)
        if (c < 32 || c == 127) c = ' ';
    e.MemoryMode &= 0x81;
    // Mode 3 is encoded as 0, so both of its bits go.
    if (((e.FunctionMode >> 5) & 3) == 3) e.FunctionMode &= 0x9F;
    e.StartMode &= 0x83;
    if ((e.StartMode & 3) == 3) e.StartMode &= 0x80;
    e.AnalogExceptSource &= 0x7F;
    int code = (e.ExceptMode >> 2) & 31;
    // A code without an index decodes to 0 and is encoded as 0, so only precision and mode remain.
    // For 0x95 the code is 5, which is not in the table, and 0x81 is left.
    if (BinWarmUpToByte(uint8_t(code)) == 0) e.ExceptMode &= 0x83;
    e.ParallelMode &= 0xDF;
    e.SnapshotMode &= 0xF7;
    bool doublePrecision = e.ExceptMode & 0x80;
    for (auto& reading : e.Analog) {
        // The encoder writes the low byte shifted right by one, so 0xFF comes back as 0x7F.
        if (doublePrecision) reading.LSB >>= 1;
        else reading.MSB = 0;
    }
    std::fill(std::begin(e.SpanAndZero), std::end(e.SpanAndZero), 0);
    e.XORParity = 0;
    return e;
}

TEST(PrimaryHeader, EncodeInvertsDecodeOnEveryCarriedField) {
    // The fixed seed makes a failing round repeat on the next run.
    std::mt19937 random(1234);
    for (int round = 0; round < 500; ++round) {
        TKB16PrimaryHeader e;
        for (size_t i = 0; i < TKB16PrimaryHeader::Size; ++i) e.Bytes()[i] = uint8_t(random());
        auto d = Decode(e);
        // Without this step the index would be taken for a bit code: index 14 must become code 3
        // and then 12.
        d.WarmUp = uint8_t(ByteToBinWarmUp(d.WarmUp) << 2);  // index back to bit code
        auto again = Encode(d);
        auto expected = Representable(e);
        for (size_t i = 0; i < TKB16PrimaryHeader::Size; ++i)
            ASSERT_EQ(again.Bytes()[i], expected.Bytes()[i])
                << "round " << round << " byte " << i << " sent " << int(e.Bytes()[i]);
    }
}

TEST(PrimaryHeader, WriteBlocksCoverTheWrittenBytes) {
    // With Last counted in, blocks 0 to 3 span 13, 16, 11 and 1 bytes.
    EXPECT_EQ(PrimaryHeaderWriteBlock(0).First, 0);
    EXPECT_EQ(PrimaryHeaderWriteBlock(0).Last, 12);
    EXPECT_EQ(PrimaryHeaderWriteBlock(1).Last - PrimaryHeaderWriteBlock(1).First, 15);
    EXPECT_EQ(PrimaryHeaderWriteBlock(2).Last - PrimaryHeaderWriteBlock(2).First, 10);
    EXPECT_EQ(PrimaryHeaderWriteBlock(3).Last - PrimaryHeaderWriteBlock(3).First, 0);
    EXPECT_EQ(PrimaryHeaderWriteBlock(4).First, 64);
    EXPECT_EQ(wphAllProgramBlocks, wphBlock0 | wphBlock1 | wphBlock4);
}

}  // namespace
