#pragma once
// The chart file (".DCF"): the main chart saved with its data, so that it opens
// again as the same view: title, series (pen, shown or hidden, points with their
// gaps and labels), annotations, the series descriptor lists and the per-unit
// axis list. The layout is described in docs/dcf.md. A file that is damaged,
// cut short or written by a newer version is refused as a whole with a message
// and changes nothing.

#include <string>
#include <string_view>
#include <vector>

#include "projects/SiteDownloadUnit.h"
#include "viewing/model/ChartModel.h"

constexpr int ChartFileVersion = 1;
extern const char* const ChartFileMagic;  // the first line

struct TChartFileContent {
    TChartModel Chart;
    TSiteDownloadSeriesControls Controls;
    std::vector<TSiteDownloadAxis> Axes;  // the Axis pointers stay null
};

std::string ChartFileText(const TChartModel& chart, const TSiteDownloadSeriesControls& controls,
                          const std::vector<TSiteDownloadAxis>& axes);

// False with `error` ("line 12: ...") when the text is not a whole chart file;
// `content` is then left as it was.
bool ReadChartFile(std::string_view text, TChartFileContent& content, std::string& error);
