#pragma once
// What orvane-cli's chart module (orvane-cli-chart.so) offers. The pictures are
// drawn by the window's own chart, which needs the widgets, printing and the chart
// library: the module holds them, and orvane-cli opens it only when it draws, so
// no other command loads them at its start.
//
// The module has its own copies of the core libraries it is made of, and nothing
// in them is shared with the program: everything a drawing needs (the unit
// library, the site) is passed in, as plain C values.

#include <stddef.h>

// Changes whenever a function below or TCliChartPicture changes: a module of
// another build is refused instead of being called with the wrong arguments.
#define ORVANE_CLI_CHART_INTERFACE 2

extern "C" {

struct TCliChartPicture {
    const char* OutFile;
    const char* Format;     // "PNG", "JPG", "BMP" or "PDF"; "": by the extension of OutFile
    int Width, Height;      // pixels; 0: 1000 x 600
    const int* Channels;    // series numbers from 1 in file order; none: every series
    size_t ChannelCount;
    double Days;            // above 0: only this many days before the latest reading
    const char* UnitsFile;  // the unit library for the axis titles; "": unit names
};

// ORVANE_CLI_CHART_INTERFACE of the module.
typedef int (*TCliChartInterfaceFunction)(void);
// The offscreen widgets started for the rest of the process, before anything
// else starts a Qt application without them. 1 when charts can be drawn now.
typedef int (*TCliChartStartFunction)(void);
// The widgets of the start function closed when the drawings are done and
// nothing of Qt is in use any more: the font database and fontconfig let go of
// what they hold.
typedef void (*TCliChartStopFunction)(void);
// A data file's chart (.prn, .min, .max, .avg, .tbz, .csv, .lsf or .dcf) into the
// picture; the widgets live for this drawing only when none run. The number of
// vertical axes drawn, or -1 with one line in `error`.
typedef int (*TCliChartDrawFileFunction)(const char* dataFile, const TCliChartPicture* picture,
                                         char* error, size_t errorSize);
// The chart of a site as the window shows it after a download; the site comes as
// the text of its site file (`siteText`, `siteTextSize` bytes) and its name. Needs
// the widgets started (the start function). As above for the result.
typedef int (*TCliChartDrawSiteFunction)(const char* siteText, size_t siteTextSize,
                                         const char* siteFileName, const TCliChartPicture* picture,
                                         char* error, size_t errorSize);

}  // extern "C"

// The names the module exports them under.
#define ORVANE_CLI_CHART_INTERFACE_NAME "OrvaneCliChartInterface"
#define ORVANE_CLI_CHART_START_NAME "OrvaneCliChartStart"
#define ORVANE_CLI_CHART_STOP_NAME "OrvaneCliChartStop"
#define ORVANE_CLI_CHART_DRAW_FILE_NAME "OrvaneCliChartDrawFile"
#define ORVANE_CLI_CHART_DRAW_SITE_NAME "OrvaneCliChartDrawSite"
