#include "processing/CsvConversion.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "sensors/SensorFormatTexts.h"
#include "util/CommaText.h"
#include "util/ConvertError.h"
#include "util/DateTimeUtils.h"
#include "util/HexUtils.h"
#include "util/NumberText.h"
#include "util/StringUtils.h"

namespace {

struct TCsvDateTimeFormat {
    char DateSeparator;
    const std::string& DateFormat;
    char TimeSeparator;
    const std::string& TimeFormat;
};

int ThisYear() {
    int year = 0, m = 0, d = 0;
    DecodeDate(Now(), year, m, d);
    return year;
}

// A PRN date "mm/dd/yy": the two-digit year is placed in this century, and years
// from 2070 on go back a hundred years (70-99 are 1970-1999).
TDateTime ReadPrnDate(std::string_view text, int thisYear) {
    int month = 0, day = 0, year = 0;
    if (!TryParseMDY(text, month, day, year))
        throw EConvertError("'" + std::string(text) + "' is not a valid date");
    year = thisYear / 100 * 100 + year % 100;
    if (year >= 2070) year -= 100;
    TDateTime date = 0;
    if (!TryEncodeDate(year, month, day, date))
        throw EConvertError("'" + std::string(text) + "' is not a valid date");
    return date;
}

// A PRN time "hh:mm:ss"; "24:00:00" is midnight of the following day.
TDateTime ReadPrnTime(std::string_view text, TDateTime& date) {
    if (text.find("24:00:00") != std::string_view::npos) {
        date += 1;
        return 0;
    }
    int hour = 0, min = 0, sec = 0;
    TDateTime time = 0;
    if (!TryParseHMS(text, hour, min, sec) || !TryEncodeTime(hour, min, sec, 0, time))
        throw EConvertError("'" + std::string(text) + "' is not a valid time");
    return time;
}

// The date and time items of the header's last-recording line, in the CSV formats.
void ConvertDateTime(const TStringList& items, const TCsvDateTimeFormat& f, std::string& dateText,
                     std::string& timeText, size_t first) {
    if (items.size() < first + 2)
        throw EConvertError("A line of the PRN data has no date and time");
    TDateTime date = ReadPrnDate(items[first], ThisYear());
    TDateTime time = ReadPrnTime(items[first + 1], date);
    TDateTime when = date + time;
    dateText = FormatDateTime(f.DateFormat, when, f.DateSeparator, f.TimeSeparator);
    timeText = FormatDateTime(f.TimeFormat, when, f.DateSeparator, f.TimeSeparator);
}

std::string Quote(const std::string& s) { return '"' + s + '"'; }

// The items from the third on, each quoted, separated by commas.
std::string QuotedTail(const TStringList& items) {
    std::string out;
    for (size_t i = 2; i < items.size(); ++i) {
        if (i > 2) out += ',';
        out += Quote(items[i]);
    }
    return out;
}

bool IsBlankChar(char c) { return static_cast<unsigned char>(c) <= ' '; }

// The items of a comma text line one by one, as CommaTextSplit gives them (blanks
// separate items too, quotes enclose them), without making a string of each. An
// item with doubled quotes is unquoted into one of two buffers that take turns,
// so the last two items stay readable.
class TCommaItems {
public:
    explicit TCommaItems(std::string_view text) : FText(text) { SkipBlanks(); }

    bool Next(std::string_view& item) {
        if (FPendingEmpty) {
            FPendingEmpty = false;
            item = {};
            return true;
        }
        const size_t n = FText.size();
        if (FPos >= n) return false;
        if (FText[FPos] == '"') {
            ++FPos;
            size_t segment = FPos, end = n;
            std::string* unquoted = nullptr;
            while (FPos < n) {
                if (FText[FPos] == '"') {
                    if (FPos + 1 < n && FText[FPos + 1] == '"') {
                        if (!unquoted) {
                            unquoted = &FBuffers[FTurn];
                            FTurn ^= 1;
                            unquoted->clear();
                        }
                        unquoted->append(FText.substr(segment, FPos + 1 - segment));
                        FPos += 2;
                        segment = FPos;
                        continue;
                    }
                    end = FPos++;
                    break;
                }
                ++FPos;
            }
            if (unquoted) {
                unquoted->append(FText.substr(segment, std::min(end, n) - segment));
                item = *unquoted;
            } else {
                item = FText.substr(segment, std::min(end, n) - segment);
            }
        } else {
            const size_t start = FPos;
            while (FPos < n && FText[FPos] != ',' && !IsBlankChar(FText[FPos])) ++FPos;
            item = FText.substr(start, FPos - start);
        }
        SkipBlanks();
        if (FPos < n && FText[FPos] == ',') {
            ++FPos;
            if (FPos >= n) FPendingEmpty = true;  // a comma at the very end adds an empty item
            SkipBlanks();
        }
        return true;
    }

private:
    std::string_view FText;
    size_t FPos = 0;
    bool FPendingEmpty = false;
    std::string FBuffers[2];
    int FTurn = 0;
    void SkipBlanks() {
        while (FPos < FText.size() && IsBlankChar(FText[FPos])) ++FPos;
    }
};

// The four-decimal cell of a number written with at most five digits before the
// point and at most four after it (what the processor writes), straight from its
// digits: the same text as reading the number and writing it with four decimals.
// False for any other text.
bool FastFourDecimals(std::string_view cell, std::string& out) {
    size_t i = 0;
    const size_t n = cell.size();
    bool negative = false;
    if (i < n && (cell[i] == '-' || cell[i] == '+')) negative = cell[i++] == '-';
    const size_t intStart = i;
    while (i < n && cell[i] >= '0' && cell[i] <= '9') ++i;
    const size_t intDigits = i - intStart;
    if (intDigits == 0 || intDigits > 5) return false;
    size_t fracStart = i, fracDigits = 0;
    if (i < n && cell[i] == '.') {
        fracStart = ++i;
        while (i < n && cell[i] >= '0' && cell[i] <= '9') ++i;
        fracDigits = i - fracStart;
        if (fracDigits > 4) return false;
    }
    if (i != n) return false;
    // Leading zeros of the integer part are dropped ("007" is 7).
    size_t first = intStart;
    while (first + 1 < intStart + intDigits && cell[first] == '0') ++first;
    char buf[16];
    size_t len = 0;
    bool zero = true;
    for (size_t k = first; k < intStart + intDigits; ++k) zero = zero && cell[k] == '0';
    for (size_t k = fracStart; k < fracStart + fracDigits; ++k) zero = zero && cell[k] == '0';
    if (negative && !zero) buf[len++] = '-';
    for (size_t k = first; k < intStart + intDigits; ++k) buf[len++] = cell[k];
    buf[len++] = '.';
    for (size_t k = 0; k < 4; ++k) buf[len++] = k < fracDigits ? cell[fracStart + k] : '0';
    if (len < 10) out.append(10 - len, ' ');
    out.append(buf, len);
    return true;
}

// A cell the processor writes for most readings: "-12345.6789" with no leading
// zero, four decimals and not a negative zero. Its CSV cell is itself padded to 10
// characters, whether or not the not-for-graphing text occurs in it.
bool IsPlainFourDecimals(std::string_view cell) {
    size_t n = cell.size();
    if (n < 6 || n > 11) return false;
    size_t i = cell[0] == '-' ? 1 : 0;
    const size_t intDigits = n - i - 5;
    if (intDigits < 1 || intDigits > 5 || cell[n - 5] != '.') return false;
    if (intDigits > 1 && cell[i] == '0') return false;
    bool zero = true;
    for (size_t k = i; k < n; ++k) {
        if (k == n - 5) continue;
        if (cell[k] < '0' || cell[k] > '9') return false;
        zero = zero && cell[k] == '0';
    }
    return !(zero && i == 1);
}

bool IsNotForGraphing(std::string_view cell, const std::string& notForGraphingValue) {
    if (cell.find("NFG") != std::string_view::npos) return true;
    return !notForGraphingValue.empty() && cell.find(notForGraphingValue) != std::string_view::npos;
}

// Appends `text` padded on the left with blanks to 10 characters.
void AppendPadded10(std::string& out, std::string_view text) {
    if (text.size() < 10) out.append(10 - text.size(), ' ');
    out.append(text);
}

void AppendTwoDigits(std::string& out, int value) {
    out += char('0' + value / 10 % 10);
    out += char('0' + value % 10);
}

}  // namespace

std::string PrnUTCOffsetText(const std::vector<std::string>& prnLines) {
    int code = 255;
    if (prnLines.size() > 2) {
        TStringList items = CommaTextSplit(prnLines[2]);
        if (items.size() > 1 && items[1].size() >= 5 && items[1].compare(0, 2, "01") == 0)
            code = int(HexToInt(items[1].substr(3, 2)));
    }
    if (code == 255) return "";
    std::string text = GetUTCOffsetStringFromValue(code);
    if (text == "+00:00" || text == "-00:00") return "Z";
    return text;
}

TCsvLineWriter::TCsvLineWriter(char dateSeparator, const std::string& dateFormat,
                               char timeSeparator, const std::string& timeFormat,
                               bool dateStampInOneColumn, bool utcOffset,
                               const std::string& notForGraphingValue)
    : FDateSeparator(dateSeparator), FTimeSeparator(timeSeparator), FDateFormat(dateFormat),
      FTimeFormat(timeFormat), FNotForGraphing(notForGraphingValue),
      FOneColumn(dateStampInOneColumn), FUtcOffset(utcOffset) {
    // Consecutive lines mostly share their date: its text is remembered when the
    // date pattern uses no time letters. The usual time patterns are written directly.
    FDateCacheable = dateFormat.find_first_of("hHnNsSzZaA\"'") == std::string::npos;
    FPlainTime = timeFormat == "hh:mm:ss" || timeFormat == "hh:nn:ss";
    FThisYear = ThisYear();
}

void TCsvLineWriter::UseHeader(const std::vector<std::string>& prnLines) {
    FOffset = FUtcOffset ? PrnUTCOffsetText(prnLines) : "";
}

void TCsvLineWriter::ConvertHeader(std::vector<std::string>& lines) const {
    const TCsvDateTimeFormat f{FDateSeparator, FDateFormat, FTimeSeparator, FTimeFormat};
    std::string dateText, timeText;
    // Line 5: the date and time of the last recording.
    {
        TStringList items = CommaTextSplit(lines[5]);
        ConvertDateTime(items, f, dateText, timeText, 1);
        std::string line = Quote(items[0]) + ',';
        if (FOneColumn)
            line += Quote(dateText + ' ' + timeText);
        else
            line += Quote(dateText) + ',' + Quote(timeText);
        lines[5] = line + FOffset + ',';
    }
    // Lines 6 and 7: titles and names, with a 22-character date-time prefix.
    for (size_t n = 6; n <= 7; ++n) {
        TStringList items = CommaTextSplit(lines[n]);
        std::string prefix = FOneColumn ? "\"DATETIME           \"," : "\"DATE    \",\"TIME    \",";
        lines[n] = prefix + QuotedTail(items);
    }
    // Line 8: the date and time formats, then the units.
    {
        TStringList items = CommaTextSplit(lines[8]);
        const std::string marker = FOffset.empty() ? "" : "+/-UTCOFFSET";
        std::string line = FOneColumn ? Quote(FDateFormat + ' ' + FTimeFormat + marker)
                                      : Quote(FDateFormat) + ',' + Quote(FTimeFormat + marker);
        lines[8] = line + ',' + QuotedTail(items);
    }
}

void TCsvLineWriter::AppendDataLine(std::string_view prnLine, std::string& out) {
    TCommaItems items(prnLine);
    std::string_view dateItem, timeItem;
    const bool hasDate = items.Next(dateItem);
    if (hasDate && dateItem.find("POWER") != std::string_view::npos) {
        out += FOneColumn ? "POWER INTERRUPTION" : "POWER INTERRUPTION,        ";
        return;
    }
    if (!hasDate || !items.Next(timeItem))
        throw EConvertError("A line of the PRN data has no date and time");

    // The date: consecutive lines mostly repeat the previous line's date item.
    TDateTime date;
    if (dateItem == FDateItem) {
        date = FDateOfItem;
    } else {
        date = ReadPrnDate(dateItem, FThisYear);
        FDateItem.assign(dateItem);
        FDateOfItem = date;
    }
    const TDateTime time = ReadPrnTime(timeItem, date);
    AppendDateAndTime(date, time, out);
    out += ',';

    std::string_view cell;
    bool firstCell = true;
    while (items.Next(cell)) {
        if (!firstCell) out += ',';
        firstCell = false;
        AppendCell(cell, out);
    }
}

void TCsvLineWriter::AppendCell(std::string_view cell, std::string& out) const {
    if (IsPlainFourDecimals(cell)) {
        AppendPadded10(out, cell);
    } else if (IsNotForGraphing(cell, FNotForGraphing)) {
        size_t b = 0, e = cell.size();
        while (b < e && IsBlankChar(cell[b])) ++b;
        while (e > b && IsBlankChar(cell[e - 1])) --e;
        AppendPadded10(out, cell.substr(b, e - b));
    } else if (!FastFourDecimals(cell, out)) {
        AppendFloatToStrFixed(out, StrToFloat(cell), 10, 4, 10);
    }
}

bool TCsvLineWriter::AppendDateTime(int64_t day, int second, std::string& out) {
    // The PRN line carries the date as "mm/dd/yy": the CSV date is the one read
    // back from it, its two-digit year placed as ReadPrnDate places it.
    if (!FHasRecordDay || day != FRecordDay) {
        int year = 0, month = 0, dayOfMonth = 0;
        DecodeDate(double(day), year, month, dayOfMonth);
        if (year < 1 || year > 9999) return false;
        year = FThisYear / 100 * 100 + year % 100;
        if (year >= 2070) year -= 100;
        TDateTime date = 0;
        if (!TryEncodeDate(year, month, dayOfMonth, date)) return false;
        FRecordDay = day;
        FHasRecordDay = true;
        FRecordDate = date;
    }
    if (second < 0 || second >= 86400) return false;
    TDateTime time = 0;
    if (!TryEncodeTime(second / 3600, second / 60 % 60, second % 60, 0, time)) return false;
    AppendDateAndTime(FRecordDate, time, out);
    return true;
}

void TCsvLineWriter::AppendDateAndTime(TDateTime date, TDateTime time, std::string& out) {
    const TDateTime when = date + time;
    if (FDateCacheable) {
        if (FTextDay != date) {
            FTextDay = date;
            FDateText = FormatDateTime(FDateFormat, when, FDateSeparator, FTimeSeparator);
        }
        out += FDateText;
    } else {
        out += FormatDateTime(FDateFormat, when, FDateSeparator, FTimeSeparator);
    }
    out += FOneColumn ? ' ' : ',';
    if (FPlainTime) {
        const int64_t seconds = std::llround(time * SecsPerDay);
        AppendTwoDigits(out, int(seconds / 3600));
        out += FTimeSeparator;
        AppendTwoDigits(out, int(seconds / 60 % 60));
        out += FTimeSeparator;
        AppendTwoDigits(out, int(seconds % 60));
    } else {
        out += FormatDateTime(FTimeFormat, when, FDateSeparator, FTimeSeparator);
    }
    out += FOffset;
}

void ConvertPrnDateTimesToISO8601(std::vector<std::string>& PrnStringList, char CSVDateSeparator,
                                  const std::string& CSVDateFormat, char CSVTimeSeparator,
                                  const std::string& CSVTimeFormat, bool CSVDateStampInOneColumn,
                                  bool CSVTimeStampHasUTCOffset,
                                  const std::string& NotForGraphingValue,
                                  const TOrmSensorFormat& ASensorFormat) {
    (void)ASensorFormat;  // the offset code travels in the PRN file itself
    if (PrnStringList.size() < 9) return;
    TCsvLineWriter writer(CSVDateSeparator, CSVDateFormat, CSVTimeSeparator, CSVTimeFormat,
                          CSVDateStampInOneColumn, CSVTimeStampHasUTCOffset, NotForGraphingValue);
    writer.UseHeader(PrnStringList);
    writer.ConvertHeader(PrnStringList);
    // A line that cannot be read is left as it was, with the lines before it converted.
    std::string line;
    for (size_t n = 9; n < PrnStringList.size(); ++n) {
        line.clear();
        writer.AppendDataLine(PrnStringList[n], line);
        PrnStringList[n].swap(line);
    }
}
