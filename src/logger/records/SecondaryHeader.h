#pragma once
// The 80-byte second half of a first-generation (KB16) logger header, also logger
// memory addresses 80-159. Multi-byte numbers are high byte first.
//
//   80-91    six 16-bit summary counters
//   92-107   AnalogMinimum[1..8], two bytes each
//   108-123  AnalogMaximum[1..8], two bytes each
//   124-155  AverageAnalog[1..8], four bytes each
//   156-159  IterationCounter, ROMVersion, StatusByte, StartYear
//
// DecodeSecondaryHeader and EncodeSecondaryHeader are exact inverses.

#include <cstddef>
#include <cstdint>

#include "logger/records/PrimaryHeader.h"
#include "util/RangeArray.h"

struct TKB16SecondaryHeader {
    uint16_t CountUntilStartMin = 0;
    uint16_t CountBetweenMin = 0;
    uint16_t CountUntilStartMax = 0;
    uint16_t CountBetweenMax = 0;
    uint16_t CountUntilStartAvg = 0;
    uint16_t CountBetweenAvg = 0;
    TRangeArray<TKB16VoltageReading, 1, 8> AnalogMinimum;
    TRangeArray<TKB16VoltageReading, 1, 8> AnalogMaximum;
    TRangeArray<uint32_t, 1, 8> AverageAnalog;
    uint8_t IterationCounter = 0;
    uint8_t ROMVersion = 0;
    uint8_t StatusByte = 0;
    uint8_t StartYear = 0;

    static constexpr size_t Size = 80;
    bool operator==(const TKB16SecondaryHeader&) const = default;
};

// `data` points at the 80 bytes (header bytes 80-159).
void DecodeSecondaryHeader(const uint8_t* data, TKB16SecondaryHeader& header);
void EncodeSecondaryHeader(const TKB16SecondaryHeader& header, uint8_t* data);
