#pragma once
// Warm-up times: how long the logger powers a sensor before reading it. The header
// keeps a 5-bit code in byte 23 bits 2-6; the "bit code" is that code shifted left
// by two (code x 4, a multiple of 4 from 0 to 124), ready to be ORed into byte 23.
// Each logger type has its own table of 32 time texts in seconds.

#include <cstdint>
#include <string>
#include <string_view>

// Warm-up index used by the decoded primary header: code 2 -> 1, 4 -> 2, ...
// 22 -> 11, 28 -> 12, 30 -> 13, 3 -> 14, 7 -> 15, 13 -> 16, 19 -> 17, 25 -> 18,
// 31 -> 19; any other code -> 0.
uint8_t BinWarmUpToByte(uint8_t code);
// The exact inverse: index 1-19 -> code, any other index -> 0.
uint8_t ByteToBinWarmUp(uint8_t index);

// Time text (seconds, "." as decimal separator, e.g. ".060" or "0.06") to bit code.
// The text is converted, multiplied by 1000 and rounded to whole milliseconds; a
// time that is not in the table, or a text that is not a number, gives 0.
uint8_t KB16WarmupTimeBitCode(std::string_view timeText);
uint8_t KB16ExtendedDelayWarmupTimeBitCode(std::string_view timeText);  // "???" -> 0
uint8_t GVWarmupTimeBitCode(std::string_view timeText);

// Bit code to the table's text; a value that is not a bit code of the table gives
// the text of code 0.
std::string KB16WarmupTimeString(uint8_t bitCode);
std::string KB16ExtendedDelayWarmupTimeString(uint8_t bitCode);
std::string GVWarmupTimeString(uint8_t bitCode);

// Warm-up time in milliseconds of a bit code (the table value; unlisted bit codes
// give the time of code 0). Used where the program waits for the sensors.
int GVWarmupTimeMSec(uint8_t bitCode);
int KB16WarmupTimeMSec(uint8_t bitCode);
