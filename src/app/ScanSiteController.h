#pragma once
// Unattended site scanning: one SCANSITE command connects to a site, reads its
// status and current readings, downloads it, writes the site file, the PRN and
// CSV files, the current-readings file and a chart image, and starts the
// installation's notification program at every milestone. Errors go through the
// message sink, which in scanner mode logs, mails and ends the run.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/Edition.h"
#include "interaction/CommandLineParser.h"

class TApplicationState;
class TMessageSink;
class TProgramStarter;

// Raised by the logger side when the modem's port cannot be opened, or when the
// port is already open (another copy of the program uses it).
class EModemPortOpenError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
class EPortAlreadyOpenError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What a scan needs from the logger side (connections, status, readings, site
// download and the site file in memory).
class TScanLoggerSide {
public:
    virtual ~TScanLoggerSide() = default;
    // Reads the open project's telephony settings with `modemName` as the device.
    virtual void LoadModemConfigToProject(const std::string& modemName) = 0;
    virtual bool ConnectIfNeeded() = 0;
    virtual void HangUp() = 0;
    virtual bool UpdateConfig() = 0;            // logger status, progress 0-100
    virtual bool UpdateCurrentReadings() = 0;   // into the site download's logger block
    // The current-readings line from both monitor headers.
    virtual std::string CurrentReadingsLine(int64_t channelsPadded) = 0;
    virtual bool DownloadSiteFromLogger() = 0;  // progress 0-100
    virtual std::vector<uint8_t> SiteCsvBytes() = 0;
    virtual std::vector<uint8_t> SitePrnBytes() = 0;
    // Drops the PRN, CSV, chart-file, MIN, MAX, AVG, sensor and time-base-zero
    // parts of the site download and saves what is left as `fileName`.
    virtual void SaveScannedSiteFile(const std::string& fileName) = 0;
};

enum TScanPage { spMoreButtons, spConfiguration, spMonitor };

// The window's side of a scan; every call may do nothing (command-line runs).
class TScanView {
public:
    virtual ~TScanView() = default;
    virtual void SetCaption(const std::string&) {}
    virtual void SetAddressText(const std::string&) {}
    virtual void MoveWindow(std::optional<int32_t> top, std::optional<int32_t> left) {}
    virtual void ClearReadings() {}
    virtual void ShowPage(TScanPage) {}
    virtual void ShowProgress(const std::string& caption) {}
    virtual void HideProgress() {}
    // Series i of the main chart active exactly when bit i of the mask is set;
    // the bottom axis shows `days` days before its maximum.
    virtual void ShowChannels(int64_t channelsEnabled, double days) {}
    // Renders the main chart at the size given into `fileName` ("JPG" or "BMP").
    // False when this front end has no chart to render.
    virtual bool RenderChartImage(const std::string& imageType, int32_t width, int32_t height,
                                  const std::string& fileName) { return false; }
    virtual void RestoreChartAxis() {}
};

// Whether series `index` is shown for a ChannelsEnabled mask.
bool ChannelEnabled(int64_t channelsEnabled, size_t index);

// The current-readings file: nine empty lines, then the readings line.
std::string CurrentReadingsFileText(const std::string& readingsLine);

class TScanSiteController {
public:
    // `edition` names the program in the window caption of a scan.
    TScanSiteController(TApplicationState& state, TScanLoggerSide& logger, TScanView& view,
                        TMessageSink& messages, TProgramStarter& starter,
                        std::string scannerClientScript, TEdition edition);

    // True when the site was downloaded and its files written.
    bool ScanSite(const TScanSiteArguments& args);

private:
    void Notify(const TScanSiteArguments& args, const std::string& milestone);
    bool Scan(const TScanSiteArguments& args);
    void FinishSuccessfulScan(const TScanSiteArguments& args);

    TApplicationState& FState;
    TScanLoggerSide& FLogger;
    TScanView& FView;
    TMessageSink& FMessages;
    TProgramStarter& FStarter;
    std::string FScannerClientScript;
    TEdition FEdition;
};
