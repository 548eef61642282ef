/*
 * Collects the sensor readings of a visit as two logger headers, the one from the status read and
 * a later one, and shows both. A multiplexed logger reports one bank per header, so the header is
 * refreshed and read again until the other bank turns up or the attempts run out. The status
 * header must already have been read, because it decides whether more reads are needed and which
 * bank counts as seen. The visit and the scanner share this bank loop but treat display failures
 * differently.
 */
#include "visit/VisitReadingsStep.h"

#include <chrono>
#include <thread>

#include "interaction/ApplicationState.h"
#include "interaction/MessageSink.h"
#include "interaction/PromptInterface.h"
#include "projects/ProjectUnit.h"
#include "projects/SiteDownloadUnit.h"
#include "util/Clock.h"
#include "visit/CurrentReadings.h"
#include "visit/VisitFormatStep.h"

// The tests run in order and the first match wins; the multiplexer setting matters for a KB16
// alone. An unknown type is reported and the page still gets a defined choice, the delay mode one.
void TVisitReadingsStep::ShowMonitorLoggerType(const TDecodedLoggerHeader& decoded) {
    if (decoded.IsGZLogger) FView->SetMonitorLoggerType(mtGZ);
    else if (decoded.IsGVLogger) FView->SetMonitorLoggerType(mtGV);
    else if (decoded.IsKB16)
        FView->SetMonitorLoggerType(decoded.MultiplexorEnabled ? mtKB16Multiplexed : mtKB16);
    else {
        FCtx.Messages.DisplayError("Bad logger version number");
        FView->SetMonitorLoggerType(mtKB16DelayMode);
    }
}

bool TVisitReadingsStep::ReadSiteReadings(const TLoggerHeader& status, int StartPosition, int MidPosition,
                                          int StopPosition) {
    TApplicationState& state = FCtx.State;
    const bool single = FCtx.Env.Edition == peSingleLogger;
    const TDecodedLoggerHeader decoded = DecodedLoggerHeader(status);
    // Starts as a copy, so a logger with one reading per wake-up gets the same header as first and
    // second monitor header.
    TLoggerHeader second = status;
    if (decoded.ReadingsPerWakeup > 1 || single) {
        if (single) Clock().SleepFor(FShared.SingleLoggerReadingsWaitMs);
        if (!ReadBothBanks(status, single, StartPosition, MidPosition, StopPosition, second)) return false;
    }
    FCtx.Site.Logger.FirstMonitorHeader = status;
    FCtx.Site.Logger.SecondMonitorHeader = second;
    // The second header is not displayed when the first fails. Either failure sets
    // SiteDownloadTerminated, yet the method returns true so that the visit can go on.
    if (FView->DisplayAnalogReadings(status, true) && FView->DisplayAnalogReadings(second, true)) {
        if (!single) FView->ShowPage(vpSensors);
    } else {
        state.SiteDownloadTerminated = true;
        FCtx.Messages.DisplayError(
            "There was a error trying to read and display the current sensor readings of the datalogger.");
    }
    return true;
}

bool TVisitReadingsStep::ReadBothBanks(const TLoggerHeader& status, bool single, int StartPosition,
                                       int MidPosition, int StopPosition, TLoggerHeader& last) {
    TLoggerHWInterface& logger = FCtx.Logger;
    // The header shows the bank its first parallel input names.
    bool bank1 = DecodedLoggerHeader(status).ParallelReading[1];
    bool bank2 = !bank1;
    for (int attempt = 0; attempt < 4 && !(bank1 && bank2); ++attempt) {
        Details("Updating readings");
        logger.CommunicationProgress().SetSpan(StartPosition, MidPosition);
        // The refresh has to come before the header read, which would otherwise not be preceded by
        // new readings. If it fails, the read is skipped and its result code is handled below.
        int r = logger.UpdateHeaderReadings();
        if (r == crOK) {
            Details("Reading sensors");
            logger.CommunicationProgress().SetSpan(MidPosition, StopPosition);
            r = logger.OrmReadLoggerHeader(last);
        }
        if (r == crCancelled || logger.CommunicationCancelled()) return false;
        // The attempts are for finding the other bank, not for repairing the link: the first
        // communication error ends the method.
        if (r != crOK) {
            FCtx.Messages.DisplayComError(
                "There was a communications error trying to obtain current sensor readings from your datalogger.");
            return false;
        }
        // The single-logger edition needs one fresh reading and no particular bank, so one
        // successful read ends the loop.
        if (single) bank1 = bank2 = true;
        else if (DecodedLoggerHeader(last).ParallelReading[1]) bank1 = true;
        else bank2 = true;
    }
    if (bank1 && bank2) return true;
    const std::string text =
        "There was a error trying obtain current sensor readings from your datalogger.  Both banks of "
        "the multiplexor could not be read.";
    // Without a user to ask, the missing bank is reported and the download proceeds with the last
    // header read.
    if (Suppressed()) {
        FCtx.Messages.DisplayError(text);
        return true;
    }
    TQuestion q;
    q.Kind = qkYesNo;
    q.Text = text +
             "  This can happen if the multiplexor is enabled in the datalogger's configuration but a "
             "multiplexor card is not attached to the datalogger.  Do you want to proceed with the "
             "download despite this error?";
    return FCtx.Prompt.AskYesNo(q);
}

bool TVisitReadingsStep::UpdateCurrentReadings() {
    const TLoggerHeader status = FCtx.Site.Logger.StatusLoggerHeader;
    TVisitFormatStep format(FParts);
    // The format is determined and stored in the site before any reading is stored or displayed;
    // if either step fails, the monitor headers stay as they were.
    if (!format.AutoFormat(status, 0, 100) || !format.StoreFormatInSite()) return false;
    TLoggerHeader last = status;
    if (DecodedLoggerHeader(status).ReadingsPerWakeup > 1 && !ReadBothBanks(status, false, 0, 50, 100, last))
        return false;
    StoreMonitorHeader(FCtx.Site, status);
    StoreMonitorHeader(FCtx.Site, last);
    const bool shown = FView->DisplayAnalogReadings(status, false);
    // The display call stands first so that the last header is shown even when showing the status
    // header failed; the result is true if both succeeded.
    return FView->DisplayAnalogReadings(last, false) && shown;
}
