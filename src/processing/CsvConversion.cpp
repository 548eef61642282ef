#include "processing/CsvConversion.h"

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

// A PRN date "mm/dd/yy": the two-digit year is placed in this century, and years
// from 2070 on go back a hundred years (70-99 are 1970-1999).
TDateTime ReadPrnDate(const std::string& text) {
    int month = 0, day = 0, year = 0;
    if (!TryParseMDY(text, month, day, year))
        throw EConvertError("'" + text + "' is not a valid date");
    int thisYear = 0, m = 0, d = 0;
    DecodeDate(Now(), thisYear, m, d);
    year = thisYear / 100 * 100 + year % 100;
    if (year >= 2070) year -= 100;
    TDateTime date = 0;
    if (!TryEncodeDate(year, month, day, date))
        throw EConvertError("'" + text + "' is not a valid date");
    return date;
}

// A PRN time "hh:mm:ss"; "24:00:00" is midnight of the following day.
TDateTime ReadPrnTime(const std::string& text, TDateTime& date) {
    if (text.find("24:00:00") != std::string::npos) {
        date += 1;
        return 0;
    }
    int hour = 0, min = 0, sec = 0;
    TDateTime time = 0;
    if (!TryParseHMS(text, hour, min, sec) || !TryEncodeTime(hour, min, sec, 0, time))
        throw EConvertError("'" + text + "' is not a valid time");
    return time;
}

// The date and time items of a PRN line, written in the CSV formats.
// Consecutive lines mostly share their date: its text is remembered when the date
// pattern uses no time letters. The usual time patterns are written directly.
struct TDateTextCache {
    bool DateCacheable = false;
    bool PlainTime = false;  // "hh:mm:ss" or "hh:nn:ss"
    TDateTime Day = -1;
    std::string DateText;

    explicit TDateTextCache(const std::string& dateFormat, const std::string& timeFormat) {
        DateCacheable = dateFormat.find_first_of("hHnNsSzZaA\"'") == std::string::npos;
        PlainTime = timeFormat == "hh:mm:ss" || timeFormat == "hh:nn:ss";
    }
};

void ConvertDateTime(const TStringList& items, const TCsvDateTimeFormat& f, std::string& dateText,
                     std::string& timeText, size_t first = 0, TDateTextCache* cache = nullptr) {
    if (items.size() < first + 2)
        throw EConvertError("A line of the PRN data has no date and time");
    TDateTime date = ReadPrnDate(items[first]);
    TDateTime time = ReadPrnTime(items[first + 1], date);
    TDateTime when = date + time;
    if (cache && cache->DateCacheable) {
        if (cache->Day != date) {
            cache->Day = date;
            cache->DateText = FormatDateTime(f.DateFormat, when, f.DateSeparator, f.TimeSeparator);
        }
        dateText = cache->DateText;
    } else {
        dateText = FormatDateTime(f.DateFormat, when, f.DateSeparator, f.TimeSeparator);
    }
    if (cache && cache->PlainTime) {
        int64_t seconds = std::llround(time * SecsPerDay);
        char buf[16];
        std::snprintf(buf, sizeof buf, "%02d%c%02d%c%02d", int(seconds / 3600), f.TimeSeparator,
                      int(seconds / 60 % 60), f.TimeSeparator, int(seconds % 60));
        timeText = buf;
    } else {
        timeText = FormatDateTime(f.TimeFormat, when, f.DateSeparator, f.TimeSeparator);
    }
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

// The four-decimal cell of a number written with at most five digits before the
// point and at most four after it (what the processor writes), straight from its
// digits: the same text as reading the number and writing it with four decimals.
// False for any other text.
bool FastFourDecimals(const std::string& cell, std::string& out) {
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

bool IsNotForGraphing(const std::string& cell, const std::string& notForGraphingValue) {
    if (cell.find("NFG") != std::string::npos) return true;
    return !notForGraphingValue.empty() && cell.find(notForGraphingValue) != std::string::npos;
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

void ConvertPrnDateTimesToISO8601(std::vector<std::string>& PrnStringList, char CSVDateSeparator,
                                  const std::string& CSVDateFormat, char CSVTimeSeparator,
                                  const std::string& CSVTimeFormat, bool CSVDateStampInOneColumn,
                                  bool CSVTimeStampHasUTCOffset,
                                  const std::string& NotForGraphingValue,
                                  const TOrmSensorFormat& ASensorFormat) {
    (void)ASensorFormat;  // the offset code travels in the PRN file itself
    if (PrnStringList.size() < 9) return;
    const TCsvDateTimeFormat f{CSVDateSeparator, CSVDateFormat, CSVTimeSeparator, CSVTimeFormat};
    const std::string offset = CSVTimeStampHasUTCOffset ? PrnUTCOffsetText(PrnStringList) : "";
    const bool oneColumn = CSVDateStampInOneColumn;
    std::string dateText, timeText;

    // Line 5: the date and time of the last recording.
    {
        TStringList items = CommaTextSplit(PrnStringList[5]);
        ConvertDateTime(items, f, dateText, timeText, 1);
        std::string line = Quote(items[0]) + ',';
        if (oneColumn)
            line += Quote(dateText + ' ' + timeText);
        else
            line += Quote(dateText) + ',' + Quote(timeText);
        PrnStringList[5] = line + offset + ',';
    }
    // Lines 6 and 7: titles and names, with a 22-character date-time prefix.
    for (size_t n = 6; n <= 7; ++n) {
        TStringList items = CommaTextSplit(PrnStringList[n]);
        std::string prefix = oneColumn ? "\"DATETIME           \"," : "\"DATE    \",\"TIME    \",";
        PrnStringList[n] = prefix + QuotedTail(items);
    }
    // Line 8: the date and time formats, then the units.
    {
        TStringList items = CommaTextSplit(PrnStringList[8]);
        const std::string marker = offset.empty() ? "" : "+/-UTCOFFSET";
        std::string line = oneColumn ? Quote(CSVDateFormat + ' ' + CSVTimeFormat + marker)
                                     : Quote(CSVDateFormat) + ',' + Quote(CSVTimeFormat + marker);
        PrnStringList[8] = line + ',' + QuotedTail(items);
    }
    TDateTextCache cache(CSVDateFormat, CSVTimeFormat);
    for (size_t n = 9; n < PrnStringList.size(); ++n) {
        TStringList items = CommaTextSplit(PrnStringList[n]);
        if (!items.empty() && items[0].find("POWER") != std::string::npos) {
            PrnStringList[n] = oneColumn ? "POWER INTERRUPTION" : "POWER INTERRUPTION,        ";
            continue;
        }
        ConvertDateTime(items, f, dateText, timeText, 0, &cache);
        std::string line = dateText + (oneColumn ? ' ' : ',') + timeText + offset + ',';
        for (size_t i = 2; i < items.size(); ++i) {
            if (i > 2) line += ',';
            const std::string& cell = items[i];
            if (IsNotForGraphing(cell, NotForGraphingValue))
                line += PadLeft(Trim(cell), 10);
            else if (!FastFourDecimals(cell, line))
                line += PadLeft(FloatToStrFixed(StrToFloat(cell), 10, 4), 10);
        }
        PrnStringList[n] = std::move(line);
    }
}
