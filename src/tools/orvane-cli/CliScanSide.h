#pragma once
// SCANSITE lines of orvane-cli run: the scan's logger side over the CLI's site
// visit, its (window-less) view, and the scanner station around it: scanner
// settings, the scanner log, error mails and the notification program.
//
// In scanner mode an error is written to standard error and to the scanner log,
// mailed, announced with the scan-error script, and ends the command list.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "CliVisit.h"
#include "app/MailTransport.h"
#include "interaction/MessageSink.h"
#include "app/ScannerMessageSink.h"
#include "util/ProgramRunner.h"
#include "app/ScanSiteController.h"
#include "app/ScannerLog.h"
#include "app/ScannerSettings.h"

class TCliScanSide : public TScanLoggerSide {
public:
    TCliScanSide(TCliLoggerSession& session, TCliVisit& visit) : FSession(session), FVisit(visit) {}

    void LoadModemConfigToProject(const std::string& modemName) override;
    bool ConnectIfNeeded() override;
    void HangUp() override;
    bool UpdateConfig() override;
    bool UpdateCurrentReadings() override;
    std::string CurrentReadingsLine(int64_t channelsPadded) override;
    bool DownloadSiteFromLogger() override;
    std::vector<uint8_t> SiteCsvBytes() override;
    std::vector<uint8_t> SitePrnBytes() override;
    void SaveScannedSiteFile(const std::string& fileName) override;

private:
    TCliLoggerSession& FSession;
    TCliVisit& FVisit;
};

// The window's part of a scan without a window: the address text goes to the
// visit, progress captions to the progress line, and the chart image is drawn
// offscreen from the downloaded site's data with the series and days the scan
// shows (a build without the chart makes none and says so on standard error).
class TCliScanView : public TScanView {
public:
    TCliScanView(TCliLoggerSession& session, TCliVisit& visit) : FSession(session), FVisit(visit) {}
    void SetAddressText(const std::string& text) override { FVisit.AddressText = text; }
    void ShowProgress(const std::string& caption) override;
    void ShowChannels(int64_t channelsEnabled, double days) override {
        FChannelsEnabled = channelsEnabled;
        FDays = days;
    }
    bool RenderChartImage(const std::string& imageType, int32_t width, int32_t height,
                          const std::string& fileName) override;

private:
    TCliLoggerSession& FSession;
    TCliVisit& FVisit;
    int64_t FChannelsEnabled = -1;  // every series
    double FDays = 0;               // every reading
};

// The scanner station of this run: "scanner.ini" of the program folder, the log
// and mails, the notification program started as a process of its own, and the
// message sink that switches to the scanner's handling with the first scan.
class TCliScannerStation : public TScannerActions {
public:
    TCliScannerStation(TCliLoggerSession& session, TCliVisit& visit);

    TProgramStarter& Starter() { return FStarter; }
    // The station's client script (scannerClient.py in its folder).
    std::string ClientScript() const { return FSettings.ScannerFolder + "scannerClient.py"; }
    // Set once a scanner error ended the run.
    bool TerminateRequested() const { return FTerminate; }

    // What a scanner error does here: hang up, and end the list.
    void HangUp() override;
    void RequestTerminate() override { FTerminate = true; }

private:
    // Errors go to standard error as well as to the scanner.
    class TBothSinks : public TMessageSink {
    public:
        TBothSinks(TMessageSink& first, TMessageSink& second) : FFirst(first), FSecond(second) {}
        void DisplayError(const std::string& t) override { FFirst.DisplayError(t), FSecond.DisplayError(t); }
        void DisplayWarning(const std::string& t) override { FFirst.DisplayWarning(t), FSecond.DisplayWarning(t); }
        void DisplayInfo(const std::string& t) override { FFirst.DisplayInfo(t), FSecond.DisplayInfo(t); }
        void DisplayComError(const std::string& t) override {
            FFirst.DisplayComError(t), FSecond.DisplayComError(t);
        }

    private:
        TMessageSink& FFirst;
        TMessageSink& FSecond;
    };

    TCliVisit& FVisit;
    TScannerSettings FSettings;
    std::unique_ptr<TMailTransport> FTransport;
    std::unique_ptr<TScannerLog> FLog;
    TSpawnProgramStarter FStarter;
    std::unique_ptr<TScannerMessageSink> FScannerSink;
    std::unique_ptr<TBothSinks> FBoth;
    std::unique_ptr<TModeMessageSink> FMode;
    bool FTerminate = false;
};
