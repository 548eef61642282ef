#pragma once
// Opening a file into the data view: a processed data file (PRN, MIN, MAX, AVG,
// TBZ, CSV), a site file (its PRN or TBZ and the companions it holds) or a chart
// file. Each starts a new view: the charts, the series descriptor lists and the
// per-unit axis list of the site download are emptied first, then the files are
// read in with the prefixes and axis choices of the data view. The window and
// orvane-cli both open files this way and only draw the result.

#include <string>
#include <string_view>
#include <vector>

#include "projects/SiteDownloadUnit.h"
#include "viewing/model/ChartModel.h"
#include "viewing/model/PrnReader.h"

struct TChartOpenResult {
    bool Ok = true;
    std::string ErrorMessage;  // one line, naming the file
    std::vector<std::string> Warnings;
    // Draw the series against one vertical axis per unit.
    bool UseMultipleVerticalAxes = false;
};

// The data view's options: the project's (line width, splitting on a backwards
// clock, thaw estimate, the multiple-axes choice for PRN and TBZ files).
struct TChartViewOptions {
    TPrnLoadOptions Load;
    bool UseMultipleVerticalAxes = true;
};

// Empties both charts, the site's descriptor lists and its axis list.
void StartNewView(TDataViewModel& view, TSiteDownload& site);

// A processed data file of type "PRN", "MIN", "MAX", "AVG", "TBZ" or "CSV": its
// bytes become the site's member of that type, GraphFileType takes the type and
// the series get `prefix` (followed by "MIN-", "MAX-" or "AVG-" for those).
TChartOpenResult ShowChartDataFile(TDataViewModel& view, TSiteDownload& site,
                                   const std::string& graphFileType, const std::string& fileName,
                                   std::string_view bytes, const std::string& prefix,
                                   const TChartViewOptions& options);

// The data files the site download holds: its PRN (the TBZ when there is no
// PRN), then MIN, MAX and AVG when present.
TChartOpenResult ShowSiteDownload(TDataViewModel& view, TSiteDownload& site,
                                  const std::string& prefix, const TChartViewOptions& options);

// A chart file: the saved chart with its series lists and axes.
TChartOpenResult ShowChartFile(TDataViewModel& view, TSiteDownload& site,
                               const std::string& fileName, std::string_view bytes);

// The type of a file the data view opens, from its extension in any case:
// "PRN", "MIN", "MAX", "AVG", "TBZ", "CSV", "LSF", "DCF", or "" for others.
std::string ChartFileTypeOf(std::string_view fileName);

// Reads the file and opens it by its type. A file that cannot be read, is of
// another type or is damaged gives Ok false and a one-line message; a site
// file that cannot be read leaves the site download as it was.
TChartOpenResult OpenFileIntoChart(const std::string& fileName, TDataViewModel& view,
                                   TSiteDownload& site, const TChartViewOptions& options);

// Saves the main chart with its lists as a chart file (through a temporary
// name); false with `error` when it cannot be written.
bool SaveChartFile(const std::string& fileName, const TDataViewModel& view,
                   const TSiteDownload& site, std::string& error);
