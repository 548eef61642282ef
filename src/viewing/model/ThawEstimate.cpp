/*
 * Extends a chart with a straight trend line per existing series and a zero line to read the
 * crossing from. AddThawTrendLines walks the series present at the start, collects the readings of
 * an active one, reduces them to a maximum per day, fits a first-order curve with TOrmSensor and
 * draws it past the last midnight. Chart series and control entries are appended in step, so both
 * lists must start out aligned. The day count d is shared by the whole loop, so one series can
 * shorten it for those after it.
 */
#include "viewing/model/ThawEstimate.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "sensors/SensorsUnit.h"

namespace {

constexpr int kMaxDaysExtrapolated = 36500;

std::string EntryOr(const std::vector<std::string>& list, size_t i, const char* def) {
    return i < list.size() ? list[i] : std::string(def);
}

// Gives the new series the units and indexes of series source. A list too short for that index
// yields an empty unit or "FF", so an entry is still appended.
void AppendCopies(TSiteDownloadSeriesControls& c, size_t source, const std::string& name,
                  const std::string& descriptor) {
    AppendSeriesEntries(c, name, descriptor, EntryOr(c.Units, source, ""),
             EntryOr(c.DimensionIndexes, source, "FF"),
             EntryOr(c.AssignedUnitIndexes, source, "FF"), EntryOr(c.BaseUnitIndexes, source, "FF"));
}

}  // namespace

void AddThawTrendLines(TChartModel& chart, const std::string& /*channelPrefix*/,
                       bool addSeriesControlLabels, TSiteDownloadSeriesControls& controls,
                       int daysOfData, int daysExtrapolated) {
    // The fit takes at most MaxPoints + 1 days; a projection is kept within a
    // century so that a mistyped option cannot exhaust memory.
    const int e = std::min(daysExtrapolated, kMaxDaysExtrapolated);
    int d = std::min(daysOfData, MaxPoints + 1);

    // The left axis range as it stands before the estimate adds its lines.
    double yMin = 0, yMax = 0;
    const bool haveY = chart.YRange(yMin, yMax);
    // Limits set on the axis override the range of the data. A bound that neither supplies stays
    // 0, which triggers no widening at the end.
    if (chart.LeftAxisMinimum) yMin = *chart.LeftAxisMinimum;
    if (chart.LeftAxisMaximum) yMax = *chart.LeftAxisMaximum;

    double xMin = 0, xMax = 0;
    if (chart.BottomAxisMaximum)
        chart.BottomAxisMaximum = *chart.BottomAxisMaximum + e;
    else if (chart.XRange(xMin, xMax))
        chart.BottomAxisMaximum = xMax + e;

    // Taken before the loop because the loop appends to the same vector; testing the live size
    // would make trends of the new trends without end.
    const size_t seriesCount = chart.Series.size();
    bool fitted = false;
    double lastFirstX = 0, lastTrendEnd = 0;
    std::vector<double> xs, ys;
    for (size_t i = 0; i < seriesCount; ++i) {
        TChartSeries trend;
        {
            // This reference points into chart.Series, and a push_back may move the elements. The
            // inner block ends its life before the trend is appended.
            const TChartSeries& source = chart.Series[i];
            trend.Title = "Thaw Trend " + source.Title;
            trend.Color = source.Color;
            trend.PenWidth = 2;
            trend.Active = source.Active;
            trend.XIsDateTime = source.XIsDateTime;
            xs.clear();
            ys.clear();
            if (source.Active) {
                for (size_t p = 0; p < source.Count(); ++p) {
                    if (std::isnan(source.Y[p])) continue;  // a gap is not a reading
                    xs.push_back(source.X[p]);
                    ys.push_back(source.Y[p]);
                }
            }
        }
        const std::string sourceName = EntryOr(controls.SensorNames, i, "");
        // An inactive series still gets an empty, inactive trend, which keeps the series and their
        // control entries in step.
        if (!trend.Active) {
            chart.Series.push_back(std::move(trend));
            if (addSeriesControlLabels) AppendCopies(controls, i, "Thaw Trend " + sourceName, "THAW");
            continue;
        }
        // This leaves the whole function, so the zero line and the left-axis widening are skipped
        // too, while the bottom axis has already been extended.
        if (xs.size() < 2) return;
        const double firstX = xs.front();
        const double lastMidnight = std::trunc(xs.back());
        // Only whole days count. With readings from 10.5 to 15.75 the last midnight is 15, the
        // span 4.5 and d becomes 4, so the fit starts at midnight 11.
        if (lastMidnight - firstX < d) d = static_cast<int>(std::trunc(lastMidnight - firstX));
        if (d < 2) return;
        const double startMidnight = lastMidnight - d;

        std::vector<double> t(d + 1, 0.0), mx(d + 1, -300.0);  // slots 1..d, d = newest day
        // Back to the last midnight, then the maximum of each whole day before it.
        long j = static_cast<long>(xs.size()) - 1;
        double x = xs[j];
        while (x > lastMidnight && j >= 0) {
            x = xs[j];
            --j;
        }
        bool exhausted = false;
        for (int k = 0; k < d && !exhausted; ++k) {
            const double dayEnd = lastMidnight - k;
            const double dayStart = dayEnd - 1;
            const int slot = d - k;
            while (dayStart < x && x <= dayEnd) {
                // No readings are left, so the flag also ends the loop over the days.
                if (j < 0) {
                    exhausted = true;
                    break;
                }
                x = xs[j];
                const double y = ys[j];
                if (y > mx[slot]) {
                    mx[slot] = y;
                    t[slot] = x;
                }
                --j;
            }
        }

        TOrmSensor fit;
        // Times are counted from startMidnight, which keeps them small and makes c0 the height of
        // the line at that midnight.
        for (int slot = 1; slot <= d; ++slot)
            fit.AddPoint(slot - 1, mx[slot], t[slot] - startMidnight);
        fit.order = 1;
        fit.CurveFitIterations = 300;
        fit.FitCurve();
        const double c0 = fit.coef[0], c1 = fit.coef[1];
        // With startMidnight 11, d 4 and e 10 the steps 0 to 14 draw the line from day 11 to day
        // 25.
        for (int step = 0; step <= e + d; ++step)
            trend.Add(startMidnight + step, c1 * step + c0);
        chart.Series.push_back(std::move(trend));
        if (addSeriesControlLabels) AppendCopies(controls, i, "Thaw Trend " + sourceName, "THAW");
        fitted = true;
        lastFirstX = firstX;
        lastTrendEnd = startMidnight + e + d;
    }

    if (fitted) {
        TChartSeries zero;
        zero.Title = "Zero";
        zero.Color = ChartBlack;
        zero.XIsDateTime = chart.Series.empty() ? true : chart.Series[0].XIsDateTime;
        // The zero line spans from the first reading to the trend end of the last series that was
        // fitted.
        zero.Add(lastFirstX, 0.0);
        zero.Add(lastTrendEnd, 0.0);
        chart.Series.push_back(std::move(zero));
        if (addSeriesControlLabels) AppendCopies(controls, 0, "Zero", "0");
    }

    // Makes room for the zero line using the range from before the trends: data from -5 to -1 gets
    // a maximum of 2, data wholly above zero a minimum of -2.
    if (haveY || chart.LeftAxisMinimum || chart.LeftAxisMaximum) {
        if (yMax < 0) chart.LeftAxisMaximum = 2.0;
        if (yMin > 0) chart.LeftAxisMinimum = -2.0;
    }
}
