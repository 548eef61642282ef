/*
 * Reads the logger's memory into the site's Raw member as RAW text and passes it on for
 * processing. UpdateData derives a sector range from the header or the partial-download setting,
 * SectorOrder turns the range into a list, and DownloadSectors reads that list and joins the
 * pieces. With a usable previous site file the first pass continues from its text; a mismatch or a
 * restarted logger comes back through the fallBack flag and leads to a second pass over the whole
 * range. RetrieveDataFromLogger puts the link, header, file name and format around UpdateData, in
 * that order, because the name and the format both depend on the header.
 */
#include "visit/VisitDataStep.h"

#include <cmath>
#include <memory>

#include "interaction/ApplicationState.h"
#include "interaction/PromptInterface.h"
#include "interaction/MessageSink.h"
#include "logger/link/MemoryDownload.h"
#include "logger/records/RawTextFormat.h"
#include "projects/ProjectUnit.h"
#include "projects/SiteDownloadUnit.h"
#include "util/FileUtils.h"
#include "util/StringUtils.h"
#include "visit/VisitFormatStep.h"
#include "visit/VisitSavingStep.h"

namespace fs = std::filesystem;

namespace {

const char* const BackloadMismatchText =
    "The site could not be backloaded.  The memory in the data loggers previous raw file and the "
    "datalogger memory did  not match.  The site is being downloaded from the very start of its "
    "recordings.  ";
const char* const BackloadRestartedText =
    "The site could not be backloaded.  The datalogger has been restarted.  The site is being "
    "downloaded from the very start of its recordings.  ";

// Trailing empty lines are dropped so that a text without content gives an empty list, which
// UpdateData takes as having nothing to backload from.
TRawFileStrings RawLinesOf(const std::string& text) {
    TRawFileStrings lines = SplitLines(text);
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

// A previous RAW text whose header line is refused: which file, why, and the line
// (its start when it is very long).
std::string BackloadHeaderRefusedText(const std::string& file, const std::string& reason,
                                      const std::string& line) {
    constexpr size_t Shown = 400;
    const std::string shown = line.size() > Shown ? line.substr(0, Shown) + "..." : line;
    return "The site could not be backloaded: the RAW header line of " + file + " is refused (" + reason +
           "): \"" + shown + "\"";
}

}  // namespace

// (3, 5, 8) gives 3 4 5; (6, 2, 8) has wrapped and gives 6 7 1 2. totalSectors counts only in the
// wrapped case, so (4, 1, 1) gives just 1. A first or current below 1 gives an empty list, which
// callers must expect.
std::vector<int> TVisitDataStep::SectorOrder(int first, int current, int totalSectors) {
    std::vector<int> order;
    if (first < 1 || current < 1) return order;
    if (current >= first) {
        for (int s = first; s <= current; ++s) order.push_back(s);
    } else {
        for (int s = first; s <= totalSectors - 1; ++s) order.push_back(s);
        for (int s = 1; s <= current; ++s) order.push_back(s);
    }
    return order;
}

// A non-null previousRaw means backload: the first sector is matched against the previous text and
// the later ones are read whole. downloaded turns true once a sector has given lines and stays
// true when a later one fails, so it must be read together with the returned code. The first
// failure ends the loop.
int TVisitDataStep::DownloadSectors(int StartPosition, int StopPosition, const TLoggerHeader& current,
                                    const std::vector<int>& sectors, bool select,
                                    const TRawFileStrings* previousRaw, bool& fallBack, bool& downloaded) {
    TLoggerHWInterface& logger = FCtx.Logger;
    TRawFileStrings joined;
    const int n = int(sectors.size());
    const char* selectText = previousRaw ? "The datalogger could not select a memory block."
                                         : "The datalogger could not select a memorey block.";
    for (int k = 1; k <= n; ++k) {
        const int sector = sectors[size_t(k - 1)];
        // Each sector gets an equal share of the caller's progress range: for 0 to 100 and four
        // sectors, the second runs from 25 to 50. The cast to double comes before the division,
        // which would otherwise truncate to 0.
        const int from = int(std::lround(StartPosition + double(k - 1) / n * (StopPosition - StartPosition)));
        const int to = int(std::lround(StartPosition + double(k) / n * (StopPosition - StartPosition)));
        logger.CommunicationProgress().SetSpan(from, to);
        Details("Sector " + std::to_string(k) + " of " + std::to_string(n));
        TLoggerHeader sectorHeader = current;
        if (select) {
            int r;
            for (;;) {
                r = logger.SetSector(sector);
                if (r == crOK || r == crCancelled || !Retry(selectText)) break;
            }
            if (r == crCancelled) return crCancelled;
            // The header is read only after the sector was selected, so that it describes this
            // sector. Without a selection the read works with the caller's header.
            if (r == crOK) {
                for (;;) {
                    r = logger.OrmReadLoggerHeaderFromFlash(sectorHeader);
                    if (r == crOK || r == crCancelled || !Retry(DataNotDownloadedText)) break;
                }
                if (r == crCancelled) return crCancelled;
            }
            if (r != crOK) return r;
        }
        TRawFileStrings sectorRaw;
        int r;
        if (previousRaw && k == 1) {
            r = TMemoryDownload(logger).BackloadLogger(sectorRaw, *previousRaw, sectorHeader);
            // This can only happen on the first sector, before anything was joined or written to
            // the site, so the caller can start over with a full download. The mismatch is logged
            // and not treated as a failure of the visit.
            if (r == crDataMisMatch || r == crMemoryReset) {
                LogError(r == crDataMisMatch ? BackloadMismatchText : BackloadRestartedText);
                fallBack = true;
                return r;
            }
        } else {
            for (;;) {
                r = TMemoryDownload(logger).DownloadLogger(sectorRaw, sectorHeader);
                // With previousRaw set, a failed read leaves after one attempt without a question;
                // only a full download offers to repeat it.
                if (r == crOK || r == crCancelled || previousRaw || !Retry(DataNotDownloadedText)) break;
            }
        }
        // The progress flag is tested as well as the code, so a cancel counts even when the read
        // ended with another result. The lines of the cancelled sector are dropped, while sectors
        // joined earlier stay in Raw.
        if (r == crCancelled || logger.CommunicationCancelled()) return crCancelled;
        // What was read, complete or partial, is joined and kept in the site.
        if (!sectorRaw.empty()) {
            std::string joinError;
            if (!AddRawStrings(joined, sectorRaw, sector, &joinError)) {
                FCtx.Messages.DisplayError(joinError);
                return crUnknown;
            }
            // The whole joined text is set again after each sector, so Raw holds everything read
            // so far if a later sector fails.
            FCtx.Site.Files.Raw.SetText(JoinLines(joined));
            downloaded = true;
        }
        // Tested only after the join, which is what keeps the lines of a broken read.
        if (r != crOK) return r;
    }
    return crOK;
}

// Tries the backload first when the project asks for it, then the full range if there was no
// backload or it had to be given up. Processing, the chart and the sound follow only when all the
// listed sectors were read and gave lines; a failure returns earlier and leaves the partial text
// in Raw unprocessed.
int TVisitDataStep::UpdateData(int StartPosition, int StopPosition, const TLoggerHeader& EncodedHeader) {
    TApplicationState& state = FCtx.State;
    Details("Downloading data");
    const TSiteNameLogger nameLogger = SiteNameLoggerFromHeader(EncodedHeader);
    const fs::path siteFolder = SiteFileFolder(FCtx.Env, FCtx.ProjectFolder);
    const std::string previousFile = FindMostRecentSiteFile(
        nameLogger, siteFolder, state.RunningAsScanner() ? state.CurrentScannerSiteFileName : std::string());
    std::error_code ec;
    const auto previousSize = previousFile.empty() ? 0 : fs::file_size(previousFile, ec);

    const TDecodedLoggerHeader decoded = DecodedLoggerHeader(EncodedHeader);
    int start = 1, current = 1, total = 1;
    bool select = false;
    // Start and current are the same here, so the list holds one sector, and select makes sure the
    // logger is switched to it.
    if (state.DoPartialMemoryDownload) {
        start = current = state.PartialMemoryDownloadSector;
        total = 1;
        select = true;
    } else if (IsGeneration2Logger(decoded)) {
        start = decoded.StartSector;
        current = decoded.CurrentSector;
        total = decoded.TotalSectors;
        select = start != current;
    }

    bool downloaded = false;
    int result = crOK;
    bool full = true;
    // file_size returns a huge value when it fails, which would pass the test for more than 0; ec
    // has to be tested too.
    if (FCtx.Project.Options.BackLoadDataLogger && !previousFile.empty() && !ec && previousSize > 0) {
        TRawFileStrings previousRaw;
        // The file is loaded into a separate object so the site being filled is not touched. If it
        // cannot be read, previousRaw stays empty and the full download runs.
        try {
            auto previous = std::make_unique<TSiteDownload>();
            previous->LoadFile(previousFile);
            previousRaw = RawLinesOf(previous->Files.Raw.Text());
        } catch (const std::exception& e) {
            LogError(std::string("The previous site file could not be read: ") + e.what());
        }
        if (!previousRaw.empty()) {
            // The previous header says where the new data begins; from a header line
            // that is not a whole header that would be a guess, so nothing is read.
            const TRawHeaderLine previousHeader = ReadRawHeaderLine(previousRaw[0]);
            // Unlike a mismatch, a refused header does not lead to a full download: Raw is
            // emptied, so no text of an earlier download is left in it, and the visit's data part
            // ends with an error.
            if (!previousHeader.Whole()) {
                FCtx.Site.Files.Raw.Data.clear();
                FCtx.Messages.DisplayError(BackloadHeaderRefusedText(previousFile, previousHeader.Reason,
                                                                     previousRaw[0]));
                return crUnknown;
            }
            Details("Backloading logger");
            const TDecodedLoggerHeader prev = DecodedLoggerHeader(previousHeader.Header);
            // The new data begins in the sector that was current at the previous download. If that
            // was 6 of 8 and the logger is now in 2, the order is 6 7 1 2: sector 6 is backloaded,
            // and 7, 1 and 2 are read whole.
            const int p = state.DoPartialMemoryDownload ? current
                                                        : (IsGeneration2Logger(prev) ? prev.CurrentSector : 1);
            std::vector<int> order = SectorOrder(p, current, IsGeneration2Logger(decoded) ? total : 1);
            if (!order.empty()) {
                full = false;
                bool fallBack = false;
                FCtx.Site.Files.Raw.Data.clear();
                // select was worked out from the logger's own start and current, but this list
                // begins at p, so a list of several sectors must ask for selection by itself.
                result = DownloadSectors(StartPosition, StopPosition, EncodedHeader, order, select || order.size() > 1,
                                         &previousRaw, fallBack, downloaded);
                if (result == crCancelled) return crCancelled;
                // Only a mismatch or a restart leads on to the full pass, which replaces result.
                // Other failures return here, without reading the memory again.
                if (fallBack) {
                    full = true;
                    downloaded = false;
                } else if (result != crOK) {
                    return result;
                }
            }
        }
    }
    if (full) {
        Details("Downloading logger");
        std::vector<int> order = SectorOrder(start, current, IsGeneration2Logger(decoded) ? total : 1);
        if (!IsGeneration2Logger(decoded) && !state.DoPartialMemoryDownload) order = {1};
        bool fallBack = false;
        FCtx.Site.Files.Raw.Data.clear();
        result = DownloadSectors(StartPosition, StopPosition, EncodedHeader, order, select || order.size() > 1,
                                 nullptr, fallBack, downloaded);
        if (result == crCancelled) return crCancelled;
        if (result != crOK) return result;
    }
    // Reached with crOK and no lines when the reads succeeded but were empty, or when the sector
    // list was empty; -1 keeps that apart from success.
    if (!downloaded) return result == crOK ? -1 : result;

    FShared.LastDataDownload = Now();
    FCtx.Site.Files.RawFileAge = DateTimeToFileDate(FShared.LastDataDownload);
    TVisitSavingStep(FParts).ProcessSiteRaw();
    FView->ReloadChart(FCtx.Site);
    if (FCtx.Env.Edition != peSingleLogger) FView->ShowPage(vpData);
    FView->PlaySoundNotification(4);
    return crOK;
}

// ---------------------------------------------------------------- data only

bool TVisitDataStep::RetrieveDataFromLogger() {
    TLoggerHWInterface& logger = FCtx.Logger;
    // Cleared before anything can fail, so the name of an earlier transfer is not taken for the
    // result of this one.
    FShared.LastTransferFile.clear();
    auto& progress = logger.CommunicationProgress();
    FView->StopMonitoring();
    progress.SetActionDescription("Downloading data");
    Details("Updating header");
    progress.SetSpan(0, 1);
    FView->ShowProgress("Downloading data");
    bool ok = false;
    // The exits below go through finish, which closes the link and hides the progress. It captures
    // ok by reference and so returns the value at the time of the call.
    auto finish = [&] {
        FConnection->DisconnectIfNeeded();
        FView->HideProgress();
        return ok;
    };
    if (!FConnection->ConnectIfNeeded()) return finish();
    int r;
    for (;;) {
        r = logger.UpdateHeaderReadings();
        if (r == crOK || r == crCancelled || !Retry(DataNotDownloadedText)) break;
    }
    if (r != crOK) return finish();
    Details("Reading Header");
    progress.SetSpan(1, 2);
    TLoggerHeader header{};
    if (ReadHeaderWithRetry(header, DataNotDownloadedText) != crOK) return finish();
    FCtx.Site.Logger.StatusLoggerHeader = header;

    const int partialSector = FCtx.State.DoPartialMemoryDownload ? FCtx.State.PartialMemoryDownloadSector : 0;
    const std::string site = DefaultSiteFileName(SiteNameLoggerFromHeader(header),
                                                 SiteNamingFolders(FCtx.Env, FCtx.ProjectFolder), Now(),
                                                 partialSector, SiteNamePrompt());
    TFileNameRequest req;
    req.Caption = "Save RAW Data";
    req.Filter = "Raw Data File (*.raw)|*.raw";
    req.InitialFolder = ProjectSubFolder(FCtx.ProjectFolder, "RAW").string();
    req.DefaultName = ExtractFileNameNoExt(site) + "_DATA.raw";
    // Asked before the long read, so declining costs no more than the header reads.
    auto chosen = FCtx.Prompt.AskSaveFileName(req);
    if (!chosen) return finish();
    // The progress spans follow on from each other: 0 to 1 and 1 to 2 for the header, 2 to 3 for
    // the format, 3 to 100 for the data. A changed span has to keep its neighbours in step.
    if (!TVisitFormatStep(FParts).AutoFormat(header, 2, 3)) return finish();
    FView->ClearMainChart();
    r = UpdateData(3, 100, header);
    // A cancel writes no files. After another failure the members are still written under the
    // chosen name, but the method returns false.
    if (r == crCancelled) return finish();
    TVisitSavingStep(FParts).WriteMemberFiles(*chosen);
    FShared.LastTransferFile = *chosen;
    ok = r == crOK;
    return finish();
}
