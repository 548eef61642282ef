/*
 * Maps warm-up times between text, milliseconds and header codes through three fixed tables. A
 * position in a table is the 5-bit code, and callers see that position times 4. BitCodeOf searches
 * a table by milliseconds and EntryOf goes back from bit code to entry; the public functions
 * mostly just choose the table. A separate array links codes to the index of the decoded primary
 * header.
 */
#include "logger/records/WarmUpCodes.h"

#include "util/NumberText.h"

namespace {

struct TWarmUpEntry {
    const char* Text;
    // The search key; Text is only for output, so ".060" and "0.06" find the same entry.
    int MSec;
};

// Indexed by the 5-bit code.
const TWarmUpEntry KB16Table[32] = {
    {".035", 35},   {".435", 435}, {".060", 60},   {".460", 460}, {".085", 85},
    {".485", 485},  {".110", 110}, {".510", 510},  {".135", 135}, {".535", 535},
    {".160", 160},  {".560", 560}, {".185", 185},  {".585", 585}, {".210", 210},
    {".610", 610},  {".235", 235}, {".635", 635},  {".260", 260}, {".660", 660},
    {".285", 285},  {".685", 685}, {".310", 310},  {".710", 710}, {".335", 335},
    {".735", 735},  {".360", 360}, {".760", 760},  {".385", 385}, {".785", 785},
    {".410", 410},  {".810", 810},
};

// Even codes hold the short times and odd codes the long ones, so the order is not ascending.
// Sorting the rows would change the meaning of stored codes.
const TWarmUpEntry KB16ExtendedDelayTable[32] = {
    {".035", 35},    {"82.0", 82000},  {".355", 355},   {"92.5", 92500},
    {"1.32", 1320},  {"104", 104000},  {"2.91", 2910},  {"116", 116000},
    {"5.15", 5150},  {"128", 128000},  {"8.03", 8030},  {"141", 141000},
    {"11.6", 11600}, {"155", 155000},  {"15.7", 15700}, {"169", 169000},
    {"20.5", 20500}, {"184", 184000},  {"25.9", 25900}, {"200", 200000},
    {"32.0", 32000}, {"216", 216000},  {"38.7", 38700}, {"233", 233000},
    {"48.1", 48100}, {"251", 251000},  {"54.1", 54100}, {"269", 269000},
    {"62.7", 62700}, {"288", 288000},  {"72.0", 72000}, {"307", 307000},
};

const TWarmUpEntry GVTable[32] = {
    {".005", 5},     {"4.75", 4750},   {".025", 25},    {"6.60", 6600},
    {".035", 35},    {"9.00", 9000},   {".050", 50},    {"12.5", 12500},
    {".070", 70},    {"17.5", 17500},  {".100", 100},   {"24.5", 24500},
    {".140", 140},   {"34.5", 34500},  {".200", 200},   {"48.0", 48000},
    {".280", 280},   {"67.0", 67000},  {".400", 400},   {"94.0", 94000},
    {".560", 560},   {"132", 132000},  {".800", 800},   {"185", 185000},
    {"1.20", 1200},  {"260", 260000},  {"1.70", 1700},  {"364", 364000},
    {"2.40", 2400},  {"500", 500000},  {"3.40", 3400},  {"700", 700000},
};

// Code -> index of the decoded primary header.
const uint8_t IndexOfCode[32] = {
    0, 0, 1, 14, 2, 0, 3, 15, 4, 0, 5, 0, 6, 16, 7, 0,
    8, 0, 9, 17, 10, 0, 11, 0, 0, 18, 0, 0, 12, 0, 13, 19,
};

// ".060" becomes 60 ms, found at code 2 in KB16Table, so the result is 8. A result of 0 can mean
// code 0 or a failed lookup, and the caller cannot tell which.
uint8_t BitCodeOf(const TWarmUpEntry (&table)[32], std::string_view text) {
    double seconds = 0;
    if (!TryStrToFloat(text, seconds)) return 0;
    double ms = seconds * 1000.0;
    // Bounds the value before it is turned into an integer.
    if (!(ms > -1.0e9 && ms < 1.0e9)) return 0;  // also rejects NaN
    // Rounding absorbs floating-point error in the product, which would otherwise spoil the exact
    // comparison with the table.
    int64_t msec = RoundHalfEven(ms);
    for (int code = 0; code < 32; ++code)
        if (table[code].MSec == msec) return uint8_t(code * 4);
    return 0;
}

// Bit code 12 gives entry 3. Values such as 13 or 128 give entry 0, so the index stays within the
// table.
const TWarmUpEntry& EntryOf(const TWarmUpEntry (&table)[32], uint8_t bitCode) {
    if (bitCode % 4 != 0 || bitCode > 124) return table[0];
    return table[bitCode / 4];
}

}  // namespace

uint8_t BinWarmUpToByte(uint8_t code) { return code < 32 ? IndexOfCode[code] : 0; }

// Indexes 1 to 19 each occur once in the array, so the first match is the only one. Index 0 is
// shared by code 0 and the unlisted codes, so code 5 turns into index 0 and comes back as code 0.
uint8_t ByteToBinWarmUp(uint8_t index) {
    if (index == 0) return 0;
    for (uint8_t code = 0; code < 32; ++code)
        if (IndexOfCode[code] == index) return code;
    return 0;
}

uint8_t KB16WarmupTimeBitCode(std::string_view timeText) {
    return BitCodeOf(KB16Table, timeText);
}

uint8_t KB16ExtendedDelayWarmupTimeBitCode(std::string_view timeText) {
    if (timeText == "???") return 0;  // taken as 35 ms, which is code 0
    return BitCodeOf(KB16ExtendedDelayTable, timeText);
}

// Bit codes are not interchangeable between tables: ".035" is 16 here but 0 in KB16Table.
uint8_t GVWarmupTimeBitCode(std::string_view timeText) { return BitCodeOf(GVTable, timeText); }

std::string KB16WarmupTimeString(uint8_t bitCode) { return EntryOf(KB16Table, bitCode).Text; }

std::string KB16ExtendedDelayWarmupTimeString(uint8_t bitCode) {
    return EntryOf(KB16ExtendedDelayTable, bitCode).Text;
}

std::string GVWarmupTimeString(uint8_t bitCode) { return EntryOf(GVTable, bitCode).Text; }

int GVWarmupTimeMSec(uint8_t bitCode) { return EntryOf(GVTable, bitCode).MSec; }

int KB16WarmupTimeMSec(uint8_t bitCode) { return EntryOf(KB16Table, bitCode).MSec; }
