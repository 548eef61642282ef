// The chart file: a view saved with its data opens again as the same view, and a
// damaged file is refused as a whole.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "support/ScratchFolder.h"
#include "util/FileUtils.h"
#include "viewing/model/ChartFile.h"
#include "viewing/model/ChartOpening.h"

namespace {

// Saves a charted site download as chart-file text, opens it again and compares the two views
// field by field, then damages such text in ten ways and expects each to be refused. TNorthView
// supplies the starting state for both parts: its constructor charts two data files and adds
// details that a plain load does not give. The damage cases share one parameterised test, in which
// a second TNorthView stands for the chart on screen and must come through the refusal unchanged.
std::string Fixture(const char* name) {
    return ReadFileText(fs::path(ORVANE_TEST_DATA) / "viewmodel" / name);
}

// The north PRN with its MIN companion, as a site file shows them: gaps (NFG),
// date-time points with labels, two units, several files in one view.
struct TNorthView {
    TDataViewModel View;
    TSiteDownload Site;
    TNorthView() {
        Site.Files.Prn.SetText(Fixture("north.prn"));
        Site.Files.Min.SetText(Fixture("north.min"));
        TChartViewOptions options;
        const TChartOpenResult r = ShowSiteDownload(View, Site, "", options);
        EXPECT_TRUE(r.Ok) << r.ErrorMessage;
        // A hidden series and an annotation with a tab, a backslash and a line break go beyond
        // what the load produces. The format itself uses tabs and CR LF, so such text returns
        // intact only if writer and reader agree on escaping.
        View.MainChart.Series[1].Active = false;
        View.MainChart.Annotations.push_back({"Pump\tstarted \\ here\r\nsecond line", 120, -4});
    }
};

// The ASSERT on the counts leaves this helper before the loop, because b is indexed by a's count.
// The calling test still goes on to its next series.
void ExpectSameSeries(const TChartSeries& a, const TChartSeries& b) {
    EXPECT_EQ(a.Title, b.Title);
    EXPECT_EQ(a.Color, b.Color);
    EXPECT_EQ(a.PenStyle, b.PenStyle);
    EXPECT_EQ(a.PenWidth, b.PenWidth);
    EXPECT_EQ(a.Active, b.Active);
    EXPECT_EQ(a.XIsDateTime, b.XIsDateTime);
    EXPECT_EQ(a.Labels, b.Labels);
    ASSERT_EQ(a.Count(), b.Count());
    for (size_t p = 0; p < a.Count(); ++p) {
        EXPECT_EQ(a.X[p], b.X[p]) << "point " << p;  // bit for bit
        // NaN is unequal even to itself, so a gap that was kept would fail EXPECT_EQ. A gap found
        // only in b fails in the else branch.
        if (std::isnan(a.Y[p])) EXPECT_TRUE(std::isnan(b.Y[p])) << "gap at point " << p;
        else EXPECT_EQ(a.Y[p], b.Y[p]) << "point " << p;
    }
}

TEST(ChartFile, RoundTripThroughAFileGivesTheSameView) {
    TNorthView saved;
    const TChartModel& before = saved.View.MainChart;
    ASSERT_GE(before.Series.size(), 6u);
    bool hasGap = false;
    for (double y : before.Series[0].Y) hasGap = hasGap || std::isnan(y);
    ASSERT_TRUE(hasGap) << "the fixture should hold a not-for-graphing cell";

    TScratchFolder scratch;
    const std::string file = (scratch / "north.dcf").string();
    std::string error;
    ASSERT_TRUE(SaveChartFile(file, saved.View, saved.Site, error)) << error;

    // A new view and site receive the file, so nothing that matches can be left over from the
    // saved ones.
    TDataViewModel view;
    TSiteDownload site;
    const TChartOpenResult r = OpenFileIntoChart(file, view, site, TChartViewOptions());
    ASSERT_TRUE(r.Ok) << r.ErrorMessage;
    EXPECT_EQ(site.GraphFileType, "DCF");
    EXPECT_EQ(site.Files.Dcf.Text(), ReadFileText(file));
    EXPECT_EQ(view.MainChart.Title, before.Title);
    EXPECT_EQ(view.ChartTitleEdit, before.Title);
    EXPECT_EQ(view.MainChart.BottomAxisShowsPointLabels, before.BottomAxisShowsPointLabels);
    EXPECT_EQ(view.MainChart.Annotations, before.Annotations);
    ASSERT_EQ(view.MainChart.Series.size(), before.Series.size());
    for (size_t i = 0; i < before.Series.size(); ++i) {
        SCOPED_TRACE("series " + std::to_string(i));
        ExpectSameSeries(view.MainChart.Series[i], before.Series[i]);
    }
    const TSiteDownloadSeriesControls& a = saved.Site.ChartSeriesControls;
    const TSiteDownloadSeriesControls& b = site.ChartSeriesControls;
    // These lists hold one entry per series and tie it to its unit and axis; the chart's points
    // alone would not restore that.
    EXPECT_EQ(b.SensorNames, a.SensorNames);
    EXPECT_EQ(b.ChannelDescriptors, a.ChannelDescriptors);
    EXPECT_EQ(b.Units, a.Units);
    EXPECT_EQ(b.DimensionIndexes, a.DimensionIndexes);
    EXPECT_EQ(b.AssignedUnitIndexes, a.AssignedUnitIndexes);
    EXPECT_EQ(b.BaseUnitIndexes, a.BaseUnitIndexes);
    EXPECT_EQ(b.UTCOffset, a.UTCOffset);
    EXPECT_EQ(b.UTCOffsetFromLogger, a.UTCOffsetFromLogger);
    ASSERT_EQ(site.ChartAxes.size(), saved.Site.ChartAxes.size());
    for (size_t k = 0; k < site.ChartAxes.size(); ++k) {
        EXPECT_EQ(site.ChartAxes[k].EngUnit, saved.Site.ChartAxes[k].EngUnit);
        EXPECT_EQ(site.ChartAxes[k].BaseDimensionIndex, saved.Site.ChartAxes[k].BaseDimensionIndex);
        EXPECT_EQ(site.ChartAxes[k].AssignedUnitIndex, saved.Site.ChartAxes[k].AssignedUnitIndex);
    }
    // Saving the opened view again writes the same bytes.
    EXPECT_EQ(ChartFileText(view.MainChart, site.ChartSeriesControls, site.ChartAxes),
              ReadFileText(file));
}

// Apply edits a valid text in place. Name becomes part of the test name, where GoogleTest takes
// only letters, digits and underscores.
struct TDamage {
    const char* Name;
    std::function<void(std::string&)> Apply;
    const char* Reason;  // part of the message
};

class DamagedChartFile : public ::testing::TestWithParam<TDamage> {};

TEST_P(DamagedChartFile, IsRefusedWithAMessageAndTheViewKept) {
    TNorthView saved;
    // The text is valid until Apply runs, so the refusal comes from the damage alone.
    std::string text =
        ChartFileText(saved.View.MainChart, saved.Site.ChartSeriesControls, saved.Site.ChartAxes);
    GetParam().Apply(text);

    TNorthView shown;  // what is on screen must survive the refused file
    const size_t seriesBefore = shown.View.MainChart.Series.size();
    const std::string titleBefore = shown.View.MainChart.Title;
    const TChartOpenResult r = ShowChartFile(shown.View, shown.Site, "broken.dcf", text);
    EXPECT_FALSE(r.Ok);
    EXPECT_NE(r.ErrorMessage.find("broken.dcf"), std::string::npos) << r.ErrorMessage;
    EXPECT_NE(r.ErrorMessage.find(GetParam().Reason), std::string::npos) << r.ErrorMessage;
    EXPECT_EQ(r.ErrorMessage.find('\n'), std::string::npos) << "one line";
    EXPECT_EQ(shown.View.MainChart.Series.size(), seriesBefore);
    EXPECT_EQ(shown.View.MainChart.Title, titleBefore);
    // A reader that reset the site before checking the text would be caught here, even with the
    // series still in place.
    EXPECT_NE(shown.Site.GraphFileType, "DCF");
    EXPECT_FALSE(shown.Site.ChartAxes.empty());
}

// A pattern that is not found fails the test, instead of passing undamaged text on to the reader.
void ReplaceFirst(std::string& text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
}

// The reasons show which check must speak. Changing 11 to 17 leaves a valid number of equal
// length, so only the checksum can tell, while x1 must be reported as a bad value and not as a
// checksum error. HugeCount puts digits before the count already there, so 6 would read 999996,
// and must be refused by comparison with the file's size. 256 is one above the largest colour
// component.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedChartFile,
    ::testing::Values(
        TDamage{"Empty", [](std::string& t) { t.clear(); }, "ends too early"},
        TDamage{"NotAChartFile", [](std::string& t) { t = "\"DATALOGGER #:\",1234\r\n" + t; },
                "not an Orvane chart file"},
        TDamage{"CutShort", [](std::string& t) { t.resize(t.size() / 2); }, "line"},
        TDamage{"LastLineCut", [](std::string& t) { t.resize(t.size() - 4); }, "line"},
        TDamage{"NewerVersion", [](std::string& t) { ReplaceFirst(t, "Version=1", "Version=2"); },
                "version 2"},
        TDamage{"OneDigitChanged", [](std::string& t) { ReplaceFirst(t, "\t11\r\n", "\t17\r\n"); },
                "checksum"},
        TDamage{"ValueNotANumber", [](std::string& t) { ReplaceFirst(t, "\t11\r\n", "\tx1\r\n"); },
                "'x1' is not a number"},
        TDamage{"HugeCount", [](std::string& t) { ReplaceFirst(t, "Series=", "Series=99999"); },
                "larger than the file"},
        TDamage{"TextAfterTheEnd", [](std::string& t) { t += "more\r\n"; }, "after the end"},
        TDamage{"BadColour", [](std::string& t) { ReplaceFirst(t, "\t0\t0\t0\t", "\t0\t256\t0\t"); },
                "'256'"}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
