#pragma once
// Date-times as day numbers: whole days since 30 December 1899, the time of day as
// the fraction. Encoding fails exactly where the loggers' own software expects a
// failure (month 13, 31 April, 29 February in a common year, hour 24...).

#include <cstdint>
#include <string>
#include <string_view>

using TDateTime = double;

constexpr double MSecsPerDay = 86400000.0;
constexpr double SecsPerDay = 86400.0;

bool IsLeapYear(int year);
int DaysInAMonth(int year, int month);

bool TryEncodeDate(int year, int month, int day, TDateTime& result);
bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& result);
// Throw EConvertError("Invalid argument to date encode" / "... time encode").
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int min, int sec, int msec);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec);

// The time of day is rounded to the nearest millisecond and never carried into
// the date: a fraction within half a millisecond of the next midnight decodes as
// 24:00:00.000 of the same day, which is what the stored date-time texts show.
void DecodeDate(TDateTime dt, int& year, int& month, int& day);
void DecodeTime(TDateTime dt, int& hour, int& min, int& sec, int& msec);
void DecodeDateTime(TDateTime dt, int& year, int& month, int& day, int& hour, int& min,
                    int& sec, int& msec);
int DayOfWeek(TDateTime dt);  // 1 = Sunday ... 7 = Saturday

// Formats with the usual pattern letters: d dd ddd dddd, m mm mmm mmmm, yy yyyy,
// h hh, n nn (m/mm straight after an hour letter mean minutes), s ss, z zzz,
// am/pm and a/p; "/" is written as dateSep and ":" as timeSep; text in double or
// single quotes is copied; other characters are copied as they are.
std::string FormatDateTime(std::string_view pattern, TDateTime dt, char dateSep = '/',
                           char timeSep = ':');

// "mm/dd/yy" and "hh:mm:ss", the forms of every PRN-family file.
std::string DateToMDY(TDateTime dt);
std::string TimeToHMS(TDateTime dt);

// Splits "mm/dd/yy" and "hh:mm:ss" texts (one or two digits per field, "/" and
// ":" separators) into their numbers without checking ranges; each reader applies
// its own century rule. False when the text is not of that shape.
bool TryParseMDY(std::string_view text, int& month, int& day, int& year);
bool TryParseHMS(std::string_view text, int& hour, int& min, int& sec);

// Packed file date stamps (the int32 kept as RawFileAge): bits 25-31 year-1980,
// 21-24 month, 16-20 day, 11-15 hour, 5-10 minute, 0-4 seconds/2.
int32_t DateTimeToFileDate(TDateTime dt);
TDateTime FileDateToDateTime(int32_t fileDate);

TDateTime Now();
TDateTime Date();  // today at midnight
// Local modification time of a file; false when it does not exist.
bool FileAge(const std::string& path, TDateTime& result);
// Same, as a packed file date stamp; -1 when the file does not exist.
int32_t FileAgeStamp(const std::string& path);

// ISO text "YYYY-MM-DDTHH:MM:SS" (the T may be a blank); false when malformed.
bool TryParseISODateTime(std::string_view text, TDateTime& result);
