/*
 * Turns the site's RAW text into its processed members and then puts the site on disk. Saving
 * settles a file name first, asking when the default is taken, and then gathers the processed
 * files, the pending notepad and the site file in one transaction. The site takes on its new file
 * name after the commit, so an exception leaves the old name in place. Processing must come before
 * saving for the exported members to match the current format. Failures are reported to the user
 * and, when saving a site, also recorded in the shared LastSaveFailed flag.
 */
#include "visit/VisitSavingStep.h"

#include "interaction/ApplicationState.h"
#include "interaction/MessageSink.h"
#include "interaction/PromptInterface.h"
#include "processing/ProcessRawIntoProject.h"
#include "projects/ProjectUnit.h"
#include "projects/SiteDownloadUnit.h"
#include "projects/SiteFileExport.h"
#include "util/FileTransaction.h"
#include "util/FileUtils.h"

namespace fs = std::filesystem;

bool TVisitSavingStep::ProcessSiteRaw() {
    TSiteDownloadFiles& f = FCtx.Site.Files;
    // Emptied before processing, so that an exception from ProcessRawData cannot leave results of
    // an earlier format beside the current RAW data.
    for (TSiteDownloadFile* m : {&f.Prn, &f.Min, &f.Max, &f.Avg, &f.Csv, &f.Tbz}) m->Data.clear();
    const std::string raw = f.Raw.Text();
    TProcessedRaw out = ProcessRawData(raw, FCtx.Format, FCtx.Units, f.RawFileAge, FCtx.Project.Options,
                                       FCtx.State.RunningAsScanner());
    f.Prn.SetText(out.Prn);
    f.Min.SetText(out.Min);
    f.Max.SetText(out.Max);
    f.Avg.SetText(out.Avg);
    f.Csv.SetText(out.Csv);
    f.Tbz.SetText(out.Tbz);
    FCtx.Site.GraphFileType = FCtx.Project.Options.StartReadingsAtTimeZero ? "TBZ" : "PRN";
    // The outputs are stored above even when processing did not succeed. A failure without an
    // error text is passed on through the return value alone.
    if (!out.Ok && !out.ErrorString.empty()) FCtx.Messages.DisplayError(out.ErrorString);
    return out.Ok;
}

std::string TVisitSavingStep::DefaultSiteName() {
    // Sector 0 stands for a download that is not partial; a partial one passes its sector number
    // into the name.
    const int partialSector = FCtx.State.DoPartialMemoryDownload ? FCtx.State.PartialMemoryDownloadSector : 0;
    return DefaultSiteFileName(SiteNameLoggerFromHeader(FCtx.Site.Logger.StatusLoggerHeader),
                               SiteNamingFolders(FCtx.Env, FCtx.ProjectFolder), Now(), partialSector,
                               SiteNamePrompt());
}

std::string TVisitSavingStep::SaveSite() { return SaveSite(DefaultSiteName()); }

std::string TVisitSavingStep::SaveSite(const std::string& defaultName) {
    // An empty name means the naming gave up, so nothing is written and no message is shown.
    if (defaultName.empty()) return {};
    TSiteFileExportOptions options;
    options.SavePDFFile = FCtx.Project.Options.SavePDFFile;
    options.StartReadingsAtTimeZero = FCtx.Project.Options.StartReadingsAtTimeZero;
    std::string fileName = defaultName;
    try {
        std::error_code ec;
        fs::create_directories(fs::path(defaultName).parent_path(), ec);
        if (fs::exists(defaultName)) {
            FCtx.Messages.DisplayInfo("The site file " + defaultName + " already exists. Please provide a different" +
                                      " filename");
            const TSiteSaveDialog dialog = SiteSaveDialog(FCtx.Env, FCtx.ProjectFolder);
            TFileNameRequest req;
            req.Caption = dialog.Title;
            req.Filter = dialog.Filter;
            req.InitialFolder = dialog.InitialFolder.string();
            req.DefaultName = ExtractFileName(defaultName);
            auto chosen = FCtx.Prompt.AskSaveFileName(req);
            if (!chosen) return {};
            fileName = *chosen;
            // The extension is added before the next existence test, so that the test sees the
            // final name: "Site1" is checked as "Site1.lsf", while "Site1.dat" stays as typed.
            if (ExtractFileExt(fileName).empty()) fileName += ".lsf";
            if (fs::exists(fileName)) {
                // The scanner runs unattended and replaces the file without a question; otherwise
                // a No leaves everything unsaved.
                if (!FCtx.State.RunningAsScanner()) {
                    TQuestion q;
                    q.Kind = qkReplaceFile;
                    q.Text = "The file " + fileName + " already exists.  Do you want to overwrite" +
                             " the existing file?";
                    if (!FCtx.Prompt.AskYesNo(q)) return {};
                }
                // The old file is replaced by the rename of the commit below.
            }
        }
        // The RAW file is written first and kept whatever fails after it; the
        // processed files, the notepad and the site file are committed together.
        TFileTransaction files;
        std::string error;
        // A failed export is reported and flagged but does not end the save: the notepad and the
        // site file are still written and committed, and the file name is returned. Callers that
        // need to know must look at LastSaveFailed.
        if (!SaveFilesFromSiteFile(FCtx.Site, ExtractFileNameNoExt(fileName), FCtx.Env, FCtx.ProjectFolder,
                                   options, files, &error)) {
            FShared.LastSaveFailed = true;
            FCtx.Messages.DisplayError(error);
        }
        // Comes before SaveToText because it sets the name of the Pad member, and the site text
        // has to be built from the site with that name in place.
        WritePendingNotepad(files);
        files.Write(PathFromStored(fileName), FCtx.Site.SaveToText());
        files.Commit();
    } catch (const std::exception& e) {
        FShared.LastSaveFailed = true;
        FCtx.Messages.DisplayError(e.what());
        return {};
    }
    // Reached after a successful commit, so the site, the caption and the description never name a
    // file whose commit threw.
    FCtx.Site.SiteFileName = fileName;
    FView->SetCaption(SiteCaption(FShared.AppTitle, FCtx.Project.Name, fileName));
    FView->SetSiteDescription(ExtractFileNameNoExt(fileName));
    return fileName;
}

void TVisitSavingStep::WritePendingNotepad(TFileTransaction& files) {
    if (FPendingNotepadFile.empty()) return;
    // The name is taken out once, so a later save does not write the same notepad again. The
    // explicit clear is needed because a moved-from string has no guaranteed content.
    const std::string padFile = std::move(FPendingNotepadFile);
    FPendingNotepadFile.clear();
    files.Write(padFile, FCtx.Site.Files.Pad.Text());
    FCtx.Site.Files.Pad.Name = padFile;
}

// Uses the export without a caller's transaction. No site file is written, and a pending notepad
// name stays pending.
void TVisitSavingStep::WriteMemberFiles(const std::string& fileName) {
    TSiteFileExportOptions options;
    options.SavePDFFile = FCtx.Project.Options.SavePDFFile;
    options.StartReadingsAtTimeZero = FCtx.Project.Options.StartReadingsAtTimeZero;
    std::string error;
    if (!SaveFilesFromSiteFile(FCtx.Site, ExtractFileNameNoExt(fileName), FCtx.Env, FCtx.ProjectFolder, options,
                               &error))
        FCtx.Messages.DisplayError(error);
}
