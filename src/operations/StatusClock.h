#pragma once
// The logger clock on the Status, Clock and summary pages: the clock record turned
// into a date-time (invalid parts shown as zero with an information message), and
// the logger clock compared with the computer's.

#include <string>

#include "logger/records/LoggerClock.h"
#include "operations/BatteryCondition.h"
#include "operations/DisplayFormats.h"
#include "operations/StatusMessages.h"

struct TClockReading {
    bool Reset = false;           // month or day 0: the clock panels read "Clock Reset"
    TDateTime LoggerTime = 0;     // the logger clock (0 when the date is invalid)
    TDateTime NextRecTime = 0;    // time of day of the next recording
    TStatusMessages Messages;
};

// The clock record as the pages read it. The year byte counts from 2000 up to 90
// and from 1900 above it (90 is 2090, 91 is 1991). The time and next-recording
// messages are left out when running as scanner.
TClockReading ReadClockRecord(const TKB16DateTime& clock, bool runningAsScanner);

inline constexpr const char* ClockResetText = "Clock Reset";

// The logger clock against the computer's, D = logger - now.
struct TClockComparison {
    bool LoggerDateRed = false;  // its calendar day differs from today (else highlighted)
    TGaugeColour SyncColour = TGaugeColour::Highlight;  // red beyond one minute either way
    std::string SyncText;        // empty unless showTimeDifference
    std::string ClockCaption;    // "Clock**" beyond five minutes with showTimeDifference, else "Clock"
};

TClockComparison CompareClocks(TDateTime loggerTime, TDateTime now, bool showTimeDifference,
                               const TDisplayFormats& formats = {});
