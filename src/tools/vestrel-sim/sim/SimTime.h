#pragma once
// The simulator keeps logger time as whole seconds since 30 December 1899 (the
// day-number origin of the program's date-times), so that schedules and stamps are
// exact integers.

#include <cstdint>
#include <string>

#include "util/DateTimeUtils.h"

constexpr int64_t SimSecsPerDay = 86400;

struct TSimDate {
    int Year = 0, Month = 0, Day = 0, Hour = 0, Min = 0, Sec = 0;
};

inline TDateTime SimSecondsToDateTime(int64_t s) { return double(s) / double(SimSecsPerDay); }
int64_t SimSecondsFromDateTime(TDateTime dt);
TSimDate SimSplit(int64_t s);
int64_t SimJoin(int year, int month, int day, int hour, int min, int sec);
inline int64_t SimMidnight(int64_t s) { return s - s % SimSecsPerDay; }
// 1 = Sunday ... 7 = Saturday.
int SimDayOfWeek(int64_t s);
// "YYYY-MM-DD hh:mm:ss", "YYYY-MM-DDThh:mm:ss" or "YYYY-MM-DD"; false when malformed.
bool SimParseTime(const std::string& text, int64_t& s);
std::string SimFormatTime(int64_t s);
// Logger seconds of the computer's clock now.
int64_t SimWallClockNow();
