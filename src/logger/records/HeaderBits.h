#pragma once
// Bit helpers shared by the header codecs. Bit 0 is the least significant bit.

#include <cstddef>
#include <cstdint>

// True when bit `bitPos` (0-7) of `data` is set; false for any other position.
inline bool TestBit(int bitPos, uint8_t data) {
    if (bitPos < 0 || bitPos > 7) return false;
    return (data >> bitPos) & 1;
}

// `data` with bit `bitPos` (0-7) set; 0 for any other position.
inline uint8_t SetBit(int bitPos, uint8_t data) {
    if (bitPos < 0 || bitPos > 7) return 0;
    return uint8_t(data | (1u << bitPos));
}
