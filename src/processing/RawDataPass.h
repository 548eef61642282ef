#pragma once
// One run over the recorded data of a RAW file: markers, time stamps and records
// become the data lines of the PRN, MIN, MAX and AVG lists. The processor runs it
// once, and again with earlier years when the last record lies after the date the
// year came from.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "util/DateTimeUtils.h"
#include "util/HexUtils.h"

struct TDecodedLoggerHeader;
class TOrmSensorFormat;
class TOrmSensor;
class TUnits;

struct TDataPassLists {
    std::vector<std::string> Prn, Min, Max, Avg;
};

struct TDataPassSettings {
    std::string NotForGraphingValue;  // "NotGraph" sensors and placeholders
    bool TotalStrobeDaily = false;
    bool SkipFirstLineIfMUX = false;
    bool RunningAsScanner = false;
};

// Engineering-value texts of analog readings, remembered per sensor, range and
// reading so that a long recording formats each distinct reading once.
class TAnalogTextCache {
public:
    TAnalogTextCache(const TUnits& units, const std::string& notForGraphingValue);
    ~TAnalogTextCache();
    // Text of the reading (`high`, `low` the bytes; `low` unused in single
    // precision) of `sensor` at slot `slot` (1..25; 0 for a column without sensor).
    const std::string& Text(const TOrmSensor& sensor, int slot, bool fiveVolt, bool doublePrecision,
                            uint8_t high, uint8_t low);

private:
    struct TSlot;
    const TUnits& FUnits;
    std::string FNotForGraphing;
    std::vector<std::unique_ptr<TSlot>> FSlots;
    std::string FScratch;
};

// The volts of a reading, with the limits the processor applies.
double AnalogVolts(bool doublePrecision, bool fiveVolt, uint8_t high, uint8_t low);

// The sensor of analog column c in the bank with offset 0 or 8; channels beyond
// the format's 25 get a blank sensor (slot 0).
const TOrmSensor& ChannelSensor(const TOrmSensorFormat& format, int index, int& slot);

// Runs the data pass with the year of `referenceDate`, appending to `lists`.
// True on success, with `endDate` the time of the last record; false with
// `errorString` set or extended when a date or time could not be made.
bool RunRawDataPass(const TDecodedLoggerHeader& header, const TBytes& data,
                    const TOrmSensorFormat& format, const TDataPassSettings& settings,
                    TAnalogTextCache& cache, TDateTime referenceDate, TDataPassLists& lists,
                    TDateTime& endDate, std::string& errorString);
