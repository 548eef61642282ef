#pragma once
// The UTC offset code of a logger clock and the "MM/YY" month/year texts of the
// calibration and battery dates.
//
// UTC offset code: one byte, 255 for none, otherwise 127 plus the offset in
// quarter hours (minus five hours is 107, plus five and a half hours 149).

#include <string>

constexpr int NoUTCOffset = 255;

// "-05:00" -> 107, "+5:30" -> 149, "" -> 255. The hours are the characters before
// the first ":" without "+" and blanks, the minutes those after it without
// blanks. No ":", or no digits at all, gives 255; so do numbers that do not
// convert. The code is kept within 79 ... 183 (-12:00 ... +14:00).
int GetUTCOffsetValueFromTextString(const std::string& text);
// 255 -> ""; a code above 253 counts as 127; the code is limited to 79 ... 183.
std::string GetUTCOffsetStringFromValue(int code);
// The offset as a fraction of a day; 0 for 255.
double GetUTCOffsetInDaysFromValue(int code);

// A five-character text "MM?YY" with a month of at most 12 comes back as "MM/YY";
// anything else comes back empty. Blanks at both ends are removed first.
std::string FilterMonthYearString(const std::string& date);
// The same with the third character of `delimited` as separator; a text that does
// not qualify gives `delimited` itself.
std::string FilterMonthYearStringWithDelimiter(const std::string& date, const std::string& delimited);
// A five-character text whose month and year parts are numbers.
bool TwoDigitMonthYearIsOk(const std::string& date);
