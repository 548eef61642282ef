/*
 * Checks the conversion between date-time values and the logger's ten-byte clock record, including
 * the year byte and the refusal of impossible dates.
 */
#include <gtest/gtest.h>

#include "logger/records/LoggerClock.h"

namespace {

TEST(LoggerClock, YearByteRule) {
    // The byte holds the last two digits of the year, and the century turns at 80: 79 means 2079,
    // 80 means 1980.
    const std::pair<int, int> years[] = {{2000, 0}, {2026, 26}, {2079, 79}, {1980, 80}, {1999, 99}};
    for (auto [year, byte] : years) {
        EXPECT_EQ(KB16YearToByte(year), byte) << year;
        EXPECT_EQ(KB16YearFromByte(uint8_t(byte)), year) << byte;
    }
}

TEST(LoggerClock, RecordBytesInFieldOrder) {
    TDateTime clock = EncodeDateTime(2026, 12, 15, 6, 7, 8, 0);
    TDateTime next = EncodeDateTime(2026, 12, 15, 7, 0, 0, 0);
    TKB16DateTime c = MakeKB16DateTime(clock, next);
    // After the date, next and current time alternate: hours 7 and 6, minutes 0 and 7, seconds 0
    // and 8.
    const uint8_t expected[10] = {26, 12, 15, 1, 7, 6, 0, 7, 0, 8};
    EXPECT_TRUE(std::equal(c.Bytes(), c.Bytes() + 10, expected));

    TDateTime back = 0;
    ASSERT_TRUE(KB16DateTimeToDateTime(c, back));
    EXPECT_NEAR(back, clock, 1e-9);
}

TEST(LoggerClock, ImplausibleClockIsRejected) {
    struct Case {
        TKB16DateTime clock;
        bool valid;
    };
    // Narrows without checking, so out-of-range fields such as month 13 reach the conversion under
    // test.
    auto make = [](int y, int mo, int d, int h, int mi, int s) {
        TKB16DateTime c;
        c.Year = uint8_t(y);
        c.Month = uint8_t(mo);
        c.Day = uint8_t(d);
        c.Hour = uint8_t(h);
        c.Min = uint8_t(mi);
        c.Sec = uint8_t(s);
        return c;
    };
    const Case cases[] = {
        {make(26, 2, 28, 23, 59, 59), true},
        {make(24, 2, 29, 0, 0, 0), true},
        {make(26, 2, 29, 0, 0, 0), false},
        {make(26, 4, 31, 0, 0, 0), false},
        {make(26, 13, 1, 0, 0, 0), false},
        {make(26, 1, 1, 24, 0, 0), false},
        {make(0, 0, 0, 0, 0, 0), false},  // never set
        {make(255, 255, 255, 255, 255, 255), false},
    };
    for (const auto& c : cases) {
        TDateTime t;
        EXPECT_EQ(KB16DateTimeToDateTime(c.clock, t), c.valid)
            << int(c.clock.Year) << "-" << int(c.clock.Month) << "-" << int(c.clock.Day) << " "
            << int(c.clock.Hour);
    }
}

}  // namespace
