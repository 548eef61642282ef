#pragma once
// The queue's commands carried out over the program's parts: PROJECT activates a
// registered project, SCANSITE scans a site, DOWNLOAD connects and downloads a
// logger, GEN chooses the logger generation, SET the connection address. The
// window and the command-line front end give it a TCommandTarget of their own.

#include <cstddef>
#include <functional>
#include <string>

#include "interaction/CommandQueue.h"
#include "util/DateTimeUtils.h"

class TMessageSink;
class TScanSiteController;

// What the commands act on.
class TCommandTarget {
public:
    virtual ~TCommandTarget() = default;
    // Every projects.ini entry whose Name equals `name` exactly becomes the active
    // project; false when there is none (nothing changes).
    virtual bool ActivateRegisteredProject(const std::string& name) = 0;
    // Puts the address into the connection address and applies it.
    virtual void ApplyAddress(const std::string& address) = 0;
    virtual void SelectGeneration(int generation) = 0;
    // The direct-connection baud rate of that generation in the open project.
    virtual void SetDirectBaudRate(int generation, int baudRate) = 0;
    virtual bool ConnectIfNeeded() = 0;
    virtual void DisconnectIfNeeded() = 0;
    virtual bool DownloadSiteFromLogger() = 0;  // progress 0-100
    virtual void ShowProgress(const std::string& caption) {}
    virtual void HideProgress() {}
    // The download-request indicator collects ":DL<time> " for each request.
    virtual void AppendDownloadIndicator(const std::string& text) {}
};

class TStandardCommandExecutor : public TCommandExecutor {
public:
    TStandardCommandExecutor(TCommandTarget& target, TScanSiteController& scanner,
                             TMessageSink& messages,
                             std::function<TDateTime()> clock = {});
    // Without a scanner: a SCANSITE line fails with `noScanReason`.
    TStandardCommandExecutor(TCommandTarget& target, TMessageSink& messages, std::string noScanReason);

    bool ActivateProject(const std::string& name) override;
    void ScanSite(const TScanSiteArguments& args) override;
    void Download(const TDownloadCommand& command) override;
    void SelectGeneration(int generation) override;
    void SetAddress(const TSetCommand& command) override;
    // Reported as an error: "line <n>: <line>: <message>" ("<line>: <message>"
    // while no line number is set).
    void CommandFailed(const std::string& line, const std::string& message) override;
    // The number (from 1) in its file of the line carried out next; 0 for none.
    void SetLineNumber(size_t number) { FLineNumber = number; }

protected:
    TScanSiteController& Scanner() { return *FScanner; }

private:
    TCommandTarget& FTarget;
    TScanSiteController* FScanner;
    std::string FNoScanReason;
    TMessageSink& FMessages;
    std::function<TDateTime()> FClock;
    size_t FLineNumber = 0;
};
