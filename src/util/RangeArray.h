#pragma once
// Fixed arrays indexed by a range other than 0..N-1, so that code reads the way the
// records are described: channel 1 is AnalogActive[1], coefficient 0 is
// Coefficient[0]. Every access is checked; an index outside Low..High throws
// std::out_of_range instead of touching memory next to the array. A
// value-initialised array holds zeros.

#include <array>
#include <cstddef>
#include <stdexcept>
#include <string>

template <typename T, int LowIndex, int HighIndex>
class TRangeArray {
    static_assert(HighIndex >= LowIndex, "empty range");

public:
    static constexpr int Low() { return LowIndex; }
    static constexpr int High() { return HighIndex; }
    static constexpr size_t Count() { return size_t(HighIndex - LowIndex + 1); }

    T& operator[](int index) { return FItems[Offset(index)]; }
    const T& operator[](int index) const { return FItems[Offset(index)]; }

    void Fill(const T& value) { FItems.fill(value); }

    auto begin() { return FItems.begin(); }
    auto end() { return FItems.end(); }
    auto begin() const { return FItems.begin(); }
    auto end() const { return FItems.end(); }

    bool operator==(const TRangeArray&) const = default;

    // Public so that the type stays an aggregate with the same layout as T[N].
    std::array<T, size_t(HighIndex - LowIndex + 1)> FItems{};

private:
    static size_t Offset(int index) {
        if (index < LowIndex || index > HighIndex)
            throw std::out_of_range("Index " + std::to_string(index) + " outside " +
                                    std::to_string(LowIndex) + ".." +
                                    std::to_string(HighIndex));
        return size_t(index - LowIndex);
    }
};
