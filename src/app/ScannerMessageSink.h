#pragma once
// The scanner's form of the message operations, and the scanner installation's
// notification program.

#include <string>

#include "interaction/MessageSink.h"

class TApplicationState;
class TCommandHistory;
class TProgramStarter;
class TScannerLog;

// What a scanner error does beyond logging; the window stops monitoring and
// hangs up, every front end ends its run at the next turn of its event loop.
class TScannerActions {
public:
    virtual ~TScannerActions() = default;
    virtual void StopMonitoring() {}
    virtual void HangUp() {}
    virtual void RequestTerminate() = 0;
};

// Scanner mode: warnings and information only go to the scanner log; an error
// stops monitoring, hangs up, starts the notification program with the
// scan-error script, logs, empties the queue and ends the program.
class TScannerMessageSink : public TMessageSink {
public:
    TScannerMessageSink(TApplicationState& state, TScannerLog& log, TProgramStarter& starter,
                        TScannerActions& actions);
    void DisplayError(const std::string& text) override;
    void DisplayWarning(const std::string& text) override;
    void DisplayInfo(const std::string& text) override;
    void DisplayComError(const std::string& text) override;

private:
    void Fail(const std::string& text, bool stopMonitoring);
    void Log(const std::string& text);

    TApplicationState& FState;
    TScannerLog& FLog;
    TProgramStarter& FStarter;
    TScannerActions& FActions;
};

// The scanner installation's notification program: `script` with the project,
// the scanner name and the milestone's script as its three arguments. An empty
// script name starts nothing. Failures are recorded in the history.
bool StartNotification(TProgramStarter& starter, TCommandHistory& history,
                       const std::string& script, const std::string& projectName,
                       const std::string& scannerName, const std::string& milestone);
