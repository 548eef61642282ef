#pragma once
// How many days of recording the logger's memory holds, from its decoded header.

#include "logger/records/LoggerHeader.h"

// Days of memory. GV and GZ loggers: the days left in the free part of the
// current sector and the empty sectors after it. Other loggers: the days the
// whole memory holds. Halved when the logger takes two readings per wake-up. A
// sample rate of 00:00:00 gives 0 days.
double CalcMemFill(const TDecodedLoggerHeader& decodedHeader);

// Record bytes of the free-memory estimate: like RecordSize, but the analog part
// counts only when AnalogsEnabled and the accumulator flags only when AccumEnabled.
int MemFillRecordSize(const TDecodedLoggerHeader& decodedHeader);

// Recordings per day at the header's sample rate (at least 1; 0 for 00:00:00).
int SamplesPerDay(const TDecodedLoggerHeader& decodedHeader);
