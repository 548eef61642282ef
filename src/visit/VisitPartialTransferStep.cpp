/*
 * Runs one site download for each recording sector by steering the shared application state, which
 * tells the download callback which sector to fetch. When the caller gives no sector count, it is
 * first worked out from a freshly read logger header. The sector choice and the message setting
 * are saved on entry and put back after the loop. The link is opened and closed around each
 * sector, and a cancel of the multiple download ends the loop.
 */
#include "visit/VisitPartialTransferStep.h"

#include <algorithm>
#include <cmath>

#include "interaction/ApplicationState.h"
#include "interaction/MessageSink.h"
#include "projects/ProjectUnit.h"
#include "projects/SiteDownloadUnit.h"

void TVisitPartialTransferStep::AllSectorsPartialMemoryTransfer(
    int maxSectors, const std::function<bool(int StartPosition, int StopPosition)>& downloadSite) {
    TLoggerHWInterface& logger = FCtx.Logger;
    TApplicationState& state = FCtx.State;
    auto& progress = logger.CommunicationProgress();
    const bool suppress = FCtx.Project.Options.SuppressAllMessages;
    const bool partial = state.DoPartialMemoryDownload;
    const int partialSector = state.PartialMemoryDownloadSector;
    int n = maxSectors;
    // The returns in this branch come before any shared setting is changed, so they have nothing
    // to restore except the link. On success the link stays open and is closed at the end of the
    // first sector's pass.
    if (maxSectors == 0) {
        FView->StopMonitoring();
        progress.SetActionDescription("Downloading individual sector");
        Details("Updating header");
        progress.SetSpan(0, 1);
        if (!FConnection->ConnectIfNeeded()) return;
        int r = logger.UpdateHeaderReadings();
        if (r == crCancelled) {
            FConnection->DisconnectIfNeeded();
            return;
        }
        Details("Reading Header");
        progress.SetSpan(1, 2);
        TLoggerHeader header{};
        if (ReadHeaderWithRetry(header, DataNotDownloadedText) != crOK) {
            FConnection->DisconnectIfNeeded();
            return;
        }
        FCtx.Site.Logger.StatusLoggerHeader = header;
        // Sector 0 holds no recording: a memory of T sectors records in 1 ... T-1
        // (the 31 and 63 sectors of the 2048 kB and 4096 kB choices).
        n = std::max(1, DecodedLoggerHeader(header).TotalSectors - 1);
    }
    state.DoPartialMemoryDownload = true;
    progress.SetActionDescription("Downloading site");
    // Cleared first, because a flag left from an earlier run would end the loop after sector 1.
    logger.CommunicationProgress().SetMultipleDownloadsCanceled(false);
    for (int s = 1; s <= n; ++s) {
        FView->ShowProgress("Downloading site Sector " + std::to_string(s) + "/" + std::to_string(n));
        progress.SetActionDescription("Downloading site Sector " + std::to_string(s) + "/" + std::to_string(n));
        // With messages suppressed, Retry gives up without asking unless a retry hook is set, so
        // an unattended run does not stop at a question.
        FCtx.Project.Options.SuppressAllMessages = true;
        FView->ShowPartialSector(s);
        state.PartialMemoryDownloadSector = s;
        if (FConnection->ConnectIfNeeded()) {
            // Neighbouring sectors share a rounded boundary, so the progress has no gaps. With n =
            // 31, sector 1 covers 0 to 3, sector 2 covers 3 to 6 and sector 31 covers 97 to 100.
            // The result is not used: the next sector follows even after a failed one.
            downloadSite(int(std::lround(double(s - 1) / n * 100)), int(std::lround(double(s) / n * 100)));
        }
        FConnection->DisconnectIfNeeded();
        FView->HideProgress();
        if (logger.CommunicationProgress().MultipleDownloadsCanceled()) break;
    }
    FCtx.Project.Options.SuppressAllMessages = suppress;
    state.DoPartialMemoryDownload = partial;
    state.PartialMemoryDownloadSector = partialSector;
    if (logger.CommunicationProgress().MultipleDownloadsCanceled()) logger.CommunicationProgress().SetMultipleDownloadsCanceled(false);
    else FCtx.Messages.DisplayInfo("Download of all sectors complete");
}
