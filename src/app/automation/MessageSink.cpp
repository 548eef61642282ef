/*
 * Routes the program's error, warning and information messages to where they belong in the current
 * way of running. Two sinks wrap others: one drops messages while a condition holds, the other
 * picks between a normal and a scanner sink. The remaining two are end points, one writing
 * labelled lines to a stream and one logging for unattended scans. In the scanner sink an error
 * also ends the run, while warnings and information are just logged.
 */
#include "app/automation/MessageSink.h"

#include <ostream>

#include "app/automation/ApplicationState.h"
#include "app/automation/ProgramRunner.h"
#include "app/automation/ScannerLog.h"

TSuppressibleMessageSink::TSuppressibleMessageSink(TMessageSink& inner,
                                                   std::function<bool()> suppressed)
    : FInner(inner), FSuppressed(std::move(suppressed)) {}

// The condition is asked again for each message, so it can change during a run. An empty function
// means nothing is suppressed.
void TSuppressibleMessageSink::DisplayError(const std::string& text) {
    if (!(FSuppressed && FSuppressed())) FInner.DisplayError(text);
}
void TSuppressibleMessageSink::DisplayWarning(const std::string& text) {
    if (!(FSuppressed && FSuppressed())) FInner.DisplayWarning(text);
}
void TSuppressibleMessageSink::DisplayInfo(const std::string& text) {
    if (!(FSuppressed && FSuppressed())) FInner.DisplayInfo(text);
}
void TSuppressibleMessageSink::DisplayComError(const std::string& text) {
    if (!(FSuppressed && FSuppressed())) FInner.DisplayComError(text);
}

// The stream is held by reference and must outlive the sink.
TCommandLineMessageSink::TCommandLineMessageSink(std::ostream& out) : FOut(out) {}

void TCommandLineMessageSink::DisplayError(const std::string& text) {
    // std::endl flushes, so the line is out even if the program stops right after it.
    FOut << "Error: " << text << std::endl;
}
void TCommandLineMessageSink::DisplayWarning(const std::string& text) {
    FOut << "Warning: " << text << std::endl;
}
void TCommandLineMessageSink::DisplayInfo(const std::string& text) {
    FOut << "Information: " << text << std::endl;
}

TModeMessageSink::TModeMessageSink(const TApplicationState& state, TMessageSink& normal,
                                   TMessageSink& scanner)
    : FState(state), FNormal(normal), FScanner(scanner) {}

// Chosen per message rather than at construction, so both sinks must stay alive as long as this
// one.
TMessageSink& TModeMessageSink::Current() const {
    return FState.RunningAsScanner() ? FScanner : FNormal;
}
void TModeMessageSink::DisplayError(const std::string& text) { Current().DisplayError(text); }
void TModeMessageSink::DisplayWarning(const std::string& text) { Current().DisplayWarning(text); }
void TModeMessageSink::DisplayInfo(const std::string& text) { Current().DisplayInfo(text); }
void TModeMessageSink::DisplayComError(const std::string& text) { Current().DisplayComError(text); }

TScannerMessageSink::TScannerMessageSink(TApplicationState& state, TScannerLog& log,
                                         TProgramStarter& starter, TScannerActions& actions)
    : FState(state), FLog(log), FStarter(starter), FActions(actions) {}

void TScannerMessageSink::Log(const std::string& text) {
    FLog.LogError(text, FState.ActiveProject, FState.SiteCalledText);
}

// Hangs up and starts the notification before logging, and asks for termination last, once the
// queue has been emptied. RequestTerminate is a call like the others, so control then goes back to
// whoever reported the error.
void TScannerMessageSink::Fail(const std::string& text, bool stopMonitoring) {
    if (stopMonitoring) FActions.StopMonitoring();
    FActions.HangUp();
    StartNotification(FStarter, FState.CommandHistory, FState.CurrentUpdateWebsiteScript,
                      FState.CurrentScannerProject, FState.CurrentScannerName,
                      FState.CurrentScanErrorWinScpScript);
    Log(text);
    FState.EmptyScannerQueue();
    FActions.RequestTerminate();
}

void TScannerMessageSink::DisplayError(const std::string& text) { Fail(text, true); }
// Unlike DisplayError, a COM error skips StopMonitoring; the rest of the shutdown is the same.
void TScannerMessageSink::DisplayComError(const std::string& text) { Fail(text, false); }
void TScannerMessageSink::DisplayWarning(const std::string& text) { Log(text); }
void TScannerMessageSink::DisplayInfo(const std::string& text) { Log(text); }
