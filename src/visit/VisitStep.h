#pragma once
// The base of the steps of a site visit (status, notepad, sensor format, current
// readings, data, saving, memory transfers): what every step is handed by the
// controller that runs it, and the helpers they all use (the retry question,
// progress details, the error log, the site's name, the clock).
//
// A step refers to what the controller holds and keeps nothing of its own, so the
// controller (or another step) makes one for each operation it runs.

#include <string>

#include "projects/SiteFileNaming.h"
#include "visit/SiteVisitContext.h"

// What the controller hands to a step.
struct TVisitStepParts {
    const TSiteVisitContext& Context;
    TSiteVisitShared& Shared;
    TSiteVisitView& View;
    TVisitConnection& Connection;
    // The notepad file of the running visit, written only with its site file.
    std::string& PendingNotepadFile;
};

class TVisitStep {
public:
    explicit TVisitStep(const TVisitStepParts& parts);

protected:
    // The retry question after a failed logger step: never after a cancel.
    bool Retry(const std::string& text);
    // Scanner mode or the project's SuppressAllMessages.
    bool Suppressed() const;
    void Details(const std::string& text);
    // A line of the error log, naming the site and the project.
    void LogError(const std::string& text);
    std::string SiteNameText() const;
    int ReadHeaderWithRetry(TLoggerHeader& header, const std::string& question);
    // The questions of the site-file naming: reports through the messages, names
    // through the prompt's save dialog.
    TFileNamePrompt SiteNamePrompt();
    TDateTime Now() const;

    TVisitStepParts FParts;  // for the steps this one runs
    const TSiteVisitContext& FCtx;
    TSiteVisitShared& FShared;
    TSiteVisitView* FView;
    TVisitConnection* FConnection;
    std::string& FPendingNotepadFile;
};

// Texts more than one step reports.
extern const char* const DataNotDownloadedText;
extern const char* const HeaderReadErrorText;
