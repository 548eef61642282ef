// Cells and date-times of PRN-family lines.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>

#include "util/DateTimeUtils.h"
#include "util/NumberText.h"
#include "viewing/model/PrnText.h"

namespace {

// Checks the steps from PRN text to values: text into lines, a line into cells, a cell into a
// number, and a date cell with a time cell into a TDateTime. Expected results are written out in
// tables where they can be. The line cursor and the number reader are instead held against a
// second routine, SplitPrnLines and TryStrToFloat, with which they must agree. Splitter and date
// reader objects are reused from case to case, so anything they carry over between calls is tested
// too.
TEST(PrnCellSplitter, SplitsByCommaTextRules) {
    const struct {
        const char* line;
        std::vector<std::string> cells;
    } cases[] = {
        {R"("a b",c)", {"a b", "c"}},
        {"a  b", {"a", "b"}},
        {"a , b", {"a", "b"}},
        {"a,,b", {"a", "", "b"}},
        {"a, ,b", {"a", "", "b"}},
        {R"("x""y",z)", {"x\"y", "z"}},
        {R"("""q""")", {"\"q\""}},
        {"a,", {"a", ""}},
        {"  a\t", {"a"}},
        {R"("ab"cd)", {"ab", "cd"}},
        {"", {}},
        {R"("unterminated, still)", {"unterminated, still"}},
        {R"("12/31/99","22:00:00",   -1.5000,       NFG)", {"12/31/99", "22:00:00", "-1.5000", "NFG"}},
        {R"("DATE    ","TIME    ","ANALOG 1")", {"DATE    ", "TIME    ", "ANALOG 1"}},
    };
    // One splitter takes all the lines, so cells left from an earlier call would show: the empty
    // line must give 0 cells right after a line that gave 2.
    TPrnCellSplitter splitter;
    for (const auto& c : cases) {
        const auto& cells = splitter.Split(c.line);
        // Stops the test on a wrong count, since the loop below indexes the expected cells by the
        // actual size.
        ASSERT_EQ(cells.size(), c.cells.size()) << c.line;
        for (size_t i = 0; i < cells.size(); ++i) EXPECT_EQ(cells[i], c.cells[i]) << c.line;
    }
}

TEST(PrnLines, SplitAtEveryLineEnd) {
    // "\r\n" counts as one line end, a lone "\r" or "\n" as one each, so only the doubled "\r\n"
    // after d makes an empty line.
    const auto lines = SplitPrnLines("a\r\nb\nc\rd\r\n\r\ne");
    const std::vector<std::string_view> expected = {"a", "b", "c", "d", "", "e"};
    EXPECT_EQ(lines, expected);
    EXPECT_TRUE(SplitPrnLines("").empty());
    // A final line end opens no further line, unlike a final comma, which does open an empty cell.
    EXPECT_EQ(SplitPrnLines("x\r\n").size(), 1u);
}

TEST(PrnLines, TheLineCursorGivesTheLinesOfTheSplit) {
    for (const char* text : {"a\r\nb\nc\rd\r\n\r\ne", "", "x\r\n", "\r\r\n\n", "only",
                             "a\r", "\n\nlast\r\n", "a\rb\r\nc"}) {
        std::vector<std::string_view> lines;
        size_t pos = 0;
        std::string_view line;
        while (NextPrnLine(text, pos, line)) lines.push_back(line);
        EXPECT_EQ(lines, SplitPrnLines(text)) << text;
    }
}

// Compares the bytes because == takes 0.0 and -0.0 as equal, and the sign of a "-0" cell must
// survive.
bool SameDouble(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Value cells must come out as the general conversion reads them, bit for bit
// (the sign of zero included), and be refused where it refuses them.
TEST(PrnNumber, ReadsEveryCellAsTheGeneralConversion) {
    const char* texts[] = {
        "0", "-0", "-0.0000", "+7", "12", "-1.5000", "0.1", "0.3", "123456.7891",
        "999999999999999", "9999999999999999", "0.000000000000000000001",
        "1.0000000000000000000000001", "9007199254740993", "123456789012345.6", "00000000000000001.5",
        "5.", ".5", "-.5", "1e3", "2.5E-3", "1.5e", "", "-", "+", "+-1", "--1", "1.2.3", "1,5",
        "NAN", "INF", "0x10", "1e999", " 1.5", "1.5 ", "NFG", "-1.5x", "1.7976931348623157e308",
    };
    for (const char* text : texts) {
        // The start value -99 is in none of the texts, so a reader that reports success without
        // storing a number is caught.
        double expected = -99, got = -99;
        const bool ok = TryStrToFloat(text, expected);
        EXPECT_EQ(ReadPrnNumber(text, got), ok) << text;
        if (ok) EXPECT_TRUE(SameDouble(got, expected)) << text << ": " << got << " vs " << expected;
    }
    // Fixed-point cells as loggers write them, over every digit count the short
    // way reads; a wrong rounding shows up within a few thousand of them.
    std::mt19937_64 random(20240101);
    // The longest cell has a sign, 12 digits (about 1e9 times 2^9), a point and 15 decimals: 29
    // characters and the terminator.
    char cell[48];
    for (int i = 0; i < 200000; ++i) {
        const int decimals = static_cast<int>(random() % 16);
        const double magnitude = std::ldexp(static_cast<double>(random() % 1000000007),
                                            static_cast<int>(random() % 40) - 30);
        std::snprintf(cell, sizeof cell, "%.*f", decimals, i % 2 ? -magnitude : magnitude);
        double expected = 0, got = 0;
        // ASSERT here, not EXPECT, so that one wrong rounding ends the run instead of filling the
        // log.
        ASSERT_TRUE(TryStrToFloat(cell, expected)) << cell;
        ASSERT_TRUE(ReadPrnNumber(cell, got)) << cell;
        ASSERT_TRUE(SameDouble(got, expected)) << cell;
    }
}

TEST(PrnDateTimeReader, TwoDigitYearsAndTheMidnightRow) {
    const struct {
        const char* date;
        const char* time;
        int year, month, day, hour, min, sec;
    } cases[] = {
        {"12/31/99", "23:00:00", 1999, 12, 31, 23, 0, 0},
        {"01/01/00", "00:00:00", 2000, 1, 1, 0, 0, 0},
        {"12/31/68", "12:00:00", 2068, 12, 31, 12, 0, 0},
        {"01/01/69", "00:00:00", 2069, 1, 1, 0, 0, 0},  // the limit itself stays
        {"01/01/69", "00:00:01", 1969, 1, 1, 0, 0, 1},
        {"02/29/72", "06:00:00", 1972, 2, 29, 6, 0, 0},
        {"3/5/24", "7:08:09", 2024, 3, 5, 7, 8, 9},
        {"12/31/99", "24:00:00", 1999, 12, 31, 23, 59, 59},  // same date, not the next day
        {"03/05/2024", "14:30:00", 2024, 3, 5, 14, 30, 0},
        {"2024-03-05", "14:30:00-05:00", 2024, 3, 5, 14, 30, 0},
        {"1999-12-31", "23:00:00Z", 1999, 12, 31, 23, 0, 0},
    };
    // A single reader takes the rows in order. The two 01/01/69 rows follow each other on purpose:
    // the same date text must give 2069 at midnight and 1969 one second later, so the century
    // depends on the time as well.
    TPrnDateTimeReader reader;
    for (const auto& c : cases) {
        TDateTime dt = 0;
        std::string error;
        ASSERT_TRUE(reader.Read(c.date, c.time, dt, error)) << c.date << " " << c.time << ": " << error;
        // An offset or Z after the time is accepted but shifts nothing: 14:30:00-05:00 is still
        // expected as 14:30.
        EXPECT_DOUBLE_EQ(dt, EncodeDateTime(c.year, c.month, c.day, c.hour, c.min, c.sec, 0))
            << c.date << " " << c.time;
    }
}

TEST(PrnDateTimeReader, RejectsMalformedDatesAndTimes) {
    const struct {
        const char* date;
        const char* time;
        const char* message;
    } cases[] = {
        {"13/01/24", "10:00:00", "'13/01/24' is not a valid date"},
        {"02/30/24", "10:00:00", "'02/30/24' is not a valid date"},
        {"1/2", "10:00:00", "'1/2' is not a valid date"},
        {"", "10:00:00", "'' is not a valid date"},
        {"01/02/24", "12:61:00", "'12:61:00' is not a valid time"},
        {"01/02/24", "24:00:01", "'24:00:01' is not a valid time"},
        {"01/02/24", "10:00", "'10:00' is not a valid time"},
        {"01/02/24", "10:00:00+5", "'10:00:00+5' is not a valid time"},
    };
    TPrnDateTimeReader reader;
    // The message quotes only the cell at fault. Hour 24 passes solely as 24:00:00, so 24:00:01 is
    // refused.
    for (const auto& c : cases) {
        TDateTime dt = 0;
        std::string error;
        EXPECT_FALSE(reader.Read(c.date, c.time, dt, error)) << c.date << " " << c.time;
        EXPECT_EQ(error, c.message);
    }
    // A failed date is not remembered as the current one.
    TDateTime dt = 0;
    std::string error;
    EXPECT_TRUE(reader.Read("01/02/24", "10:00:00", dt, error));
    EXPECT_FALSE(reader.Read("01/32/24", "10:00:00", dt, error));
    // The same bad date comes again with another time, the case in which a remembered date could
    // be taken without a new check.
    EXPECT_FALSE(reader.Read("01/32/24", "11:00:00", dt, error));
}

}  // namespace
