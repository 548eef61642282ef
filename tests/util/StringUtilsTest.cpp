/*
 * Checks trimming, comparison without case, padding, line splitting and the Latin-1 conversions on
 * short literals.
 */
#include "util/StringUtils.h"

#include <gtest/gtest.h>

TEST(StringUtils, TrimCaseAndPadding) {
    EXPECT_EQ(Trim("\t a b \r\n"), "a b");
    EXPECT_EQ(TrimLeft("  x "), "x ");
    EXPECT_EQ(TrimRight("  x "), "  x");
    EXPECT_TRUE(SameText("NotGraph", "notgraph"));
    EXPECT_TRUE(ContainsText("Sensor NOTGRAPHED 3", "NotGraph"));
    EXPECT_FALSE(ContainsText("abc", "abcd"));
    EXPECT_TRUE(StartsText("com", "COM3"));
    EXPECT_TRUE(EndsText(".RAW", "site.raw"));
    EXPECT_EQ(PadLeft("12.5", 10), "      12.5");
    // Text wider than the field is not cut.
    EXPECT_EQ(PadLeft("12345678901", 10), "12345678901");
    EXPECT_EQ(StringReplaceAll("a--b--", "--", "-"), "a-b-");
}

TEST(StringUtils, LinesSplitAndJoin) {
    EXPECT_EQ(SplitLines("a\r\nb\nc\rd"), (std::vector<std::string>{"a", "b", "c", "d"}));
    // A line break ends a line and does not open another, so two breaks give two lines, not three.
    EXPECT_EQ(SplitLines("a\r\n\r\n"), (std::vector<std::string>{"a", ""}));
    EXPECT_EQ(SplitLines(""), std::vector<std::string>{});
    EXPECT_EQ(JoinLines({"x", "y"}), "x\r\ny\r\n");
}

TEST(StringUtils, Latin1Utf8) {
    // The literals are split because C is a hex digit and would extend the escape.
    EXPECT_EQ(Latin1ToUtf8("\xB0" "C"), "\xC2\xB0" "C");
    EXPECT_EQ(Utf8ToLatin1("\xC2\xB0" "C"), "\xB0" "C");
    EXPECT_EQ(Utf8ToLatin1("\xE2\x82\xAC"), "?");  // euro sign is not Latin-1
    EXPECT_EQ(Utf8ToLatin1("\xFF" "a"), "?a");
}
