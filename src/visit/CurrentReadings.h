#pragma once
// Current readings kept as the monitor page keeps them: the header of each
// multiplexer bank in the site download, and the one-line text of the readings
// that the scanner writes into its current-readings file.
//
//   "12/15/26","06:10:00,    3.1416,    0.0012,       NFG,         1,4,0,0,0,0,0,0
//
// (the clock as the status page shows it, then one column per active channel in
// engineering units through the current sensor format, padding columns where the
// ChannelsPadded bits ask for them, the parallel input, the accumulators and the
// strobe total).

#include <cstdint>
#include <string>

#include "logger/records/LoggerClock.h"
#include "logger/records/LoggerHeader.h"

class TOrmSensorFormat;
class TUnits;
class TSiteDownload;

// Readings of a header that takes two wake-up readings, or of an exception-mode
// header that records its parallel inputs: the header then belongs to the bank
// its first parallel reading names.
bool IsMultiBankHeader(const TDecodedLoggerHeader& header);

// Keeps a header as the monitor page keeps the one it shows: by its bank when the
// header is multi-bank, else as the first monitor header. A blank header (all
// zero) or a corrupt one (its first 11 bytes 0xFF) is left out.
void StoreMonitorHeader(TSiteDownload& site, const TLoggerHeader& header);

// The readings line of the two monitor headers. `clock` is the logger clock as
// read with the status; `notForGraphing` the project's not-for-graphing text.
std::string AnalogValuesString(const TLoggerHeader& bank1, const TLoggerHeader& bank2,
                               uint64_t channelsPadded, const TKB16DateTime& clock,
                               const TOrmSensorFormat& format, const TUnits& units,
                               const std::string& notForGraphing);
