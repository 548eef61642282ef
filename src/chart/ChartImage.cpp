/*
 * Draws a chart into an image file with no window on screen. The data comes either from a file or
 * from a site download already in memory; both paths fill a TDataViewModel and meet in DrawView,
 * which sets up a TChartView, saves it and counts its axes. Failures come back as -1 with an error
 * text. A QApplication must exist before any rendering, which StartOffscreenChartDrawing can
 * arrange.
 */
#include "chart/ChartImage.h"

#include <QApplication>
#include <QString>
#include <algorithm>
#include <memory>

#include "chart/ChartView.h"
#include "sensors/UnitsUnit.h"
#include "viewing/model/ChartLayout.h"
#include "viewing/model/ChartOpening.h"

namespace {

// A null result is a normal outcome, for no file name as well as for a library that fails to load,
// so a bad unit library does not stop the picture.
std::unique_ptr<TUnits> LoadUnits(const std::string& file) {
    if (file.empty()) return nullptr;
    auto units = std::make_unique<TUnits>();
    try {
        units->LoadFromXMLFile(file);
    } catch (const std::exception&) {
        return nullptr;  // axis titles fall back to the unit names
    }
    return units;
}

}  // namespace

bool StartOffscreenChartDrawing() {
    if (!QCoreApplication::instance()) {
        // Has to be set before the QApplication is constructed, since Qt chooses its platform
        // plugin there.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // QApplication keeps references to argc and argv, so they are static to stay valid as long
        // as it does.
        static int argc = 1;
        static char name[] = "orvane";
        static char* argv[] = {name, nullptr};
        // Lives until the process ends: destroyed among the static objects at exit
        // it would outlive the Qt state it needs.
        new QApplication(argc, argv);
    }
    return CanDrawCharts();
}

// The cast gives null both when no application exists and when the running one is not a
// QApplication.
bool CanDrawCharts() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

namespace {

// Series not in `channels` hidden (all shown when it is empty), then the view drawn
// and written as the request says.
int DrawView(TDataViewModel& view, const TSiteDownload& site, bool multipleAxes,
             const TChartImageRequest& request, std::string& error) {
    // Channels count from 1 and indexes from 0: with four series and channels 1 and 3, the series
    // at indexes 1 and 3 become inactive, and ShowChart then hides them and leaves them out of the
    // legend.
    if (!request.Channels.empty())
        for (size_t i = 0; i < view.MainChart.Series.size(); ++i)
            view.MainChart.Series[i].Active =
                std::find(request.Channels.begin(), request.Channels.end(), static_cast<int>(i + 1)) !=
                request.Channels.end();
    const std::unique_ptr<TUnits> units = LoadUnits(request.UnitsFile);
    const TChartAxesLayout layout = LayoutChartAxes(site.ChartSeriesControls, site.ChartAxes, units.get());
    const int width = request.Width > 0 ? request.Width : 1000;
    const int height = request.Height > 0 ? request.Height : 600;
    TChartView chart;
    chart.resize(width, height);
    chart.ShowChart(view.MainChart, multipleAxes ? &layout : nullptr);
    // Must follow ShowChart, which creates the graphs this reads and ends by resetting the zoom.
    // Days of 0.5 shows the last twelve hours.
    if (request.Days > 0) chart.ShowLastDays(request.Days);
    QString message;
    const QString out = QString::fromStdString(request.OutFile);
    // SaveImageAs compares against upper-case names, hence toUpper: "png" works as "PNG".
    const bool ok = request.Format.empty()
                        ? chart.SaveImage(out, width, height, message)
                        : chart.SaveImageAs(out, QString::fromStdString(request.Format).toUpper(), width,
                                            height, message);
    if (!ok) {
        error = message.toStdString();
        return -1;
    }
    // Axes come from the layout, not from the active series, so an axis whose series are all
    // hidden still counts. Without a layout the result is 1.
    return chart.VerticalAxisCount();
}

}  // namespace

int RenderChartImage(const TChartImageRequest& request, std::string& error) {
    TSiteDownload site;
    TDataViewModel view;
    const TChartOpenResult r = OpenFileIntoChart(request.DataFile, view, site, TChartViewOptions());
    if (!r.Ok) {
        error = r.ErrorMessage;
        return -1;
    }
    const size_t count = view.MainChart.Series.size();
    // Checked before drawing, so a wrong number leaves no output file. With four series, channel 5
    // or 0 is refused.
    for (int c : request.Channels)
        if (c < 1 || static_cast<size_t>(c) > count) {
            error = request.DataFile + " has " + std::to_string(count) + " series; there is no series " +
                    std::to_string(c);
            return -1;
        }
    return DrawView(view, site, r.UseMultipleVerticalAxes, request, error);
}

int RenderSiteChartImage(const TSiteDownload& site, const TChartImageRequest& request,
                         std::string& error) {
    // ShowSiteDownload works on this copy, which leaves the caller's site alone; DrawView must get
    // the same copy, as it takes the axis settings from it.
    TSiteDownload shown = site;
    TDataViewModel view;
    const TChartOpenResult r = ShowSiteDownload(view, shown, "", TChartViewOptions());
    if (!r.Ok) {
        error = r.ErrorMessage;
        return -1;
    }
    // Without this check an empty chart would be drawn and saved as if it had succeeded.
    if (view.MainChart.Series.empty()) {
        error = "the site " + site.SiteFileName + " holds no data to draw";
        return -1;
    }
    return DrawView(view, shown, r.UseMultipleVerticalAxes, request, error);
}

// Format, Channels and Days keep their defaults.
int RenderChartImage(const std::string& dataFile, const std::string& outFile, int width, int height,
                     const std::string& unitsFile, std::string& error) {
    TChartImageRequest request;
    request.DataFile = dataFile;
    request.OutFile = outFile;
    request.Width = width;
    request.Height = height;
    request.UnitsFile = unitsFile;
    return RenderChartImage(request, error);
}
