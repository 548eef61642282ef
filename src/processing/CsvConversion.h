#pragma once
// The CSV copy of a PRN file: dates and times rewritten in the project's date and
// time formats, in one column or two, optionally followed by the logger's UTC
// offset; value cells rewritten with four decimals.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "util/DateTimeUtils.h"

class TOrmSensorFormat;

// Writes CSV lines from PRN lines, one at a time, with the CSV options of a
// project. The processor writes its record lines from the values it makes the PRN
// line from (AppendDateTime, AppendCell) and feeds it its other lines as text; the
// whole-text conversion below feeds it the lines of a finished PRN text: all give
// the same bytes. A line it cannot read throws EConvertError.
class TCsvLineWriter {
public:
    TCsvLineWriter(char dateSeparator, const std::string& dateFormat, char timeSeparator,
                   const std::string& timeFormat, bool dateStampInOneColumn, bool utcOffset,
                   const std::string& notForGraphingValue);

    // Takes the UTC offset from the PRN header (line 2); call before the data lines.
    void UseHeader(const std::vector<std::string>& prnLines);
    // Converts header lines 5-8 in place (lines 0-4 stay as they are); the list
    // holds at least nine lines.
    void ConvertHeader(std::vector<std::string>& prnLines) const;
    // Appends the CSV form of one PRN data line (line 9 on), without a line end.
    // On an exception `out` may hold part of the line.
    void AppendDataLine(std::string_view prnLine, std::string& out);

    // The processor's own record lines, written without reading the PRN line back.
    // Appends the date, time and offset of a PRN line whose date-time items were
    // made from `day` (days since 1899-12-30) and `second` of that day, exactly as
    // AppendDataLine writes them, without the comma after them. False, with
    // nothing appended, for a date the PRN line's two-digit year cannot carry:
    // then the line is converted from its text.
    bool AppendDateTime(int64_t day, int second, std::string& out);
    // Appends the CSV form of one value cell of a PRN line: one item of the comma
    // text, without its separating comma or the blanks around it. A cell that is
    // no number and not the not-for-graphing text throws EConvertError.
    void AppendCell(std::string_view cell, std::string& out) const;
    const std::string& NotForGraphing() const { return FNotForGraphing; }

private:
    char FDateSeparator, FTimeSeparator;
    std::string FDateFormat, FTimeFormat, FNotForGraphing, FOffset;
    bool FOneColumn, FUtcOffset;
    bool FDateCacheable, FPlainTime;
    int FThisYear = 0;
    // The last date item read and its day; the day of the last date text written.
    std::string FDateItem;
    TDateTime FDateOfItem = 0, FTextDay = -1;
    std::string FDateText, FTimeText, FScratch;
    // The day of the last record line written from its values and its CSV date.
    int64_t FRecordDay = 0;
    bool FHasRecordDay = false;
    TDateTime FRecordDate = 0;

    void AppendDateAndTime(TDateTime date, TDateTime time, std::string& out);
};

// Converts the PRN lines in place. Lines 0-4 stay as they are. A date, time or
// value cell that cannot be read throws EConvertError and leaves the list half
// converted. A list shorter than the nine header lines is left unchanged.
void ConvertPrnDateTimesToISO8601(std::vector<std::string>& PrnStringList, char CSVDateSeparator,
                                  const std::string& CSVDateFormat, char CSVTimeSeparator,
                                  const std::string& CSVTimeFormat, bool CSVDateStampInOneColumn,
                                  bool CSVTimeStampHasUTCOffset,
                                  const std::string& NotForGraphingValue,
                                  const TOrmSensorFormat& ASensorFormat);

// The UTC offset text of a PRN file, from the code in its file-type line (line 2):
// "" when there is none, "Z" for a zero offset, else "+05:30" / "-05:00".
std::string PrnUTCOffsetText(const std::vector<std::string>& prnLines);
