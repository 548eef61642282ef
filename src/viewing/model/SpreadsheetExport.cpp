/*
 * Picks which text of a site download stands behind the view, turns it into CSV in the project's
 * date and time layout, and finds an unused name for the temporary file. SpreadsheetCsvText asks
 * SpreadsheetSource for the member, splits it into lines, lets ConvertPrnDateTimesToISO8601
 * rewrite them in place and joins them again. TemporaryCsvFileName is independent of both and
 * returns only a name, without creating a file.
 */
#include "viewing/model/SpreadsheetExport.h"

#include <exception>

#include "processing/CsvConversion.h"
#include "settings/ProjectOptions.h"
#include "util/StringUtils.h"

const TSiteDownloadFile& SpreadsheetSource(const TSiteDownloadFiles& files,
                                           const std::string& type) {
    const TSiteDownloadFile* member = type == "MIN"   ? &files.Min
                                      : type == "MAX" ? &files.Max
                                      : type == "AVG" ? &files.Avg
                                      : type == "TBZ" ? &files.Tbz
                                      : type == "CSV" ? &files.Csv
                                                      : &files.Prn;
    // The result refers into files, so it is valid only as long as the caller's site download is.
    return member->Empty() ? files.Prn : *member;
}

bool SpreadsheetCsvText(const TSiteDownload& site, const TProjectOptions& o,
                        const TOrmSensorFormat& format, std::string& text, std::string& error) {
    const TSiteDownloadFile& source = SpreadsheetSource(site.Files, site.GraphFileType);
    if (site.GraphFileType == "CSV" || source.Empty()) {
        text = source.Text();
        return true;
    }
    std::vector<std::string> lines = SplitLines(source.Text());
    // An option may be an empty string, which has no first character; it is passed on as a zero
    // character instead.
    auto first = [](const std::string& s) { return s.empty() ? '\0' : s[0]; };
    try {
        ConvertPrnDateTimesToISO8601(lines, first(o.CSVDateSeparator), o.CSVDateFormat,
                                     first(o.CSVTimeSeparator), o.CSVTimeFormat,
                                     o.CSVDateStampInOneColumn, o.CSVTimeStampHasUTCOffset,
                                     o.NotForGraphingValue, format);
    } catch (const std::exception& e) {
        // text is assigned only after a successful conversion, so on this path it keeps what the
        // caller had in it.
        error = e.what();
        return false;
    }
    text = JoinLines(lines);
    return true;
}

std::string TemporaryCsvFileName(const std::filesystem::path& folder,
                                 const std::function<bool(const std::filesystem::path&)>& exists) {
    const std::string base = "TemporaryCSVFileForExcel";
    auto candidate = [&](const std::string& letters) { return folder / (base + letters + ".csv"); };
    if (!exists(candidate(""))) return candidate("").string();
    for (char a = 'A'; a <= 'Z'; ++a)
        if (!exists(candidate(std::string(1, a)))) return candidate(std::string(1, a)).string();
    // Reached once the plain name and the 26 one-letter names exist; the order is AA, AB to AZ,
    // then BA.
    for (char a = 'A'; a <= 'Z'; ++a)
        for (char b = 'A'; b <= 'Z'; ++b) {
            const std::string letters{a, b};
            if (!exists(candidate(letters))) return candidate(letters).string();
        }
    return "";
}
