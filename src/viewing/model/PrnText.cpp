/*
 * Cuts PRN text into lines and cells and turns single cells into numbers or date-times. The two
 * line functions find the breaks, TPrnCellSplitter divides one line, and ReadPrnNumber and
 * TPrnDateTimeReader each work on cells. Lines and most cells are views into the caller's text, so
 * that text must outlive them. The splitter reuses its buffers and the date reader remembers its
 * last date, so both objects are meant to be kept from row to row.
 */
#include "viewing/model/PrnText.h"

#include <cstring>

#include "util/NumberText.h"

namespace {

// The cast matters where char is signed: without it, bytes from 0x80 up would be negative and
// count as blanks.
inline bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

// Digits at `pos` (at least one, at most `maxDigits`); advances pos.
bool ReadNumber(std::string_view s, size_t& pos, int maxDigits, int& value, int& digits) {
    // Digits beyond `maxDigits` stay unread, so the caller's check of the next character rejects
    // them: with a limit of 2, "123:" gives 12 and leaves "3" where ":" is expected.
    value = 0;
    digits = 0;
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9' && digits < maxDigits) {
        value = value * 10 + (s[pos] - '0');
        ++pos;
        ++digits;
    }
    return digits > 0;
}

// Only the view shrinks; a text of nothing but blanks comes out empty.
std::string_view TrimView(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

}  // namespace

std::vector<std::string_view> SplitPrnLines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    const size_t n = text.size();
    // A guess at the line count that only saves reallocations; the result does not depend on it.
    lines.reserve(n / 64 + 16);
    for (size_t i = 0; i < n; ++i) {
        const char c = text[i];
        if (c == '\n' || c == '\r') {
            lines.push_back(text.substr(start, i - start));
            // Steps over the LF of a CR LF pair, which would otherwise add an empty line. In
            // "a\r\nb" the CR is at 1, i moves to 2 and the next line starts at 3.
            if (c == '\r' && i + 1 < n && text[i + 1] == '\n') ++i;
            start = i + 1;
        }
    }
    // Text after the last break is a line too. With "a\n" start equals n, so nothing is added.
    if (start < n) lines.push_back(text.substr(start));
    return lines;
}

bool NextPrnLine(std::string_view text, size_t& pos, std::string_view& line) {
    const size_t n = text.size();
    if (pos >= n) return false;
    const char* base = text.data();
    const char* start = base + pos;
    const size_t left = n - pos;
    const auto* lf = static_cast<const char*>(std::memchr(start, '\n', left));
    const size_t span = lf ? static_cast<size_t>(lf - start) : left;
    // The search for a CR stops at the LF already found, so a text with LF breaks is not scanned
    // to its end for each line.
    const auto* cr = static_cast<const char*>(std::memchr(start, '\r', span));
    if (cr) {
        // A CR ends the line; the LF right after it belongs to the same break.
        line = std::string_view(start, static_cast<size_t>(cr - start));
        // In "ab\r\ncd" the CR is at 2 with the LF right behind it, so pos becomes 4; after a lone
        // CR it would become 3.
        pos = static_cast<size_t>(cr - base) + (cr + 1 == lf ? 2 : 1);
    } else if (lf) {
        line = std::string_view(start, span);
        pos = static_cast<size_t>(lf - base) + 1;
    } else {
        line = std::string_view(start, left);
        pos = n;
    }
    return true;
}

namespace {

// 10^0 .. 10^22, every one exactly a double.
constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

}  // namespace

bool ReadPrnNumber(std::string_view cell, double& value) {
    const char* p = cell.data();
    const char* const end = p + cell.size();
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+')) negative = *p++ == '-';
    uint64_t mantissa = 0;
    int digits = 0, fraction = 0;
    const char* const intStart = p;
    // The limit of 16 lets one digit more than the direct path accepts be counted, so the test
    // below sees that there are too many. Sixteen digits still fit in 64 bits.
    while (p < end && *p >= '0' && *p <= '9' && digits < 16) {
        mantissa = mantissa * 10 + static_cast<unsigned>(*p++ - '0');
        ++digits;
    }
    bool plain = p > intStart;
    if (plain && p < end && *p == '.') {
        const char* const fracStart = ++p;
        while (p < end && *p >= '0' && *p <= '9' && digits < 16) {
            mantissa = mantissa * 10 + static_cast<unsigned>(*p++ - '0');
            ++digits;
        }
        fraction = static_cast<int>(p - fracStart);
        // A point needs a digit on each side here; "5." and ".5" go to the full conversion.
        plain = fraction > 0;
    }
    // Below 2^53 the mantissa and the power of ten are exact doubles, so one
    // division gives the correctly rounded value, as the full conversion does.
    if (!plain || p != end || digits > 15 || fraction > 22) return TryStrToFloat(cell, value);
    // "-12.3456" arrives as mantissa 123456 with fraction 4, giving 123456 / 10^4 = 12.3456, and
    // the sign is put on last.
    const double v = static_cast<double>(mantissa) / kExactPowersOfTen[fraction];
    value = negative ? -v : v;
    return true;
}

const std::vector<std::string_view>& TPrnCellSplitter::Split(std::string_view line) {
    // The largest size_t serves as "no limit".
    return SplitFirst(line, static_cast<size_t>(-1));
}

const std::vector<std::string_view>& TPrnCellSplitter::SplitFirst(std::string_view line,
                                                                  size_t cells) {
    FCells.clear();
    FScratch.clear();
    // Cells with doubled quotes are views into FScratch, so it must not move while the line is
    // split. Unescaped text is never longer than the line, so this capacity is enough.
    if (FScratch.capacity() < line.size()) FScratch.reserve(line.size());
    const size_t n = line.size();
    size_t p = 0;
    while (p < n && IsBlank(line[p])) ++p;
    while (p < n && FCells.size() < cells) {
        // A quote opens a quoted item only at the item's start; inside an unquoted item it is an
        // ordinary character.
        if (line[p] == '"') {
            // Quoted item: up to the closing quote, "" standing for one quote.
            const size_t open = ++p;
            bool doubled = false;
            while (p < n) {
                if (line[p] == '"') {
                    if (p + 1 < n && line[p + 1] == '"') {
                        doubled = true;
                        p += 2;
                        continue;
                    }
                    break;
                }
                ++p;
            }
            std::string_view raw = line.substr(open, p - open);
            // Without a closing quote the item runs to the end of the line.
            if (p < n) ++p;  // closing quote
            if (!doubled) {
                FCells.push_back(raw);
            } else {
                // Each unescaped item is appended behind the earlier ones, so their views keep
                // their contents. The raw text a""b is stored as a"b.
                const size_t from = FScratch.size();
                for (size_t i = 0; i < raw.size(); ++i) {
                    FScratch.push_back(raw[i]);
                    if (raw[i] == '"') ++i;  // skip the second quote of a pair
                }
                FCells.push_back(std::string_view(FScratch).substr(from));
            }
        } else {
            // When the item starts at a comma, nothing is consumed and an empty cell is added;
            // this is how "a,,b" gets its middle cell.
            const size_t start = p;
            while (p < n && !IsBlank(line[p]) && line[p] != ',') ++p;
            FCells.push_back(line.substr(start, p - start));
        }
        while (p < n && IsBlank(line[p])) ++p;
        if (p < n && line[p] == ',') {
            // The loop ends after a final comma, so its empty item is added here: "a," gives two
            // cells. In "a, " the comma is not the last character, and there is one cell.
            if (p + 1 == n) FCells.push_back(std::string_view());
            ++p;
            while (p < n && IsBlank(line[p])) ++p;
        }
    }
    return FCells;
}

TDateTime PrnCenturyLimit() {
    static const TDateTime limit = EncodeDate(2069, 1, 1);
    return limit;
}

bool TPrnDateTimeReader::ReadDate(std::string_view dateCell, std::string& error) {
    const std::string_view s = TrimView(dateCell);
    int a = 0, b = 0, c = 0, da = 0, db = 0, dc = 0;
    size_t pos = 0;
    int year = 0, month = 0, day = 0;
    bool ok = false;
    // The length of the first number and the separator after it choose the form: one or two digits
    // and "/" for month first, four digits and "-" for year first.
    if (ReadNumber(s, pos, 4, a, da)) {
        if (da <= 2 && pos < s.size() && s[pos] == '/') {
            ++pos;
            if (ReadNumber(s, pos, 2, b, db) && pos < s.size() && s[pos] == '/') {
                ++pos;
                ok = ReadNumber(s, pos, 4, c, dc) && pos == s.size();
            }
            month = a;
            day = b;
            year = c;
        } else if (da == 4 && pos < s.size() && s[pos] == '-') {
            ++pos;
            if (ReadNumber(s, pos, 2, b, db) && pos < s.size() && s[pos] == '-') {
                ++pos;
                ok = ReadNumber(s, pos, 2, c, dc) && pos == s.size();
            }
            year = a;
            month = b;
            day = c;
            // dc held the digits of the day here; left so, the year would be taken for a two-digit
            // one.
            dc = 4;  // four-digit year
        }
    }
    // Cleared before the checks, so after a failed date the next row parses its date again.
    FHaveDate = false;
    if (!ok) {
        error = "'" + std::string(dateCell) + "' is not a valid date";
        return false;
    }
    FTwoDigitYear = dc <= 2;
    if (FTwoDigitYear) year += 2000;
    if (!TryEncodeDate(year, month, day, FDate)) {
        error = "'" + std::string(dateCell) + "' is not a valid date";
        return false;
    }
    // The day may not exist a century earlier: 02/29/2000 is valid but 1900 was no leap year. The
    // date itself then stands in, and 2000 is below the limit anyway.
    if (FTwoDigitYear && !TryEncodeDate(year - 100, month, day, FDateBack)) FDateBack = FDate;
    FLastDateText.assign(dateCell);
    FHaveDate = true;
    return true;
}

bool TPrnDateTimeReader::Read(std::string_view dateCell, std::string_view timeCell,
                              TDateTime& result, std::string& error) {
    // The raw cell text is compared, so a row with the same date text goes straight to its time.
    if (!FHaveDate || dateCell != FLastDateText) {
        if (!ReadDate(dateCell, error)) return false;
    }
    int hour = 0, minute = 0, second = 0, digits = 0;
    TDateTime time = 0;
    if (timeCell == "24:00:00") {
        hour = 23;
        minute = 59;
        second = 59;
    } else {
        const std::string_view s = TrimView(timeCell);
        size_t pos = 0;
        // Each `s[pos++]` is reached only after the bounds check before it, and steps over the
        // colon.
        bool ok = ReadNumber(s, pos, 2, hour, digits) && pos < s.size() && s[pos++] == ':' &&
                  ReadNumber(s, pos, 2, minute, digits) && pos < s.size() && s[pos++] == ':' &&
                  ReadNumber(s, pos, 2, second, digits);
        if (ok && pos < s.size()) {
            // A UTC offset text after the time (CSV copies).
            const std::string_view rest = s.substr(pos);
            int oh = 0, om = 0;
            // Starts behind the sign. Only the form of the offset is checked; its hours and
            // minutes are not used.
            size_t q = 1;
            ok = rest == "Z" ||
                 ((rest[0] == '+' || rest[0] == '-') && ReadNumber(rest, q, 2, oh, digits) &&
                  q < rest.size() && rest[q++] == ':' && ReadNumber(rest, q, 2, om, digits) &&
                  q == rest.size());
        }
        if (!ok) {
            error = "'" + std::string(timeCell) + "' is not a valid time";
            return false;
        }
    }
    if (!TryEncodeTime(hour, minute, second, 0, time)) {
        error = "'" + std::string(timeCell) + "' is not a valid time";
        return false;
    }
    result = FDate + time;
    // The time counts in the comparison: 01/01/69 00:00:00 stays in 2069, while one second later
    // it becomes 1969.
    if (FTwoDigitYear && result > PrnCenturyLimit()) result = FDateBack + time;
    return true;
}
