#pragma once
// Small helpers shared by the header codecs of this folder (not part of their
// public interface).

#include <cmath>
#include <cstdint>

#include "logger/records/HeaderBits.h"
#include "util/NumberText.h"
#include "util/RangeArray.h"

namespace records_detail {

// Bits of flags[first .. first+7] as one byte, flag `first` in bit 0.
template <int Low, int High>
uint8_t BitsOf(const TRangeArray<bool, Low, High>& flags, int first = Low) {
    uint8_t result = 0;
    for (int bit = 0; bit < 8 && first + bit <= High; ++bit)
        if (flags[first + bit]) result |= uint8_t(1u << bit);
    return result;
}

// flags[first .. first+bits-1] from the low `bits` bits of `data`.
template <int Low, int High>
void FlagsOf(uint8_t data, TRangeArray<bool, Low, High>& flags, int first = Low, int bits = 8) {
    for (int bit = 0; bit < bits && first + bit <= High; ++bit)
        flags[first + bit] = TestBit(bit, data);
}

// Round half to even; a value that is not a finite number, or one far outside any
// header field, gives 0 rather than an undefined conversion.
inline int64_t RoundChecked(double value) {
    if (!std::isfinite(value) || value > 9.0e15 || value < -9.0e15) return 0;
    return RoundHalfEven(value);
}

inline uint8_t RoundToByte(double value) { return uint8_t(RoundChecked(value) & 0xFF); }

}  // namespace records_detail
