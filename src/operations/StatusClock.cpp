/*
 * Turns a raw clock record into date-time values and measures the logger clock against the
 * computer's. ReadClockRecord checks the time, the date and the next recording time one after
 * another, so a bad one gives a zero and a message and the checks go on; only a reset clock ends
 * them at once. CompareClocks works on plain date-times, in which 1.0 is a day, and keeps no
 * state.
 */
#include "operations/StatusClock.h"

#include <cmath>

#include "util/NumberText.h"

namespace {

void Info(TClockReading& r, std::string text) {
    r.Messages.push_back({TMessageSeverity::Information, std::move(text)});
}

constexpr double OneMinute = 1.0 / 1440;
constexpr double FiveMinutes = 5.0 / 1440;

}  // namespace

TClockReading ReadClockRecord(const TKB16DateTime& c, bool runningAsScanner) {
    TClockReading r;
    if (c.Month == 0 || c.Day == 0) {
        r.Reset = true;
        r.Messages.push_back({TMessageSeverity::Error,
                              "The datalogger's clock has reset.  Please set a new date and time."});
        return r;
    }

    TDateTime time = 0;
    // Values out of range are caught here and stay quiet for the scanner; a failed encode below
    // raises its message either way.
    if (c.Hour > 23 || c.Min > 59 || c.Sec > 59) {
        if (!runningAsScanner)
            Info(r, "The logger clock time reading was invalid.  The time displayed may be inaccurate.");
    } else if (!TryEncodeTime(c.Hour, c.Min, c.Sec, 0, time)) {
        time = 0;
        Info(r, "The logger clock time reading was invalid.  The time displayed may be inaccurate. "
                "An Exception was raised.");
    }

    TDateTime date = 0;
    const int year = c.Year <= 90 ? 2000 + c.Year : 1900 + c.Year;
    // A bad date discards a good time as well, since LoggerTime is only set from the pair.
    if (c.Month <= 12 && c.Day <= 31 && TryEncodeDate(year, c.Month, c.Day, date)) {
        r.LoggerTime = date + time;
    } else {
        // Includes a day the month does not have (31 April): no date to show.
        r.LoggerTime = 0;
        Info(r, "The logger clock date reading was invalid.  The time displayed may be inaccurate.");
    }

    if (c.NextRecHour > 23 || c.NextRecMin > 59 || c.NextRecSec > 59) {
        r.NextRecTime = 0;
        if (!runningAsScanner)
            Info(r, "The logger's next recording time stamp was invalid.  The time displayed may be "
                    "inaccurate.");
    } else if (!TryEncodeTime(c.NextRecHour, c.NextRecMin, c.NextRecSec, 0, r.NextRecTime)) {
        r.NextRecTime = 0;
        Info(r, "The logger's next recording time stamp was invalid.  The time displayed may be "
                "inaccurate.  An Exception was raised.");
    }
    return r;
}

TClockComparison CompareClocks(TDateTime loggerTime, TDateTime now, bool showTimeDifference,
                               const TDisplayFormats& formats) {
    TClockComparison c;
    // Compares whole days before any rounding: logger 00:00:00 against computer 23:59:59.7 marks
    // the date red although the clocks then read as synchronized.
    c.LoggerDateRed = std::floor(loggerTime) != std::floor(now);
    c.ClockCaption = "Clock";
    // The logger's clock counts whole seconds, the computer's in milliseconds: the
    // difference is taken to the nearest second, so a clock just set reads as
    // synchronized rather than "-00:00:00".
    const double d = std::round((loggerTime - now) * SecsPerDay) / SecsPerDay;
    if (d == 0) {
        if (showTimeDifference) c.SyncText = "The datalogger clock & CPU clock are synchronized.";
        return c;
    }
    const double ahead = std::fabs(d);
    // Exactly 60 seconds is still highlighted, 61 is red. The colour is set even when
    // showTimeDifference is false.
    c.SyncColour = ahead > OneMinute ? TGaugeColour::Red : TGaugeColour::Highlight;
    if (showTimeDifference) {
        if (ahead > FiveMinutes) c.ClockCaption = "Clock**";
        // The sign comes from d because ahead has lost it: a logger 1.5 days behind gives "1 days
        // -" and the time text of 0.5.
        c.SyncText = IntToStr(int64_t(std::trunc(ahead))) + " days " + (d > 0 ? "+" : "-") +
                     formats.TimeText(ahead - std::trunc(ahead)) + " LOGGER to COMPUTER TIME";
    }
    return c;
}
