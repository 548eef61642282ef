#pragma once
// Opening a file by its type: what LoadVestrelFile does with a file, decided from
// its extension alone, and the small rules around it (chart files, the recent
// files list, series prefixes, the processed file's name). The window and the
// command-line front end carry out the action.

#include <string>
#include <string_view>
#include <vector>

enum TFileAction {
    faNothing,            // unknown extension, or ignored in the viewer edition
    faChartDataFile,      // PRN, MIN, MAX, AVG, TBZ, CSV: into the site download and the chart
    faUnpackProject,      // PPF
    faLoadSiteFile,       // LSF
    faLoadChartFile,      // DCF: a saved chart definition
    faProcessRaw,         // RAW, CMT: process into a PRN file
    faLoadSensor,         // SEN
    faLoadSensorFormat,   // FMT, SFF
    faLoadProgramming,    // DAT
    faQueueCommandList,   // CLL
};

struct TFileDispatch {
    TFileAction Action = faNothing;
    std::string Extension;      // upper case, with the dot: ".PRN"
    // Chart data files: the GraphFileType ("PRN", "MIN", "MAX", "AVG", "TBZ",
    // "CSV"; "DCF" for chart files) and what goes after the caller's series
    // prefix ("MIN-", "MAX-", "AVG-", otherwise nothing).
    std::string GraphFileType;
    std::string SeriesPrefixSuffix;
};

// The action for a file name; `viewerEdition` ignores everything but chart data,
// packed projects, site files and chart files.
TFileDispatch DispatchVestrelFile(std::string_view fileName, bool viewerEdition);

// The chart-file test on the name alone: ".PRN", ".MIN", ".MAX", ".AVG", ".TBZ",
// ".CSV", ".LSF", ".DCF" or ".RAW" in any case.
bool IsChartFileName(std::string_view fileName);
// The same for an existing file (false when it does not exist or cannot be
// checked). FileIsGraphOrRAW answers the same test.
bool FileIsGraph(const std::string& fileName);
bool FileIsGraphOrRAW(const std::string& fileName);

// The series prefix a file gets when several share one chart: its name without
// folder and extension, then "-".
std::string FilePrefixOf(std::string_view fileName);

// The history text of one load, after the time: "-k-LoadVestrelFile(file,prefix)".
std::string LoadHistoryText(int k, const std::string& fileName, const std::string& prefix);

// A packed project: the project name is the file name up to its first "." and it
// is unpacked into `unpackRoot` + that name.
struct TPackedProjectTarget {
    std::string ProjectName;
    std::string Folder;
};
TPackedProjectTarget PackedProjectTargetOf(std::string_view fileName, const std::string& unpackRoot);

// Processing a RAW file without asking for a name: the project's text folder +
// the file name without extension + ".prn"; and the question asked when that file
// already exists.
std::string ProcessedPrnFileName(const std::string& textFolder, std::string_view rawFileName);
std::string PrnReplaceQuestion(const std::string& prnFileName);

// The "Reopen" menu: newest first, every path once.
class TRecentFiles {
public:
    void Add(const std::string& path);
    const std::vector<std::string>& Paths() const { return FPaths; }
    // "&1 path", "&2 path", ...
    std::vector<std::string> Captions() const;
    // The path of a caption: the text after its first blank.
    static std::string PathOfCaption(const std::string& caption);

private:
    std::vector<std::string> FPaths;
};
