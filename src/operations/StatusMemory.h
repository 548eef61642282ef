#pragma once
// The memory panels of the Status page: size and capacity, the pointers, how full
// the memory is (or that it has wrapped around), and when it will be full.

#include <string>

#include "logger/records/LoggerClock.h"
#include "logger/records/LoggerHeader.h"
#include "operations/BatteryCondition.h"
#include "operations/DisplayFormats.h"

// A second-generation memory sector holds 64863 bytes of capacity and counts as
// 64856 bytes when the memory use is worked out.
constexpr int Gen2SectorCapacity = 64863;
constexpr int Gen2SectorUsable = 64856;

struct TMemoryStatus {
    std::string MemoryFullText;  // "YES" / "NO"
    std::string WrapAroundText;  // "Disabled" when stopping when full, else "Enabled"
    std::string SizeText;        // "8K", "32K", "64K", or sectors x 64 + "K"
    int MaxMem = 0;              // capacity in bytes
    int StartPointer = 0, StopPointer = 0, StartSector = 0, CurrentSector = 0;
    bool Wrapped = false;
    int Free = 0;           // bytes; 0 when wrapped
    std::string FreeText;   // the bytes, or "WRAP"
    int Percent = 0;        // the three gauges; 100 when wrapped
    TGaugeColour GaugeColour = TGaugeColour::Green;  // green to 74, yellow to 84, red
    std::string PercentLabel;  // "50%" or "WRAPPED"
    std::string PieFreeText;   // "Free - " + free (green slice)
    std::string PieUsedText;   // "Used - " + (capacity - free) (red slice)
};

TMemoryStatus MemoryStatusOf(const TDecodedLoggerHeader& header);

// When the memory will be full, for a logger that stops when full.
struct TMemoryFill {
    double Days = 0;              // CalcMemFill; 0 when not worked out
    std::string TimeToFillText;   // "41 Days 15 Hours 5 Min. 50 Sec.", "Logger is full",
                                  // "N/A (Wraparound enabled)"
    std::string FillDateText;     // user's short date, "N/A" or "???"
    std::string FillTimeText;     // user's long time, "N/A" or "???"
    bool CalendarVisible = false;
    TDateTime FillDateTime = 0;   // the calendar's date when visible
};

// `clock` is the clock record read with the header: the fill date is that clock
// plus the days, when every part of the clock is in range (its year byte counts
// from 2000).
TMemoryFill MemoryFillOf(const TDecodedLoggerHeader& header, const TKB16DateTime& clock,
                         const TDisplayFormats& formats = {});
