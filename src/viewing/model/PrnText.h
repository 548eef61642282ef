#pragma once
// Text-level reading of PRN-family files: lines, cells and date-time cells,
// without copying the text. Fast enough for files of millions of values.

#include <string>
#include <string_view>
#include <vector>

#include "util/DateTimeUtils.h"

// Lines split at CR LF, LF or a lone CR; a final line break adds no empty line.
// The views point into `text`.
std::vector<std::string_view> SplitPrnLines(std::string_view text);

// The line starting at `pos` by the same rules, without a list of all lines:
// false at the end of the text; else `line` is set and `pos` moves past its break.
bool NextPrnLine(std::string_view text, size_t& pos, std::string_view& line);

// A value cell as TryStrToFloat reads it, to the same double. Plain decimals
// ("-12.3456", "+7", "0.5") of up to 15 significant digits are read directly,
// exactly rounded; anything else goes through TryStrToFloat.
bool ReadPrnNumber(std::string_view cell, double& value);

// Splits one line into cells by comma-text rules: a double-quoted item may hold
// commas and blanks and loses its quotes ("" inside stands for one quote);
// outside quotes a comma, a run of blanks (characters up to and including the
// space) or a comma with blanks around it separates two items; two commas with
// only blanks between them give an empty item; a comma at the very end adds an
// empty item. The views stay valid until the next Split and while the line lives.
class TPrnCellSplitter {
public:
    const std::vector<std::string_view>& Split(std::string_view line);
    // Only as far as the first `cells` cells, which come out as in a full split
    // (a comma at the very end may add one more).
    const std::vector<std::string_view>& SplitFirst(std::string_view line, size_t cells);
    const std::vector<std::string_view>& Cells() const { return FCells; }

private:
    std::vector<std::string_view> FCells;
    std::string FScratch;  // unescaped quoted items; never reallocated during a split
};

// Reads the date and time cells of a data row into a day-number date-time.
// Dates are mm/dd/yy with "/" separators (also yyyy-mm-dd, the CSV copy's
// default); a year of one or two digits is taken as 20yy and moved back 100
// years when the date-time comes out later than 01/01/2069 00:00:00. Times are
// hh:mm:ss; "24:00:00" is taken as 23:59:59 of the same date; a trailing UTC
// offset text ("Z", "+hh:mm", "-hh:mm") is ignored. The last date read is
// remembered, so rows of one day parse their date once.
class TPrnDateTimeReader {
public:
    // False with `error` set when the date or the time is not valid.
    bool Read(std::string_view dateCell, std::string_view timeCell, TDateTime& result,
              std::string& error);

private:
    bool ReadDate(std::string_view dateCell, std::string& error);
    std::string FLastDateText;
    bool FHaveDate = false;
    bool FTwoDigitYear = false;
    TDateTime FDate = 0;        // as read (20yy for two-digit years)
    TDateTime FDateBack = 0;    // 100 years earlier, for two-digit years
};

// The date-time beyond which a two-digit year belongs to the previous century.
TDateTime PrnCenturyLimit();
