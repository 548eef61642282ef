#pragma once
// A data file's chart as a picture, without a window: the file is opened into
// a view as the window opens it (viewing/model), drawn by the window's own chart
// and written as PNG, JPEG, BMP or PDF. Needs a QApplication (the offscreen
// platform will do).

#include <string>
#include <vector>

#include "projects/SiteDownloadUnit.h"

struct TChartImageRequest {
    std::string DataFile;  // .prn, .min, .max, .avg, .tbz, .csv, .lsf or .dcf
    std::string OutFile;
    // "PNG", "JPG", "BMP" or "PDF"; empty: by the extension of OutFile.
    std::string Format;
    int Width = 1000, Height = 600;
    // Series numbers from 1 in file order to show; empty shows every series.
    std::vector<int> Channels;
    // Above 0: only this many days before the latest reading (may be fractional).
    double Days = 0;
    std::string UnitsFile;  // the unit library for the axis titles; empty: unit names
};

// The number of vertical axes drawn, or -1 with `error` set (one line naming the file).
int RenderChartImage(const TChartImageRequest& request, std::string& error);

// The chart of a site download's data as the window shows it after a download
// (its PRN, or its TBZ, then MIN, MAX and AVG); `request.DataFile` is not used.
// Series numbers past the last series are left out (a scanner's channel mask
// names up to 64). The number of vertical axes drawn, or -1 with `error` set.
int RenderSiteChartImage(const TSiteDownload& site, const TChartImageRequest& request,
                         std::string& error);

// The file's whole chart by the extension of `outFile`; 0 for the default size.
int RenderChartImage(const std::string& dataFile, const std::string& outFile, int width,
                     int height, const std::string& unitsFile, std::string& error);

// For programs without windows: starts the offscreen widgets the chart draws with
// unless a Qt application already runs. Whether charts can be drawn now (false
// when the application that runs has no widgets).
bool StartOffscreenChartDrawing();
bool CanDrawCharts();
