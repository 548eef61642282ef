#pragma once
// The site visit as orvane-cli runs it: the application state, site download,
// sensor format and unit library a window would own, no questions (retry
// questions answer no, name collisions take the default suffixes), messages on
// standard error, and the session's connection around the operations that
// connect themselves.

#include <functional>
#include <iostream>
#include <vector>
#include <memory>
#include <string>

#include "CliLoggerSession.h"
#include "interaction/ApplicationState.h"
#include "interaction/MessageSink.h"
#include "interaction/PromptInterface.h"
#include "visit/SiteVisitController.h"
#include "projects/SiteDownloadUnit.h"
#include "sensors/SensorFormat.h"
#include "sensors/UnitsUnit.h"

// Passes every message on to the sink chosen last.
class TCliRoutedMessages : public TMessageSink {
public:
    explicit TCliRoutedMessages(TMessageSink& target) : FTarget(&target) {}
    void RouteTo(TMessageSink& target) { FTarget = &target; }
    void DisplayError(const std::string& text) override { FTarget->DisplayError(text); }
    void DisplayWarning(const std::string& text) override { FTarget->DisplayWarning(text); }
    void DisplayInfo(const std::string& text) override { FTarget->DisplayInfo(text); }
    void DisplayComError(const std::string& text) override { FTarget->DisplayComError(text); }

private:
    TMessageSink* FTarget;
};

class TCliVisit : public TVisitConnection {
public:
    // `unitsFile` empty: Units.xml of the program folder.
    TCliVisit(TCliLoggerSession& session, const std::string& unitsFile);

    // False with `error` set when the unit library cannot be read.
    bool Load(std::string& error);

    // The whole visit on the open link; prints the saved site file's full path as
    // the last line on standard output. 0 saved, 1 failed, 130 cancelled.
    int Download();
    // One of the visit's operations that connect by themselves (the data-only
    // download, the memory transfers): runs it, prints the full path of the file
    // it wrote as the last line on standard output. 0 done, 1 failed (one line
    // naming the reason), 130 cancelled.
    int Transfer(const std::function<bool(TSiteVisitController&)>& operation);

    bool ConnectIfNeeded() override;
    void DisconnectIfNeeded() override;

    TSiteVisitController& Controller() { return *FController; }
    TApplicationState& State() { return FState; }
    // What the visit reports goes here: standard error until RouteMessages
    // chooses another sink (the scanner's, for a command list that scans).
    TMessageSink& Messages() { return FMessages; }
    TMessageSink& CommandLineMessages() { return FSession.Messages(); }
    void RouteMessages(TMessageSink& sink) { FMessages.RouteTo(sink); }
    std::string AddressText;  // what ConnectIfNeeded opens
    bool JsonOutput = false;  // the site file's path is not printed (the caller's JSON names it)
    std::string LastSiteFile;  // full path of the site file the last Download saved, or ""
    std::string LastError;     // the line that reported the last Download's failure

private:
    TCliLoggerSession& FSession;
    std::string FUnitsFile;
    TApplicationState& FState;  // the session's: its connection keeps the link state there
    TSiteDownload FSite;
    std::unique_ptr<TOrmSensorFormat> FFormat;
    std::unique_ptr<TUnits> FUnits;
    TPolicyPrompt FPrompt;
    std::string FDeclinedRetry;  // the last retry question answered no
    TCliRoutedMessages FMessages;
    std::unique_ptr<TSiteVisitController> FController;
};
