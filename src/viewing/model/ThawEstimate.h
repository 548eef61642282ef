#pragma once
// Projection of when the ground thaws: for every series of a chart, a straight
// line fitted through the highest reading of each of the last few whole days and
// drawn forward, plus a black zero line.

#include <string>

#include "viewing/model/ChartModel.h"
#include "viewing/model/SeriesDescriptors.h"

// Adds one "Thaw Trend " series per series the chart holds now (trend and zero
// lines of earlier runs included) and one "Zero" series. daysOfData (D) whole
// days before the last midnight are fitted; the line runs daysExtrapolated (E)
// days beyond. With addSeriesControlLabels every added series also gets its
// descriptor entries, so entry i still belongs to series i. A series with fewer
// than two readings, or fewer than two whole days of them, ends the estimate
// quietly; what was added until then stays.
void AddThawTrendLines(TChartModel& chart, const std::string& channelPrefix,
                       bool addSeriesControlLabels, TSiteDownloadSeriesControls& controls,
                       int daysOfData, int daysExtrapolated);
