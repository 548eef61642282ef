#pragma once
// Hexadecimal texts: logger memory travels as hex text in RAW files and site files.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using TBytes = std::vector<uint8_t>;

// Value of a hexadecimal text of any length (0 for an empty text): each digit
// shifts the result left by four bits. 0-9, A-F and a-f only; anything else throws
// EConvertError("Illegal character in hex string").
int64_t HexToInt(std::string_view hexStr);

// Empties `data`, then appends one byte per digit pair. An odd number of characters
// sets `message` to the unpaired-digit message, leaves `data` empty and returns
// false; a non-hex character throws EConvertError like HexToInt.
bool DecodeHexStr(std::string_view dataStr, TBytes& data, std::string* message = nullptr);
extern const char* const UnpairedHexMessage;

// Upper-case hex with at least `digits` digits; negative values as their 32-bit
// two's complement (8 digits) unless more digits are asked for.
std::string IntToHex(int64_t value, int digits);

// Two upper-case hex digits per byte.
std::string BinToHex(const uint8_t* data, size_t size);
inline std::string BinToHex(const TBytes& data) { return BinToHex(data.data(), data.size()); }
// Fast strict conversion of digit pairs; false on an odd length or a non-hex digit.
bool HexToBin(std::string_view hex, TBytes& out);
