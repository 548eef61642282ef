/*
 * Checks the warm-up code conversions: between a 5-bit code and its index, and between bit codes,
 * texts and milliseconds for three tables. The table tests reach the functions through pointers,
 * so one loop serves them all. Unknown input gives 0 or the row of code 0 throughout, never an
 * error.
 */
#include <gtest/gtest.h>

#include "logger/records/WarmUpCodes.h"

namespace {

TEST(WarmUpCodes, IndexMappingAndItsInverse) {
    const std::pair<int, int> codeToIndex[] = {
        {2, 1},   {4, 2},   {6, 3},   {8, 4},   {10, 5},  {12, 6},  {14, 7},
        {16, 8},  {18, 9},  {20, 10}, {22, 11}, {28, 12}, {30, 13}, {3, 14},
        {7, 15},  {13, 16}, {19, 17}, {25, 18}, {31, 19},
    };
    // Counts the codes that have an index; 19 also proves that no code is listed twice above.
    int mapped = 0;
    for (int code = 0; code < 256; ++code) {
        int expected = 0;
        for (auto [c, i] : codeToIndex)
            if (c == code) expected = i;
        EXPECT_EQ(BinWarmUpToByte(uint8_t(code)), expected) << "code " << code;
        if (expected) ++mapped;
    }
    EXPECT_EQ(mapped, 19);
    for (auto [code, index] : codeToIndex) EXPECT_EQ(ByteToBinWarmUp(uint8_t(index)), code);
    // Indexes start at 1, so 0 stands for no entry, and so does anything above 19.
    EXPECT_EQ(ByteToBinWarmUp(0), 0);
    EXPECT_EQ(ByteToBinWarmUp(20), 0);
    EXPECT_EQ(ByteToBinWarmUp(255), 0);
}

struct TableFunctions {
    const char* name;
    uint8_t (*bitCode)(std::string_view);
    std::string (*text)(uint8_t);
};

const TableFunctions Tables[] = {
    {"KB16", KB16WarmupTimeBitCode, KB16WarmupTimeString},
    {"KB16 extended delay", KB16ExtendedDelayWarmupTimeBitCode, KB16ExtendedDelayWarmupTimeString},
    {"GV", GVWarmupTimeBitCode, GVWarmupTimeString},
};

TEST(WarmUpCodes, EveryTableTextMapsBackToItsBitCode) {
    for (const auto& table : Tables) {
        SCOPED_TRACE(table.name);
        for (int code = 0; code < 32; ++code) {
            // A bit code is the row number times 4, so the valid ones run from 0 to 124 in steps
            // of 4.
            uint8_t bitCode = uint8_t(code * 4);
            // This can hold only while no two rows of a table read as the same number of
            // milliseconds.
            EXPECT_EQ(table.bitCode(table.text(bitCode)), bitCode) << table.text(bitCode);
        }
        // Not a bit code of the table: the row of code 0.
        EXPECT_EQ(table.text(5), table.text(0));
        EXPECT_EQ(table.text(128), table.text(0));
    }
}

TEST(WarmUpCodes, TextsAreReadAsMillisecondValues) {
    struct Case {
        uint8_t (*bitCode)(std::string_view);
        const char* text;
        int expected;
    };
    const Case cases[] = {
        {KB16WarmupTimeBitCode, ".060", 8},
        {KB16WarmupTimeBitCode, "0.06", 8},
        {KB16WarmupTimeBitCode, "0.0604", 8},   // 60.4 ms rounds to 60
        {KB16WarmupTimeBitCode, "0.0606", 0},   // 61 ms is not in the table
        {KB16WarmupTimeBitCode, ".810", 124},
        {KB16WarmupTimeBitCode, ".435", 4},
        {KB16WarmupTimeBitCode, "abc", 0},
        {KB16WarmupTimeBitCode, "", 0},
        {KB16ExtendedDelayWarmupTimeBitCode, "???", 0},
        {KB16ExtendedDelayWarmupTimeBitCode, "82", 4},
        {KB16ExtendedDelayWarmupTimeBitCode, "307", 124},
        {GVWarmupTimeBitCode, ".035", 16},
        {GVWarmupTimeBitCode, "700", 124},
        {GVWarmupTimeBitCode, "1e300", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(c.bitCode(c.text), c.expected) << c.text;
    // A text that is not found gives 0, which is also the code of the first row, so it reads back
    // as .035 and a caller cannot tell the two apart.
    EXPECT_EQ(KB16WarmupTimeString(KB16WarmupTimeBitCode("0.0606")), ".035");
}

TEST(WarmUpCodes, MillisecondsOfABitCode) {
    EXPECT_EQ(GVWarmupTimeMSec(GVWarmupTimeBitCode("4.75")), 4750);
    EXPECT_EQ(GVWarmupTimeMSec(3), 5);  // not a bit code: code 0
    EXPECT_EQ(KB16WarmupTimeMSec(124), 810);
}

}  // namespace
