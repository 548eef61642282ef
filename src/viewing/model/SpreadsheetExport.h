#pragma once
// "Open data in excel": the text behind the current view, in the project's CSV
// date and time layout, and the temporary file name it is written under.

#include <filesystem>
#include <functional>
#include <string>

#include "projects/SiteDownloadUnit.h"

struct TProjectOptions;
class TOrmSensorFormat;

// The member the view came from: "PRN" and "DCF" (and any other type) give the
// PRN; "MIN", "MAX", "AVG", "TBZ" and "CSV" their member when it is not empty,
// else the PRN.
const TSiteDownloadFile& SpreadsheetSource(const TSiteDownloadFiles& files,
                                           const std::string& graphFileType);

// The CSV text: the source's lines with dates and times in the project's CSV
// layout (a view from a CSV file is taken as it is). False with `error` when a
// date, time or value cannot be read.
bool SpreadsheetCsvText(const TSiteDownload& site, const TProjectOptions& options,
                        const TOrmSensorFormat& format, std::string& text, std::string& error);

// "TemporaryCSVFileForExcel.csv" in the folder, or the first free one with "A"
// ... "Z", then "AA" ... "ZZ" before ".csv"; "" when all 702 are taken.
std::string TemporaryCsvFileName(
    const std::filesystem::path& tempFolder,
    const std::function<bool(const std::filesystem::path&)>& exists =
        [](const std::filesystem::path& p) { return std::filesystem::exists(p); });
