#pragma once
// The tidy export of a processed data file: a CSV that opens as it is in a
// spreadsheet or a data-analysis library. One header row ("time", then
// "name [unit]" per channel), one row per reading line, date-times in ISO 8601
// with the logger's UTC offset when the file records it, values as written
// without padding, and an empty cell for anything that is not a number (the
// not-for-graphing text). Power-interruption lines and the file's header lines
// are left out. Cells holding a comma or a double quote are quoted; rows end
// with CR LF.

#include <string>
#include <string_view>

#include "projects/SiteDownloadUnit.h"

// The tidy CSV of a PRN-family text (PRN, MIN, MAX, AVG, TBZ). A snapshot or
// zero-based file keeps its first column (x value or hours) as a number. False
// with a one-line `error` when the text is not such a file or a date or time
// cannot be read.
bool TidyCsvText(std::string_view prnText, std::string& csv, std::string& error);

// The member of a site download the tidy export takes for a view of the given
// type: the MIN, MAX, AVG or TBZ member for those types when not empty, else the
// PRN (the TBZ when there is no PRN).
const TSiteDownloadFile& TidySource(const TSiteDownloadFiles& files, const std::string& graphFileType);

// The tidy CSV of a ".prn", ".min", ".max", ".avg", ".tbz" or site (".lsf")
// file (a site file gives its PRN, or its TBZ when it has no PRN). False with a
// one-line `error` naming the file.
bool TidyCsvOfFile(const std::string& sourceFile, std::string& csv, std::string& error);

// Reads a ".prn", ".min", ".max", ".avg", ".tbz" or site (".lsf") file and
// writes its tidy CSV to `outFile` through a temporary file, so a failure leaves
// an existing file as it was. False with a one-line `error` naming the file.
bool WriteTidyCsv(const std::string& sourceFile, const std::string& outFile, std::string& error);
