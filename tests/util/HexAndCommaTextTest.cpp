/*
 * Checks hex text and quoted comma lists in both directions against fixed tables. The hex half
 * decides which bad input throws, which returns false and what is left in the output buffer. The
 * list half checks joining and splitting alone, then as a round trip, which holds only if both
 * sides agree on quotes and empty items.
 */
#include "util/CommaText.h"
#include "util/ConvertError.h"
#include "util/HexUtils.h"

#include <gtest/gtest.h>

TEST(Hex, HexToInt) {
    struct Case { const char* text; int64_t v; };
    // The result is 64 bits wide, so FFFFFFFF is 4294967295 and not -1.
    const Case cases[] = {{"", 0}, {"0", 0}, {"ff", 255}, {"FF", 255}, {"1a2B", 0x1A2B},
                          {"00000100", 256}, {"FFFFFFFF", 0xFFFFFFFFLL}};
    for (const auto& c : cases) EXPECT_EQ(HexToInt(c.text), c.v) << c.text;
    for (const char* bad : {"G", "1 2", "0x10", "-1", "12\r"}) {
        try {
            HexToInt(bad);
            ADD_FAILURE() << bad;
        } catch (const EConvertError& e) {
            EXPECT_STREQ(e.what(), "Illegal character in hex string");
        }
    }
}

TEST(Hex, DecodeHexStr) {
    // The buffer starts filled, so old bytes left in it would show.
    TBytes data{1, 2, 3};
    std::string message;
    ASSERT_TRUE(DecodeHexStr("00Ff7a", data, &message));
    EXPECT_EQ(data, (TBytes{0x00, 0xFF, 0x7A}));
    // An odd digit count returns false with a message, while a character that is not hex throws;
    // both leave the buffer empty.
    EXPECT_FALSE(DecodeHexStr("ABC", data, &message));
    EXPECT_TRUE(data.empty());
    EXPECT_EQ(message,
              "There is a error in the raw file.  One of the 2 character Hex values is unpaired");
    EXPECT_THROW(DecodeHexStr("zz", data), EConvertError);
    EXPECT_TRUE(data.empty());
    EXPECT_TRUE(DecodeHexStr("", data));
    EXPECT_TRUE(data.empty());
}

TEST(Hex, IntToHexAndBinary) {
    EXPECT_EQ(IntToHex(255, 2), "FF");
    EXPECT_EQ(IntToHex(255, 4), "00FF");
    EXPECT_EQ(IntToHex(0x12345, 2), "12345");
    // The width is a minimum: -1 at width 2 gives eight digits, its 32-bit form, and sixteen only
    // when asked.
    EXPECT_EQ(IntToHex(-1, 2), "FFFFFFFF");
    EXPECT_EQ(IntToHex(-2, 8), "FFFFFFFE");
    EXPECT_EQ(IntToHex(-1, 16), "FFFFFFFFFFFFFFFF");
    TBytes bytes{0x00, 0x0A, 0xFF};
    EXPECT_EQ(BinToHex(bytes), "000AFF");
    TBytes back;
    EXPECT_TRUE(HexToBin("000aff", back));
    EXPECT_EQ(back, bytes);
    // Here a bad digit returns false too, unlike DecodeHexStr.
    EXPECT_FALSE(HexToBin("0", back));
    EXPECT_FALSE(HexToBin("0G", back));
}

TEST(CommaText, JoinQuotesOnlyWhatNeedsIt) {
    struct Case { TStringList items; const char* expected; };
    // A single empty item needs quotes, because empty text already means an empty list.
    const Case cases[] = {
        {{"a", "b"}, "a,b"},
        {{"two words", "7"}, "\"two words\",7"},
        {{"say \"hi\"", "x,y"}, "\"say \"\"hi\"\"\",\"x,y\""},
        {{"a", "", "c"}, "a,,c"},
        {{""}, "\"\""},
        {{}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(CommaTextJoin(c.items), c.expected);
}

TEST(CommaText, SplitFollowsStringListRules) {
    struct Case { const char* text; TStringList expected; };
    const Case cases[] = {
        {"a,b,c", {"a", "b", "c"}},
        {"a b", {"a", "b"}},                        // blanks separate outside quotes
        {"\"a b\",c", {"a b", "c"}},
        {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
        {"a,,c", {"a", "", "c"}},
        {"a,", {"a", ""}},
        {"  a , b  ", {"a", "b"}},
        {"\"unterminated", {"unterminated"}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(CommaTextSplit(c.text), c.expected) << c.text;
    TStringList items{"Site 1", "", "x\"y", "plain"};
    EXPECT_EQ(CommaTextSplit(CommaTextJoin(items)), items);
    EXPECT_EQ(DelimitedTextSplit("a b;c", ';', '"', true), (TStringList{"a b", "c"}));
}
