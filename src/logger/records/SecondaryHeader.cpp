/*
 * Translates the 80-byte block to and from its struct, one field at a time, so the result depends
 * neither on the processor's byte order nor on struct padding. Decoder and encoder use the same
 * offsets and must be changed together. Offsets count from the start of the block, so d + 12 is
 * header byte 92.
 */
#include "logger/records/SecondaryHeader.h"

namespace {

// High byte first: 0x01, 0x2C gives 300.
uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
void Put16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}

}  // namespace

void DecodeSecondaryHeader(const uint8_t* d, TKB16SecondaryHeader& h) {
    h.CountUntilStartMin = Get16(d + 0);
    h.CountBetweenMin = Get16(d + 2);
    h.CountUntilStartMax = Get16(d + 4);
    h.CountBetweenMax = Get16(d + 6);
    h.CountUntilStartAvg = Get16(d + 8);
    h.CountBetweenAvg = Get16(d + 10);
    for (int n = 1; n <= 8; ++n) {
        h.AnalogMinimum[n] = {d[12 + 2 * (n - 1)], d[13 + 2 * (n - 1)]};
        h.AnalogMaximum[n] = {d[28 + 2 * (n - 1)], d[29 + 2 * (n - 1)]};
        // The three arrays lie end to end: minimum 12-27, maximum 28-43, average 44-75.
        const uint8_t* a = d + 44 + 4 * (n - 1);
        // Each byte is widened before the shift, since a byte of 0x80 or more shifted by 24 as an
        // int would reach the sign bit.
        h.AverageAnalog[n] = uint32_t(a[0]) << 24 | uint32_t(a[1]) << 16 |
                             uint32_t(a[2]) << 8 | uint32_t(a[3]);
    }
    h.IterationCounter = d[76];
    h.ROMVersion = d[77];
    h.StatusByte = d[78];
    h.StartYear = d[79];
}

// Writes all 80 bytes, so the buffer needs no clearing first.
void EncodeSecondaryHeader(const TKB16SecondaryHeader& h, uint8_t* d) {
    Put16(d + 0, h.CountUntilStartMin);
    Put16(d + 2, h.CountBetweenMin);
    Put16(d + 4, h.CountUntilStartMax);
    Put16(d + 6, h.CountBetweenMax);
    Put16(d + 8, h.CountUntilStartAvg);
    Put16(d + 10, h.CountBetweenAvg);
    for (int n = 1; n <= 8; ++n) {
        d[12 + 2 * (n - 1)] = h.AnalogMinimum[n].MSB;
        d[13 + 2 * (n - 1)] = h.AnalogMinimum[n].LSB;
        d[28 + 2 * (n - 1)] = h.AnalogMaximum[n].MSB;
        d[29 + 2 * (n - 1)] = h.AnalogMaximum[n].LSB;
        uint8_t* a = d + 44 + 4 * (n - 1);
        uint32_t v = h.AverageAnalog[n];
        a[0] = uint8_t(v >> 24);
        a[1] = uint8_t(v >> 16);
        a[2] = uint8_t(v >> 8);
        a[3] = uint8_t(v);
    }
    d[76] = h.IterationCounter;
    d[77] = h.ROMVersion;
    d[78] = h.StatusByte;
    d[79] = h.StartYear;
}
