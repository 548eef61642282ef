/*
 * Decides from a name's extension what is to be done with a file, and builds the names, captions
 * and texts that go with opening it. DispatchVestrelFile looks up the upper-cased extension in one
 * rule table, while the chart-file test uses a separate, shorter list. Only FileIsGraph touches
 * the disk; the rest works on strings alone. TRecentFiles keeps its paths newest first and can
 * turn a menu caption back into its path.
 */
#include "app/FileDispatch.h"

#include <filesystem>
#include <system_error>

#include "util/FileUtils.h"
#include "util/StringUtils.h"

namespace {

struct TExtensionRule {
    const char* Extension;
    TFileAction Action;
    const char* GraphFileType;
    const char* Suffix;
    bool InViewer;
};

// Names are upper-cased before the comparison, so an entry must be upper case with its dot or it
// will not match. The lookup stops at the first match.
const TExtensionRule Rules[] = {
    {".PRN", faChartDataFile, "PRN", "", true},
    {".MIN", faChartDataFile, "MIN", "MIN-", true},
    {".MAX", faChartDataFile, "MAX", "MAX-", true},
    {".AVG", faChartDataFile, "AVG", "AVG-", true},
    {".TBZ", faChartDataFile, "TBZ", "", true},
    {".CSV", faChartDataFile, "CSV", "", true},
    {".PPF", faUnpackProject, "", "", true},
    {".LSF", faLoadSiteFile, "", "", true},
    {".DCF", faLoadChartFile, "DCF", "", true},
    {".RAW", faProcessRaw, "", "", false},
    {".CMT", faProcessRaw, "", "", false},
    {".SEN", faLoadSensor, "", "", false},
    {".FMT", faLoadSensorFormat, "", "", false},
    {".SFF", faLoadSensorFormat, "", "", false},
    {".DAT", faLoadProgramming, "", "", false},
    {".CLL", faQueueCommandList, "", "", false},
};

// Separate from Rules: .RAW counts as a chart file here although its action is processing. A new
// chart type needs an entry in both tables.
const char* const ChartExtensions[] = {".PRN", ".MIN", ".MAX", ".AVG", ".TBZ",
                                       ".CSV", ".LSF", ".DCF", ".RAW"};

}  // namespace

TFileDispatch DispatchVestrelFile(std::string_view fileName, bool viewerEdition) {
    TFileDispatch d;
    d.Extension = UpperCase(ExtractFileExt(fileName));
    for (const TExtensionRule& r : Rules) {
        if (d.Extension != r.Extension) continue;
        // The result keeps its extension but stays at faNothing, just as for an unknown type.
        if (viewerEdition && !r.InViewer) return d;
        d.Action = r.Action;
        d.GraphFileType = r.GraphFileType;
        d.SeriesPrefixSuffix = r.Suffix;
        return d;
    }
    return d;
}

bool IsChartFileName(std::string_view fileName) {
    std::string ext = UpperCase(ExtractFileExt(fileName));
    for (const char* e : ChartExtensions)
        if (ext == e) return true;
    return false;
}

bool FileIsGraph(const std::string& fileName) {
    std::error_code ec;
    // The error_code overload makes a failed check answer false instead of throwing.
    return std::filesystem::exists(fileName, ec) && !ec && IsChartFileName(fileName);
}

bool FileIsGraphOrRAW(const std::string& fileName) { return FileIsGraph(fileName); }

std::string FilePrefixOf(std::string_view fileName) {
    return ExtractFileNameNoExt(fileName) + "-";
}

std::string LoadHistoryText(int k, const std::string& fileName, const std::string& prefix) {
    return "-" + std::to_string(k) + "-LoadVestrelFile(" + fileName + "," + prefix + ")";
}

TPackedProjectTarget PackedProjectTargetOf(std::string_view fileName, const std::string& unpackRoot) {
    std::string name = ExtractFileName(fileName);
    TPackedProjectTarget t;
    // "Site.v2.ppf" gives "Site"; without a dot, find returns npos and the whole name is kept.
    t.ProjectName = name.substr(0, name.find('.'));
    // Plain concatenation, so unpackRoot must already end in a separator.
    t.Folder = unpackRoot + t.ProjectName;
    return t;
}

std::string ProcessedPrnFileName(const std::string& textFolder, std::string_view rawFileName) {
    return textFolder + ExtractFileNameNoExt(rawFileName) + ".prn";
}

std::string PrnReplaceQuestion(const std::string& prnFileName) {
    return std::string("The file ") + prnFileName + " already exists.  Would you like " +
           "to replace the existing file?";
}

void TRecentFiles::Add(const std::string& path) {
    // The new list is built aside, so path may even refer to an element of FPaths.
    std::vector<std::string> paths{path};
    for (const std::string& p : FPaths)
        if (p != path) paths.push_back(p);
    FPaths = std::move(paths);
}

std::vector<std::string> TRecentFiles::Captions() const {
    std::vector<std::string> captions;
    for (size_t i = 0; i < FPaths.size(); ++i)
        captions.push_back("&" + std::to_string(i + 1) + " " + FPaths[i]);
    return captions;
}

std::string TRecentFiles::PathOfCaption(const std::string& caption) {
    // Only the first blank separates: "&2 /data/my site.prn" gives "/data/my site.prn", with its
    // own blank intact.
    size_t blank = caption.find(' ');
    return blank == std::string::npos ? std::string() : caption.substr(blank + 1);
}
