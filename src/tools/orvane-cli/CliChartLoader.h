#pragma once
// Opens orvane-cli's chart module (CliChartModule.h) when a picture is drawn:
// beside the program (a build tree), else in the installed library folder
// relative to the program's own path. It stays open until the process ends.

#include <string>

#include "CliChartModule.h"

struct TCliChartModule {
    TCliChartStartFunction Start = nullptr;
    TCliChartStopFunction Stop = nullptr;
    TCliChartDrawFileFunction DrawFile = nullptr;
    TCliChartDrawSiteFunction DrawSite = nullptr;
};

// The module's functions, or nullptr with `error` set to one line with the
// loader's reason ("the chart module could not be loaded: ...").
const TCliChartModule* OpenChartModule(std::string& error);

// Room for a drawing's one-line error.
constexpr size_t ChartErrorSize = 4096;
