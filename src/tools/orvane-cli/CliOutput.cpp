/*
 * Writes progress and messages to standard error so that lines from different threads do not mix.
 * On a terminal the progress line stays open and is redrawn in place, and a message closes it
 * before printing. TCliMessages records its texts under its own mutex and releases it before
 * writing, so that mutex and the output mutex are never held together.
 */
#include "CliOutput.h"

#include <unistd.h>

#include <cstdio>
#include <utility>

namespace {

// Guards the progress state below as well as the writing itself.
std::mutex OutputMutex;
bool Quiet = false;
int Terminal = -1;  // -1 not asked yet
bool ProgressLineOpen = false;
int LastPercent = -1;
std::string LastStep;

bool StderrIsTerminal() {
    if (Terminal < 0) Terminal = isatty(fileno(stderr)) ? 1 : 0;
    return Terminal == 1;
}

// The caller must already hold OutputMutex; locking it again here would deadlock, as std::mutex is
// not recursive.
void EndProgressLine() {
    if (!ProgressLineOpen) return;
    std::fputc('\n', stderr);
    ProgressLineOpen = false;
}

}  // namespace

void SetCliQuiet(bool quiet) { Quiet = quiet; }

namespace {
TAnswerPolicy Answers = apDefault;
}  // namespace

void SetCliAnswers(TAnswerPolicy answers) { Answers = answers; }
TAnswerPolicy CliAnswers() { return Answers; }
bool CliQuiet() { return Quiet; }

void ShowCliProgress(int percent, const std::string& step) {
    if (Quiet || step.empty()) return;
    std::lock_guard<std::mutex> lock(OutputMutex);
    // Clamped to 0 to 100: -5 shows as 0 and 130 as 100.
    percent = percent < 0 ? 0 : percent > 100 ? 100 : percent;
    // The carriage return goes back only to the start of the current row, so the step is cut to 70
    // bytes to keep the line from wrapping on an 80-column terminal.
    if (StderrIsTerminal()) {
        // A repeat is skipped only while the line is still open; after a message has closed it,
        // the same percentage is drawn again.
        if (percent == LastPercent && step == LastStep && ProgressLineOpen) return;
        // "\033[K" clears what a longer step left on the line.
        std::fprintf(stderr, "\r%3d%% %.70s\033[K", percent, step.c_str());
        ProgressLineOpen = true;
    } else {
        // For a log: one line per step.
        if (step == LastStep) return;
        std::fprintf(stderr, "%d%% %s\n", percent, step.c_str());
    }
    std::fflush(stderr);
    LastPercent = percent;
    LastStep = step;
}

void EndCliProgress() {
    std::lock_guard<std::mutex> lock(OutputMutex);
    EndProgressLine();
    std::fflush(stderr);
}

void WriteCliLine(const std::string& text) {
    std::lock_guard<std::mutex> lock(OutputMutex);
    EndProgressLine();
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
}

void TCliMessages::DisplayInfo(const std::string& text) { WriteCliLine("orvane-cli " + FCommand + ": " + text); }

void TCliMessages::Error(const std::string& text) {
    {
        std::lock_guard<std::mutex> lock(FMutex);
        ++FErrors;
        // A held error is already counted above, so Fail stays silent after it, but it joins the
        // error lines only through WriteHeld.
        if (FCollecting) {
            FHeld.push_back(text);
            return;
        }
        FErrorLines.push_back(text);
    }
    WriteCliLine("orvane-cli " + FCommand + ": " + text);
}

// Leaves FErrors alone, because Error counted the text when it was held.
void TCliMessages::WriteHeld(const std::string& text) {
    {
        std::lock_guard<std::mutex> lock(FMutex);
        FErrorLines.push_back(text);
    }
    WriteCliLine("orvane-cli " + FCommand + ": " + text);
}

std::vector<std::string> TCliMessages::ErrorLines() const {
    std::lock_guard<std::mutex> lock(FMutex);
    return FErrorLines;
}

void TCliMessages::Fail(const std::string& text) {
    {
        std::lock_guard<std::mutex> lock(FMutex);
        // The lock ends with this block because Error takes the same mutex.
        if (FErrors > 0) return;
    }
    Error(text);
}

void TCliMessages::Warning(const std::string& text) {
    {
        std::lock_guard<std::mutex> lock(FMutex);
        FWarnings.push_back(text);
    }
    WriteCliLine("orvane-cli " + FCommand + ": warning: " + text);
}

void TCliMessages::Collect() {
    std::lock_guard<std::mutex> lock(FMutex);
    FCollecting = true;
}

std::vector<std::string> TCliMessages::Collected() {
    std::lock_guard<std::mutex> lock(FMutex);
    FCollecting = false;
    // Hands over the held texts and leaves the list empty, so the next collection starts afresh.
    return std::exchange(FHeld, {});
}

int TCliMessages::ErrorCount() const {
    std::lock_guard<std::mutex> lock(FMutex);
    return FErrors;
}

std::vector<std::string> TCliMessages::Warnings() const {
    std::lock_guard<std::mutex> lock(FMutex);
    return FWarnings;
}

void TCliMessages::Summary() const {
    // Works on a copy, so FMutex is not held while the lines are written.
    const std::vector<std::string> warnings = Warnings();
    if (warnings.empty()) return;
    WriteCliLine("orvane-cli " + FCommand + ": done with " + std::to_string(warnings.size()) +
                 (warnings.size() == 1 ? " warning:" : " warnings:"));
    for (const std::string& w : warnings) WriteCliLine("  warning: " + w);
}
