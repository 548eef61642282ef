#pragma once
// The logger clock record: ten binary bytes in the order the logger sends and
// receives them, the time of the next scheduled recording interleaved with the
// clock time.
//
// Year byte: the year - 2000 for years from 2000 on, the year - 1900 before; read
// back, a byte of 80 or more means 1900 + byte, below 80 means 2000 + byte.

#include <cstddef>
#include <cstdint>

#include "util/DateTimeUtils.h"

struct TKB16DateTime {
    uint8_t Year = 0;
    uint8_t Month = 0;       // 1-12
    uint8_t Day = 0;         // 1-31
    uint8_t DayOfWeek = 0;   // always sent as 1
    uint8_t NextRecHour = 0;
    uint8_t Hour = 0;        // 0-24
    uint8_t NextRecMin = 0;
    uint8_t Min = 0;         // 0-59
    uint8_t NextRecSec = 0;
    uint8_t Sec = 0;         // 0-59

    static constexpr size_t Size = 10;
    uint8_t* Bytes() { return reinterpret_cast<uint8_t*>(this); }
    const uint8_t* Bytes() const { return reinterpret_cast<const uint8_t*>(this); }
    bool operator==(const TKB16DateTime&) const = default;
};
static_assert(sizeof(TKB16DateTime) == 10, "the clock record is 10 bytes");

// Year byte <-> full year, by the rule above.
uint8_t KB16YearToByte(int year);
int KB16YearFromByte(uint8_t yearByte);

// The clock record for date-time `clock` with the next recording at `nextRecording`
// (only its time of day is used); the day-of-week byte is 1.
TKB16DateTime MakeKB16DateTime(TDateTime clock, TDateTime nextRecording);
inline TKB16DateTime MakeKB16DateTime(TDateTime clock) { return MakeKB16DateTime(clock, clock); }

// The clock time of a record as a date-time; false when the bytes do not form a
// valid date and time (month 13, 31 April, hour 24, a clock that never was set).
bool KB16DateTimeToDateTime(const TKB16DateTime& clock, TDateTime& result);
