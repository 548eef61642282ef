/*
 * Checks the list of decimal strings that describes a logger configuration, in two directions. The
 * first tests fill a decoded header, turn it into a list with OrmMakeDatFromDecodedHeader and read
 * single positions back through At. The later ones copy a numbered list into raw header bytes with
 * OrmInsertDatFile and out again with OrmExtractDatFile, following the map that
 * DatPositionToHeaderByte gives. Both halves rest on the same lengths: 48 positions for a KB16, 64
 * for the GV and GZ types.
 */
#include <gtest/gtest.h>

#include "logger/records/ConfigurationList.h"
#include "util/NumberText.h"

namespace {

int At(const TDatStrList& list, int position) { return StrToInt(list.at(size_t(position))); }

// Leaves AnalogsEnabled unset on purpose of the expected values: bit 0 of position 0 has to follow
// from the active channels 1 and 2.
TDecodedLoggerHeader TimedKB16() {
    TDecodedLoggerHeader d;
    d.IsKB16 = true;
    d.AnalogActive[1] = d.AnalogActive[2] = true;
    d.Analog5VoltScale[2] = true;
    d.SampleRate = {1, 30, 15};
    d.StopOnMemFull = true;
    d.Minimum = true;
    return d;
}

TEST(ConfigurationList, LengthByLoggerType) {
    // The old entry must be replaced; appending to it would give 49 strings instead of 48.
    TDatStrList list = {"stale"};
    TDecodedLoggerHeader d = TimedKB16();
    OrmMakeDatFromDecodedHeader(list, d);
    EXPECT_EQ(list.size(), 48u);
    d.IsKB16 = false;
    d.IsGVLogger = true;
    OrmMakeDatFromDecodedHeader(list, d);
    EXPECT_EQ(list.size(), 64u);
    // The previous type flag is cleared before the next is set, so each call sees one logger type.
    d.IsGVLogger = false;
    d.IsGZLogger = true;
    OrmMakeDatFromDecodedHeader(list, d);
    EXPECT_EQ(list.size(), 64u);
}

TEST(ConfigurationList, TimedRecordingValues) {
    TDatStrList list;
    auto d = TimedKB16();
    d.WarmUp = 8;
    d.DoublePrecision = true;
    d.ExceptionMode = emLessThan;
    d.ExceptionChannels[1] = true;   // exceptions are off: not written
    d.AnalogExceptValue = 0x1234;
    d.ParallelExcept = true;
    d.StartMode = smAfterClockDelay;
    d.PowerSwitcherDisabled = true;
    d.AutoAlert = true;
    d.ParallelMUX = true;
    // The three counts exercise the split into two positions, high byte first: 255 becomes 0 and
    // 255, 256 becomes 1 and 0, 0xFFFF becomes 255 and 255.
    d.MinDelay = 255;
    d.MinCount = 256;
    d.AvgCount = 0xFFFF;
    OrmMakeDatFromDecodedHeader(list, d);
    EXPECT_EQ(At(list, 0), 0x81);  // analogs on, stop when full
    EXPECT_EQ(At(list, 1), 0x01 | 0x04 | 0x20);
    EXPECT_EQ(At(list, 2), 1);
    EXPECT_EQ(At(list, 3), 30);
    EXPECT_EQ(At(list, 4), 15);
    EXPECT_EQ(At(list, 5), 0x08);  // no exception bits, KB16 type bits clear
    EXPECT_EQ(At(list, 6), 0);
    // Double precision (0x80), the warm-up bit code 8 and the exception mode share this position.
    // The mode is written even though exception recording is off.
    EXPECT_EQ(At(list, 7), 0x80 | 8 | 1);
    EXPECT_EQ(At(list, 8), 0);
    EXPECT_EQ(At(list, 19), 0);
    EXPECT_EQ(At(list, 10), 0x02);
    EXPECT_EQ(At(list, 11), 0x03);
    EXPECT_EQ(At(list, 13), 0x81);  // parallel normal (no parallel exception), MUX
    EXPECT_EQ(At(list, 32), 0);     // 255: high byte 0
    EXPECT_EQ(At(list, 33), 255);
    EXPECT_EQ(At(list, 34), 1);
    EXPECT_EQ(At(list, 35), 0);
    EXPECT_EQ(At(list, 42), 255);
    EXPECT_EQ(At(list, 43), 255);
    for (int p : {15, 16, 18, 20, 31, 44, 47}) EXPECT_EQ(At(list, p), 0) << p;
}

TEST(ConfigurationList, ExceptionRecordingValues) {
    TDatStrList list;
    TDecodedLoggerHeader d;
    d.IsGZLogger = true;
    d.RecordingMode = rmException;
    d.AnalogExcept = d.ParallelExcept = d.StrobeExcept = true;
    // Channels are packed eight to a position with the lowest in bit 0. Channel 1 lands in
    // position 6, 9 in bit 0 of position 52, 24 in bit 7 of position 53, and 25 alone in position
    // 54.
    d.ExceptionChannels[1] = d.ExceptionChannels[9] = d.ExceptionChannels[24] = true;
    d.ExceptionChannels[25] = true;
    d.AnalogActive[16] = d.AnalogActive[17] = d.AnalogActive[25] = true;
    d.AnalogExceptValue = 0x81FF;  // bit 15 does not fit the 7 bits of position 8
    d.AnalogWindowSize = 0x0203;
    OrmMakeDatFromDecodedHeader(list, d);
    // The active channels are 16, 17 and 25, so the analog bit must also react to channels beyond
    // the first eight.
    EXPECT_EQ(At(list, 0), 0x01 | 0x20);
    EXPECT_EQ(At(list, 5), 0x80 | 0x07);
    EXPECT_EQ(At(list, 6), 0x01);
    EXPECT_EQ(At(list, 8), 0x01);
    EXPECT_EQ(At(list, 19), 0xFF);
    EXPECT_EQ(At(list, 9), 0x02);
    EXPECT_EQ(At(list, 17), 0x03);
    EXPECT_EQ(At(list, 13), 0);  // parallel exception clears bit 0
    // The 16 extra positions of the longer list begin at 48, hence the written-out sums.
    EXPECT_EQ(At(list, 48 + 4), 0x01);
    EXPECT_EQ(At(list, 48 + 5), 0x80);
    EXPECT_EQ(At(list, 48 + 6), 1);
    EXPECT_EQ(At(list, 48 + 7), 0x80);
    EXPECT_EQ(At(list, 48 + 8), 0x01);
    EXPECT_EQ(At(list, 48 + 9), 1);
}

TEST(ConfigurationList, StrobeAccumulatorsAndMultiplexer) {
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas in the table cannot capture anything.
        void (*set)(TDecodedLoggerHeader&);
        int d0, d12, d13, d14;
    };
    const Case cases[] = {
        {"strobe with accumulator and 4-byte count",
         [](TDecodedLoggerHeader& d) {
             // A 4-byte strobe count occupies accumulators 6 to 8. Position 12 therefore becomes
             // 0xE0 although no AccumActive flag is set here.
             d.StrobeEnabled = d.StrobeAccumEnabled = d.AccumEnabled = true;
             d.BytesOfStrobeCount = 4;
             d.AccumOverflow = true;
         },
         0x0E, 0xE0, 0x15, 0},
        {"two-byte count", [](TDecodedLoggerHeader& d) {
             // A 2-byte count takes accumulator 8 alone, bit 7 of position 12. The accumulator bit
             // 0x02 in position 0 is expected although AccumEnabled is not set.
             d.StrobeEnabled = d.StrobeAccumEnabled = true;
             d.BytesOfStrobeCount = 2;
         },
         0x0E, 0x80, 0x05, 0},
        {"accumulators alone set bit 1", [](TDecodedLoggerHeader& d) { d.AccumActive[3] = true; },
         0x02, 0x04, 0x01, 0},
        {"accumulator enable without strobe sets nothing", [](TDecodedLoggerHeader& d) {
             d.AccumEnabled = true;
         },
         0x00, 0x00, 0x01, 0},
        {"multiplexer", [](TDecodedLoggerHeader& d) {
             d.MultiplexorEnabled = true;
             d.ParallelsEnabled = true;
             d.RecordingMode = rmSnapshot;
         },
         0x70, 0x00, 0x01, 0x20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TDecodedLoggerHeader d;
        d.IsKB16 = true;
        c.set(d);
        TDatStrList list;
        OrmMakeDatFromDecodedHeader(list, d);
        EXPECT_EQ(At(list, 0), c.d0);
        EXPECT_EQ(At(list, 12), c.d12);
        EXPECT_EQ(At(list, 13), c.d13);
        EXPECT_EQ(At(list, 14), c.d14);
    }
}

// Gives each position its own value, 100 to 163 at most, so a misplaced byte shows up. The values
// fit a byte and differ from the 0xEE (238) used as filler below.
TDatStrList Numbered(int count) {
    TDatStrList list;
    for (int i = 0; i < count; ++i) list.push_back(IntToStr(100 + i));
    return list;
}

TEST(ConfigurationList, InsertThenExtractKeepsEveryMappedPosition) {
    for (int count : {48, 64}) {
        SCOPED_TRACE(count);
        TDatStrList list = Numbered(count);
        list[3] = "  7 ";  // blanks around a number are ignored
        TLoggerHeader header{};
        // Marks the bytes that the insert must leave alone.
        header.fill(0xEE);
        header[0] = 9;
        const char* description = " SITE 12   ";
        // Copies exactly the 11 description bytes, 1 to 11, without the terminating zero. The
        // blanks at both ends are gone from the extracted text.
        std::copy(description, description + 11, header.begin() + 1);
        ASSERT_TRUE(OrmInsertDatFile(list, header));
        EXPECT_EQ(header[16], 100);
        EXPECT_EQ(header[19], 7);
        EXPECT_EQ(header[30], 114);
        EXPECT_EQ(header[31], 0xEE);  // position 15 maps to no byte
        EXPECT_EQ(header[64], 116);
        EXPECT_EQ(header[91], 143);
        EXPECT_EQ(header[96], count == 64 ? 148 : 0xEE);

        // The extracted list has 64 entries even after a 48-entry insert. Positions 48 to 63 then
        // come from filler bytes, which is why the loop compares mapped positions below count
        // only.
        uint8_t number = 0;
        std::string text;
        TDatStrList back;
        ASSERT_TRUE(OrmExtractDatFile(header, number, back, text));
        EXPECT_EQ(number, 9);
        EXPECT_EQ(text, "SITE 12");
        ASSERT_EQ(back.size(), 64u);
        for (int p = 0; p < 64; ++p) {
            bool unmapped = p == 15 || (p >= 44 && p <= 47);
            if (unmapped) {
                EXPECT_EQ(back[p], "0") << p;
            } else if (p < count) {
                EXPECT_EQ(At(back, p), At(list, p)) << p;
            }
        }
    }
}

// The whole list has to be checked before the first byte is stored. With the bad text at position
// 20, a write-as-you-go version would already have changed bytes 16 to 30.
TEST(ConfigurationList, InsertRejectsBadListsAndKeepsTheHeader) {
    TLoggerHeader header{};
    header.fill(0x5A);
    const TLoggerHeader before = header;

    TDatStrList list = Numbered(48);
    list[20] = "12a";
    EXPECT_FALSE(OrmInsertDatFile(list, header));
    EXPECT_EQ(header, before);

    EXPECT_FALSE(OrmInsertDatFile(Numbered(47), header));
    EXPECT_EQ(header, before);

    list = Numbered(48);
    list[15] = "not used";  // positions without a header byte are not read
    EXPECT_TRUE(OrmInsertDatFile(list, header));

    list = Numbered(64);
    list[50] = "";
    EXPECT_FALSE(OrmInsertDatFile(list, header));
}

// 300 - 256 = 44 is stored; a number above 255 is no reason to reject the list.
TEST(ConfigurationList, ValuesAreTakenModulo256) {
    TLoggerHeader header{};
    TDatStrList list = Numbered(48);
    list[0] = "300";
    ASSERT_TRUE(OrmInsertDatFile(list, header));
    EXPECT_EQ(header[16], 44);
}

// Three runs are mapped: 0-14 to bytes 16-30, 16-43 to 64-91 and 48-63 to 96-111. The gaps at 15
// and 44-47, and positions past the end, give -1.
TEST(ConfigurationList, PositionMap) {
    EXPECT_EQ(DatPositionToHeaderByte(0), 16);
    EXPECT_EQ(DatPositionToHeaderByte(14), 30);
    EXPECT_EQ(DatPositionToHeaderByte(15), -1);
    EXPECT_EQ(DatPositionToHeaderByte(17), 65);
    EXPECT_EQ(DatPositionToHeaderByte(19), 67);
    EXPECT_EQ(DatPositionToHeaderByte(43), 91);
    EXPECT_EQ(DatPositionToHeaderByte(44), -1);
    EXPECT_EQ(DatPositionToHeaderByte(48), 96);
    EXPECT_EQ(DatPositionToHeaderByte(63), 111);
    EXPECT_EQ(DatPositionToHeaderByte(64), -1);
}

}  // namespace
