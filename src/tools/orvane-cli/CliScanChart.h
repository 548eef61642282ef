#pragma once
// The chart image of a SCANSITE line, drawn with the window's chart without a
// window by the chart module (only in builds with the chart; the others make no
// image).

#include <cstdint>
#include <string>

#include "projects/SiteDownloadUnit.h"

// Before the logger session starts: a command list with a SCANSITE line gets the
// offscreen widgets the chart needs (Qt allows one application object, and the
// session would otherwise start one without widgets). A module that cannot be
// opened is remembered and named by the first image of the list.
void PrepareScanChartDrawing(const std::string& commandListFile);

// After the list and its logger session: the widgets started above closed.
void FinishScanChartDrawing();

// The site's chart as "JPG" or "BMP" of `width` x `height` into `fileName`: series
// i shown when bit i of `channelsEnabled` is set, the last `days` days before the
// latest reading (all of them when 0). False with `error`.
bool DrawScanChartImage(const TSiteDownload& site, const std::string& imageType, int32_t width,
                        int32_t height, const std::string& fileName, int64_t channelsEnabled, double days,
                        const std::string& unitsFile, std::string& error);
