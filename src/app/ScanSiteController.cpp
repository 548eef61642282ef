/*
 * Runs one unattended scan as a fixed sequence: ScanSite publishes the site's details in the
 * shared application state and the window, Scan connects, reads and downloads, and
 * FinishSuccessfulScan writes the results. The state has to be filled before Scan starts, because
 * a TScannerMessageSink takes the script, project and scanner name for its own notification from
 * there. Standard exceptions that escape Scan end in ScanSite, which turns them into displayed
 * errors and a false result. Files are written before the milestone that announces them, so the
 * notification program finds them in place.
 */
#include "app/ScanSiteController.h"

#include <exception>

#include "interaction/ApplicationState.h"
#include "interaction/MessageSink.h"
#include "app/ScannerMessageSink.h"
#include "util/ProgramRunner.h"
#include "util/FileUtils.h"

namespace {

const char* const CouldNotConnectText = "Could not connect to the site.";
const char* const ModemPortText =
    "The com port could not be opened for use by the modem.  This can happen if more than one "
    "copy of Orvane is running at once and using the modem.";
const char* const PortAlreadyOpenText =
    "The com port was already open.  This can happen if more than one copy of Orvane is "
    "running at once. Open Call 8.";
// The system's text followed by the exception's own, when it has one.
std::string WithReason(const char* text, const std::exception& e) {
    const std::string what = e.what();
    return what.empty() ? std::string(text) : std::string(text) + " " + what;
}
const char* const CommandFileExceptionText =
    "An exception was raised when the command file was run.  The exception read: \"";
const char* const UnrecognizedImageTypeText =
    "Unrecognized image typeOstrand.exe PRNFile /i ImageType ImageWidth ImageHeight "
    "OutputFileExamples:Ostrand.exe c:\\myprn.prn /i JPG 640 480 c:\\myprn.jpgorOstrand.exe "
    "c:\\myprn.prn /i BMP 640 480 c:\\myprn.bmp";

}  // namespace

bool ChannelEnabled(int64_t channelsEnabled, size_t index) {
    // The index test has to come first, because shifting a 64-bit value by 64 or more is
    // undefined. The cast lets bit 63 of a negative mask be read like the others. Mask 5 (binary
    // 101) enables series 0 and 2: 5 >> 2 is 1, and its lowest bit is set.
    return index < 64 && ((static_cast<uint64_t>(channelsEnabled) >> index) & 1u) != 0;
}

std::string CurrentReadingsFileText(const std::string& readingsLine) {
    std::string text;
    for (int i = 0; i < 9; ++i) text += "\r\n";
    return text + readingsLine + "\r\n";
}

TScanSiteController::TScanSiteController(TApplicationState& state, TScanLoggerSide& logger,
                                         TScanView& view, TMessageSink& messages,
                                         TProgramStarter& starter, std::string scannerClientScript,
                                         TEdition edition)
    : FState(state), FLogger(logger), FView(view), FMessages(messages), FStarter(starter),
      FScannerClientScript(std::move(scannerClientScript)), FEdition(edition) {}

void TScanSiteController::Notify(const TScanSiteArguments& args, const std::string& milestone) {
    // The update script is the program that is started and the milestone is its last argument. The
    // result is ignored, so a notification that cannot start leaves only a history entry and the
    // scan goes on.
    StartNotification(FStarter, FState.CommandHistory, args.UpdateWebsiteScript, args.ProjectName,
                      args.ScannerName, milestone);
}

bool TScanSiteController::ScanSite(const TScanSiteArguments& args) {
    FState.SetRunningAsScanner(true);
    FState.CurrentScannerName = args.ScannerName;
    FState.CurrentScannerSiteFileName = args.SiteFileName;
    FView.SetCaption(std::string(EditionTitle(FEdition)) + "-" + FState.ActiveProject + "-" +
                     args.ScannerName + "-" + args.SiteName);
    FView.SetAddressText(args.SiteName + " | " + args.PhoneNumber);
    // The site-called indicator names the site in scanner log lines.
    FState.SiteCalledText = args.SiteName;
    FLogger.LoadModemConfigToProject(args.ModemName);
    if (args.Top || args.Left) FView.MoveWindow(args.Top, args.Left);
    FState.CurrentScannerProject = args.ProjectName;
    FState.CurrentUpdateWebsiteScript = args.UpdateWebsiteScript;
    FState.CurrentScanErrorWinScpScript = args.ScanErrorWinScpScript;
    FView.ClearReadings();
    FState.ScannerClientScript = FScannerClientScript;
    // Only Scan is covered by the handlers; an exception from the preparation above passes to the
    // caller.
    try {
        return Scan(args);
    } catch (const EModemPortOpenError& e) {
        // Both port errors derive from std::runtime_error, so their handlers must stand before the
        // std::exception one, which would otherwise catch them.
        FMessages.DisplayError(WithReason(ModemPortText, e));
        // Sends the same milestone as a false result from ConnectIfNeeded. With a
        // TScannerMessageSink, DisplayError has already started a notification with the scan-error
        // script, so this one is the second.
        Notify(args, args.NoConnectionWinScpScript);
    } catch (const EPortAlreadyOpenError& e) {
        FMessages.DisplayError(WithReason(PortAlreadyOpenText, e));
    } catch (const std::exception& e) {
        FMessages.DisplayError(CommandFileExceptionText + std::string(e.what()));
    }
    return false;
}

bool TScanSiteController::Scan(const TScanSiteArguments& args) {
    FView.ShowPage(spMoreButtons);
    if (!FLogger.ConnectIfNeeded()) {
        FMessages.DisplayError(CouldNotConnectText);
        Notify(args, args.NoConnectionWinScpScript);
        return false;
    }
    Notify(args, args.StartScanWinScpScript);

    FView.ShowPage(spConfiguration);
    // The && skips the current readings when the status read fails; the readings file and its
    // milestone are then left out too.
    bool readingsRead = FLogger.UpdateConfig() && FLogger.UpdateCurrentReadings();
    if (readingsRead) {
        FView.ShowPage(spMonitor);
        WriteFileAtomic(PathFromStored(args.PRNNowFileName),
                        CurrentReadingsFileText(FLogger.CurrentReadingsLine(args.ChannelsPadded)));
        Notify(args, args.CurrentReadingsWinScpScript);
    }

    // The scan's success is the download's; a failed status read does not stop it.
    FView.ShowProgress("Scanning site");
    bool downloaded = FLogger.DownloadSiteFromLogger();
    FView.HideProgress();
    if (!downloaded) {
        // A failed download is announced as a milestone only. No error is displayed here, so this
        // branch does not itself make the sink empty the queue or end the run.
        Notify(args, args.ScanErrorWinScpScript);
        return false;
    }
    FinishSuccessfulScan(args);
    return true;
}

void TScanSiteController::FinishSuccessfulScan(const TScanSiteArguments& args) {
    FView.ShowPage(spMoreButtons);
    // The connection is released before the files are built, since they come from the site already
    // held in memory.
    FLogger.HangUp();
    FView.ShowChannels(args.ChannelsEnabled, args.DaysOfDataToShow);
    // The CSV and PRN bytes must be fetched before SaveScannedSiteFile, which drops those parts
    // from the download.
    WriteFileAtomic(PathFromStored(args.CSVFileName), FLogger.SiteCsvBytes());
    WriteFileAtomic(PathFromStored(args.PRNFileName), FLogger.SitePrnBytes());
    FLogger.SaveScannedSiteFile(args.SiteFileName);
    // The comparison is case-sensitive, so "jpg" is reported as unrecognized. The data files are
    // already written by now, and the method still goes on to the completion milestone.
    if (args.ImageType != "JPG" && args.ImageType != "BMP") {
        FMessages.DisplayError(UnrecognizedImageTypeText);
    } else if (!FView.RenderChartImage(args.ImageType, args.ImageWidth, args.ImageHeight,
                                       args.ImageFileName)) {
        // A front end without a chart is no error: the scan still counts as successful and only
        // the history mentions the absent image.
        FState.CommandHistory.Record(" No chart here: the chart image " + args.ImageFileName +
                                     " was not made.");
    }
    FView.RestoreChartAxis();
    Notify(args, args.ScanCompleteWinScpScript);
}
