// The CSV copy, bad-bank filtering and the time-base-zero text on small PRN texts.

#include <gtest/gtest.h>

#include "processing/BadBanks.h"
#include "processing/CsvConversion.h"
#include "processing/TimeBaseZero.h"
#include "sensors/SensorFormat.h"
#include "util/ConvertError.h"
#include "util/NumberText.h"
#include "util/StringUtils.h"

namespace {

// A PRN text with the given code string, title line and data lines.
std::vector<std::string> Prn(const std::string& code, const std::string& titles,
                             const std::vector<std::string>& data) {
    std::vector<std::string> lines = {
        "\"DATALOGGER #:\",7",
        "\"DESCRIPTION :\",\"SITE A         \"",
        "\"FILE TYPE   :\",\"" + code + "\"",
        "\"SAMPLE RATE :\",\"00:15:00\"",
        "\"PRECISION   :\",\"-SINGLE-\"",
        "\"LAST RECORDING:\",\"03/05/24\",\"14:30:00\"",
        "\"DATE    \",\"TIME    \"," + titles,
        "\"MM/DD/YY\",\"HH:MM:SS\",\"Level   \"",
        "\"        \",\"        \",\"m       \"",
    };
    lines.insert(lines.end(), data.begin(), data.end());
    return lines;
}

// The lines come in by value because the conversion rewrites them in place; the caller's copy
// stays as it was for comparing.
std::vector<std::string> Csv(std::vector<std::string> lines, bool oneColumn, bool offset) {
    TOrmSensorFormat format;
    ConvertPrnDateTimesToISO8601(lines, '-', "yyyy-mm-dd", ':', "hh:mm:ss", oneColumn, offset,
                                 "NFG", format);
    return lines;
}

// The second code counts quarter hours from 7F. For example 6B is 107, 20 below 127, which gives
// -5 hours; 95 is 149, 22 above, which gives +5:30. FF means no offset, and a string that starts
// with 02 gives none whatever follows.
TEST(CsvConversion, UtcOffsetTextFromTheCodeString) {
    struct {
        const char* code;
        const char* text;
    } cases[] = {
        {"01 7F FF FF FF", "Z"},        {"01 6B FF FF FF", "-05:00"},
        {"01 95 FF FF FF", "+05:30"},   {"01 FF FF FF FF", ""},
        {"02 6B FF FF FF", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PrnUTCOffsetText(Prn(c.code, "\"ANALOG 1\"", {})), c.text) << c.code;
}

TEST(CsvConversion, DataLinesInOneAndTwoColumns) {
    // The data covers an ordinary line, a message without cells, hour 24, a cell that holds text,
    // and the two years on either side of the century split.
    auto prn = Prn("01 6B FF FF FF", "\"ANALOG 1\"",
                   {"\"03/05/24\",\"14:30:00\",       1.5", "POWER INTERRUPTION",
                    "\"12/31/99\",\"24:00:00\",       NFG", "\"01/01/69\",\"00:00:00\",    2.0000",
                    "\"01/01/70\",\"00:00:00\", 12345.678"});
    auto one = Csv(prn, true, true);
    // On this line the offset comes after the closing quote, unlike the data lines, where nothing
    // is quoted.
    EXPECT_EQ(one[5], "\"LAST RECORDING:\",\"2024-03-05 14:30:00\"-05:00,");
    EXPECT_EQ(one[6], "\"DATETIME           \",\"ANALOG 1\"");
    EXPECT_EQ(one[7], "\"DATETIME           \",\"Level   \"");
    EXPECT_EQ(one[8], "\"yyyy-mm-dd hh:mm:ss+/-UTCOFFSET\",\"m       \"");
    EXPECT_EQ(one[9], "2024-03-05 14:30:00-05:00,    1.5000");
    EXPECT_EQ(one[10], "POWER INTERRUPTION");
    EXPECT_EQ(one[11], "2000-01-01 00:00:00-05:00,       NFG");
    // Hour 24 of 31 December 1999 is written as midnight of the next day, which here also changes
    // the year.
    EXPECT_EQ(one[12], "2069-01-01 00:00:00-05:00,    2.0000");
    // Two-digit years up to 69 seen here go to the 2000s and 70 goes to the 1900s.
    EXPECT_EQ(one[13], "1970-01-01 00:00:00-05:00,12345.6780");

    auto two = Csv(prn, false, false);
    EXPECT_EQ(two[5], "\"LAST RECORDING:\",\"2024-03-05\",\"14:30:00\",");
    EXPECT_EQ(two[6], "\"DATE    \",\"TIME    \",\"ANALOG 1\"");
    EXPECT_EQ(two[8], "\"yyyy-mm-dd\",\"hh:mm:ss\",\"m       \"");
    EXPECT_EQ(two[9], "2024-03-05,14:30:00,    1.5000");
    // With two columns a message line gets a comma and eight blanks to fill the time column; with
    // one column it stays as it is.
    EXPECT_EQ(two[10], "POWER INTERRUPTION,        ");
    // Lines 0-4 are kept.
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(two[i], prn[i]);
}

// The offset is asked for, but the code FF supplies none, so both the heading and the data leave
// it out.
TEST(CsvConversion, NoOffsetMeansABareComma) {
    auto csv = Csv(Prn("01 FF FF FF FF", "\"ANALOG 1\"", {"\"03/05/24\",\"14:30:00\",       1.5"}),
                   false, true);
    EXPECT_EQ(csv[8], "\"yyyy-mm-dd\",\"hh:mm:ss\",\"m       \"");
    EXPECT_EQ(csv[9], "2024-03-05,14:30:00,    1.5000");
}

TEST(CsvConversion, CellsAreWrittenWithFourDecimals) {
    // Each cell must come out as reading the number and writing it with four
    // decimals (ten significant digits) would give.
    const char* cells[] = {"1.5",   "007",      "-0",         "-0.0000",    "-12.3456",
                           "5",     "99999.9999", "100000.5", "1.23456",    "204060.80",
                           "+2.25", "0.00005",  "-0.00004",   "1E3",        "1234567.1234"};
    // The expected text is computed from each cell, so a new cell can be added without working out
    // its result. The list mixes signs, leading zeros, negative zero, an exponent and a number
    // with eleven digits.
    for (const char* cell : cells) {
        auto csv = Csv(Prn("01 FF FF FF FF", "\"ANALOG 1\"",
                           {std::string("\"03/05/24\",\"14:30:00\",") + cell}),
                       true, false);
        EXPECT_EQ(csv[9], "2024-03-05 14:30:00," + PadLeft(FloatToStrFixed(StrToFloat(cell), 10, 4), 10))
            << cell;
    }
}

// Each line breaks one thing: a cell that is neither a number nor the substitute text, month 13,
// and hour 25. The conversion throws rather than pass the cell through.
TEST(CsvConversion, UnreadableCellsStopTheConversion) {
    for (const char* line : {"\"03/05/24\",\"14:30:00\",       abc", "\"13/45/24\",\"14:30:00\",1",
                             "\"03/05/24\",\"25:30:00\",1"}) {
        auto lines = Prn("01 FF FF FF FF", "\"ANALOG 1\"", {line});
        EXPECT_THROW(Csv(lines, true, true), EConvertError) << line;
    }
}

// ANALOG 9 is the first channel of the second bank, so each bank is an analog column followed by
// its own PARALLEL column.
const char* const MuxTitles = "\"ANALOG 1\",\"PARALLEL\",\"ANALOG 9\",\"PARALLEL\"";

// Equal PARALLEL cells show that one bank was read twice: 1 and 1 blank the second bank's analog
// value, 0 and 0 the first's. Differing cells, such as 1 and 0 or 3 and 1, leave the line alone.
// The PARALLEL cells themselves are never replaced.
TEST(BadBanks, ReplacesTheBankThatWasNotRead) {
    struct {
        const char* line;
        const char* filtered;
    } cases[] = {
        {"\"03/05/24\",\"14:45:00\",    1.0000,         1,    2.0000,         1",
         "\"03/05/24\",\"14:45:00\",    1.0000,         1,       NFG,         1"},
        {"\"03/05/24\",\"14:45:00\",    1.0000,         0,    2.0000,         0",
         "\"03/05/24\",\"14:45:00\",       NFG,         0,    2.0000,         0"},
        {"\"03/05/24\",\"14:45:00\",    1.0000,         1,    2.0000,         0", nullptr},
        {"\"03/05/24\",\"14:45:00\",    1.0000,         3,    2.0000,         1", nullptr},
        {"POWER INTERRUPTION", nullptr},
        // A midnight line of daily totals carries the first bank only.
        {"\"03/05/24\",\"24:00:00\",    1.0000,         1", nullptr},
    };
    for (const auto& c : cases) {
        // Line 9, the first data line, is never changed; the case is line 10.
        std::string first = "\"03/05/24\",\"14:30:00\",    1.0000,         1,    2.0000,         1";
        std::string text = JoinLines(Prn("01 FF", MuxTitles, {first, c.line}));
        bool changed = DidRemoveDataFromWrongBanks(text, "NFG");
        auto lines = SplitLines(text);
        // A null expectation means the line must stay as it is and the function must report no
        // change.
        EXPECT_EQ(changed, c.filtered != nullptr) << c.line;
        EXPECT_EQ(lines[9], first);
        EXPECT_EQ(lines[10], c.filtered ? c.filtered : c.line);
    }
}

// An empty text and a text with a single bank return false untouched. With two banks a PARALLEL
// cell that is not a number throws, here the x in the second data line.
TEST(BadBanks, LeavesTextsWithoutTwoBanksAlone) {
    std::string empty;
    EXPECT_FALSE(DidRemoveDataFromWrongBanks(empty, "NFG"));
    std::string single = JoinLines(Prn("01 FF", "\"ANALOG 1\",\"PARALLEL\"",
                                       {"\"03/05/24\",\"14:30:00\",    1.0000,         1",
                                        "\"03/05/24\",\"14:45:00\",    1.0000,         1"}));
    std::string before = single;
    EXPECT_FALSE(DidRemoveDataFromWrongBanks(single, "NFG"));
    EXPECT_EQ(single, before);
    std::string bad = JoinLines(Prn("01 FF", MuxTitles,
                                    {"\"03/05/24\",\"14:30:00\",1,1,2,1",
                                     "\"03/05/24\",\"14:45:00\",1,x,2,1"}));
    EXPECT_THROW(DidRemoveDataFromWrongBanks(bad, "NFG"), EConvertError);
}

TEST(TimeBaseZero, HoursFromTheSampleRate) {
    auto prn = Prn("01 FF", "\"ANALOG 1\"",
                   {"\"03/05/24\",\"14:30:00\",    1.0000", "\"03/05/24\",\"14:45:00\",    2.0000",
                    "\"03/05/24\",\"15:00:00\",    3.0000", "\"03/05/24\",\"15:15:00\",    4.0000"});
    auto tbz = MakeTimeBaseZeroLines(prn);
    std::vector<std::string> expected = {
        prn[0], prn[1], prn[2], prn[3],
        "\"PRECISION   :\",\"ZEROBASE\"",
        prn[5],
        "\"TIME    \",\"ANALOG 1\"",
        "\"HOURS   \",\"Level   \"",
        "\"        \",\"m       \"",
        "0,    1.0000",
        "0.25,    2.0000",
        "0.5,    3.0000",
    };
    EXPECT_EQ(tbz, expected);
}

// The step is rounded before it is multiplied or added up: 20 seconds are 0.00556 hours, rounded
// to 0.0056, so the third line shows 0.0112 and not 0.0111.
TEST(TimeBaseZero, ElapsedHoursAreRoundedToFourDecimals) {
    auto prn = Prn("01 FF", "\"ANALOG 1\"", {});
    prn[3] = "\"SAMPLE RATE :\",\"00:00:20\"";  // 1/180 hour
    // The stamps are all the same, which shows that the elapsed hours come from the sample rate
    // and the line's position, not from the times. Five lines give four, so 13 with the header.
    for (int i = 0; i < 5; ++i) prn.push_back("\"03/05/24\",\"14:30:00\",    1.0000");
    auto tbz = MakeTimeBaseZeroLines(prn);
    ASSERT_EQ(tbz.size(), 13u);
    EXPECT_EQ(tbz[9], "0,    1.0000");
    EXPECT_EQ(tbz[10], "0.0056,    1.0000");
    EXPECT_EQ(tbz[11], "0.0112,    1.0000");
    EXPECT_EQ(tbz[12], "0.0168,    1.0000");
}

}  // namespace
