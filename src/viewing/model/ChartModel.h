#pragma once
// What the data charts show, as plain data: series of (x, y) points with their
// pen, the chart titles and the few axis settings the readers decide. The chart
// widgets draw exactly this; nothing here knows about drawing.

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct TChartColor {
    uint8_t R = 0, G = 0, B = 0;
    bool operator==(const TChartColor&) const = default;
};

enum TChartPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot };

// Colour and line style of the series with sequence number n (the number of
// series the chart held before the load, plus the channel number from 1): ten
// colours in turn, and a new line style after every ten.
TChartColor SeriesColor(int sequenceNumber);
TChartPenStyle SeriesPenStyle(int sequenceNumber);
constexpr TChartColor ChartBlack{0, 0, 0};

struct TChartSeries {
    std::string Title;
    TChartColor Color;
    TChartPenStyle PenStyle = psSolid;
    int PenWidth = 1;
    bool Active = true;
    // X holds day-number date-times when true, plain numbers (hours from the
    // first reading, snapshot x values) otherwise.
    bool XIsDateTime = true;
    // Points in file order, never sorted. A NaN in Y is not a reading: it marks a
    // gap where the line is broken (a cell that held no number).
    std::vector<double> X, Y;
    // Empty, or one text per point (the bottom axis may show these).
    std::vector<std::string> Labels;

    size_t Count() const { return X.size(); }
    void Add(double x, double y) {
        X.push_back(x);
        Y.push_back(y);
    }
    // Adds a gap marker unless the series is empty or already ends in one.
    void AddGap(double x) {
        if (!Y.empty() && !std::isnan(Y.back())) Add(x, std::nan(""));
    }
};

// A text box on a chart, placed in pixels from the chart's top-left corner.
struct TChartAnnotation {
    std::string Text;
    int Left = 0, Top = 0;
    bool operator==(const TChartAnnotation&) const = default;
};

// An axis limit a reader fixed; nullopt leaves it to the data range.
struct TChartModel {
    std::string Title;
    std::vector<TChartSeries> Series;
    std::vector<TChartAnnotation> Annotations;
    bool BottomAxisShowsPointLabels = false;  // else the x values
    std::optional<double> BottomAxisMinimum, BottomAxisMaximum;
    std::optional<double> LeftAxisMinimum, LeftAxisMaximum;

    void Clear() { *this = TChartModel(); }
    // Range of the x values / the y readings (gaps skipped) of every series;
    // false when there is no point.
    bool XRange(double& minimum, double& maximum) const;
    bool YRange(double& minimum, double& maximum) const;
};

// Where the time axis takes its UTC offset from.
enum TUTCOffsetSource { usLogger, usComputer, usCustom };

// The two data charts of the main window with the state around them that the
// reader sets: titles, the clock-reset panel and the time-axis offset choice.
struct TDataViewModel {
    TChartModel MainChart;
    TChartModel ClockResetChart;
    bool ClockResetPanelVisible = false;
    // The main window's chart-title edit and the clock-reset chart's title edit.
    std::string ChartTitleEdit;
    std::string ClockResetChartTitleEdit;
    TUTCOffsetSource UTCOffsetSource = usLogger;
    bool CustomOffsetFieldsEnabled = false;
    bool ComputerAndCustomChoicesEnabled = false;
    int ShownUTCOffsetCode = 255;

    // Empties both charts and hides the clock-reset panel (the descriptor lists
    // belong to the site download and are emptied by its owner).
    void ClearAllCharts();
};
