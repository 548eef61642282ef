#pragma once
// What orvane-cli writes on standard error, shared by every command:
//   progress   one updating line with percent and step on a terminal, one line
//              per step on a pipe, nothing at all with --quiet;
//   messages   one line each, "orvane-cli COMMAND: text"; a warning reads
//              "orvane-cli COMMAND: warning: text" and is listed again in the
//              closing summary of a command that succeeds.
// Messages come from the worker thread and the main thread; every line is
// written whole, after ending an open progress line.

#include <mutex>
#include <string>
#include <vector>

#include "interaction/MessageSink.h"
#include "interaction/PromptInterface.h"

// Set once by main from the global --quiet option.
void SetCliQuiet(bool quiet);
// The answers to questions in the middle of an operation (--answers yes|no|default),
// for every prompt of the run.
void SetCliAnswers(TAnswerPolicy answers);
TAnswerPolicy CliAnswers();
bool CliQuiet();

// Shows a step of the running operation (see above).
void ShowCliProgress(int percent, const std::string& step);
// Ends an open progress line (the operation is over).
void EndCliProgress();
// Writes one line on standard error, ending an open progress line first.
void WriteCliLine(const std::string& text);

// The messages of one command. Errors and com errors are shown at once, unless
// a caller collects them (Collect) to make one line of them with what it knows
// about the files that were kept.
class TCliMessages : public TMessageSink {
public:
    explicit TCliMessages(std::string command) : FCommand(std::move(command)) {}

    void DisplayError(const std::string& text) override { Error(text); }
    void DisplayWarning(const std::string& text) override { Warning(text); }
    void DisplayInfo(const std::string& text) override;

    // "orvane-cli COMMAND: text" (or held while collecting).
    void Error(const std::string& text);
    // The error line only when no error has been shown or held yet: a failure
    // reports its first reason, not a summary of it as well.
    void Fail(const std::string& text);
    void Warning(const std::string& text);

    // From Collect on, errors are held instead of shown; Collected returns and
    // forgets them and shows errors at once again.
    void Collect();
    std::vector<std::string> Collected();
    // The one line that reports collected errors (already counted).
    void WriteHeld(const std::string& text);
    // The error lines written so far (without "orvane-cli COMMAND: ").
    std::vector<std::string> ErrorLines() const;

    int ErrorCount() const;
    std::vector<std::string> Warnings() const;
    // After a command that succeeded: "orvane-cli COMMAND: done with N warning(s):"
    // and each warning again, when there were any.
    void Summary() const;

private:
    std::string FCommand;
    mutable std::mutex FMutex;
    int FErrors = 0;
    bool FCollecting = false;
    std::vector<std::string> FHeld;
    std::vector<std::string> FWarnings;
    std::vector<std::string> FErrorLines;
};
