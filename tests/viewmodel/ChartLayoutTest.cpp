// The per-unit vertical axes of a chart, the series sidebar rows and the zoom steps.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "viewing/model/ChartLayout.h"
#include "viewing/model/SeriesDescriptors.h"

namespace {

// Checks how series are given vertical axes by unit, how the sidebar rows are labelled and how
// zooming changes an axis range. For the axes, a short list of unit specs is turned into series
// controls, AddMissingChartAxes creates the axes these need, and LayoutChartAxes then gives each
// one a side, an offset and a title and maps the series to them. The order matters, since the
// layout step only places axes that exist. Rows and zoom are plain functions tested on their own.
struct TSeriesSpec {
    const char* Unit;
    const char* Dimension;  // two hex digits, "FF" for none
    const char* Assigned;
};

struct TAxesCase {
    const char* Name;
    std::vector<TSeriesSpec> Series;
    // Expected: axis titles in order, their sides ("L"/"R") and offsets, margins,
    // and the axis of each series.
    std::vector<std::string> Titles;
    // One letter per axis. Sides and Offsets are indexed along with Titles, so the three need
    // equal lengths.
    std::string Sides;
    std::vector<int> Offsets;
    // A side takes 10 pixels plus 80 for each axis on it: 10, 90 or 170 in these cases.
    int LeftMargin, RightMargin;
    std::vector<int> SeriesAxis;
};

// Name, descriptor and the last code are the same for each series, so only the unit, dimension and
// assigned index can separate their axes.
TSiteDownloadSeriesControls Controls(const std::vector<TSeriesSpec>& series) {
    TSiteDownloadSeriesControls c;
    for (const TSeriesSpec& s : series)
        AppendSeriesEntries(c, "S", "ANALOG 1", s.Unit, s.Dimension, s.Assigned, "00");
    return c;
}

class ChartAxesTest : public ::testing::TestWithParam<TAxesCase> {};

TEST_P(ChartAxesTest, OneAxisPerUnitAlternatingSidesAndMovingOutward) {
    const TAxesCase& c = GetParam();
    const TSiteDownloadSeriesControls controls = Controls(c.Series);
    std::vector<TSiteDownloadAxis> axes;
    // The axes start empty, so each one comes from the series, in order of first use. Its title is
    // the unit text of the series that caused it, spaces included, as the NamesTrimmed case shows.
    AddMissingChartAxes(controls, true, axes);
    const TChartAxesLayout layout = LayoutChartAxes(controls, axes, nullptr);

    ASSERT_EQ(layout.Axes.size(), c.Titles.size());
    for (size_t k = 0; k < c.Titles.size(); ++k) {
        SCOPED_TRACE("axis " + std::to_string(k));
        EXPECT_EQ(layout.Axes[k].Title, c.Titles[k]);
        EXPECT_EQ(layout.Axes[k].RightSide, c.Sides[k] == 'R');
        EXPECT_EQ(layout.Axes[k].OffsetPixels, c.Offsets[k]);
    }
    EXPECT_EQ(layout.LeftMargin, c.LeftMargin);
    EXPECT_EQ(layout.RightMargin, c.RightMargin);
    EXPECT_EQ(layout.SeriesAxis, c.SeriesAxis);
    EXPECT_TRUE(layout.Errors.empty());
}

// In ThirdUnitGoesLeftFurtherOut, C takes the left side, mm the right, and V the left again, 80
// pixels outside C. The left margin is then 10 + 2 * 80 = 170 and the right 10 + 80 = 90, and the
// two C series share axis 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChartAxesTest,
    ::testing::Values(
        TAxesCase{"NoSeries", {}, {}, "", {}, 10, 10, {}},
        TAxesCase{"OneUnit", {{"C", "FF", "FF"}, {"C", "FF", "FF"}}, {"C"}, "L", {0}, 90, 10, {0, 0}},
        TAxesCase{"TwoUnits",
                  {{"C", "FF", "FF"}, {"mm", "FF", "FF"}, {"C", "FF", "FF"}},
                  {"C", "mm"}, "LR", {0, 0}, 90, 90, {0, 1, 0}},
        TAxesCase{"ThirdUnitGoesLeftFurtherOut",
                  {{"C", "FF", "FF"}, {"C", "FF", "FF"}, {"mm", "FF", "FF"}, {"V", "FF", "FF"}},
                  {"C", "mm", "V"}, "LRL", {0, 0, 80}, 170, 90, {0, 0, 1, 2}},
        TAxesCase{"FourthUnitGoesRightFurtherOut",
                  {{"C", "FF", "FF"}, {"mm", "FF", "FF"}, {"V", "FF", "FF"}, {"kPa", "FF", "FF"}},
                  {"C", "mm", "V", "kPa"}, "LRLR", {0, 0, 80, 80}, 170, 170, {0, 1, 2, 3}},
        // Unit names are compared trimmed.
        TAxesCase{"NamesTrimmed", {{"C  ", "FF", "FF"}, {" C", "FF", "FF"}}, {"C  "}, "L", {0}, 90, 10, {0, 0}},
        // Coded units match by their indexes, whatever their names say...
        TAxesCase{"CodesMatchByIndex",
                  {{"deg C", "02", "03"}, {"Celsius", "02", "03"}},
                  {"deg C"}, "L", {0}, 90, 10, {0, 0}},
        // ... and never by name: same name, other unit index, another axis.
        TAxesCase{"CodedUnitNeverMatchesByName",
                  {{"C", "02", "03"}, {"C", "02", "04"}},
                  {"C", "C"}, "LR", {0, 0}, 90, 90, {0, 1}},
        // A series without codes after one with codes finds it by name.
        TAxesCase{"UncodedMatchesCodedByName",
                  {{"C", "02", "03"}, {"C", "FF", "FF"}},
                  {"C"}, "L", {0}, 90, 10, {0, 0}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(ChartAxes, SeriesWithoutAnAxisIsReportedAndStaysOnTheLeftAxis) {
    const TSiteDownloadSeriesControls controls = Controls({{"C", "FF", "FF"}, {"mm", "FF", "FF"}});
    // Only an axis for C is given and AddMissingChartAxes is not called, so mm finds no match. It
    // gets -1, and the message counts series from zero.
    std::vector<TSiteDownloadAxis> axes(1);
    axes[0].EngUnit = "C";
    const TChartAxesLayout layout = LayoutChartAxes(controls, axes, nullptr);
    EXPECT_EQ(layout.SeriesAxis, (std::vector<int>{0, -1}));
    ASSERT_EQ(layout.Errors.size(), 1u);
    EXPECT_EQ(layout.Errors[0], "No Axis found for Chart Series 1");
}

TEST(SeriesRows, NotGraphSeriesGetNoRowAndLabelsAreAbbreviated) {
    TSiteDownloadSeriesControls c;
    AppendSeriesEntries(c, "Air", "ANALOG 1", "C", "02", "03", "00");
    AppendSeriesEntries(c, "NotGraph", "ANALOG 2", "", "FF", "FF", "FF");
    AppendSeriesEntries(c, "  ", "ACCUM. 9", "mm", "FF", "FF", "FF");
    AppendSeriesEntries(c, "Count", "ACCUM. 3", "", "FF", "FF", "FF");
    AppendSeriesEntries(c, "Door", "PARALLEL", "", "FF", "FF", "FF");
    const auto rows = SeriesControlRows(c);
    ASSERT_EQ(rows.size(), 4u);
    // SeriesIndex points back into the controls. The skipped series still counts there, so row 1
    // belongs to series 2 and a row number must not be used as a series number.
    EXPECT_EQ(rows[0].SeriesIndex, 0u);
    EXPECT_EQ(rows[0].Label, "ALG1");
    EXPECT_EQ(rows[0].DimensionIndex, 2);
    EXPECT_EQ(rows[1].SeriesIndex, 2u);
    EXPECT_EQ(rows[1].Name, "ACCUM. 9");  // a blank name shows the descriptor
    EXPECT_EQ(rows[1].Label, "STRB");
    // The codes are hex text: "02" reads as 2, and "FF", meaning none, as 255.
    EXPECT_EQ(rows[1].DimensionIndex, 255);
    EXPECT_EQ(rows[2].Label, "ACM3");
    EXPECT_EQ(rows[3].Label, "PAR");
    EXPECT_EQ(SeriesTitle("Air", "C"), "Air (C)");
    EXPECT_EQ(SeriesTitle("Air", ""), "Air");
}

TEST(Zoom, WheelStepsAndCustomAxesFollowTheLeftAxis) {
    const TAxisRange in = ZoomRange({0, 100}, WheelZoomInPercent);
    // Zooming divides the width by the percentage and keeps the centre: 0..100 shrinks to about
    // 98.04 wide, and its ends still add up to 100, twice the centre of 50.
    EXPECT_NEAR(in.Maximum - in.Minimum, 100 / 1.02, 1e-9);
    EXPECT_NEAR(in.Minimum + in.Maximum, 100, 1e-9);
    const TAxisRange out = ZoomRange({0, 100}, WheelZoomOutPercent);
    EXPECT_NEAR(out.Maximum - out.Minimum, 100 / 0.99, 1e-9);

    // The left axis shows its lower half: a custom axis 10..30 shows 10..20.
    const TAxisRange custom = FollowLeftAxisZoom({10, 30}, {-200, 200}, {-200, 0});
    // The visible part runs from 0 to 0.5 of the full left range, so the ends are 10 + 0 * 20 and
    // 10 + 0.5 * 20.
    EXPECT_DOUBLE_EQ(custom.Minimum, 10);
    EXPECT_DOUBLE_EQ(custom.Maximum, 20);
    // An axis without a range yet stays so.
    EXPECT_EQ(FollowLeftAxisZoom({0, 0}, {-200, 200}, {-200, 0}), (TAxisRange{0, 0}));
}

}  // namespace
