#pragma once
// The CSV copy of a PRN file: dates and times rewritten in the project's date and
// time formats, in one column or two, optionally followed by the logger's UTC
// offset; value cells rewritten with four decimals.

#include <string>
#include <vector>

class TOrmSensorFormat;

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
