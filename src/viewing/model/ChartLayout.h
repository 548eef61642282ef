#pragma once
// How a chart is laid out from the descriptor lists of its view: one vertical
// axis per unit (alternating left and right, each pair 80 pixels further out,
// with the margins they need), the axis every series is drawn against, the rows
// of the series sidebar, and the zoom steps of the mouse wheel.

#include <string>
#include <vector>

#include "projects/SiteDownloadUnit.h"

class TUnits;

constexpr int AxisSpacingPixels = 80;  // between two axes on the same side
constexpr int ChartMarginPixels = 10;  // left and right margin without custom axes

struct TChartAxisPlacement {
    std::string Title;
    bool RightSide = false;
    int OffsetPixels = 0;  // outward from the plot area
};

struct TChartAxesLayout {
    // Entry k belongs to entry k of the view's axis list.
    std::vector<TChartAxisPlacement> Axes;
    int LeftMargin = ChartMarginPixels;
    int RightMargin = ChartMarginPixels;
    // Per series (entry of the Units list): index into Axes, or -1 for the left axis.
    std::vector<int> SeriesAxis;
    // "No Axis found for Chart Series i" for every series left on the left axis.
    std::vector<std::string> Errors;
};

// The custom vertical axes of a chart. Even entries go on the left, odd ones on
// the right, each pair 80 pixels further out than the one before. `units` gives
// the axis titles ("Temperature (C)"); null titles every axis with its unit name.
TChartAxesLayout LayoutChartAxes(const TSiteDownloadSeriesControls& controls,
                                 const std::vector<TSiteDownloadAxis>& chartAxes,
                                 const TUnits* units);

// One row of the series sidebar.
struct TSeriesControlRow {
    size_t SeriesIndex = 0;
    std::string Name;   // the sensor name, or the channel descriptor when it is blank
    std::string Label;  // the abbreviated channel descriptor ("ALG1", "STRB", "PAR")
    std::string Unit;
    int DimensionIndex = 255;
};

// "ANALOG " -> "ALG", "ACCUM. 9" -> "STRB", "ACCUM. " -> "ACM", "HANDLE " -> "HDL",
// "PARALLEL" -> "PAR", in this order, each on its first occurrence.
std::string AbbreviateChannelDescriptor(std::string descriptor);
// A row for every series whose sensor name does not contain "NotGraph".
std::vector<TSeriesControlRow> SeriesControlRows(const TSiteDownloadSeriesControls& controls);
// The series title: the name, then " (unit)" when there is a unit.
std::string SeriesTitle(const std::string& name, const std::string& unit);

// The mouse wheel zooms in to 102 % and out to 99 %.
constexpr double WheelZoomInPercent = 102.0;
constexpr double WheelZoomOutPercent = 99.0;

struct TAxisRange {
    double Minimum = 0, Maximum = 0;
    bool operator==(const TAxisRange&) const = default;
};

// A range zoomed to `percent` about its middle: 200 shows half the width,
// 50 twice the width, 100 leaves it as it is.
TAxisRange ZoomRange(const TAxisRange& range, double percent);

// A custom axis follows a zoom of the left axis: the left axis went from
// `oldLeft` to `newLeft`, and the custom axis keeps showing the same part of
// its own range. An axis whose range is 0..0, or an old left range of no
// width, stays as it is.
TAxisRange FollowLeftAxisZoom(const TAxisRange& axis, const TAxisRange& oldLeft,
                              const TAxisRange& newLeft);
