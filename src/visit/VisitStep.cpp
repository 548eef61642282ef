/*
 * Holds what the visit steps have in common: access to the shared context, the policy for retrying
 * after a communication error, error logging, and the prompt used for naming a site. Steps work on
 * the same site, view and connection through the parts they are built from, which is how one
 * step's result reaches the next. Hooks in the shared state can replace the clock and the retry
 * question, and they take precedence over the built-in behaviour.
 */
#include "visit/VisitStep.h"

#include <memory>

#include "interaction/ApplicationState.h"
#include "interaction/MessageSink.h"
#include "interaction/PromptInterface.h"
#include "projects/ProjectUnit.h"
#include "projects/SiteFileExport.h"
#include "projects/SiteDownloadUnit.h"

namespace fs = std::filesystem;

const char* const DataNotDownloadedText = "The datalogger data could not be downloaded.";
const char* const HeaderReadErrorText = "There was an error trying read the data logger header.";

// The view and the connection are kept as addresses, so both must outlive the step. The parts are
// kept as well, so that a step can build another step on the same visit.
TVisitStep::TVisitStep(const TVisitStepParts& parts)
    : FParts(parts), FCtx(parts.Context), FShared(parts.Shared), FView(&parts.View), FConnection(&parts.Connection),
      FPendingNotepadFile(parts.PendingNotepadFile) {}

TDateTime TVisitStep::Now() const { return FShared.Now ? FShared.Now() : ::Now(); }

bool TVisitStep::Suppressed() const {
    return FCtx.State.RunningAsScanner() || FCtx.Project.Options.SuppressAllMessages;
}

// The order matters: a cancel beats everything, then a hook decides if one is set, even when
// messages are suppressed. Without a hook, suppressed messages mean no retry, which keeps an
// unattended run from looping on a dead link. The user is asked last.
bool TVisitStep::Retry(const std::string& text) {
    if (FCtx.Logger.CommunicationCancelled()) return false;
    if (FShared.ShouldRetryOnComError) return FShared.ShouldRetryOnComError(text);
    if (Suppressed()) return false;
    TQuestion q;
    q.Kind = qkRetry;
    q.Text = text;
    return FCtx.Prompt.AskYesNo(q);
}

void TVisitStep::Details(const std::string& text) {
    FCtx.Logger.CommunicationProgress().SetActionDetails(text);
}

std::string TVisitStep::SiteNameText() const {
    TSiteNameLogger logger = SiteNameLoggerFromHeader(FCtx.Site.Logger.StatusLoggerHeader);
    return SiteBaseName(logger, Now());
}

void TVisitStep::LogError(const std::string& text) {
    const std::string line = text + " Site: " + SiteNameText() + " Project: " + FCtx.Project.Name;
    FShared.ErrorLog.push_back(line);
    // The line is kept in the log even when no listener is set.
    if (FShared.OnErrorLog) FShared.OnErrorLog(line);
}

// Returns crOK, crCancelled or the error code of the last attempt once a retry is refused. The
// header is to be used after crOK alone, and the caller does any reporting beyond the retry
// question.
int TVisitStep::ReadHeaderWithRetry(TLoggerHeader& header, const std::string& question) {
    for (;;) {
        int r = FCtx.Logger.OrmReadLoggerHeader(header);
        if (r == crOK || r == crCancelled) return r;
        if (!Retry(question)) return r;
    }
}

// The returned callbacks hold a pointer to this step, so the prompt must not be used after the
// step is gone.
TFileNamePrompt TVisitStep::SiteNamePrompt() {
    TFileNamePrompt prompt;
    prompt.Report = [this](const std::string& text) { FCtx.Messages.DisplayInfo(text); };
    // A prompt that answers a taken name again (an unattended policy) ends the
    // question instead of asking for ever.
    auto last = std::make_shared<std::string>();
    // The last answer is held by shared pointer, so copies of the callback compare against the
    // same value. If "A.lsf" is answered and turns out to be taken, a second "A.lsf" returns
    // false, while "B.lsf" is accepted. An empty answer on the first call also ends the naming, as
    // the stored value starts empty.
    prompt.ChooseFile = [this, last](const fs::path& folder, const std::string& proposed, const std::string& ext,
                                     std::string& chosen) {
        const TSiteSaveDialog dialog = SiteSaveDialog(FCtx.Env, FCtx.ProjectFolder);
        TFileNameRequest req;
        req.Caption = dialog.Title;
        req.Filter = dialog.Filter;
        req.InitialFolder = folder.string();
        req.DefaultName = proposed + "." + ext;
        auto answer = FCtx.Prompt.AskSaveFileName(req);
        if (!answer || *answer == *last) return false;
        *last = *answer;
        chosen = *answer;
        return true;
    };
    return prompt;
}
