/*
 * Converts a logger clock's UTC offset between text and a one-byte code, and checks and rewrites
 * five-character month/year texts. The parser returns a code already in range, while both
 * functions that read a code handle NoUTCOffset first and then pass the rest through LimitCode.
 * The date functions share TwoDigits. No state is kept, and unusable input gives a fallback value
 * instead of an error.
 */
#include "sensors/SensorFormatTexts.h"

#include <cctype>
#include <cstdlib>

#include "util/NumberText.h"
#include "util/StringUtils.h"

namespace {

std::string Without(const std::string& text, const std::string& chars) {
    std::string out;
    for (char c : text)
        if (chars.find(c) == std::string::npos) out += c;
    return out;
}

bool TwoDigits(const std::string& text, size_t pos, int& value) {
    if (pos + 2 > text.size()) return false;
    const unsigned char a = static_cast<unsigned char>(text[pos]);
    const unsigned char b = static_cast<unsigned char>(text[pos + 1]);
    if (!std::isdigit(a) || !std::isdigit(b)) return false;
    value = (a - '0') * 10 + (b - '0');
    return true;
}

// The test above 253 has to come first: 254 becomes 127, a zero offset, whereas the clamp alone
// would make it 183. NoUTCOffset would turn into 127 as well, so callers test for it beforehand.
int LimitCode(int code) {
    if (code > 253) code = 127;
    if (code < 79) code = 79;
    if (code > 183) code = 183;
    return code;
}

}  // namespace

int GetUTCOffsetValueFromTextString(const std::string& text) {
    const size_t colon = text.find(':');
    if (colon == std::string::npos) return NoUTCOffset;
    const std::string hoursText = Without(text.substr(0, colon), "+ \t");
    const std::string minutesText = Without(text.substr(colon + 1), " \t");
    const bool negative = hoursText.find('-') != std::string::npos;
    const std::string hourDigits = Without(hoursText, "-");
    if (hourDigits.empty() && minutesText.empty()) return NoUTCOffset;
    int hours = 0, minutes = 0;
    if (!hourDigits.empty() && !TryStrToInt(hourDigits, hours)) return NoUTCOffset;
    if (!minutesText.empty() && !TryStrToInt(minutesText, minutes)) return NoUTCOffset;
    if (hours < 0 || minutes < 0 || hours > 99 || minutes > 59) return NoUTCOffset;
    const int sign = negative ? -1 : 1;
    // The sign is taken from the text, not from the number, so "-00:30" keeps it: -2 - 0 + 127 =
    // 125. Minutes are cut to whole quarters, 50 counting as 45.
    int code = sign * (minutes / 15) + sign * hours * 4 + 127;
    if (code < 79) code = 79;
    if (code > 183) code = 183;
    return code;
}

std::string GetUTCOffsetStringFromValue(int code) {
    if (code == NoUTCOffset) return "";
    code = LimitCode(code);
    const char* const quarters[4] = {"00", "15", "30", "45"};
    std::string sign = "+";
    int q = 0;
    if (code >= 128) {
        q = code - 127;
    } else if (code < 127) {
        sign = "-";
        // Counting away from 127 keeps q positive for the division and remainder below: 113 gives
        // 14, hence "-03:30".
        q = 127 - code;
    }
    return sign + IntToStrPadded(q / 4, 2) + ":" + quarters[q % 4];
}

double GetUTCOffsetInDaysFromValue(int code) {
    if (code == NoUTCOffset) return 0;
    code = LimitCode(code);
    return (code - 127) * 15.0 / 1440.0;
}

std::string FilterMonthYearString(const std::string& date) {
    const std::string t = Trim(date);
    int month = 0, year = 0;
    // The character at index 2 may be anything, since it is replaced below: "04-23" becomes
    // "04/23".
    if (t.size() != 5 || !TwoDigits(t, 0, month) || !TwoDigits(t, 3, year) || month > 12) return "";
    std::string out = t;
    out[2] = '/';
    return out;
}

std::string FilterMonthYearStringWithDelimiter(const std::string& date, const std::string& delimited) {
    const std::string t = Trim(date);
    int month = 0, year = 0;
    if (t.size() != 5 || !TwoDigits(t, 0, month) || !TwoDigits(t, 3, year) || month > 12 ||
        delimited.size() < 3)
        return delimited;
    std::string out = t;
    out[2] = delimited[2];
    return out;
}

bool TwoDigitMonthYearIsOk(const std::string& date) {
    int month = 0, year = 0;
    return date.size() == 5 && TwoDigits(date, 0, month) && TwoDigits(date, 3, year);
}
