/*
 * Converts between whole logger seconds, calendar fields and text, leaving the calendar itself to
 * the date-time utilities. Seconds are split into a day number and a rest of the day, so both
 * parts stay exact integers.
 */
#include "tools/vestrel-sim/sim/SimTime.h"

#include <cmath>
#include <cstdio>

#include "util/StringUtils.h"

int64_t SimSecondsFromDateTime(TDateTime dt) {
    // Rounded, because a day fraction is seldom an exact number of seconds and truncating could
    // lose one.
    return int64_t(std::llround(dt * double(SimSecsPerDay)));
}

// Needs s >= 0. For 90061 the day is 1 and the rest 3661, giving 31 December 1899 01:01:01.
TSimDate SimSplit(int64_t s) {
    TSimDate d;
    int64_t day = s / SimSecsPerDay;
    int64_t rest = s % SimSecsPerDay;
    DecodeDate(double(day), d.Year, d.Month, d.Day);
    d.Hour = int(rest / 3600);
    d.Min = int(rest / 60 % 60);
    d.Sec = int(rest % 60);
    return d;
}

int64_t SimJoin(int year, int month, int day, int hour, int min, int sec) {
    return int64_t(std::llround(EncodeDate(year, month, day))) * SimSecsPerDay + hour * 3600 +
           min * 60 + sec;
}

int SimDayOfWeek(int64_t s) { return DayOfWeek(double(s / SimSecsPerDay)); }

bool SimParseTime(const std::string& text, int64_t& s) {
    std::string t = Trim(text);
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, se = 0;
    char sep = 0;
    int n = std::sscanf(t.c_str(), "%d-%d-%d%c%d:%d:%d", &y, &mo, &d, &sep, &h, &mi, &se);
    // Three fields are a date alone, seven a full time; "2024-05-01 12:30" yields six and is
    // refused.
    if (n != 3 && n != 7) return false;
    if (n == 7 && sep != ' ' && sep != 'T') return false;
    TDateTime date;
    if (!TryEncodeDate(y, mo, d, date)) return false;
    if (h < 0 || h > 23 || mi < 0 || mi > 59 || se < 0 || se > 59) return false;
    s = int64_t(std::llround(date)) * SimSecsPerDay + h * 3600 + mi * 60 + se;
    return true;
}

std::string SimFormatTime(int64_t s) {
    TSimDate d = SimSplit(s);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", d.Year, d.Month, d.Day,
                  d.Hour, d.Min, d.Sec);
    return buf;
}

int64_t SimWallClockNow() { return SimSecondsFromDateTime(Now()); }
