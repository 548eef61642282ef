#pragma once
// The recorded data stream of a RAW file: byte classes, markers and the size of
// one record, all from the decoded logger header.
//
//   0x00-0x7F   data byte (seven bits of a reading)
//   0x80-0xEF   time-stamp byte: value - 128 is a year, month, day, hour, minute
//               or second
//   0xF0-0xF2   summary marker (minimum, maximum, average): month, day, hour,
//               minute, second follow; the next record is a summary record
//   0xF3-0xFE   spare marker, skipped
//   0xFF x      day marker (x not 0xFF): x and the byte after are month and day
//   0xFF 0xFF   end of the recorded data (erased memory)
//
// The stream starts with a start marker of NumberOfDateMarkers time-stamp bytes
// (year first when there are six). A record holds, in this order: the active
// analog channels (one byte each, two in double precision), the accumulator
// bytes, the strobe count bytes, the parallel byte.

#include <cstdint>

#include "logger/records/LoggerHeader.h"

constexpr uint8_t rbFirstTimeStampByte = 0x80;
constexpr uint8_t rbLastTimeStampByte = 0xEF;
constexpr uint8_t rbMinimumMarker = 0xF0;
constexpr uint8_t rbMaximumMarker = 0xF1;
constexpr uint8_t rbAverageMarker = 0xF2;
constexpr uint8_t rbDayMarker = 0xFF;  // 0xFF 0xFF is the end mark

// The start marker as the free-memory estimate counts it.
constexpr int SizeOfFirstDateStamp = 5;

inline bool IsTimeStampByte(uint8_t b) {
    return b >= rbFirstTimeStampByte && b <= rbLastTimeStampByte;
}

// Full year of a start-marker or power-interruption year byte (after subtracting
// 128): 2000 + y below 70, 1900 + y otherwise.
inline int YearFromMarker(int y) { return y < 70 ? 2000 + y : 1900 + y; }

// 25 for a GZ logger, 11 for a GV logger, 8 otherwise.
int TotalChannels(const TDecodedLoggerHeader& header);

// 6 when the header reports a GV or GZ logger with firmware newer than 4.1 (the
// start marker carries the year), 5 otherwise.
int NumberOfDateMarkers(const TDecodedLoggerHeader& header);

// Bytes of one record as the processor reads them: active analog channels (two
// bytes each in double precision), one per AccumActive[1..8] flag, one for the
// parallels, one for the strobe accumulator. Looks at neither AnalogsEnabled nor
// AccumEnabled.
int RecordSize(const TDecodedLoggerHeader& header);
// The analog part of RecordSize alone.
int AnalogRecordSize(const TDecodedLoggerHeader& header);
// Number of bytes of the strobe count in a record: 0 without StrobeAccumEnabled,
// else 4 with AccumOverflow, 2 with AccumActive[8], 1 otherwise.
int StrobeCountBytes(const TDecodedLoggerHeader& header);
