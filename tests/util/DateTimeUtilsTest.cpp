/*
 * Checks the conversions between calendar fields, TDateTime values, formatted or parsed text and
 * packed file stamps. A TDateTime counts days from 1899-12-30 and holds the time as a fraction of
 * a day, which is why the tests shift it by terms such as 15.0 / 1440.0. Bad input shows in two
 * ways: the Try functions return false, while EncodeDate, EncodeTime and FileDateToDateTime throw
 * EConvertError. The tests share no state and can run in any order.
 */
#include "util/ConvertError.h"
#include "util/DateTimeUtils.h"

#include <gtest/gtest.h>

TEST(DateTime, EncodeDateKnownDayNumbers) {
    struct Case { int y, m, d; double expected; };
    // Day 0 is 1899-12-30 and earlier dates are negative. 1900 has no 29 February: 1 January is
    // day 2, and 31 + 28 days later 1 March is day 61.
    const Case cases[] = {
        {1899, 12, 30, 0},      {1899, 12, 31, 1},     {1900, 1, 1, 2},
        {1900, 3, 1, 61},       {2000, 1, 1, 36526},   {2000, 2, 29, 36585},
        {2024, 3, 5, 45356},    {1899, 12, 29, -1},    {2069, 1, 1, 61729},
        {1970, 1, 1, 25569},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(EncodeDate(c.y, c.m, c.d), c.expected) << c.y << "-" << c.m << "-" << c.d;
        int y, m, d;
        DecodeDate(c.expected, y, m, d);
        // Joins the three fields into one decimal number, 2024-03-05 giving 20240305, so a single
        // comparison covers them.
        EXPECT_EQ(y * 10000 + m * 100 + d, c.y * 10000 + c.m * 100 + c.d);
    }
}

TEST(DateTime, EncodeFailsWhereExpected) {
    struct Case { int y, m, d; };
    // Years outside 1 to 9999 are refused, and 1900 is no leap year, though 2000-02-29 is accepted
    // above.
    const Case bad[] = {{2023, 2, 29}, {2024, 4, 31}, {2024, 13, 1}, {2024, 0, 1},
                        {2024, 1, 0},  {0, 1, 1},     {10000, 1, 1}, {1900, 2, 29}};
    for (const auto& c : bad) {
        TDateTime dt;
        EXPECT_FALSE(TryEncodeDate(c.y, c.m, c.d, dt)) << c.y << "-" << c.m << "-" << c.d;
        EXPECT_THROW(EncodeDate(c.y, c.m, c.d), EConvertError);
    }
    EXPECT_TRUE(IsLeapYear(2000));
    EXPECT_FALSE(IsLeapYear(2100));
    try {
        EncodeTime(24, 0, 0, 0);
        // Reached only when EncodeTime did not throw.
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "Invalid argument to time encode");
    }
    EXPECT_THROW(EncodeTime(0, 60, 0, 0), EConvertError);
    EXPECT_THROW(EncodeTime(0, 0, 60, 0), EConvertError);
    EXPECT_THROW(EncodeTime(0, 0, 0, 1000), EConvertError);
}

TEST(DateTime, DecodeTimeRoundsToMillisecondsWithoutCarry) {
    int h, m, s, ms;
    DecodeTime(EncodeTime(14, 30, 15, 250), h, m, s, ms);
    EXPECT_EQ(h * 10000000 + m * 100000 + s * 1000 + ms, 143015250);
    // 15-minute steps added up as doubles land a hair below the quarter hour.
    double t = 0;
    // 58 steps of 15 minutes make 870 minutes, 14:30. Cutting off instead of rounding to the
    // millisecond would give 14:29:59.999.
    for (int i = 0; i < 58; ++i) t += 15.0 / 1440.0;
    DecodeTime(t, h, m, s, ms);
    EXPECT_EQ(h * 100 + m, 1430);
    EXPECT_EQ(s * 1000 + ms, 0);
    // Within half a millisecond of midnight: 24:00:00 of the same day.
    EXPECT_EQ(FormatDateTime("mm/dd/yy hh:nn:ss", EncodeDate(1999, 12, 31) + 1 - 1e-10),
              "12/31/99 24:00:00");
}

TEST(DateTime, FormatPatterns) {
    TDateTime dt = EncodeDateTime(2024, 3, 5, 14, 7, 9, 45);
    struct Case { const char* pattern; char ds, ts; const char* expected; };
    // ds and ts replace '/' and ':' in the pattern, while quoted text is copied as it stands. An
    // am/pm mark turns hour 14 into 2 and sets the case of the suffix.
    const Case cases[] = {
        {"yyyy-mm-dd", '-', ':', "2024-03-05"},
        {"hh:mm:ss", '/', ':', "14:07:09"},     // m after h means minutes
        {"hh:nn:ss", '/', '.', "14.07.09"},
        {"mm/dd/yy", '/', ':', "03/05/24"},
        {"d/m/yyyy", '.', ':', "5.3.2024"},
        {"h:n:s.zzz", '/', ':', "14:7:9.045"},
        {"dd mmm yyyy", '/', ':', "05 Mar 2024"},
        {"dddd, mmmm d", '/', ':', "Tuesday, March 5"},
        {"yyyy'T'hh\"h\"", '/', ':', "2024T14h"},
        {"h:nn am/pm", '/', ':', "2:07 pm"},
        {"hh:nn AMPM", '/', ':', "02:07 PM"},
        {"YYYY-MM-DD", '-', ':', "2024-03-05"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatDateTime(c.pattern, dt, c.ds, c.ts), c.expected) << c.pattern;
    EXPECT_EQ(DateToMDY(dt), "03/05/24");
    EXPECT_EQ(TimeToHMS(dt), "14:07:09");
}

TEST(DateTime, ParseFixedShapes) {
    int a, b, c;
    EXPECT_TRUE(TryParseMDY("12/31/99", a, b, c));
    EXPECT_EQ(a * 10000 + b * 100 + c, 123199);
    // Hour 24 parses although EncodeTime refuses it, so the 24:00:00 that FormatDateTime can
    // produce is readable again.
    EXPECT_TRUE(TryParseHMS("24:00:00", a, b, c));
    EXPECT_EQ(a, 24);
    for (const char* bad : {"", "12/31", "12-31-99", "1/2/3/4", "123/1/1", "a/b/c", "12/31/99 "})
        EXPECT_FALSE(TryParseMDY(bad, a, b, c)) << bad;
    TDateTime dt;
    ASSERT_TRUE(TryParseISODateTime("2024-03-05T14:07:09", dt));
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss", dt), "2024-03-05 14:07:09");
    EXPECT_TRUE(TryParseISODateTime("2024-03-05", dt));
    // The shape is right but the day does not exist, so the fields are checked too.
    EXPECT_FALSE(TryParseISODateTime("2024-02-30T00:00:00", dt));
    EXPECT_FALSE(TryParseISODateTime("2024-03-05T25:00:00", dt));
}

TEST(DateTime, FileDateStampRoundTrip) {
    TDateTime dt = EncodeDateTime(2023, 11, 30, 23, 59, 58, 0);
    int32_t stamp = DateTimeToFileDate(dt);
    // The year counts from 1980 (2023 gives 43) and the seconds are stored halved (58 gives 29).
    EXPECT_EQ(static_cast<uint32_t>(stamp),
              (43u << 25) | (11u << 21) | (30u << 16) | (23u << 11) | (59u << 5) | 29u);
    EXPECT_DOUBLE_EQ(FileDateToDateTime(stamp), dt);
    // Odd seconds are kept to the even second below.
    EXPECT_DOUBLE_EQ(FileDateToDateTime(DateTimeToFileDate(dt + 1.0 / SecsPerDay)), dt);
    EXPECT_THROW(FileDateToDateTime(0), EConvertError);  // month 0
}
