// The chart page and its chart widget on the offscreen platform: drawing the
// sample data to a picture, several vertical axes, a chart file saved from the
// page opening back into the same view, zoom undo, the time axis' UTC offset,
// unit conversion, the exports, and the page in the window.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProcess>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "GuiFixture.h"
#include "gui/ChartPage.h"
#include "chart/ChartView.h"
#include "interaction/MessageSink.h"
#include "util/FileUtils.h"
#include "viewing/model/ChartLayout.h"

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
const std::string CreekPrn = std::string(ORVANE_TEST_DATA) + "/viewmodel/creek.prn";
const std::string UnitsXml = std::string(ORVANE_SOURCE_DIR) + "/data/Units.xml";

// The chart of a data file as the page draws it, one axis per unit.
void ShowFile(TChartView& chart, const std::string& file) {
    TSiteDownload site;
    TDataViewModel view;
    const TChartOpenResult r = OpenFileIntoChart(file, view, site, TChartViewOptions());
    ASSERT_TRUE(r.Ok) << r.ErrorMessage;
    const TChartAxesLayout layout = LayoutChartAxes(site.ChartSeriesControls, site.ChartAxes, nullptr);
    chart.ShowChart(view.MainChart, &layout);
}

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

TEST_F(ChartPageTest, UnitAxesStandEightyPixelsApartWithTheLegendBelowThePlot) {
    // north: C on the left, mm on the right, Status on the left 80 pixels further out.
    TChartView chart;
    chart.resize(900, 500);
    ShowFile(chart, NorthPrn);
    chart.replot();
    QCPAxisRect* rect = chart.axisRect();
    EXPECT_EQ(rect->margins().left(), 170);
    EXPECT_EQ(rect->margins().right(), 90);
    const QList<QCPAxis*> left = rect->axes(QCPAxis::atLeft), right = rect->axes(QCPAxis::atRight);
    ASSERT_EQ(left.size(), 2);
    ASSERT_EQ(right.size(), 1);
    EXPECT_EQ(left[0]->label(), "C");
    EXPECT_EQ(left[0]->offset(), 0);
    EXPECT_EQ(left[1]->label(), "Status");
    EXPECT_EQ(left[1]->offset(), 80);
    EXPECT_EQ(right[0]->label(), "mm");
    EXPECT_TRUE(right[0]->tickLabels());
    EXPECT_FALSE(chart.legend->outerRect().intersects(rect->rect())) << "the legend covers the lines";
    EXPECT_TRUE(chart.legend->visible());

    // The right axis' title is drawn inside the picture: dark pixels in its column.
    const QImage image = chart.ToImage(900, 500);
    const int titleLeft = rect->right() + 50;
    int dark = 0;
    for (int x = titleLeft; x < image.width(); ++x)
        for (int y = rect->top(); y < rect->bottom(); ++y)
            if (qGray(image.pixel(x, y)) < 128) ++dark;
    EXPECT_GT(dark, 10);
}

TEST_F(ChartPageTest, AReadingBetweenTwoGapsIsDrawnAsADot) {
    // north's first air reading is followed by a not-for-graphing cell.
    TChartView chart;
    chart.resize(700, 450);
    ShowFile(chart, NorthPrn);
    EXPECT_EQ(chart.IsolatedPointCount(), 1);
    const QImage image = chart.ToImage(700, 450);
    const QCPGraph* air = chart.graph(0);
    const QCPGraphDataContainer::const_iterator first = air->data()->constBegin();
    const QPointF at = air->coordsToPixels(first->key, first->value);
    ASSERT_TRUE(image.rect().contains(at.toPoint()));
    // Just left of the reading: the ground line starts at the same place and
    // runs to the right, so only the dot can colour this pixel.
    const QColor dot = image.pixelColor(at.toPoint() - QPoint(2, 0)), pen = air->pen().color();
    EXPECT_LE(std::abs(dot.red() - pen.red()) + std::abs(dot.green() - pen.green()) +
                  std::abs(dot.blue() - pen.blue()),
              30)
        << dot.name().toStdString() << " is not the air series' " << pen.name().toStdString();
}

// A chart of many points has its graphs filled on two threads: every graph
// still gets its own series' points in time order, its isolated readings, and
// a chart shown afterwards replaces them all.
TEST_F(ChartPageTest, EveryGraphOfALargeChartHoldsItsOwnSeries) {
    auto makeModel = [](int seriesCount, int points, double offset) {
        TChartModel model;
        for (int i = 0; i < seriesCount; ++i) {
            TChartSeries s;
            s.Title = "S" + std::to_string(i);
            s.XIsDateTime = i % 2 == 0;
            for (int p = 0; p < points; ++p) s.Add(45000 + p / 1440.0, offset + i * 1000 + p);
            model.Series.push_back(std::move(s));
        }
        // A clock set back: the last readings come before the first ones.
        TChartSeries& back = model.Series[1];
        for (int p = 0; p < 10; ++p) back.Add(44000 + p / 1440.0, -p);
        // A reading between two gaps.
        TChartSeries& dot = model.Series[2];
        dot.AddGap(46000);
        dot.Add(46001, 7);
        dot.AddGap(46002);
        return model;
    };
    TChartView chart;
    chart.resize(600, 400);
    for (const TChartModel& model : {makeModel(7, 40000, 0), makeModel(5, 50000, 0.5)}) {
        chart.ShowChart(model, nullptr);
        ASSERT_EQ(chart.graphCount(), static_cast<int>(model.Series.size()));
        EXPECT_EQ(chart.IsolatedPointCount(), 1);
        for (size_t i = 0; i < model.Series.size(); ++i) {
            const TChartSeries& s = model.Series[i];
            const QSharedPointer<QCPGraphDataContainer> data = chart.graph(static_cast<int>(i))->data();
            ASSERT_EQ(static_cast<size_t>(data->size()), s.Count()) << s.Title;
            EXPECT_EQ(chart.graph(static_cast<int>(i))->name().toStdString(), s.Title);
            // In key order: a series set back is sorted, the others keep their order.
            std::vector<size_t> order(s.Count());
            for (size_t p = 0; p < order.size(); ++p) order[p] = p;
            std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return s.X[a] < s.X[b]; });
            int wrong = 0;
            for (size_t p = 0; p < order.size(); ++p) {
                const QCPGraphData& point = *data->at(static_cast<int>(p));
                const double x = s.X[order[p]], y = s.Y[order[p]];
                const double key = s.XIsDateTime ? (x - 25569.0) * 86400.0 : x;
                const bool same = std::isnan(y) ? std::isnan(point.value) : point.value == y;
                if (point.key != key || !same) ++wrong;
            }
            EXPECT_EQ(wrong, 0) << s.Title;
        }
        EXPECT_FALSE(chart.ToImage(600, 400).isNull());
    }
}

// A dense wide line (thinned by the chart library, drawn with a thin pen) is one
// unbroken line that still breaks where the data has a gap.
TEST_F(ChartPageTest, ADenseLineIsUnbrokenExceptAtItsGap) {
    TChartModel model;
    TChartSeries s;
    s.Title = "Level";
    s.Color = {200, 0, 0};
    s.PenWidth = 2;
    s.XIsDateTime = false;
    for (int p = 0; p < 20000; ++p) {
        if (p >= 12000 && p < 14000) s.AddGap(p);
        else s.Add(p, (p % 7) * 0.01);  // a few rows of pixels up and down in every column
    }
    model.Series.push_back(s);
    TChartView chart;
    chart.resize(800, 400);
    chart.ShowChart(model, nullptr);
    const QImage image = chart.ToImage(800, 400);
    const QCPGraph* graph = chart.graph(0);
    auto inkInColumn = [&](double key) {
        const int x = static_cast<int>(std::lround(graph->keyAxis()->coordToPixel(key)));
        for (int y = 0; y < image.height(); ++y) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 150 && c.green() < 100 && c.blue() < 100) return true;
        }
        return false;
    };
    int missing = 0;
    for (double key = 50; key < 11950; key += 10) missing += inkInColumn(key) ? 0 : 1;
    for (double key = 14050; key < 19950; key += 10) missing += inkInColumn(key) ? 0 : 1;
    EXPECT_EQ(missing, 0);
    for (double key = 12100; key < 13900; key += 50) EXPECT_FALSE(inkInColumn(key)) << key;
}

// A gap in dense data, wherever it falls within a pixel column: the chart
// library's thinning must keep the gap marker, or the line runs straight across.
TEST_F(ChartPageTest, AGapInDenseDataStaysOpenWhereverItFallsInAPixelColumn) {
    for (int gapStart = 12000; gapStart < 12040; gapStart += 3) {
        TChartModel model;
        TChartSeries s;
        s.Title = "Level";
        s.Color = {0, 0, 200};
        s.XIsDateTime = false;
        for (int p = 0; p < 20000; ++p) {
            if (p >= gapStart && p < gapStart + 2000) s.AddGap(p);
            else s.Add(p, 1.0 + (p % 5) * 0.01);
        }
        model.Series.push_back(s);
        TChartView chart;
        chart.resize(800, 400);
        chart.ShowChart(model, nullptr);
        const QImage image = chart.ToImage(800, 400);
        const QCPGraph* graph = chart.graph(0);
        int inked = 0;
        for (double key = gapStart + 100; key < gapStart + 1900; key += 25) {
            const int x = static_cast<int>(std::lround(graph->keyAxis()->coordToPixel(key)));
            for (int y = 0; y < image.height(); ++y) {
                const QColor c = image.pixelColor(x, y);
                if (c.blue() > 150 && c.red() < 100 && c.green() < 100) {
                    ++inked;
                    break;
                }
            }
        }
        EXPECT_EQ(inked, 0) << "the line crosses the gap starting at " << gapStart;
    }
}

TEST_F(ChartPageTest, AxisLimitsOfTheModelAreKept) {
    // The thaw estimate lengthens the time axis and brings zero into view.
    TChartModel model;
    TChartSeries s;
    s.Title = "Ground";
    for (int d = 0; d < 5; ++d) s.Add(40000 + d, 5 + d);
    model.Series.push_back(s);
    model.BottomAxisMaximum = 40004.0 + 6;
    model.LeftAxisMinimum = -2.0;
    TChartView chart;
    chart.resize(600, 400);
    chart.ShowChart(model, nullptr);
    EXPECT_DOUBLE_EQ(chart.xAxis->range().upper, (40010.0 - 25569.0) * 86400.0);
    EXPECT_DOUBLE_EQ(chart.yAxis->range().lower, -2.0);
}

TEST_F(ChartPageTest, UTCOffsetChoiceMovesTheTimeAxis) {
    TSiteDownload site;
    TRecordingMessages messages;
    TChartPage page(site, messages, nullptr, "");
    page.resize(1100, 700);
    ASSERT_TRUE(page.OpenFile(QString::fromStdString(NorthPrn)));
    auto keys = [&] {
        std::vector<double> out;
        for (auto it = page.MainChart().graph(1)->data()->constBegin(); it != page.MainChart().graph(1)->data()->constEnd(); ++it)
            out.push_back(it->key);
        return out;
    };
    const std::vector<double> logger = keys();
    ASSERT_FALSE(logger.empty());
    auto* text = page.findChild<QLineEdit*>("UTCOffsetEdit");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), "-05:00");

    // Logger time (UTC-05:00) to UTC: every point five hours later.
    page.SetUTCOffsetSource(usCustom);
    EXPECT_TRUE(text->isEnabled());
    ASSERT_TRUE(page.SetCustomUTCOffset("+00:00"));
    const std::vector<double> utc = keys();
    ASSERT_EQ(utc.size(), logger.size());
    for (size_t i = 0; i < utc.size(); ++i) EXPECT_NEAR(utc[i] - logger[i], 5 * 3600.0, 1e-3) << i;
    EXPECT_FALSE(page.SetCustomUTCOffset("five"));
    EXPECT_EQ(keys(), utc);
    page.SetUTCOffsetSource(usLogger);
    const std::vector<double> back = keys();
    for (size_t i = 0; i < back.size(); ++i) EXPECT_NEAR(back[i], logger[i], 1e-3) << i;
    EXPECT_FALSE(text->isEnabled());
}

TEST_F(ChartPageTest, ChoosingAnotherUnitConvertsThePrnAndShowsItAgain) {
    const std::string prn = Scratch.Write("creek.prn", ReadFileText(CreekPrn)).string();
    TSiteDownload site;
    TRecordingMessages messages;
    TChartPage page(site, messages, nullptr, UnitsXml);
    page.resize(1100, 700);
    ASSERT_TRUE(page.OpenFile(QString::fromStdString(prn)));
    auto* combo = page.findChild<QComboBox*>("SeriesControlComboBox0");
    ASSERT_NE(combo, nullptr);
    EXPECT_GE(combo->findText("Kelvin (K)"), 1);
    ASSERT_TRUE(page.ConvertUnit(0, "Kelvin (K)")) << (messages.Errors.empty() ? "" : messages.Errors.back());
    EXPECT_NE(ReadFileText(prn).find("  283.1500"), std::string::npos);
    EXPECT_EQ(site.ChartSeriesControls.AssignedUnitIndexes.at(0), "02");
    EXPECT_EQ(page.MainChart().graph(0)->name().toStdString(), "Water (K)");
    EXPECT_NEAR(page.MainChart().graph(0)->data()->constBegin()->value, 283.15, 1e-9);
    EXPECT_TRUE(messages.Errors.empty());
}

TEST_F(ChartPageTest, ANameTypedInASeriesRowRetitlesTheLegendAndTheFile) {
    const std::string prn = Scratch.Write("creek.prn", ReadFileText(CreekPrn)).string();
    TSiteDownload site;
    TRecordingMessages messages;
    TChartPage page(site, messages, nullptr, UnitsXml);
    page.resize(1100, 700);
    ASSERT_TRUE(page.OpenFile(QString::fromStdString(prn)));
    auto* edit = page.findChild<QLineEdit*>("SeriesControlEdit1");
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), "Level");
    edit->setText("Tide");
    emit edit->editingFinished();
    QApplication::processEvents();  // the rename runs after the edit's own signal
    EXPECT_EQ(page.MainChart().graph(1)->name(), "Tide (m)");
    EXPECT_NE(ReadFileText(prn).find("\"Tide    \""), std::string::npos);
    auto* rebuilt = page.findChild<QLineEdit*>("SeriesControlEdit1");
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_EQ(rebuilt->text(), "Tide");
    EXPECT_TRUE(messages.Errors.empty());
}

TEST_F(ChartPageTest, ExportsWriteTheirFilesAndHandThemToTheSystem) {
    TSiteDownload site;
    TRecordingMessages messages;
    TChartPage page(site, messages, nullptr, "");
    page.resize(1100, 700);
    page.show();
    std::vector<QString> opened;
    page.SetSystemOpener([&](const QString& f) { return opened.push_back(f), true; });
    ASSERT_TRUE(page.OpenFile(QString::fromStdString(NorthPrn)));
    site.Files.Raw.SetText("RAW BYTES");

    // The spreadsheet gets a temporary CSV with the readings in it.
    ASSERT_TRUE(page.OpenInSpreadsheet()) << (messages.Errors.empty() ? "" : messages.Errors.back());
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_TRUE(opened[0].contains("TemporaryCSVFileForExcel"));
    EXPECT_NE(ReadFileText(opened[0].toStdString()).find("13.5000"), std::string::npos);
    std::filesystem::remove(opened[0].toStdString());

    // The chart as PDF, opened afterwards.
    const QString pdf = QString::fromStdString((Scratch / "north_CHART.pdf").string());
    ASSERT_TRUE(page.SaveChartPdf(pdf));
    EXPECT_EQ(opened.back(), pdf);
    EXPECT_EQ(ReadFileText(pdf.toStdString()).substr(0, 5), "%PDF-");

    // The view's data file, or the site's RAW data for a .raw name.
    struct TCase {
        std::string Name, Content;
    } cases[] = {{"copy.prn", ReadFileText(NorthPrn)}, {"copy.RAW", "RAW BYTES"}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string file = (Scratch / c.Name).string();
        ASSERT_TRUE(page.SaveDataFile(QString::fromStdString(file)));
        EXPECT_EQ(ReadFileText(file), c.Content);
    }

    // The clipboard gets the chart as it is on the screen.
    page.CopyChartToClipboard();
    const QImage copied = QApplication::clipboard()->image();
    EXPECT_EQ(copied.size(), page.MainChart().size());

    // Printing draws the chart on the page.
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    const std::string printed = (Scratch / "printed.pdf").string();
    printer.setOutputFileName(QString::fromStdString(printed));
    page.PrintChart(printer);
    EXPECT_GT(std::filesystem::file_size(printed), 1000u);
    std::unique_ptr<QPrintPreviewDialog> preview(page.MakePrintPreview());
    EXPECT_NE(preview, nullptr);
}

TEST_F(ChartPageTest, TheCommandLineImageIsDrawnByTheWindowProgram) {
    // orvane FILE /i TYPE WIDTH HEIGHT OUTPUT: the picture in the type asked for,
    // whatever the output is called, and the program ends.
    struct TCase {
        const char* Type;
        const char* Out;
        const char* Format;
    } cases[] = {{"JPG", "sample.jpg", "JPEG"}, {"bmp", "sample.picture", "BMP"}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Type);
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("ORVANE_HOME", QString::fromStdString((Scratch / "home").string()));
        program.setProcessEnvironment(env);
        const QString out = QString::fromStdString((Scratch / c.Out).string());
        program.start(QString(ORVANE_BIN_DIR) + "/orvane",
                      {QString::fromStdString(SamplePrn), "/i", c.Type, "320", "200", out});
        ASSERT_TRUE(program.waitForFinished(60000));
        EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
        QImage image;
        ASSERT_TRUE(image.load(out, c.Format));
        EXPECT_EQ(image.size(), QSize(320, 200));
    }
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
