/*
 * Turns a downloaded site into an image file by handing the chart module the site as text, a
 * description of the picture and a buffer for an error message. Preparing and drawing both get the
 * module from OpenChartModule. Preparing comes before the logger session and keeps the started
 * module in Started, which finishing uses to stop it; drawing does not look at Started.
 */
#include "CliScanChart.h"

#include <fstream>
#include <iterator>
#include <vector>

#include "CliChartLoader.h"
#include "app/ScanSiteController.h"
#include "util/StringUtils.h"

namespace {

const TCliChartModule* Started = nullptr;

}  // namespace

void PrepareScanChartDrawing(const std::string& commandListFile) {
    std::ifstream in(commandListFile, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The search ignores case and covers the whole text, so SCANSITE within a longer word or a
    // remark starts the widgets too. A file that cannot be read gives an empty text and returns
    // here.
    if (UpperCase(text).find("SCANSITE") == std::string::npos) return;
    std::string error;
    if (const TCliChartModule* module = OpenChartModule(error)) {
        module->Start();
        Started = module;
    }
}

void FinishScanChartDrawing() {
    if (Started) Started->Stop();
    Started = nullptr;
}

bool DrawScanChartImage(const TSiteDownload& site, const std::string& imageType, int32_t width,
                        int32_t height, const std::string& fileName, int64_t channelsEnabled, double days,
                        const std::string& unitsFile, std::string& error) {
    const TCliChartModule* module = OpenChartModule(error);
    if (!module) return false;
    std::vector<int> channels;
    // Bit 0 stands for channel 1 and bit 63 for channel 64: a mask of 5 gives the list 1, 3.
    for (size_t i = 0; i < 64; ++i)
        if (ChannelEnabled(channelsEnabled, i)) channels.push_back(static_cast<int>(i + 1));
    // No series enabled: none shown (an empty list would show them all).
    if (channels.empty()) channels.push_back(0);
    // The picture holds bare pointers into fileName, imageType, channels and unitsFile, so these
    // must stay alive and unchanged until DrawSite returns.
    TCliChartPicture picture{};
    picture.OutFile = fileName.c_str();
    picture.Format = imageType.c_str();
    picture.Width = width;
    picture.Height = height;
    picture.Channels = channels.data();
    picture.ChannelCount = channels.size();
    picture.Days = days;
    picture.UnitsFile = unitsFile.c_str();
    // The site crosses as the text of a site file holding what the chart shows:
    // the processed files (the RAW data and the rest stay here).
    TSiteDownload shown;
    shown.SiteFileName = site.SiteFileName;
    shown.Logger = site.Logger;
    for (auto member : {&TSiteDownloadFiles::Prn, &TSiteDownloadFiles::Tbz, &TSiteDownloadFiles::Min,
                        &TSiteDownloadFiles::Max, &TSiteDownloadFiles::Avg})
        shown.Files.*member = site.Files.*member;
    const std::string text = shown.SaveToText();
    char message[ChartErrorSize] = {0};
    if (module->DrawSite(text.data(), text.size(), site.SiteFileName.c_str(), &picture, message, sizeof message) >= 0)
        return true;
    error = message;
    return false;
}
