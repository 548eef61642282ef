// The thaw trend lines added to a chart.

#include <gtest/gtest.h>

#include <cmath>

#include "viewing/model/ThawEstimate.h"

namespace {

// Hourly readings from `from` to `to` (day numbers), value = f(x).
template <class F>
TChartSeries Hourly(double from, double to, F f, const char* title = "Soil") {
    TChartSeries s;
    s.Title = title;
    s.Color = {255, 0, 0};
    const int hours = static_cast<int>(std::lround((to - from) * 24));
    for (int h = 0; h <= hours; ++h) {
        const double x = from + h / 24.0;
        s.Add(x, f(x));
    }
    return s;
}

void AddEntries(TSiteDownloadSeriesControls& c, const std::string& name) {
    AppendSeriesEntries(c, name, "ANALOG 1", "C", "01", "00", "00");
}

TEST(ThawEstimate, FitsDailyMaximaAndDrawsTheTrendForward) {
    TChartModel chart;
    // A daily cycle on a rising line: the maximum of each day is at 12:00 and
    // rises by 1 per day; every reading is below zero.
    chart.Series.push_back(Hourly(10.0, 20.5, [](double x) {
        return (x - 20.5) + 2.0 * std::cos((x - std::floor(x) - 0.5) * 2 * M_PI) - 3.0;
    }));
    TSiteDownloadSeriesControls controls;
    AddEntries(controls, "Soil    ");
    AddThawTrendLines(chart, "", true, controls, 3, 6);

    ASSERT_EQ(chart.Series.size(), 3u);
    const TChartSeries& trend = chart.Series[1];
    EXPECT_EQ(trend.Title, "Thaw Trend Soil");
    EXPECT_EQ(trend.Color, (TChartColor{255, 0, 0}));
    EXPECT_EQ(trend.PenWidth, 2);
    ASSERT_EQ(trend.Count(), 10u);  // t = 0 .. E + D
    for (size_t t = 0; t < trend.Count(); ++t) {
        EXPECT_DOUBLE_EQ(trend.X[t], 17.0 + t);
        // Maxima at 17.5, 18.5, 19.5 with values -4, -3, -2: y = t - 4.5.
        EXPECT_NEAR(trend.Y[t], t - 4.5, 1e-9) << t;
    }
    const TChartSeries& zero = chart.Series[2];
    EXPECT_EQ(zero.Title, "Zero");
    EXPECT_EQ(zero.Color, ChartBlack);
    EXPECT_EQ(zero.X, (std::vector<double>{10.0, 26.0}));
    EXPECT_EQ(zero.Y, (std::vector<double>{0.0, 0.0}));
    ASSERT_TRUE(chart.BottomAxisMaximum);
    EXPECT_DOUBLE_EQ(*chart.BottomAxisMaximum, 26.5);
    EXPECT_FALSE(chart.LeftAxisMinimum);  // readings already below zero
    ASSERT_TRUE(chart.LeftAxisMaximum);   // ... all of them: the top becomes 2
    EXPECT_EQ(*chart.LeftAxisMaximum, 2.0);

    const std::vector<std::string> names = {"Soil    ", "Thaw Trend Soil    ", "Zero"};
    EXPECT_EQ(controls.SensorNames, names);
    EXPECT_EQ(controls.ChannelDescriptors,
              (std::vector<std::string>{"ANALOG 1", "THAW", "0"}));
    EXPECT_EQ(controls.Units, (std::vector<std::string>{"C", "C", "C"}));
    EXPECT_EQ(controls.DimensionIndexes, (std::vector<std::string>{"01", "01", "01"}));
}

TEST(ThawEstimate, ShortSeriesEndsTheEstimateQuietly) {
    TChartModel chart;
    chart.Series.push_back(Hourly(10.0, 20.5, [](double x) { return x; }, "A"));
    chart.Series.push_back(Hourly(18.5, 20.25, [](double x) { return x; }, "B"));
    chart.Series.push_back(Hourly(10.0, 20.5, [](double x) { return x; }, "C"));
    TSiteDownloadSeriesControls controls;
    AddThawTrendLines(chart, "", false, controls, 3, 6);
    // A keeps its trend; B (1.5 days before its last midnight) ends the run: no
    // trend for B or C, no zero line.
    ASSERT_EQ(chart.Series.size(), 4u);
    EXPECT_EQ(chart.Series[3].Title, "Thaw Trend A");
    EXPECT_TRUE(controls.SensorNames.empty());

    TChartModel one;
    one.Series.push_back(Hourly(20.0, 20.0, [](double x) { return x; }));
    AddThawTrendLines(one, "", false, controls, 3, 6);
    EXPECT_EQ(one.Series.size(), 1u);
}

TEST(ThawEstimate, ReducedDaysCarryOverToLaterSeries) {
    TChartModel chart;
    chart.Series.push_back(Hourly(15.5, 20.5, [](double x) { return x; }, "A"));  // 4.5 days
    chart.Series.push_back(Hourly(5.0, 20.5, [](double x) { return x; }, "B"));
    TSiteDownloadSeriesControls controls;
    AddThawTrendLines(chart, "", false, controls, 10, 6);
    ASSERT_EQ(chart.Series.size(), 5u);
    EXPECT_EQ(chart.Series[2].Count(), 11u);  // E + D + 1 with D = 4
    EXPECT_EQ(chart.Series[3].Count(), 11u);
    EXPECT_DOUBLE_EQ(chart.Series[3].X.front(), 16.0);
    EXPECT_DOUBLE_EQ(chart.Series[3].X.back(), 26.0);
}

TEST(ThawEstimate, InactiveSeriesGetsAnEmptyInactiveTrendAndAxisTakesInZero) {
    TChartModel chart;
    chart.Series.push_back(Hourly(10.0, 20.5, [](double x) { return 5.0 + (x - 10.0); }));
    TChartSeries hidden = Hourly(10.0, 20.5, [](double x) { return 20.0; }, "Hidden");
    hidden.Active = false;
    chart.Series.push_back(hidden);
    // A gap marker is not a reading.
    chart.Series[0].AddGap(20.6);
    TSiteDownloadSeriesControls controls;
    AddEntries(controls, "Soil");
    AddEntries(controls, "Hidden");
    AddThawTrendLines(chart, "", true, controls, 3, 6);
    ASSERT_EQ(chart.Series.size(), 5u);
    EXPECT_EQ(chart.Series[2].Title, "Thaw Trend Soil");
    EXPECT_EQ(chart.Series[2].Count(), 10u);
    EXPECT_FALSE(chart.Series[3].Active);
    EXPECT_EQ(chart.Series[3].Count(), 0u);
    EXPECT_EQ(controls.SensorNames[3], "Thaw Trend Hidden");
    EXPECT_EQ(chart.Series[4].Title, "Zero");
    ASSERT_TRUE(chart.LeftAxisMinimum);
    EXPECT_EQ(*chart.LeftAxisMinimum, -2.0);  // readings 5 .. 20
    EXPECT_FALSE(chart.LeftAxisMaximum);
}

}  // namespace
