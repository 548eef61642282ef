/*
 * Packs a clock and the next recording time into the logger's byte fields and turns the clock part
 * back into a date and time.
 */
#include "logger/records/LoggerClock.h"

// Years 1980 to 2079 survive the way there and back through KB16YearFromByte(): 1995 gives 95,
// 2024 gives 24.
uint8_t KB16YearToByte(int year) {
    return uint8_t((year >= 2000 ? year - 2000 : year - 1900) & 0xFF);
}

int KB16YearFromByte(uint8_t yearByte) {
    return yearByte >= 80 ? 1900 + yearByte : 2000 + yearByte;
}

TKB16DateTime MakeKB16DateTime(TDateTime clock, TDateTime nextRecording) {
    int year, month, day, hour, min, sec, msec;
    DecodeDateTime(clock, year, month, day, hour, min, sec, msec);
    int nextHour, nextMin, nextSec, nextMsec;
    // Only the time of day of the next recording is kept; its date and all milliseconds are
    // dropped.
    DecodeTime(nextRecording, nextHour, nextMin, nextSec, nextMsec);
    TKB16DateTime result;
    result.Year = KB16YearToByte(year);
    result.Month = uint8_t(month);
    result.Day = uint8_t(day);
    result.DayOfWeek = 1;
    result.NextRecHour = uint8_t(nextHour);
    result.Hour = uint8_t(hour);
    result.NextRecMin = uint8_t(nextMin);
    result.Min = uint8_t(min);
    result.NextRecSec = uint8_t(nextSec);
    result.Sec = uint8_t(sec);
    return result;
}

bool KB16DateTimeToDateTime(const TKB16DateTime& clock, TDateTime& result) {
    TDateTime date, time;
    // `result` is written only when both date and time are valid.
    if (!TryEncodeDate(KB16YearFromByte(clock.Year), clock.Month, clock.Day, date)) return false;
    if (!TryEncodeTime(clock.Hour, clock.Min, clock.Sec, 0, time)) return false;
    result = date + time;
    return true;
}
