/*
 * Copies the logger's memory into dump files: one file, one file per sector packed into a zip, or
 * a recovery dump that starts without reading the header. The first two share
 * ReadHeaderForTransfer, which opens the link and supplies the header for the proposed names; the
 * single and recovery transfers share TransferMemoryInto, which does the copy and reports the
 * outcome. The sector transfer runs its own loop, because it changes the partial-download state
 * and the message setting for each sector and has to put them back. Callers close the link,
 * whether or not it could be opened.
 */
#include "visit/VisitMemoryTransferStep.h"

#include <zip.h>

#include <cmath>

#include "interaction/ApplicationState.h"
#include "interaction/MessageSink.h"
#include "interaction/PromptInterface.h"
#include "visit/CompleteMemoryTransfer.h"
#include "projects/ProjectUnit.h"
#include "projects/SiteDownloadUnit.h"
#include "projects/SiteFileNaming.h"
#include "util/FileUtils.h"
#include "util/StringUtils.h"

namespace fs = std::filesystem;

namespace {

const char* const CmtFailedText = "A complete memorey transfer could not be downloaded.";

// The failure of a transfer with its reason after the text. A dump that could
// not be saved is the disk's failure, not the link's: it is an error, without
// the com-error recovery (search for the logger on other ports).
void ReportCmtFailure(TMessageSink& messages, const TResult& result) {
    if (result.IsFileError())
        messages.DisplayError(result.WithReason(CmtFailedText));
    else
        messages.DisplayComError(result.WithReason(CmtFailedText));
}

// Packs the files into a zip archive written beside it under a temporary name and
// renamed over `archive`, so a failure leaves no half-written archive.
bool WriteZip(const fs::path& archive, const std::vector<fs::path>& files, std::string& error) {
    // The temporary file sits in the archive's own folder, so the final rename stays on one file
    // system.
    const fs::path temporary = archive.string() + ".tmp";
    std::error_code ec;
    fs::remove(temporary, ec);
    int code = 0;
    zip_t* zip = zip_open(temporary.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!zip) {
        // zip_open leaves only a number when it fails, as there is no archive to ask; the number
        // has to be wrapped in a zip_error_t to get its text.
        zip_error_t reason;
        zip_error_init_with_code(&reason, code);
        error = "Cannot create \"" + archive.string() + "\": " + zip_error_strerror(&reason);
        zip_error_fini(&reason);
        return false;
    }
    for (const auto& file : files) {
        // libzip opens and reads the file when the archive is closed, so the dumps must stay in
        // place until zip_close has returned. Offset 0 and length -1 take the whole file.
        zip_source_t* source = zip_source_file(zip, file.c_str(), 0, -1);
        // Entries carry the bare file name without folders. After a successful add the archive
        // owns the source; after a failed one it still belongs to this function and must be freed
        // here.
        if (!source || zip_file_add(zip, file.filename().c_str(), source, ZIP_FL_OVERWRITE) < 0) {
            if (source) zip_source_free(source);
            // The text is taken before zip_discard, which frees the archive that holds it.
            error = "Cannot add \"" + file.string() + "\" to \"" + archive.string() + "\": " + zip_strerror(zip);
            zip_discard(zip);
            return false;
        }
    }
    // The archive is really written here, so a full disk or an unreadable dump shows up at this
    // point. A failed zip_close leaves the handle open, and it has to be discarded.
    if (zip_close(zip) < 0) {
        error = "Cannot write \"" + archive.string() + "\": " + zip_strerror(zip);
        zip_discard(zip);
        fs::remove(temporary, ec);
        return false;
    }
    // There is no temporary file to rename in this case. Without the early return, a cancel before
    // the first dump exists would end in an error about the archive.
    if (files.empty()) return true;  // libzip writes nothing for an empty archive
    fs::rename(temporary, archive, ec);
    if (ec) {
        error = "Cannot replace \"" + archive.string() + "\": " + ec.message();
        return false;
    }
    return true;
}

}  // namespace

// Steps 1-2 of every transfer: connect, refresh the readings and read the header,
// each failure repeating the header read while the user asks for it.
static int ReadHeaderForTransfer(TLoggerHWInterface& logger, TVisitConnection& connection,
                                 const std::function<bool(const std::string&)>& retry, TLoggerHeader& header) {
    auto& progress = logger.CommunicationProgress();
    progress.SetActionDetails("Updating header");
    progress.SetSpan(0, 1);
    // A failed connection gives crUnknown with no message from here. This function does not close
    // the link on any path; the caller has to.
    if (!connection.ConnectIfNeeded()) return crUnknown;
    int r;
    for (;;) {
        r = logger.UpdateHeaderReadings();
        // A cancel leaves the loop without asking; other failures repeat for as long as retry
        // returns true.
        if (r == crOK || r == crCancelled || !retry("The datalogger data could not be downloaded.")) break;
    }
    if (r != crOK) return r;
    progress.SetActionDetails("Reading Header");
    progress.SetSpan(1, 2);
    for (;;) {
        r = logger.OrmReadLoggerHeader(header);
        if (r == crOK || r == crCancelled || !retry("The datalogger data could not be downloaded.")) break;
    }
    return r;
}

bool TVisitMemoryTransferStep::DoCompleteMemoryTransfer(TCMTMemorySize MemorySize) {
    TLoggerHWInterface& logger = FCtx.Logger;
    FShared.LastTransferFile.clear();
    const fs::path cmtFolder = ProjectSubFolder(FCtx.ProjectFolder, "CMT");
    std::error_code ec;
    fs::create_directories(cmtFolder, ec);
    FView->StopMonitoring();
    logger.CommunicationProgress().SetActionDescription("Downloading CMT");
    FView->ShowProgress("Downloading CMT");
    bool ok = false;
    // finish is the way out once the progress is shown: it closes the link, hides the progress and
    // returns the current ok, which stays false until the transfer has succeeded.
    auto finish = [&] {
        FConnection->DisconnectIfNeeded();
        FView->HideProgress();
        return ok;
    };
    auto retry = [this](const std::string& t) { return Retry(t); };
    TLoggerHeader header{};
    if (ReadHeaderForTransfer(logger, *FConnection, retry, header) != crOK) return finish();

    const std::string proposed =
        DefaultCmtFileName(SiteNameLoggerFromHeader(header), FCtx.ProjectFolder, Now(), SiteNamePrompt());
    FCtx.Site.Logger.StatusLoggerHeader = header;
    // The header is already kept in the site at this point, so the status is up to date even when
    // no name could be proposed or the user declines the file dialog.
    if (proposed.empty()) return finish();
    TFileNameRequest req;
    req.Caption = "Save a complete memory transfer";
    req.Filter = "Complete Memory Transfer (*.cmt)|*.cmt";
    req.InitialFolder = cmtFolder.string();
    req.DefaultName = ExtractFileName(proposed);
    auto chosen = FCtx.Prompt.AskSaveFileName(req);
    if (!chosen) return finish();
    ok = TransferMemoryInto(*chosen, MemorySize);
    return finish();
}

bool TVisitMemoryTransferStep::TransferMemoryInto(const std::string& fileName, TCMTMemorySize MemorySize) {
    TLoggerHWInterface& logger = FCtx.Logger;
    logger.CommunicationProgress().SetActionDetails("Downloading data");
    TCompleteMemoryTransferOptions options;
    options.DoPartialMemoryDownload = FCtx.State.DoPartialMemoryDownload;
    options.SectorForPartialMemoryDownload = FCtx.State.PartialMemoryDownloadSector;
    TRawFileStrings cmt, siteRaw;
    // The progress range is passed end first: 100, then 0. The sector loop below follows the same
    // order with to and from.
    const TResult r = CompleteMemoryTransfer(logger, fileName, MemorySize, 100, 0, options, cmt, siteRaw);
    // Set before the result is looked at, so the site takes over whatever text the transfer gave,
    // also after a failure.
    FCtx.Site.Files.Raw.SetText(JoinLines(siteRaw));
    std::error_code ec;
    // Depends on the file being there and not on success, so an incomplete dump can be named here
    // while the method returns false.
    if (fs::exists(fileName, ec)) FShared.LastTransferFile = fileName;
    if (r.ok()) {
        FCtx.Messages.DisplayInfo("Complete memory transfer complete.");
        return true;
    }
    // Both the code and the progress flag are tested, because a cancelled transfer may end with
    // another code; either one keeps the end quiet.
    if (r.Code() != crCancelled && !logger.CommunicationCancelled()) ReportCmtFailure(FCtx.Messages, r);
    return false;
}

bool TVisitMemoryTransferStep::DoCompleteMemoryTransferAllSectors(TCMTMemorySize MemorySize) {
    TLoggerHWInterface& logger = FCtx.Logger;
    TApplicationState& state = FCtx.State;
    auto& progress = logger.CommunicationProgress();
    FShared.LastTransferFile.clear();
    const fs::path cmtFolder = ProjectSubFolder(FCtx.ProjectFolder, "CMT");
    std::error_code ec;
    fs::create_directories(cmtFolder, ec);
    FView->StopMonitoring();
    progress.SetActionDescription("Downloading CMT");
    FView->ShowProgress("Downloading CMT");
    auto retry = [this](const std::string& t) { return Retry(t); };
    TLoggerHeader header{};
    if (ReadHeaderForTransfer(logger, *FConnection, retry, header) != crOK) {
        FConnection->DisconnectIfNeeded();
        FView->HideProgress();
        return false;
    }
    FCtx.Site.Logger.StatusLoggerHeader = header;
    // MemorySize only decides how many sectors are fetched; each of them is then read with ms64kB.
    const int n = SectorsToTransfer(MemorySize, DecodedLoggerHeader(header).TotalSectors);
    const std::string base = DefaultCmtFileNameForSectors(SiteNameLoggerFromHeader(header), FCtx.ProjectFolder,
                                                          Now(), SiteNamePrompt());
    if (base.empty()) {
        FConnection->DisconnectIfNeeded();
        FView->HideProgress();
        return false;
    }
    // The loop overwrites the partial-download settings for every sector. They are kept here and
    // put back after the loop, or later downloads would stay limited to the last sector.
    const bool partial = state.DoPartialMemoryDownload;
    const int partialSector = state.PartialMemoryDownloadSector;
    std::vector<fs::path> files;
    bool ok = true;
    for (int s = 1; s <= n; ++s) {
        const std::string title = "Downloading all of  Sector " + std::to_string(s) + "/" + std::to_string(n);
        progress.SetActionDescription(title);
        FView->ShowProgress(title);
        // The sectors share the range 1 to 100: with three of them, the second runs from 34 to 67
        // and the third ends at 100.
        const int from = int(std::lround(double(s - 1) / n * 99 + 1));
        const int to = int(std::lround(double(s) / n * 99 + 1));
        FView->ShowPartialSector(s);
        state.DoPartialMemoryDownload = true;
        state.PartialMemoryDownloadSector = s;
        const bool suppress = FCtx.Project.Options.SuppressAllMessages;
        FCtx.Project.Options.SuppressAllMessages = true;
        // Starts as a failure, so a link that cannot be opened ends the loop as a failed transfer
        // does.
        TResult r(crUnknown);
        if (FConnection->ConnectIfNeeded()) {
            TCompleteMemoryTransferOptions options;
            options.DoPartialMemoryDownload = true;
            options.SectorForPartialMemoryDownload = s;
            TRawFileStrings cmt, siteRaw;
            const std::string file = base + "_Sector_" + std::to_string(s) + ".cmt";
            r = CompleteMemoryTransfer(logger, file, ms64kB, to, from, options, cmt, siteRaw);
            // The dump of a failed sector is packed too if its file exists.
            if (fs::exists(file)) files.push_back(file);
        }
        // Restored before the failure is reported below, so that message goes out under the user's
        // own setting.
        FCtx.Project.Options.SuppressAllMessages = suppress;
        // The link is closed after each sector and opened again by the next pass, so none is left
        // open after the loop.
        FConnection->DisconnectIfNeeded();
        if (!r.ok()) {
            ok = false;
            if (r.Code() != crCancelled && !logger.CommunicationCancelled()) ReportCmtFailure(FCtx.Messages, r);
            break;
        }
    }
    std::string error;
    // Runs after a failed or cancelled loop as well, so the sectors already fetched still end up
    // in an archive; ok stays false then.
    if (!WriteZip(base + "_All_Sectors.zip", files, error)) {
        FCtx.Messages.DisplayError(error);
        ok = false;
    } else if (!files.empty()) {
        FShared.LastTransferFile = base + "_All_Sectors.zip";
    }
    state.DoPartialMemoryDownload = partial;
    state.PartialMemoryDownloadSector = partialSector;
    FView->HideProgress();
    if (ok) {
        progress.SetSpan(0, 100);
        progress.SetProgress(100);
        FCtx.Messages.DisplayInfo("Complete memory transfers complete");
    }
    return ok;
}

// Works without the logger's header: the name is built from a fixed "Recovery" site and the time,
// and the site's status header is left alone.
bool TVisitMemoryTransferStep::DoRecoveryMemoryTransfer() {
    FShared.LastTransferFile.clear();
    const fs::path folder = FCtx.Env.Edition == peSingleLogger ? FCtx.Env.MyLoggerDataFolder()
                                                                : ProjectSubFolder(FCtx.ProjectFolder, "RAW");
    std::error_code ec;
    fs::create_directories(folder, ec);
    const std::string base = SiteBaseName(TSiteNameLogger{1, "Recovery"}, Now());
    std::string proposed;
    // Takes the first name not yet used in the folder; proposed stays empty only when all 703
    // candidates exist.
    for (int i = 0; i <= 702 && proposed.empty(); ++i) {
        const fs::path candidate = folder / (base + SiteNameSuffix(i) + ".raw");
        if (!fs::exists(candidate)) proposed = candidate.string();
    }
    TFileNameRequest req;
    req.Caption = "Save RAW Data";
    req.Filter = "Raw Data File (*.raw)|*.raw";
    req.InitialFolder = folder.string();
    if (proposed.empty()) {
        FCtx.Messages.DisplayInfo(
            "Orvane could not create a site file using its default naming structure, Please provide a site file "
            "name. The additional files will also be given this filename.");
        req.DefaultName = base + ".raw";
        std::string last;
        for (;;) {
            auto chosen = FCtx.Prompt.AskSaveFileName(req);
            // Returning directly is possible because neither the progress nor the link has been
            // opened yet. Only the last answer is compared, so choosing one taken name, then
            // another, then the first again keeps asking.
            if (!chosen || *chosen == last) return false;  // the same taken name again: give up
            last = *chosen;
            if (!fs::exists(*chosen)) {
                proposed = *chosen;
                break;
            }
            FCtx.Messages.DisplayInfo("The file " + *chosen + " already exists please choose a different file");
        }
    }
    bool ok = false;
    FView->ShowProgress("Downloading CMT");
    if (FConnection->ConnectIfNeeded()) {
        req.DefaultName = ExtractFileName(proposed);
        // The name is confirmed in a dialog even when it was just typed in above. Declining leaves
        // ok false and still passes through the disconnect below.
        auto chosen = FCtx.Prompt.AskSaveFileName(req);
        if (chosen) ok = TransferMemoryInto(*chosen, msAutomatic);
    }
    FConnection->DisconnectIfNeeded();
    FView->HideProgress();
    return ok;
}
