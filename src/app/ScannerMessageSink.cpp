/*
 * Turns displayed messages into scanner actions: warnings and information are logged, while errors
 * go through Fail, which also ends the run. The names and scripts used come from the shared
 * application state, so it has to describe the current site before a message arrives.
 * StartNotification serves both these errors and the scan's milestones, and leaves a history entry
 * for each outcome.
 */
#include "app/ScannerMessageSink.h"

#include "app/ScannerLog.h"
#include "interaction/ApplicationState.h"
#include "interaction/CommandHistory.h"
#include "util/ProgramRunner.h"

TScannerMessageSink::TScannerMessageSink(TApplicationState& state, TScannerLog& log,
                                         TProgramStarter& starter, TScannerActions& actions)
    : FState(state), FLog(log), FStarter(starter), FActions(actions) {}

void TScannerMessageSink::Log(const std::string& text) {
    FLog.LogError(text, FState.ActiveProject, FState.SiteCalledText);
}

void TScannerMessageSink::Fail(const std::string& text, bool stopMonitoring) {
    if (stopMonitoring) FActions.StopMonitoring();
    // Hanging up comes before Log, which sends a mail, so the connection is not held while the
    // mail is on its way.
    FActions.HangUp();
    StartNotification(FStarter, FState.CommandHistory, FState.CurrentUpdateWebsiteScript,
                      FState.CurrentScannerProject, FState.CurrentScannerName,
                      FState.CurrentScanErrorWinScpScript);
    Log(text);
    // The queue is emptied before the end is requested, because the run ends only at a later turn
    // of the event loop and waiting commands could otherwise still start.
    FState.EmptyScannerQueue();
    FActions.RequestTerminate();
}

void TScannerMessageSink::DisplayError(const std::string& text) { Fail(text, true); }
void TScannerMessageSink::DisplayComError(const std::string& text) { Fail(text, false); }
void TScannerMessageSink::DisplayWarning(const std::string& text) { Log(text); }
void TScannerMessageSink::DisplayInfo(const std::string& text) { Log(text); }

bool StartNotification(TProgramStarter& starter, TCommandHistory& history,
                       const std::string& script, const std::string& projectName,
                       const std::string& scannerName, const std::string& milestone) {
    if (script.empty()) {
        history.Record(" No notification program is set; " + milestone + " not announced.");
        return false;
    }
    std::string error;
    if (starter.StartProgram({script, projectName, scannerName, milestone}, &error)) {
        history.Record(" Started " + script + " " + projectName + " " + scannerName + " " + milestone);
        return true;
    }
    history.Record(" " + error);
    return false;
}
