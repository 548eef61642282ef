/*
 * Checks rounding, the number formats, strict parsing and the writers that append numbers to a
 * cell. The formats are first pinned to literal texts; the cell writers are then compared with
 * those same formatting functions over thousands of values, so the literal tables are what anchors
 * both. A change to a format therefore has to be made in the text function and its cell writer
 * together.
 */
#include "util/ConvertError.h"
#include "util/NumberText.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

TEST(NumberText, RoundHalfEven) {
    struct Case { double v; int64_t expected; };
    // Ties go to the even neighbour: 0.5 gives 0, 1.5 and 2.5 both give 2. The last value is a tie
    // that a double still holds exactly.
    const Case cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, 0}, {-1.5, -2}, {-2.5, -2},
                          {2.4999, 2}, {2.5001, 3}, {1e15 + 0.5, 1000000000000000}};
    for (const auto& c : cases) EXPECT_EQ(RoundHalfEven(c.v), c.expected) << c.v;
    // 1.25 lies halfway and goes to the even 1.2, not up to 1.3.
    EXPECT_DOUBLE_EQ(RoundTo(1.25, 1), 1.2);
    EXPECT_DOUBLE_EQ(RoundTo(1.35, 1), 1.4);
}

TEST(NumberText, GeneralFormat) {
    struct Case { double v; int precision; const char* expected; };
    // Plain notation ends below 0.0001 and where the whole part needs more digits than the
    // precision: at 15, 123456789012345 stays plain and 1e15, with sixteen digits, becomes 1E15.
    const Case cases[] = {
        {0, 15, "0"},           {1, 15, "1"},
        {-1.5, 15, "-1.5"},     {0.1, 15, "0.1"},
        {1.0 / 3, 15, "0.333333333333333"},
        {0.0001, 15, "0.0001"}, {0.00001, 15, "1E-5"},
        {1.5e-7, 15, "1.5E-7"}, {123456789012345.0, 15, "123456789012345"},
        {1e15, 15, "1E15"},     {1e20, 15, "1E20"},
        {1234.5678, 6, "1234.57"}, {0.25, 15, "0.25"},
        {100, 15, "100"},       {-0.000123, 15, "-0.000123"},
    };
    for (const auto& c : cases) EXPECT_EQ(FloatToStrGeneral(c.v, c.precision), c.expected) << c.v;
    // These texts are for output only; the strict parser refuses NAN and INF.
    EXPECT_EQ(FloatToStr(std::numeric_limits<double>::quiet_NaN()), "NAN");
    EXPECT_EQ(FloatToStr(-std::numeric_limits<double>::infinity()), "-INF");
}

TEST(NumberText, FixedFormat) {
    struct Case { double v; int precision, digits; const char* expected; };
    // Precision limits the significant digits, and digits sets the decimals shown. With 10 and 4,
    // 1234567890.5 uses up its ten digits on the whole part, so the decimals are only zeros. A
    // negative value that rounds to zero loses its sign. The double nearest 1.005 lies just below
    // it, hence 1.00.
    const Case cases[] = {
        {3.14159265, 10, 4, "3.1416"},     {0, 10, 4, "0.0000"},
        {-2.5, 10, 4, "-2.5000"},          {12345678.9, 10, 4, "12345678.9000"},
        {123456.789012, 10, 4, "123456.7890"},
        {1234567890.5, 10, 4, "1234567890.0000"},  // ten digits, tie to even
        {1234567890.6, 10, 4, "1234567891.0000"},
        {12345678901.0, 10, 4, "1.23456789E10"},   // too long: scientific
        {-0.00004, 10, 4, "0.0000"},       {0.00005, 10, 4, "0.0001"},
        {1.005, 15, 2, "1.00"},            {1234.5, 15, 2, "1234.50"},
        {7, 15, 0, "7"},                   {0.000012345, 10, 4, "0.0000"},
        {99.99996, 10, 4, "100.0000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FloatToStrFixed(c.v, c.precision, c.digits), c.expected) << c.v;
    // The last argument is the least number of exponent digits: 2 pads 3 to 03, 0 pads nothing.
    EXPECT_EQ(FloatToStrExponent(1234.56, 4, 2), "1.235E+03");
    EXPECT_EQ(FloatToStrExponent(-0.00012, 3, 0), "-1.20E-4");
}

TEST(NumberText, StrictParsing) {
    struct Good { const char* text; double v; };
    const Good good[] = {{"1.5", 1.5}, {" -2 ", -2}, {"+3", 3}, {"1e3", 1000}, {"1E-5", 1e-5},
                         {".5", 0.5}, {"5.", 5}};
    for (const auto& g : good) EXPECT_DOUBLE_EQ(StrToFloat(g.text), g.v) << g.text;
    // A number too large for a double is refused instead of becoming infinity.
    for (const char* bad : {"", " ", "1,5", "abc", "NAN", "INF", "1.5x", "--1", "1e999", "0x10"}) {
        double v;
        EXPECT_FALSE(TryStrToFloat(bad, v)) << bad;
    }
    try {
        StrToFloat("1,5");
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "'1,5' is not a valid floating point value");
    }
    // Files written where the locale's decimal separator is a comma.
    const Good either[] = {{"1,5", 1.5}, {" -0,25 ", -0.25}, {"1.5", 1.5}, {"2,5E-3", 2.5e-3},
                           {",5", 0.5}, {"7", 7}};
    for (const auto& g : either) {
        double v = 0;
        EXPECT_TRUE(TryStrToFloatEitherSeparator(g.text, v)) << g.text;
        EXPECT_DOUBLE_EQ(v, g.v) << g.text;
    }
    // A comma together with a point, or two commas, is refused, so a thousands separator is never
    // read as a decimal one.
    for (const char* bad : {"", "1,5,2", "1,5.2", "1.5,2", "1,", "abc", "1 000,5", "NAN"}) {
        double v;
        EXPECT_FALSE(TryStrToFloatEitherSeparator(bad, v)) << bad;
    }
    EXPECT_EQ(StrToInt(" 42 "), 42);
    EXPECT_EQ(StrToInt("$1F"), 31);
    EXPECT_EQ(StrToInt("0x1f"), 31);
    // Eight hex digits are taken as a 32-bit pattern, so the top bit makes the number negative.
    EXPECT_EQ(StrToInt("$FFFFFFFF"), -1);
    EXPECT_EQ(StrToIntDef("4.5", 7), 7);
    // Digits beyond the 32-bit range give the default and do not wrap.
    EXPECT_EQ(StrToIntDef("99999999999", 7), 7);
    EXPECT_THROW(StrToInt("x"), EConvertError);
    EXPECT_EQ(IntToStrPadded(7, 2), "07");
    // The sign counts towards the width.
    EXPECT_EQ(IntToStrPadded(-7, 3), "-07");
    EXPECT_EQ(IntToStrPadded(123, 2), "123");
}

TEST(NumberText, GeneralTextReadsBackExactly) {
    const double values[] = {0.1, 1.0 / 3, 2.0 / 3 * 1e-9, 6.02214076e23, -273.15, 1e-300};
    for (double v : values) {
        // Seventeen significant digits identify a double exactly, which is why the comparison
        // allows no tolerance.
        double back = StrToFloat(FloatToStrGeneral(v, 17));
        EXPECT_EQ(back, v) << v;
    }
}

// The cell writers of long files must give exactly the bytes of the fixed and
// integer texts, padded to the cell width, for every value a cell can hold.
TEST(NumberText, CellWritersMatchTheTexts) {
    const double inf = std::numeric_limits<double>::infinity();
    // The list gathers ties, both zeros, the ends of the range and neighbours of round numbers,
    // where rounding can carry into a new digit, as 99999.99995 may.
    const double values[] = {
        0.0, -0.0, 1.0, -1.0, 0.5, -0.5, 0.00001, -0.00001, 0.00004, -0.00004, 0.00005,
        -0.00005, 0.00015, 0.00025, 1e-5, 1.00005, 1.00015, 2.5, 1.005, 1.015, 1.025, 0.125,
        0.375, 99.99995, 99.99996, 99999.99995, 99999.9999, 100000.0, -100000.0, 123456.78905,
        999999.99995, 1234567.8915, 1e9, 9999999999.5, 1e10, 1234567890.5, 12345678901.0,
        1e12, 9999999999999.99, 9999999999999.995, 1e13, 1e15, 1e15 + 0.5, -1e15, 1e17, 1e20,
        std::nextafter(1e5, 0.0), std::nextafter(1e13, 0.0), std::nextafter(0.5, 1.0),
        std::nextafter(0.00005, 0.0), std::numeric_limits<double>::min(),
        std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(), inf, -inf,
        std::numeric_limits<double>::quiet_NaN()};
    // The precisions and decimals the cells use, and a few around them.
    const int formats[][2] = {{10, 4}, {15, 2}, {15, 0}, {7, 2}, {4, 4}, {17, 3}, {2, 5}};
    // Values a cell meets: readings of many sizes with digits at every position.
    std::vector<double> all(std::begin(values), std::end(values));
    // A fixed seed gives the same values on each run, so a failure can be repeated.
    uint64_t seed = 12345;
    for (int i = 0; i < 4000; ++i) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        // The top 53 bits, as many as a double's mantissa holds, give a value from 0 to just under
        // 1.
        const double mantissa = double(seed >> 11) / double(1ULL << 53);
        // The power of ten runs from -8 to 15.
        const int exponent = int((seed >> 3) % 24) - 8;
        all.push_back((i % 2 ? -1 : 1) * mantissa * std::pow(10.0, exponent));
        // Exact ties at the fourth and second decimals.
        all.push_back(double(int64_t(seed % 2000000)) / 10000.0 + 0.00005);
        all.push_back(double(int64_t(seed % 2000000)) / 100.0 + 0.005);
    }
    for (const auto& f : formats)
        for (double v : all)
            for (size_t width : {size_t(0), size_t(10)}) {
                // The leading x proves that the writer appends and keeps what the string held.
                std::string cell = "x";
                AppendFloatToStrFixed(cell, v, f[0], f[1], width);
                std::string text = FloatToStrFixed(v, f[0], f[1]);
                // Padding goes on the left, and a text wider than the cell is kept whole.
                if (text.size() < width) text.insert(0, width - text.size(), ' ');
                // A mismatch ends the test at once, since one fault could otherwise report many
                // thousands of lines.
                ASSERT_EQ(cell, "x" + text) << v << " precision " << f[0] << " digits " << f[1];
            }

    // The smallest int64_t has no positive counterpart, so a writer that simply negates would
    // overflow on it.
    for (int64_t v : {int64_t(0), int64_t(7), int64_t(-7), int64_t(255), int64_t(1234567890),
                      int64_t(-12345678901), std::numeric_limits<int64_t>::min(),
                      std::numeric_limits<int64_t>::max()})
        for (size_t width : {size_t(0), size_t(10)}) {
            std::string cell = ",";
            AppendIntToStr(cell, v, width);
            std::string text = IntToStr(v);
            if (text.size() < width) text.insert(0, width - text.size(), ' ');
            EXPECT_EQ(cell, "," + text) << v;
        }
}
