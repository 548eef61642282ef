/*
 * Converts date-times, held as a day number with the time of day as its fraction, to and from
 * calendar fields, text and packed file stamps. Day 0 is 30 December 1899. Decoding and formatting
 * go through ToTimeStamp, which separates whole days from milliseconds; encoding goes through
 * TryEncodeDate and TryEncodeTime, which check ranges and report failure by returning false, and
 * the EncodeDate and EncodeTime wrappers turn that into EConvertError. The system clock and file
 * times enter as local time through FromTimeT.
 */
#include "util/DateTimeUtils.h"

#include "util/ConvertError.h"

#include <cctype>
#include <chrono>
#include <cmath>
#include <ctime>
#include <sys/stat.h>

namespace {

// Days from 1 January of year 1 to 30 December 1899.
constexpr int64_t DateDelta = 693594;

// The first row is for common years, the second for leap years. Entry 0 is a filler so that months
// 1 to 12 index directly.
const int MonthDays[2][13] = {{0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
                              {0, 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}};

const char* const ShortMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const LongMonthNames[12] = {"January", "February", "March",     "April",
                                        "May",     "June",     "July",      "August",
                                        "September", "October", "November", "December"};
const char* const ShortDayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const LongDayNames[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                     "Thursday", "Friday", "Saturday"};

// Whole days since 1 January of year 1 (day 1) and milliseconds of the day, the
// time of day rounded to the nearest millisecond (never carried into the date).
struct TimeStamp {
    int64_t Date;
    int64_t Time;
};

// The fraction counts forward from midnight even for negative values: -1.25 becomes day -1 and
// 0.25, which is 29 December 1899 06:00. Values that are not finite or lie far out of range give
// {0, 0}, since converting them to an integer could be undefined; DecodeDate turns that into a
// date of zeros.
TimeStamp ToTimeStamp(TDateTime dt) {
    if (!std::isfinite(dt) || std::fabs(dt) > 2958466.0 * 2) return {0, 0};
    double whole = std::trunc(dt);
    double frac = std::fabs(dt - whole);
    return {DateDelta + static_cast<int64_t>(whole),
            static_cast<int64_t>(std::nearbyint(frac * MSecsPerDay))};
}

// True when `text` begins with `upperPrefix`, letters compared without case.
bool StartsWithUpper(std::string_view text, std::string_view upperPrefix) {
    if (text.size() < upperPrefix.size()) return false;
    for (size_t j = 0; j < upperPrefix.size(); ++j)
        if (std::toupper(static_cast<unsigned char>(text[j])) != upperPrefix[j]) return false;
    return true;
}

// Pads with zeros but never cuts: 7 with two digits gives "07", 2024 with two digits stays "2024".
void AppendNumber(std::string& out, int value, int minDigits) {
    std::string digits = std::to_string(value);
    if (static_cast<int>(digits.size()) < minDigits)
        out.append(minDigits - digits.size(), '0');
    out += digits;
}

}  // namespace

bool IsLeapYear(int year) {
    return (year % 4 == 0) && ((year % 100 != 0) || (year % 400 == 0));
}

// A month outside 1 to 12 gives 0 instead of reading past the table.
int DaysInAMonth(int year, int month) {
    if (month < 1 || month > 12) return 0;
    return MonthDays[IsLeapYear(year) ? 1 : 0][month];
}

// On failure `result` is left as it was. For 1 March 2024 the loop makes `day` 1 + 31 + 29 = 61,
// the 2023 full years before hold 738885 days, and 738946 - 693594 gives 45352.
bool TryEncodeDate(int year, int month, int day, TDateTime& result) {
    if (year < 1 || year > 9999 || month < 1 || month > 12) return false;
    const int* days = MonthDays[IsLeapYear(year) ? 1 : 0];
    if (day < 1 || day > days[month]) return false;
    for (int m = 1; m < month; ++m) day += days[m];
    int64_t i = year - 1;
    // Each full year counts 365 days, plus one for every fourth year, less the centuries, plus
    // every fourth century.
    result = static_cast<double>(i * 365 + i / 4 - i / 100 + i / 400 + day - DateDelta);
    return true;
}

// The result is a fraction from 0 up to but not including 1: 12:00 gives 43200000 / 86400000 =
// 0.5. Second 60 is refused.
bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& result) {
    if (hour < 0 || hour >= 24 || min < 0 || min >= 60 || sec < 0 || sec >= 60 || msec < 0 ||
        msec >= 1000)
        return false;
    result = (hour * 3600000.0 + min * 60000.0 + sec * 1000.0 + msec) / MSecsPerDay;
    return true;
}

TDateTime EncodeDate(int year, int month, int day) {
    TDateTime result;
    if (!TryEncodeDate(year, month, day, result))
        throw EConvertError("Invalid argument to date encode");
    return result;
}

TDateTime EncodeTime(int hour, int min, int sec, int msec) {
    TDateTime result;
    if (!TryEncodeTime(hour, min, sec, msec, result))
        throw EConvertError("Invalid argument to time encode");
    return result;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec) {
    TDateTime date = EncodeDate(year, month, day);
    TDateTime time = EncodeTime(hour, min, sec, msec);
    // Before day 0 the time is subtracted, to match how ToTimeStamp reads the fraction: 29
    // December 1899 06:00 is -1 - 0.25 = -1.25.
    return date >= 0 ? date + time : date - time;
}

// Takes out whole cycles of 400, 100, 4 and 1 years in turn, then walks the months. Dates before
// year 1 give zeros in all three fields.
void DecodeDate(TDateTime dt, int& year, int& month, int& day) {
    int64_t t = ToTimeStamp(dt).Date;
    if (t <= 0) {
        year = month = day = 0;
        return;
    }
    // These are the days in 1, 4, 100 and 400 years: 365, 1461, 36524 and 146097.
    constexpr int64_t D1 = 365, D4 = D1 * 4 + 1, D100 = D4 * 25 - 1, D400 = D100 * 4 + 1;
    // Counting days from 0 makes the divisions below fall on the cycle borders.
    --t;
    int64_t y = 1;
    y += (t / D400) * 400;
    t %= D400;
    int64_t i = t / D100, d = t % D100;
    // The last century of a 400-year cycle is one day longer than D100, so its last day divides to
    // 4. For 31 December 2000, t is 146096 here, giving i = 4 and d = 0; it is put back into the
    // fourth century as day 36524.
    if (i == 4) {
        --i;
        d += D100;
    }
    y += i * 100;
    y += (d / D4) * 4;
    d %= D4;
    i = d / D1;
    d %= D1;
    // The same correction for the last day of a leap year: day 1460 of a four-year block gives 4,
    // and belongs to the fourth year as day 365.
    if (i == 4) {
        --i;
        d += D1;
    }
    y += i;
    const int* days = MonthDays[IsLeapYear(static_cast<int>(y)) ? 1 : 0];
    int m = 1;
    // `d` counts from 0 and is less than the length of the year, so the loop stops by December.
    while (d >= days[m]) {
        d -= days[m];
        ++m;
    }
    year = static_cast<int>(y);
    month = m;
    day = static_cast<int>(d) + 1;
}

void DecodeTime(TDateTime dt, int& hour, int& min, int& sec, int& msec) {
    int64_t t = ToTimeStamp(dt).Time;
    hour = static_cast<int>(t / 3600000);
    t %= 3600000;
    min = static_cast<int>(t / 60000);
    t %= 60000;
    sec = static_cast<int>(t / 1000);
    msec = static_cast<int>(t % 1000);
}

void DecodeDateTime(TDateTime dt, int& year, int& month, int& day, int& hour, int& min,
                    int& sec, int& msec) {
    DecodeDate(dt, year, month, day);
    DecodeTime(dt, hour, min, sec, msec);
}

int DayOfWeek(TDateTime dt) {
    int64_t t = ToTimeStamp(dt).Date;
    // Day 1, 1 January of year 1, is a Monday and gives 2, so Sunday is 1. Day number 0 gives
    // 693594 % 7 + 1 = 7, a Saturday.
    return static_cast<int>(t % 7) + 1;
}

// Reads the format from left to right, taking a run of one letter, in either case, as one token.
// Quoted text is copied without its quotes, and characters that are not tokens are copied as they
// stand.
std::string FormatDateTime(std::string_view fmt, TDateTime dt, char dateSep, char timeSep) {
    int year, month, day, hour, min, sec, msec;
    DecodeDateTime(dt, year, month, day, hour, min, sec, msec);
    std::string out;
    out.reserve(fmt.size() + 8);
    // Remembers the last date or time letter, so that "m" right after an hour means minutes.
    // Separators do not change it: in "hh:mm" the "mm" is minutes, in "mm/dd" it is the month.
    char lastToken = ' ';
    size_t i = 0;
    auto countOf = [&](char upper) {
        size_t n = 0;
        while (i + n < fmt.size() && std::toupper(static_cast<unsigned char>(fmt[i + n])) == upper)
            ++n;
        return n;
    };
    // The hour is written before its AM/PM marker is reached, so the rest of the format is
    // searched first. Markers inside quotes do not count, and an unclosed quote hides everything
    // after it.
    auto hasAmPmAhead = [&](size_t from) {
        for (size_t k = from; k < fmt.size(); ++k) {
            char c = fmt[k];
            if (c == '"' || c == '\'') {
                size_t close = fmt.find(c, k + 1);
                if (close == std::string_view::npos) return false;
                k = close;
                continue;
            }
            std::string_view rest = fmt.substr(k);
            if (StartsWithUpper(rest, "AM/PM") || StartsWithUpper(rest, "A/P") ||
                StartsWithUpper(rest, "AMPM"))
                return true;
        }
        return false;
    };
    while (i < fmt.size()) {
        char c = fmt[i];
        char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        switch (u) {
        case '"':
        case '\'': {
            size_t close = fmt.find(c, i + 1);
            // An unclosed quote makes the rest of the format literal text.
            if (close == std::string_view::npos) {
                out.append(fmt.substr(i + 1));
                i = fmt.size();
            } else {
                out.append(fmt.substr(i + 1, close - i - 1));
                i = close + 1;
            }
            break;
        }
        case '/':
            out += dateSep;
            ++i;
            break;
        case ':':
            out += timeSep;
            ++i;
            break;
        case 'Y': {
            size_t n = countOf('Y');
            if (n <= 2)
                AppendNumber(out, year % 100, 2);
            else
                AppendNumber(out, year, 4);
            i += n;
            lastToken = 'Y';
            break;
        }
        case 'M': {
            size_t n = countOf('M');
            if (lastToken == 'H' && n <= 2) {
                AppendNumber(out, min, n == 2 ? 2 : 1);
            } else if (n <= 2) {
                AppendNumber(out, month, n == 2 ? 2 : 1);
            } else if (month >= 1 && month <= 12) {
                out += n == 3 ? ShortMonthNames[month - 1] : LongMonthNames[month - 1];
            }
            i += n;
            lastToken = 'M';
            break;
        }
        case 'D': {
            size_t n = countOf('D');
            int dow = DayOfWeek(dt);
            if (n <= 2)
                AppendNumber(out, day, n == 2 ? 2 : 1);
            else if (n == 3)
                out += ShortDayNames[dow - 1];
            else
                out += LongDayNames[dow - 1];
            i += n;
            lastToken = 'D';
            break;
        }
        case 'H': {
            size_t n = countOf('H');
            int h = hour;
            if (hasAmPmAhead(i + n)) {
                // On the 12-hour clock, hour 0 and hour 12 both show as 12, and 13 shows as 1.
                h = hour % 12;
                if (h == 0) h = 12;
            }
            AppendNumber(out, h, n >= 2 ? 2 : 1);
            i += n;
            lastToken = 'H';
            break;
        }
        case 'N': {
            size_t n = countOf('N');
            AppendNumber(out, min, n >= 2 ? 2 : 1);
            i += n;
            lastToken = 'N';
            break;
        }
        case 'S': {
            size_t n = countOf('S');
            AppendNumber(out, sec, n >= 2 ? 2 : 1);
            i += n;
            lastToken = 'S';
            break;
        }
        case 'Z': {
            size_t n = countOf('Z');
            AppendNumber(out, msec, n >= 3 ? 3 : 1);
            i += n;
            lastToken = 'Z';
            break;
        }
        case 'A': {
            std::string_view rest = fmt.substr(i);
            auto starts = [&](std::string_view p) { return StartsWithUpper(rest, p); };
            bool pm = hour >= 12;
            if (starts("AM/PM")) {
                // The marker is copied from the format itself, so "am/pm" gives "pm" and "AM/PM"
                // gives "PM". The form without a slash is written in capitals whatever its case.
                std::string_view src = rest.substr(0, 5);
                out += pm ? src.substr(3, 2) : src.substr(0, 2);
                i += 5;
            } else if (starts("A/P")) {
                std::string_view src = rest.substr(0, 3);
                out += pm ? src[2] : src[0];
                i += 3;
            } else if (starts("AMPM")) {
                out += pm ? "PM" : "AM";
                i += 4;
            } else {
                out += c;
                ++i;
            }
            break;
        }
        default:
            out += c;
            ++i;
            break;
        }
    }
    return out;
}

std::string DateToMDY(TDateTime dt) { return FormatDateTime("mm/dd/yy", dt); }
std::string TimeToHMS(TDateTime dt) { return FormatDateTime("hh:nn:ss", dt); }

namespace {
// Accepts three numbers of one or two digits with `sep` between them and nothing else around.
// Values are not checked for range, so "99/99/99" passes. The outputs are written only on success.
bool ParseThree(std::string_view text, char sep, int& a, int& b, int& c) {
    int values[3] = {0, 0, 0};
    size_t pos = 0;
    for (int k = 0; k < 3; ++k) {
        size_t start = pos;
        int v = 0;
        while (pos < text.size() && pos - start < 4 && text[pos] >= '0' && text[pos] <= '9') {
            v = v * 10 + (text[pos] - '0');
            ++pos;
        }
        // The scan takes up to four digits, and a number longer than two is then refused.
        if (pos == start || pos - start > 2) return false;
        values[k] = v;
        if (k < 2) {
            if (pos >= text.size() || text[pos] != sep) return false;
            ++pos;
        }
    }
    if (pos != text.size()) return false;
    a = values[0];
    b = values[1];
    c = values[2];
    return true;
}
}  // namespace

// The year comes back as written, 0 to 99, with no century added.
bool TryParseMDY(std::string_view text, int& month, int& day, int& year) {
    return ParseThree(text, '/', month, day, year);
}

bool TryParseHMS(std::string_view text, int& hour, int& min, int& sec) {
    return ParseThree(text, ':', hour, min, sec);
}

int32_t DateTimeToFileDate(TDateTime dt) {
    int year, month, day, hour, min, sec, msec;
    DecodeDateTime(dt, year, month, day, hour, min, sec, msec);
    // The year field has seven bits, so it reaches from 1980 to 1980 + 127 = 2107. Other years
    // give 0.
    if (year < 1980 || year > 2107) return 0;
    // Seconds are stored in steps of two, so 59 is kept as 29 and reads back as 58. From 2044 on
    // the year reaches the top bit and the signed result is negative.
    uint32_t packed = (static_cast<uint32_t>(year - 1980) << 25) |
                      (static_cast<uint32_t>(month) << 21) | (static_cast<uint32_t>(day) << 16) |
                      (static_cast<uint32_t>(hour) << 11) | (static_cast<uint32_t>(min) << 5) |
                      static_cast<uint32_t>(sec / 2);
    return static_cast<int32_t>(packed);
}

TDateTime FileDateToDateTime(int32_t fileDate) {
    // Unsigned before shifting, so that a negative stamp does not drag its sign bit along.
    uint32_t f = static_cast<uint32_t>(fileDate);
    int year = static_cast<int>((f >> 25) & 0x7F) + 1980;
    int month = static_cast<int>((f >> 21) & 0x0F);
    int day = static_cast<int>((f >> 16) & 0x1F);
    int hour = static_cast<int>((f >> 11) & 0x1F);
    int min = static_cast<int>((f >> 5) & 0x3F);
    int sec = static_cast<int>(f & 0x1F) * 2;
    TDateTime d, t;
    // A stamp of 0 has month 0 and day 0, so it throws here, as does -1 with its month of 15.
    if (!TryEncodeDate(year, month, day, d) || !TryEncodeTime(hour, min, sec, 0, t))
        throw EConvertError("Invalid file date stamp");
    return d + t;
}

namespace {
TDateTime FromTimeT(std::time_t secs, long nanos) {
    std::tm local{};
    localtime_r(&secs, &local);
    TDateTime d = 0, t = 0;
    if (!TryEncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, d)) return 0;
    // A leap second can arrive as 60, which TryEncodeTime would refuse, leaving the time at
    // midnight.
    int sec = local.tm_sec > 59 ? 59 : local.tm_sec;
    TryEncodeTime(local.tm_hour, local.tm_min, sec, static_cast<int>(nanos / 1000000), t);
    return d + t;
}
}  // namespace

TDateTime Now() {
    auto now = std::chrono::system_clock::now().time_since_epoch();
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
    return FromTimeT(static_cast<std::time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000));
}

TDateTime Date() { return std::trunc(Now()); }

// Only regular files count; a directory or a missing path returns false and leaves `result` alone.
// stat follows symbolic links, so the time is that of the target.
bool FileAge(const std::string& path, TDateTime& result) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    result = FromTimeT(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    return true;
}

// Returns -1 when there is no such regular file, and 0 when its year does not fit a stamp.
int32_t FileAgeStamp(const std::string& path) {
    TDateTime dt;
    if (!FileAge(path, dt)) return -1;
    return DateTimeToFileDate(dt);
}

// Takes exactly 10 characters for a date or 19 with a time, so "2024-05-01T12:30" and a text with
// a zone suffix are refused. `result` is set only on success.
bool TryParseISODateTime(std::string_view text, TDateTime& result) {
    // Reads exactly `len` digits; signs and blanks fail, as does a field running past the end of
    // the text.
    auto num = [&](size_t pos, size_t len, int& v) {
        if (pos + len > text.size()) return false;
        v = 0;
        for (size_t k = pos; k < pos + len; ++k) {
            if (text[k] < '0' || text[k] > '9') return false;
            v = v * 10 + (text[k] - '0');
        }
        return true;
    };
    int y, mo, d, h = 0, mi = 0, s = 0;
    if (!num(0, 4, y) || text.size() < 10 || text[4] != '-' || !num(5, 2, mo) || text[7] != '-' ||
        !num(8, 2, d))
        return false;
    if (text.size() > 10) {
        if (text.size() != 19 || (text[10] != 'T' && text[10] != ' ') || !num(11, 2, h) ||
            text[13] != ':' || !num(14, 2, mi) || text[16] != ':' || !num(17, 2, s))
            return false;
    }
    TDateTime date, time;
    if (!TryEncodeDate(y, mo, d, date) || !TryEncodeTime(h, mi, s, 0, time)) return false;
    result = date + time;
    return true;
}
