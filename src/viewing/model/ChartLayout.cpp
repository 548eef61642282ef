/*
 * Works out axis positions, sidebar rows, series titles and zoomed ranges from the values passed
 * in, without drawing or keeping state. LayoutChartAxes places the axes and then matches each
 * series to one by its position in the Units list; the other functions can be called in any order.
 */
#include "viewing/model/ChartLayout.h"

#include "util/StringUtils.h"
#include "viewing/model/SeriesDescriptors.h"

TChartAxesLayout LayoutChartAxes(const TSiteDownloadSeriesControls& controls,
                                 const std::vector<TSiteDownloadAxis>& chartAxes,
                                 const TUnits* units) {
    TChartAxesLayout layout;
    for (size_t k = 0; k < chartAxes.size(); ++k) {
        TChartAxisPlacement placement;
        placement.Title = units ? AxisTitle(chartAxes[k], *units) : chartAxes[k].EngUnit;
        placement.RightSide = k % 2 == 1;
        placement.OffsetPixels = AxisSpacingPixels * static_cast<int>(k / 2);
        // Counts the axes on this side so far. The margin is overwritten with a growing value, so
        // the outermost axis decides: axis 0 sets the left margin to 90, axis 1 the right one to
        // 90, axis 2 the left one to 170.
        const int pair = static_cast<int>(placement.RightSide ? (k + 1) / 2 : (k + 2) / 2);
        (placement.RightSide ? layout.RightMargin : layout.LeftMargin) =
            AxisSpacingPixels * pair + ChartMarginPixels;
        layout.Axes.push_back(std::move(placement));
    }
    // The lists hold "FF" for files without unit codes, so reading the indexes
    // from them matches those series by unit name.
    for (size_t i = 0; i < controls.Units.size(); ++i) {
        const int axis = FindAxisForSeries(controls, i, true, chartAxes);
        layout.SeriesAxis.push_back(axis);
        if (axis < 0) layout.Errors.push_back("No Axis found for Chart Series " + std::to_string(i));
    }
    return layout;
}

std::string AbbreviateChannelDescriptor(std::string descriptor) {
    // "ACCUM. 9" must come before "ACCUM. ", or "ACCUM. 9" would become "ACM9" and never "STRB".
    static const std::pair<const char*, const char*> kAbbreviations[] = {
        {"ANALOG ", "ALG"}, {"ACCUM. 9", "STRB"}, {"ACCUM. ", "ACM"},
        {"HANDLE ", "HDL"}, {"PARALLEL", "PAR"},
    };
    for (const auto& [from, to] : kAbbreviations) {
        const size_t at = descriptor.find(from);
        if (at != std::string::npos) descriptor.replace(at, std::string(from).size(), to);
    }
    return descriptor;
}

std::vector<TSeriesControlRow> SeriesControlRows(const TSiteDownloadSeriesControls& c) {
    auto at = [](const std::vector<std::string>& v, size_t i) {
        return i < v.size() ? v[i] : std::string();
    };
    std::vector<TSeriesControlRow> rows;
    for (size_t i = 0; i < c.SensorNames.size(); ++i) {
        if (c.SensorNames[i].find("NotGraph") != std::string::npos) continue;
        TSeriesControlRow row;
        // The position in the lists, not the row number: when the second of three series is
        // skipped, the rows hold 0 and 2.
        row.SeriesIndex = i;
        const std::string descriptor = at(c.ChannelDescriptors, i);
        row.Name = Trim(c.SensorNames[i]);
        if (row.Name.empty()) row.Name = Trim(descriptor);
        row.Label = AbbreviateChannelDescriptor(descriptor);
        row.Unit = at(c.Units, i);
        row.DimensionIndex = IndexFromHex(at(c.DimensionIndexes, i));
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string SeriesTitle(const std::string& name, const std::string& unit) {
    return unit.empty() ? name : name + " (" + unit + ")";
}

TAxisRange ZoomRange(const TAxisRange& range, double percent) {
    // Zero would divide by zero below and a negative value would swap the ends.
    if (percent <= 0) return range;
    const double middle = (range.Minimum + range.Maximum) / 2;
    // 0..100 at 200 percent has middle 50 and half width 25, giving 25..75.
    const double half = (range.Maximum - range.Minimum) / 2 * 100.0 / percent;
    return {middle - half, middle + half};
}

TAxisRange FollowLeftAxisZoom(const TAxisRange& axis, const TAxisRange& oldLeft,
                              const TAxisRange& newLeft) {
    const double a = axis.Minimum, b = axis.Maximum;
    const double oldWidth = oldLeft.Maximum - oldLeft.Minimum;
    if ((a == 0 && b == 0) || oldWidth == 0) return axis;
    // Both ends are measured from the old left minimum: when the left axis goes from 0..100 to
    // 25..75, an axis of 0..10 goes to 2.5..7.5.
    return {a + (b - a) * (newLeft.Minimum - oldLeft.Minimum) / oldWidth,
            a + (newLeft.Maximum - oldLeft.Minimum) * (b - a) / oldWidth};
}
