/*
 * Reads the logger's notepad over the link into the site's Pad member and settles the file it will
 * be saved to. The read runs in a retry loop that ends on success, a cancel or a refused retry. No
 * file is written at this point: the chosen name waits in FPendingNotepadFile until the saving
 * step writes the text. A read failure other than a cancel marks the download as terminated but
 * lets the visit continue.
 */
#include "visit/VisitNotepadStep.h"

#include "interaction/ApplicationState.h"
#include "interaction/MessageSink.h"
#include "interaction/PromptInterface.h"
#include "projects/ProjectUnit.h"
#include "projects/SiteDownloadUnit.h"
#include "util/FileUtils.h"

namespace fs = std::filesystem;

bool TVisitNotepadStep::UpdateNotepad(const TLoggerHeader& header, int StartPosition,
                                         int StopPosition, std::string& text) {
    TLoggerHWInterface& logger = FCtx.Logger;
    logger.CommunicationProgress().SetSpan(StartPosition, StopPosition);
    Details("Reading notepad");
    TLoggerNotepad pad;
    for (;;) {
        int r = logger.ReadNotepad(pad, header);
        if (r == crOK) break;
        if (r == crCancelled || !Retry("There was an error trying to read the data loggers notepad."))
            return false;
    }
    // The whole buffer becomes the text, any zero bytes included, since the copy goes by iterators
    // and does not stop at a terminator.
    text.assign(pad.begin(), pad.end());
    logger.CommunicationProgress().SetProgress(StopPosition);
    return true;
}

std::string TVisitNotepadStep::NotepadFileName(const std::string& shortName) {
    fs::path folder = FCtx.Env.Edition == peSingleLogger ? FCtx.Env.MyLoggerDataFolder()
                                                          : ProjectSubFolder(FCtx.ProjectFolder, "NOTE");
    // With the error code overload a folder that cannot be created raises nothing here; the
    // problem shows when the file is written.
    std::error_code ec;
    fs::create_directories(folder, ec);
    return (folder / (shortName + ".pad")).string();
}

bool TVisitNotepadStep::ReadSiteNotepad(const TLoggerHeader& status, const std::string& shortName,
                                        int StartPosition, int StopPosition) {
    const bool single = FCtx.Env.Edition == peSingleLogger;
    std::string text;
    if (UpdateNotepad(status, StartPosition, StopPosition, text)) {
        if (!single) FView->ShowPage(vpNotepad);
        FCtx.Site.Files.Pad.SetText(text);
        if (!shortName.empty()) {
            std::string padFile = NotepadFileName(shortName);
            if (fs::exists(padFile)) {
                FCtx.Messages.DisplayInfo(padFile + " already exists.  Please provide a differnt file name.");
                TFileNameRequest req;
                req.Caption = "Save notepad";
                req.Filter = "Notepad Files (*.pad)|*.pad";
                req.InitialFolder = fs::path(padFile).parent_path().string();
                req.DefaultName = ExtractFileName(padFile);
                // A closed dialog and the same taken name both give an empty pending name. The
                // text then stays in the site's Pad member, but no separate notepad file is
                // written.
                auto chosen = FCtx.Prompt.AskSaveFileName(req);
                padFile = chosen && *chosen != padFile ? *chosen : std::string();
            }
            // Written with the site's files, so that a cancelled visit leaves no
            // notepad file behind.
            FPendingNotepadFile = padFile;
        }
    } else {
        // UpdateNotepad returns false both for a cancel and for a refused retry. The cancel state
        // of the logger tells them apart: a cancel ends the visit silently, anything else is
        // reported and the visit goes on.
        if (FCtx.Logger.CommunicationCancelled()) return false;
        FCtx.State.SiteDownloadTerminated = true;
        FCtx.Messages.DisplayComError(
            "There was a communications error trying to read the notepad from the datalogger.");
    }
    return true;
}
