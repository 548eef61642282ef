// The chart page and its chart widget on the offscreen platform: drawing the
// sample data to a picture, several vertical axes, a chart file saved from the
// page opening back into the same view, zoom undo, and the page in the window.

#include <gtest/gtest.h>

#include <QImage>
#include <QMenu>
#include <string>
#include <vector>

#include "GuiFixture.h"
#include "gui/ChartPage.h"
#include "gui/ChartView.h"
#include "interaction/MessageSink.h"
#include "util/FileUtils.h"

namespace {

class TRecordingMessages : public TMessageSink {
public:
    void DisplayError(const std::string& text) override { Errors.push_back(text); }
    void DisplayWarning(const std::string& text) override { Warnings.push_back(text); }
    void DisplayInfo(const std::string&) override {}
    std::vector<std::string> Errors, Warnings;
};

const std::string SamplePrn = std::string(ORVANE_SOURCE_DIR) + "/data/Samples/Sample_GV.prn";
const std::string NorthPrn = std::string(ORVANE_TEST_DATA) + "/viewmodel/north.prn";

class ChartPageTest : public ::testing::Test {
protected:
    void SetUp() override { EnsureGuiApplication(); }
    TScratchFolder Scratch;
};

TEST_F(ChartPageTest, SamplePrnRendersToAPictureWithOneAxisPerUnit) {
    struct TCase {
        std::string Data;
        int Axes;  // Sample: V, "-" and Status; north: C, mm and Status
    } cases[] = {{SamplePrn, 3}, {NorthPrn, 3}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Data);
        const std::string png = (Scratch / "chart.png").string();
        std::string error;
        EXPECT_EQ(RenderChartImage(c.Data, png, 640, 400, "", error), c.Axes) << error;
        QImage image(QString::fromStdString(png));
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), QSize(640, 400));
        // Lines were drawn: a good part of the picture is not background.
        int coloured = 0;
        for (int y = 0; y < image.height(); y += 2)
            for (int x = 0; x < image.width(); x += 2) {
                const QColor p = image.pixelColor(x, y);
                if (p.red() != p.green() || p.green() != p.blue()) ++coloured;
            }
        EXPECT_GT(coloured, 200);
    }
    std::string error;
    const std::string pdf = (Scratch / "chart.pdf").string();
    EXPECT_EQ(RenderChartImage(SamplePrn, pdf, 800, 500, "", error), 3) << error;
    EXPECT_EQ(ReadFileText(pdf).substr(0, 5), "%PDF-");
    EXPECT_EQ(RenderChartImage(SamplePrn, (Scratch / "chart.gif").string(), 0, 0, "", error), -1);
    EXPECT_NE(error.find(".png"), std::string::npos) << error;
    EXPECT_EQ(RenderChartImage((Scratch / "none.prn").string(), pdf, 0, 0, "", error), -1);
    EXPECT_NE(error.find("none.prn"), std::string::npos) << error;
}

TEST_F(ChartPageTest, ChartFileSavedFromThePageOpensAsTheSameView) {
    TSiteDownload site;
    TRecordingMessages messages;
    TChartPage page(site, messages, nullptr, "");
    page.resize(1100, 700);
    page.show();
    ASSERT_TRUE(page.OpenFile(QString::fromStdString(NorthPrn)));
    EXPECT_EQ(messages.Warnings.size(), 1u) << "the power interruption";
    ASSERT_EQ(page.SeriesRowCount(), 3);
    auto* second = page.findChild<QCheckBox*>("SeriesControlCheckBox1");
    ASSERT_NE(second, nullptr);
    second->setChecked(false);
    page.MainChart().AddAnnotation("Pump started", QPoint(140, 90));
    const QStringList axes = page.MainChart().VerticalAxisTitles();
    EXPECT_EQ(axes.size(), 3);

    const QString dcf = QString::fromStdString((Scratch / "north.dcf").string());
    ASSERT_TRUE(page.SaveChartFile(dcf));

    TSiteDownload otherSite;
    TChartPage other(otherSite, messages, nullptr, "");
    other.resize(1100, 700);
    other.show();
    ASSERT_TRUE(other.OpenFile(dcf)) << (messages.Errors.empty() ? "" : messages.Errors.back());
    EXPECT_EQ(otherSite.GraphFileType, "DCF");
    EXPECT_EQ(other.MainChart().graphCount(), page.MainChart().graphCount());
    EXPECT_EQ(other.MainChart().VerticalAxisTitles(), axes);
    EXPECT_EQ(other.SeriesRowCount(), 3);
    EXPECT_FALSE(other.MainChart().graph(1)->visible());
    EXPECT_FALSE(other.findChild<QCheckBox*>("SeriesControlCheckBox1")->isChecked());
    ASSERT_EQ(other.MainChart().Annotations().size(), 1u);
    EXPECT_EQ(other.MainChart().Annotations()[0], (TChartAnnotation{"Pump started", 140, 90}));
    for (int g = 0; g < page.MainChart().graphCount(); ++g)
        EXPECT_EQ(other.MainChart().graph(g)->dataCount(), page.MainChart().graph(g)->dataCount());

    // A damaged chart file is refused with one message and the view stays.
    std::string text = ReadFileText(dcf.toStdString());
    text[text.size() / 2] ^= 1;
    const QString broken = QString::fromStdString(Scratch.Write("broken.dcf", text).string());
    messages.Errors.clear();
    EXPECT_FALSE(other.OpenFile(broken));
    ASSERT_EQ(messages.Errors.size(), 1u);
    EXPECT_NE(messages.Errors[0].find("broken.dcf"), std::string::npos);
    EXPECT_EQ(other.MainChart().graphCount(), page.MainChart().graphCount());
    EXPECT_EQ(other.SeriesRowCount(), 3);
}

TEST_F(ChartPageTest, ZoomCanBeUndoneStepByStep) {
    TChartView chart;
    chart.resize(600, 400);
    TSiteDownload site;
    TDataViewModel view;
    ASSERT_TRUE(OpenFileIntoChart(NorthPrn, view, site, TChartViewOptions()).Ok);
    chart.ShowChart(view.MainChart, nullptr);
    const QCPRange whole = chart.xAxis->range();
    chart.ZoomPercent(200);
    const QCPRange once = chart.xAxis->range();
    EXPECT_NEAR(once.size(), whole.size() / 2, whole.size() * 1e-9);
    chart.ZoomPercent(WheelZoomInPercent);
    EXPECT_TRUE(chart.UndoZoom());
    EXPECT_EQ(chart.xAxis->range(), once);
    EXPECT_TRUE(chart.UndoZoom());
    EXPECT_EQ(chart.xAxis->range(), whole);
    EXPECT_FALSE(chart.UndoZoom());
}

TEST_F(ChartPageTest, TheWindowShowsTheChartPageAndWiresItsMenuEntries) {
    TPageRegistry pages;
    RegisterStandardPages(pages);
    TMainWindowSetup setup = ScratchSetup(Scratch, edFull);
    setup.Pages = &pages;
    TMainWindow window(setup);
    EXPECT_NE(window.findChild<TChartPage*>(), nullptr);
    for (const TMenuEntryInfo& e : window.MenuEntries())
        if (e.Path.endsWith("Open Data") || e.Path.endsWith("New Graph"))
            EXPECT_TRUE(e.Wired) << e.Path.toStdString();
}

}  // namespace
