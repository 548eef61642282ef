/*
 * Picks series pens from sequence numbers, finds the data ranges of a chart and empties the view's
 * charts. The range methods go through all series, hidden ones too, and leave their outputs
 * untouched when they return false.
 */
#include "viewing/model/ChartModel.h"

namespace {

constexpr TChartColor kSeriesColors[10] = {
    {0, 0, 0},       // black
    {101, 58, 58},   // dark brown
    {255, 0, 0},     // red
    {255, 165, 0},   // orange
    {255, 255, 0},   // yellow
    {0, 128, 0},     // green
    {0, 0, 128},     // navy
    {128, 0, 128},   // purple
    {128, 128, 128}, // grey
    {0, 255, 255},   // aqua
};

int NonNegativeMod(int value, int divisor) {
    // In C++ the remainder takes the sign of the value: -3 % 10 is -3, which becomes 7, a valid
    // table index.
    const int m = value % divisor;
    return m < 0 ? m + divisor : m;
}

}  // namespace

TChartColor SeriesColor(int sequenceNumber) {
    return kSeriesColors[NonNegativeMod(sequenceNumber, 10)];
}

TChartPenStyle SeriesPenStyle(int sequenceNumber) {
    // Number 13 gives style 1, psDash, with colour 3, orange.
    return static_cast<TChartPenStyle>(NonNegativeMod(sequenceNumber / 10, 5));
}

bool TChartModel::XRange(double& minimum, double& maximum) const {
    bool any = false;
    for (const TChartSeries& s : Series)
        for (double x : s.X) {
            if (!any || x < minimum) minimum = x;
            if (!any || x > maximum) maximum = x;
            any = true;
        }
    return any;
}

bool TChartModel::YRange(double& minimum, double& maximum) const {
    bool any = false;
    for (const TChartSeries& s : Series)
        for (double y : s.Y) {
            // A NaN taken as the first value would stay, since every comparison with it is false.
            if (std::isnan(y)) continue;
            if (!any || y < minimum) minimum = y;
            if (!any || y > maximum) maximum = y;
            any = true;
        }
    return any;
}

void TDataViewModel::ClearAllCharts() {
    MainChart.Clear();
    ClockResetChart.Clear();
    ClockResetPanelVisible = false;
}
