// orvane-cli-chart.so: orvane-cli's chart pictures, drawn without a window by the
// window's own chart. Only the functions of CliChartModule.h are exported; the
// program opens the module when it draws (CliChartLoader.cpp).

#include "CliChartModule.h"

#include <QApplication>
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

#include "chart/ChartImage.h"
#include "projects/SiteDownloadUnit.h"

#define ORVANE_CLI_CHART_EXPORT __attribute__((visibility("default")))

namespace {

// Text longer than the buffer is cut to errorSize - 1 characters and still ends with a zero.
// Without a buffer the caller gets only the -1.
int Fail(char* error, size_t errorSize, const std::string& text) {
    if (error && errorSize > 0) std::snprintf(error, errorSize, "%s", text.c_str());
    return -1;
}

std::string Text(const char* text) { return text ? text : ""; }

// Copies the strings and series numbers, so the request no longer depends on the caller's memory.
// DataFile is left for OrvaneCliChartDrawFile to set; a site drawing has none.
TChartImageRequest RequestOf(const TCliChartPicture& picture) {
    TChartImageRequest request;
    request.OutFile = Text(picture.OutFile);
    request.Format = Text(picture.Format);
    request.Width = picture.Width;
    request.Height = picture.Height;
    if (picture.Channels) request.Channels.assign(picture.Channels, picture.Channels + picture.ChannelCount);
    request.Days = picture.Days;
    request.UnitsFile = Text(picture.UnitsFile);
    return request;
}

}  // namespace

extern "C" {

ORVANE_CLI_CHART_EXPORT int OrvaneCliChartInterface(void) { return ORVANE_CLI_CHART_INTERFACE; }

// Exceptions derived from std::exception are turned into a 0 here, as they must not travel through
// the C interface into the program.
ORVANE_CLI_CHART_EXPORT int OrvaneCliChartStart(void) {
    try {
        return StartOffscreenChartDrawing() ? 1 : 0;
    } catch (const std::exception&) {
        return 0;
    }
}

ORVANE_CLI_CHART_EXPORT void OrvaneCliChartStop(void) {
    // The cast gives null when no application exists or when it is a plain QCoreApplication, and
    // deleting null does nothing.
    delete qobject_cast<QApplication*>(QCoreApplication::instance());
}

ORVANE_CLI_CHART_EXPORT int OrvaneCliChartDrawFile(const char* dataFile, const TCliChartPicture* picture,
                                                   char* error, size_t errorSize) {
    try {
        TChartImageRequest request = RequestOf(*picture);
        request.DataFile = Text(dataFile);
        std::string message;
        // An application that already runs is reused, as Qt allows just one per process. Otherwise
        // the code below makes one for this drawing alone.
        if (QCoreApplication::instance()) {
            if (!CanDrawCharts()) return Fail(error, errorSize, "no chart can be drawn in this run");
            const int axes = RenderChartImage(request, message);
            return axes < 0 ? Fail(error, errorSize, message) : axes;
        }
        // Drawing needs no screen: the widgets start offscreen for this picture.
        // Qt's own notes (no runtime folder, fonts) are not the command's messages.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // Installed before the application is created, so notes written during its start are
        // filtered as well. Critical and fatal messages still reach standard error.
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (type == QtCriticalMsg || type == QtFatalMsg)
                std::fprintf(stderr, "orvane-cli chart: %s\n", text.toLocal8Bit().constData());
        });
        // QApplication keeps references to the count and the argument array, so both are declared
        // before it and outlive it.
        int qtArgc = 1;
        char name[] = "orvane-cli";
        char* qtArgv[] = {name, nullptr};
        // Destroyed when the function returns, so a second call finds no instance and sets one up
        // again.
        QApplication app(qtArgc, qtArgv);
        const int axes = RenderChartImage(request, message);
        return axes < 0 ? Fail(error, errorSize, message) : axes;
    } catch (const std::exception& e) {
        return Fail(error, errorSize, e.what());
    }
}

ORVANE_CLI_CHART_EXPORT int OrvaneCliChartDrawSite(const char* siteText, size_t siteTextSize,
                                                   const char* siteFileName, const TCliChartPicture* picture,
                                                   char* error, size_t errorSize) {
    try {
        // Unlike the file drawing, this one never creates an application itself, so it is refused
        // unless charts can already be drawn.
        if (!CanDrawCharts()) return Fail(error, errorSize, "no chart can be drawn in this run");
        TSiteDownload site;
        // The length is passed along with the text, so the site text needs no terminating zero.
        site.LoadFromText(std::string_view(siteText, siteTextSize), Text(siteFileName));
        std::string message;
        const int axes = RenderSiteChartImage(site, RequestOf(*picture), message);
        return axes < 0 ? Fail(error, errorSize, message) : axes;
    } catch (const std::exception& e) {
        return Fail(error, errorSize, e.what());
    }
}

}  // extern "C"
