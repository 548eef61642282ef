#include "CliScanChart.h"

#include <fstream>
#include <iterator>
#include <vector>

#include "app/ScanSiteController.h"
#include "chart/ChartImage.h"
#include "util/StringUtils.h"

void PrepareScanChartDrawing(const std::string& commandListFile) {
    std::ifstream in(commandListFile, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (UpperCase(text).find("SCANSITE") == std::string::npos) return;
    StartOffscreenChartDrawing();
}

bool DrawScanChartImage(const TSiteDownload& site, const std::string& imageType, int32_t width,
                        int32_t height, const std::string& fileName, int64_t channelsEnabled, double days,
                        const std::string& unitsFile, std::string& error) {
    if (!CanDrawCharts()) {
        error = "no chart can be drawn in this run";
        return false;
    }
    TChartImageRequest request;
    request.OutFile = fileName;
    request.Format = imageType;
    request.Width = width;
    request.Height = height;
    request.Days = days;
    request.UnitsFile = unitsFile;
    for (size_t i = 0; i < 64; ++i)
        if (ChannelEnabled(channelsEnabled, i)) request.Channels.push_back(static_cast<int>(i + 1));
    // No series enabled: none shown (an empty list would show them all).
    if (request.Channels.empty()) request.Channels.push_back(0);
    return RenderSiteChartImage(site, request, error) >= 0;
}
