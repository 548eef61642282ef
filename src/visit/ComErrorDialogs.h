#pragma once
// The two dialogs through which every logger operation reports a failed
// conversation, and the search for the logger on other serial ports.
//
// ShouldRetryOnComError(FirstSentence): asks whether to try again (true only when
// the logger was found on another port and the user switched to it).
// DisplayComError(FirstSentence): the final report; nothing is retried.
//
// Silent with the project option SuppressAllMessages; in scanner mode the error
// goes to the scanner's error handling instead of a question.

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "logger/link/ComErrorQuestions.h"

class TLoggerConnection;
class TPromptInterface;

// The link asks these itself when a memory read keeps failing.
class TComErrorDialogs : public TComErrorQuestions {
public:
    TComErrorDialogs(TLoggerConnection& connection, TPromptInterface& prompt);

    bool ShouldRetryOnComError(const std::string& FirstSentence) override;
    void DisplayComError(const std::string& FirstSentence) override;

    // Searches the present ports (time-out: the direct settings' TimeOut in
    // seconds); > 0 found (FoundPortName() tells where), -1 timed out, -2
    // cancelled (the running operation was cancelled; the cancel stays).
    int FindNewComPort();
    // The same over COM1 ... COM256.
    int FindNewComPortDeepSearch();
    const std::string& FoundPortName() const { return FFoundPortName; }
    // False while port-search threads run (any thread may ask).
    bool SafeToTerminateApplication() const { return FSafeToTerminate; }

    // The ports searched by FindNewComPort (default: the present serial ports).
    std::function<std::vector<std::string>()> PresentPorts;
    // Time-out per port in ms; 0 takes the direct settings' TimeOut x 1000.
    int PortTimeOutMs = 0;
    // Scanner error handling for a retry question (default: the message sink's
    // warning, which the scanner form logs, and the scanner queue emptied).
    std::function<void(const std::string&)> OnScannerError;
    // Resets the monitoring controls before a final report (window only).
    std::function<void()> OnResetMonitoring;
    // Ends the program after a scanner error has been reported.
    std::function<void()> OnTerminate;

private:
    int Search(const std::vector<std::string>& ports);
    // Common part of both dialogs for a direct link; true when the user chose
    // to switch to a port where the logger answered.
    bool OfferFoundPort(const std::string& FirstSentence, bool final);

    TLoggerConnection& FConnection;
    TPromptInterface& FPrompt;
    std::string FFoundPortName;
    std::atomic<bool> FSafeToTerminate{true};
};
