#pragma once
// The parity byte the logger and the program put after a frame, and the check byte
// of a notepad block: the XOR of the bytes it covers, starting from 0. Every
// parity in the program and the simulator is made here.

#include <cstddef>
#include <cstdint>

inline uint8_t CalcXORParity(const uint8_t* data, size_t size) {
    uint8_t parity = 0;
    for (size_t i = 0; i < size; ++i) parity ^= data[i];
    return parity;
}
