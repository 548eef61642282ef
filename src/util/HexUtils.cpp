/*
 * Converts between hexadecimal text and integers or bytes. The three decoders look up each
 * character in one table built at compile time, where -1 marks anything that is not a digit, and
 * accept both letter cases; the encoders write upper case. They differ in how they report bad
 * input: HexToInt throws, HexToBin returns false, and DecodeHexStr does either, depending on the
 * fault.
 */
#include "util/HexUtils.h"

#include "util/ConvertError.h"

namespace {

// -1 for characters that are not hexadecimal digits.
constexpr int8_t DigitValue(unsigned char c) {
    if (c >= '0' && c <= '9') return static_cast<int8_t>(c - '0');
    if (c >= 'A' && c <= 'F') return static_cast<int8_t>(c - 'A' + 10);
    if (c >= 'a' && c <= 'f') return static_cast<int8_t>(c - 'a' + 10);
    return -1;
}

struct DigitTable {
    int8_t Value[256];
    constexpr DigitTable() : Value() {
        for (int c = 0; c < 256; ++c) Value[c] = DigitValue(static_cast<unsigned char>(c));
    }
};
constexpr DigitTable Digits;

const char* const IllegalHexMessage = "Illegal character in hex string";

}  // namespace

const char* const UnpairedHexMessage =
    "There is a error in the raw file.  One of the 2 character Hex values is unpaired";

// Empty text gives 0. Past 16 digits the leading ones are shifted out, and 16 digits with the top
// bit set come back negative.
int64_t HexToInt(std::string_view hexStr) {
    uint64_t result = 0;
    for (unsigned char c : hexStr) {
        int8_t v = Digits.Value[c];
        if (v < 0) throw EConvertError(IllegalHexMessage);
        result = (result << 4) | static_cast<uint64_t>(v);
    }
    return static_cast<int64_t>(result);
}

// An odd length is checked first and returns false with the optional message; an illegal character
// throws. Both leave data empty.
bool DecodeHexStr(std::string_view dataStr, TBytes& data, std::string* message) {
    data.clear();
    if (dataStr.size() % 2 != 0) {
        if (message) *message = UnpairedHexMessage;
        return false;
    }
    data.resize(dataStr.size() / 2);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(dataStr.data());
    for (size_t i = 0; i < data.size(); ++i) {
        int8_t hi = Digits.Value[p[2 * i]];
        int8_t lo = Digits.Value[p[2 * i + 1]];
        // -1 has its sign bit set, so the OR is negative when either digit is bad; "3F" gives 3
        // and 15, stored as 63.
        if ((hi | lo) < 0) {
            data.clear();
            throw EConvertError(IllegalHexMessage);
        }
        data[i] = static_cast<uint8_t>((hi << 4) | lo);
    }
    return true;
}

std::string IntToHex(int64_t value, int digits) {
    static const char hex[] = "0123456789ABCDEF";
    uint64_t v = static_cast<uint64_t>(value);
    // A negative value asked for in up to 8 digits is written as 32 bits: -1 with 4 digits gives
    // "FFFFFFFF", with 16 digits sixteen F's.
    if (value < 0 && digits <= 8) v &= 0xFFFFFFFFULL;
    std::string out;
    do {
        out.insert(out.begin(), hex[v & 0xF]);
        v >>= 4;
    } while (v != 0);
    // digits is a minimum: 255 with 4 gives "00FF", while 4096 with 2 stays "1000".
    if (static_cast<int>(out.size()) < digits)
        out.insert(0, static_cast<size_t>(digits) - out.size(), '0');
    return out;
}

std::string BinToHex(const uint8_t* data, size_t size) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out(size * 2, '0');
    for (size_t i = 0; i < size; ++i) {
        out[2 * i] = hex[data[i] >> 4];
        out[2 * i + 1] = hex[data[i] & 0xF];
    }
    return out;
}

bool HexToBin(std::string_view hex, TBytes& out) {
    out.clear();
    if (hex.size() % 2 != 0) return false;
    out.resize(hex.size() / 2);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(hex.data());
    for (size_t i = 0; i < out.size(); ++i) {
        int8_t hi = Digits.Value[p[2 * i]];
        int8_t lo = Digits.Value[p[2 * i + 1]];
        if ((hi | lo) < 0) {
            out.clear();
            return false;
        }
        out[i] = static_cast<uint8_t>((hi << 4) | lo);
    }
    return true;
}
