/*
 * Carries out a visit to a data logger: it reads the status header and clock, optionally the
 * notepad, settles the sensor format, takes current readings, transfers the recorded memory and
 * writes the site file. Everything read is gathered in the shared site of the context (FCtx.Site),
 * so the stages depend on order: the status header comes first because naming, format choice and
 * sector selection use it, and the format must be set before raw data is processed. The data stage
 * first tries to continue from the previous site file and falls back to a full download. Saving
 * comes last and commits the notepad together with the site file. A cancel is silent and ends a
 * visit without saving, while other errors can still lead to a saved, partial site.
 */
#include "visit/SiteVisitController.h"

#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

#include "interaction/ApplicationState.h"
#include "interaction/MessageSink.h"
#include "interaction/PromptInterface.h"
#include "logger/records/ConfigurationList.h"
#include "processing/ProcessRawIntoProject.h"
#include "projects/ProjectUnit.h"
#include "projects/SiteDownloadUnit.h"
#include "projects/SiteFileExport.h"
#include "projects/SiteFileNaming.h"
#include "sensors/FormatChoice.h"
#include "sensors/SensorFormat.h"
#include "util/Clock.h"
#include "util/FileTransaction.h"
#include "util/FileUtils.h"
#include "util/StringUtils.h"
#include "visit/CurrentReadings.h"

namespace fs = std::filesystem;

namespace {

const char* const BackloadMismatchText =
    "The site could not be backloaded.  The memory in the data loggers previous raw file and the "
    "datalogger memory did  not match.  The site is being downloaded from the very start of its "
    "recordings.  ";
const char* const BackloadRestartedText =
    "The site could not be backloaded.  The datalogger has been restarted.  The site is being "
    "downloaded from the very start of its recordings.  ";
const char* const DataNotDownloadedText = "The datalogger data could not be downloaded.";
const char* const HeaderReadErrorText = "There was an error trying read the data logger header.";

// Trailing empty lines are dropped, so a text made only of line breaks gives an empty list.
// UpdateData relies on this: it skips the backload for an empty list and otherwise reads element 0
// as the header line.
TRawFileStrings RawLinesOf(const std::string& text) {
    TRawFileStrings lines = SplitLines(text);
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

}  // namespace

TSiteVisitController::TSiteVisitController(const TSiteVisitContext& context) : FCtx(context) {
    // The qualified ::Now is needed because the member of the same name hides the free function.
    // SiteNameText falls back to ::Now when the member is empty, but the visit and save code calls
    // it directly, so a replacement must be callable.
    Now = [] { return ::Now(); };
}

// Decides whether a question may be put to the user. Retry then answers no, and ReadBothBanks
// shows its error and carries on.
bool TSiteVisitController::Suppressed() const {
    return FCtx.State.RunningAsScanner() || FCtx.Project.Options.SuppressAllMessages;
}

// The order of the tests matters. A cancel wins over everything, then the hook decides if one is
// set, even while messages are suppressed; only after that does suppression mean no, and only an
// attended run reaches the prompt.
bool TSiteVisitController::Retry(const std::string& text) {
    if (FCtx.Logger.CommunicationCancelled()) return false;
    if (ShouldRetryOnComError) return ShouldRetryOnComError(text);
    if (Suppressed()) return false;
    TQuestion q;
    q.Kind = qkRetry;
    q.Text = text;
    return FCtx.Prompt.AskYesNo(q);
}

// Maps a percentage of a step into the range given to that step: with positions 20 and 60, 50
// percent gives 20 + 0.5 * 40 = 40.
void TSiteVisitController::Progress(int StartPosition, int StopPosition, double percent) {
    FCtx.Logger.CommunicationProgress().SetProgress(
        int(std::lround(StartPosition + percent / 100.0 * (StopPosition - StartPosition))));
}

void TSiteVisitController::Details(const std::string& text) {
    FCtx.Logger.CommunicationProgress().SetActionDetails(text);
}

// Builds the name from the stored status header and the present time, so it reflects the last
// header stored in the site.
std::string TSiteVisitController::SiteNameText() const {
    TSiteNameLogger logger = SiteNameLoggerFromHeader(FCtx.Site.Logger.StatusLoggerHeader);
    return SiteBaseName(logger, Now ? Now() : ::Now());
}

// Adds the site and project to the text, keeps the line in ErrorLog and also hands it to
// OnErrorLog when that is set. Nothing is displayed, which lets the backload path report a problem
// and continue.
void TSiteVisitController::LogError(const std::string& text) {
    const std::string line = text + " Site: " + SiteNameText() + " Project: " + FCtx.Project.Name;
    ErrorLog.push_back(line);
    if (OnErrorLog) OnErrorLog(line);
}

// Repeats until the read succeeds, is cancelled or Retry says no. The last result code is
// returned, so callers compare with crOK to tell success from both other endings.
int TSiteVisitController::ReadHeaderWithRetry(TLoggerHeader& header, const std::string& question) {
    for (;;) {
        int r = FCtx.Logger.OrmReadLoggerHeader(header);
        if (r == crOK || r == crCancelled) return r;
        if (!Retry(question)) return r;
    }
}

// Lists the sectors from first to current in recording order, treating sectors 1 to totalSectors -
// 1 as a ring. With first 30, current 2 and 32 sectors the order is 30, 31, 1, 2; sector 0 is
// never listed. A first or current below 1 gives an empty list, which UpdateData uses on purpose
// to skip the backload.
std::vector<int> TSiteVisitController::SectorOrder(int first, int current, int totalSectors) {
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

// ---------------------------------------------------------------- status

bool TSiteVisitController::UpdateConfig(int StartPosition, int StopPosition) {
    // Refreshes the logger's readings, then reads the clock, then the header, and stores the
    // results in the site. If the header read fails, ClockData is already new while
    // StatusLoggerHeader still holds the earlier header, so the site is consistent only after a
    // true result.
    TLoggerHWInterface& logger = FCtx.Logger;
    const int span = StopPosition - StartPosition;
    // The marks are rounded to whole positions, so a narrow range loses steps: for 0 to 3 they
    // fall on 1, 2 and 3, which makes p3 equal to StopPosition.
    const int p1 = StartPosition + int(std::lround(span * 0.30));
    const int p2 = StartPosition + int(std::lround(span * 0.60));
    const int p3 = StartPosition + int(std::lround(span * 0.95));
    auto& progress = logger.CommunicationProgress();

    progress.SetSpan(StartPosition, p1);
    // Only this first exchange is retried. The clock and header reads below give up on their first
    // error, with a message unless the result was a cancel.
    for (;;) {
        int r = logger.UpdateHeaderReadings();
        if (r == crOK) break;
        if (r == crCancelled || logger.CommunicationCancelled()) return false;
        if (!Retry(HeaderReadErrorText)) return false;
    }
    progress.SetProgress(p1);

    progress.SetSpan(p1, p2);
    TKB16DateTime clock{};
    int r = logger.GetKB16DateTime(clock);
    if (r != crOK) {
        if (r != crCancelled) FCtx.Messages.DisplayComError("There was an error trying read the data logger clock.");
        return false;
    }
    FCtx.Site.Logger.ClockData = clock;
    progress.SetProgress(p2);
    Clock().SleepFor(ClockSettleMs);

    progress.SetSpan(p2, p3);
    TLoggerHeader header{};
    r = logger.OrmReadLoggerHeader(header);
    if (r != crOK) {
        if (r != crCancelled) FCtx.Messages.DisplayComError(HeaderReadErrorText);
        return false;
    }
    // The header is stored only after a complete read, so a failed one leaves the previous header
    // in place for everything that takes its name or sectors from it.
    FCtx.Site.Logger.StatusLoggerHeader = header;
    progress.SetProgress(p3);

    uint8_t number = 0;
    TDatStrList dat;
    std::string description;
    OrmExtractDatFile(header, number, dat, description);
    // The Dat member is rebuilt from the header just read: each line, the last one included, ends
    // in CR LF, and the member's file name is cleared.
    std::string datText;
    for (const auto& line : dat) datText += line + "\r\n";
    FCtx.Site.Files.Dat.Name.clear();
    FCtx.Site.Files.Dat.SetText(datText);
    FView->ShowStatus(DecodedLoggerHeader(header), clock);
    // The clock value now comes from the logger itself, so the mark for clock data taken from a
    // saved file no longer applies.
    FCtx.State.ClockDataFromSavedFile = false;
    // Puts back the full range, since the steps above narrowed the span to their own parts.
    progress.SetSpan(StartPosition, StopPosition);
    progress.SetProgress(StopPosition);
    return true;
}

// ---------------------------------------------------------------- notepad and format

bool TSiteVisitController::UpdateNotepad(const TLoggerHeader& header, int StartPosition,
                                         int StopPosition, std::string& text) {
    // Returns false both for a cancel and for an error the user did not want to retry; the visit
    // tells them apart with CommunicationCancelled. The text argument is changed only on success.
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
    text.assign(pad.begin(), pad.end());
    logger.CommunicationProgress().SetProgress(StopPosition);
    return true;
}

// The single logger edition keeps notepads in its own data folder, the other editions in NOTE
// under the project. The folder is created here; the error code form is used so that a failure
// does not throw at this point.
std::string TSiteVisitController::NotepadFileName(const std::string& shortName) {
    fs::path folder = FCtx.Env.Edition == peSingleLogger ? FCtx.Env.MyLoggerDataFolder()
                                                          : ProjectSubFolder(FCtx.ProjectFolder, "NOTE");
    std::error_code ec;
    fs::create_directories(folder, ec);
    return (folder / (shortName + ".pad")).string();
}

bool TSiteVisitController::AutoFormat(const TLoggerHeader& header, int StartPosition,
                                      int StopPosition) {
    // Fills FCtx.Format by way of SelectFormatForLogger, which gets the project's default format
    // files and a callback able to read the format from the logger's notepad. Everything that
    // decodes raw data or shows readings afterwards uses this format, so it has to run before
    // them.
    TLoggerHWInterface& logger = FCtx.Logger;
    logger.CommunicationProgress().SetSpan(StartPosition, StopPosition);
    Details("Reading sensors");
    const TDecodedLoggerHeader decoded = DecodedLoggerHeader(header);
    TFormatChoiceOptions options;
    options.DefaultFormatFile = FCtx.Project.Options.DefaultFormatFile;
    options.DefaultMultiplexedFormatFile = FCtx.Project.Options.DefaultMultiplexedFormatFile;
    options.DefaultGZFormatFile = FCtx.Project.Options.DefaultGZFormatFile;
    options.DefaultGVFormatFile = FCtx.Project.Options.DefaultGVFormatFile;

    // The notepad holds the format in one block (KB16) or three (GV, GZ); it is
    // decoded into a scratch format so that a failed decode changes nothing.
    TNotepadFormatReader reader = [&](TOrmSensorFormat& format) {
        auto scratch = std::make_unique<TOrmSensorFormat>();
        const bool gen2 = IsGeneration2Logger(decoded);
        std::vector<TLoggerNotepad> blocks;
        // The block count follows the logger generation: blocks 1, 2 and 3 for generation 2, and
        // the single block 0 otherwise.
        for (int n : gen2 ? std::vector<int>{1, 2, 3} : std::vector<int>{0}) {
            TLoggerNotepad pad;
            int r;
            for (;;) {
                r = logger.ReadNotepad(n, pad, header);
                if (r == crOK || r == crCancelled) break;
                // Declining the retry leaves the error code in r, so the test after the loop
                // rejects the whole format instead of decoding an incomplete set of blocks.
                if (!Retry("The sensor information in the datalogger notepad could not be loaded.")) break;
            }
            // The copies below take exactly 512 bytes from each block, so a shorter one must be
            // refused here or they would read past its end.
            if (r != crOK || pad.size() < 512) return false;
            blocks.push_back(pad);
        }
        TNotepadBlock b1{}, b2{}, b3{};
        std::copy_n(blocks[0].begin(), 512, b1.begin());
        if (gen2) {
            std::copy_n(blocks[1].begin(), 512, b2.begin());
            std::copy_n(blocks[2].begin(), 512, b3.begin());
        }
        // npOK from the scratch decode is the gate: only then are the same blocks decoded again
        // into the caller's format.
        const int result = gen2 ? scratch->DecodeFrom3Notepads(b1, b2, b3) : scratch->DecodeFromNotepad(b1);
        if (result != npOK) return false;
        if (gen2) format.DecodeFrom3Notepads(b1, b2, b3);
        else format.DecodeFromNotepad(b1);
        return true;
    };
    TFormatLoadResult loaded =
        SelectFormatForLogger(FCtx.Format, options, decoded, FCtx.ProjectFolder, FCtx.Env.SamplesFolder(),
                              FCtx.State.RunningAsScanner(), reader);
    // Tested before the load result, so that a cancel during the notepad read does not also show a
    // format error.
    if (logger.CommunicationCancelled()) return false;
    if (!loaded.Ok) {
        FCtx.Messages.DisplayError(loaded.Error.empty() ? "Could not load the sensor format" : loaded.Error);
        return false;
    }
    // A successful load without a file name is taken to mean that the format came from the notepad
    // rather than from a format file.
    FormatFromNotepad = loaded.FileName.empty();
    logger.CommunicationProgress().SetProgress(StopPosition);
    return true;
}

// ---------------------------------------------------------------- the visit

bool TSiteVisitController::DownloadSiteFromLogger(int StartPosition, int StopPosition) {
    // Runs the stages in order within the given progress range. True requires that UpdateData
    // returned crOK and that no save error was recorded. A file name the user declines is not a
    // save error, so LastSavedSiteFile can be empty after a true result.
    TApplicationState& state = FCtx.State;
    TLoggerHWInterface& logger = FCtx.Logger;
    // Converts a percentage of the whole visit into the caller's range. For a visit given 25 to
    // 50, at(15) is 25 + 3.75, rounded to 29.
    auto at = [&](double percent) {
        return int(std::lround(StartPosition + percent / 100.0 * (StopPosition - StartPosition)));
    };
    if (!state.RunningAsScanner()) FView->ClearMainWindow();
    // When a round of calls to all sites has been cancelled, the visit stops here, before any
    // exchange with the logger.
    if (state.CallingAllSites && state.CancelAllCalls) return false;
    LastSaveFailed = false;
    // The notepad read below is written only with the site's files: a visit that
    // is cancelled or ends before its site file is saved leaves no notepad file.
    FPendingNotepadFile.clear();
    // A destructor does the clearing because the method has many early returns, and a name left
    // behind would be written by the next save. It also runs when an exception leaves the method.
    struct TDropNotepadOnExit {
        std::string& File;
        ~TDropNotepadOnExit() { File.clear(); }
    } dropNotepad{FPendingNotepadFile};

    if (!UpdateConfig(at(0), at(3))) return false;
    const TLoggerHeader status = FCtx.Site.Logger.StatusLoggerHeader;
    const bool single = FCtx.Env.Edition == peSingleLogger;
    if (!single) FView->ShowPage(vpConfiguration);

    TSiteNameLogger nameLogger = SiteNameLoggerFromHeader(status);
    // Zero stands for a full download; otherwise the sector number is passed into the naming of
    // the site file.
    const int partialSector = state.DoPartialMemoryDownload ? state.PartialMemoryDownloadSector : 0;
    TFileNamePrompt namePrompt = SiteNamePrompt();
    // The name is settled before the transfer so that the notepad file and the site file share one
    // base name. If it comes back empty the visit still runs, but no notepad file is planned and
    // SaveSite writes nothing.
    const std::string defaultSite =
        DefaultSiteFileName(nameLogger, SiteNamingFolders(FCtx.Env, FCtx.ProjectFolder), Now(),
                            partialSector, namePrompt);
    const std::string shortName = ExtractFileNameNoExt(defaultSite);

    // Notepad.
    if (!state.SiteDownloadTerminated && FCtx.Project.Options.DownloadNotepadWithSiteFile) {
        std::string text;
        // The notepad text goes into the site at once, while its separate .pad file is only
        // planned here and written during SaveSite.
        if (UpdateNotepad(status, at(3), at(6), text)) {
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
                    auto chosen = FCtx.Prompt.AskSaveFileName(req);
                    // Cancelling the dialog or giving the same name again leaves padFile empty. No
                    // .pad file is then written, but the text remains in the site.
                    padFile = chosen && *chosen != padFile ? *chosen : std::string();
                }
                // Written with the site's files, so that a cancelled visit leaves no
                // notepad file behind.
                FPendingNotepadFile = padFile;
            }
        } else {
            // A cancel ends the visit. Any other notepad failure only sets SiteDownloadTerminated
            // and shows a message, and the visit goes on to the data.
            if (logger.CommunicationCancelled()) return false;
            state.SiteDownloadTerminated = true;
            FCtx.Messages.DisplayComError(
                "There was a communications error trying to read the notepad from the datalogger.");
        }
    }

    // Logger type of the monitor page.
    TDecodedLoggerHeader decoded = DecodedLoggerHeader(status);
    // The monitor page is set up for the logger family found in the header. An unknown version is
    // reported and shown as mtKB16DelayMode, and the visit continues.
    if (decoded.IsGZLogger) FView->SetMonitorLoggerType(mtGZ);
    else if (decoded.IsGVLogger) FView->SetMonitorLoggerType(mtGV);
    else if (decoded.IsKB16)
        FView->SetMonitorLoggerType(decoded.MultiplexorEnabled ? mtKB16Multiplexed : mtKB16);
    else {
        FCtx.Messages.DisplayError("Bad logger version number");
        FView->SetMonitorLoggerType(mtKB16DelayMode);
    }

    FView->RemoveSeriesControls();
    // Must come before StoreFormatInSite, which turns the format chosen here into the bytes kept
    // in the site.
    if (!AutoFormat(status, at(6), at(9))) return false;
    // A site without its sensor format is not saved as a good download.
    if (!StoreFormatInSite()) return false;

    // Current readings of both banks.
    TLoggerHeader second = status;
    // A logger with one reading per wakeup needs no second read outside the single logger edition;
    // second then stays a copy of status and both monitor headers are equal.
    if (decoded.ReadingsPerWakeup > 1 || single) {
        if (single) Clock().SleepFor(SingleLoggerReadingsWaitMs);
        if (!ReadBothBanks(status, single, at(9), at(12), at(15), second)) return false;
    }
    FCtx.Site.Logger.FirstMonitorHeader = status;
    FCtx.Site.Logger.SecondMonitorHeader = second;
    // The second header is displayed only if the first one succeeded. A failure is flagged and
    // reported but does not prevent the data download.
    if (FView->DisplayAnalogReadings(status, true) && FView->DisplayAnalogReadings(second, true)) {
        if (!single) FView->ShowPage(vpSensors);
    } else {
        state.SiteDownloadTerminated = true;
        FCtx.Messages.DisplayError(
            "There was a error trying to read and display the current sensor readings of the datalogger.");
    }

    const int data = UpdateData(at(15), at(100), status, false);
    // Only a cancel leaves without saving. After any other failure the site is still saved below,
    // so the sectors already read are kept, and dataOk makes the visit report false.
    if (data == crCancelled || logger.CommunicationCancelled()) return false;
    const bool dataOk = data == crOK;
    LastSavedSiteFile = SaveSite(defaultSite);
    return dataOk && !LastSaveFailed;
}

// Serialises FCtx.Format into the site's Fmt member. An empty result counts as a failure just like
// an error, and in both cases the member keeps its former content.
bool TSiteVisitController::StoreFormatInSite() {
    TBytes bytes;
    std::string error;
    if (!FormatFileBytes(FCtx.Format, bytes, &error) || bytes.empty()) {
        FCtx.Messages.DisplayError(error.empty() ? "Could not store the sensor format" : error);
        return false;
    }
    FCtx.Site.Files.Fmt.Data = bytes;
    const std::string active = FView->ActiveFormatFileName();
    // The member keeps the name the format had; the bytes never pass through that file.
    FCtx.Site.Files.Fmt.Name = active.empty() ? (FCtx.Env.TempFolder / "TemporarySensorFmt.sff").string()
                                              : (FCtx.ProjectFolder / active).string();
    return true;
}

// Refreshes and rereads the header, at most four times, until both multiplexor banks have been
// seen. If status shows bank 1 and the reads show bank 1 and then bank 2, the loop ends after the
// second read. Outside the single logger edition, a loop that ends with both banks seen leaves in
// last the bank that status did not show.
bool TSiteVisitController::ReadBothBanks(const TLoggerHeader& status, bool single, int StartPosition,
                                         int MidPosition, int StopPosition, TLoggerHeader& last) {
    TLoggerHWInterface& logger = FCtx.Logger;
    // The header shows the bank its first parallel input names.
    bool bank1 = DecodedLoggerHeader(status).ParallelReading[1];
    // Exactly one bank counts as seen at the start, so the loop body runs at least once, in the
    // single logger edition too.
    bool bank2 = !bank1;
    for (int attempt = 0; attempt < 4 && !(bank1 && bank2); ++attempt) {
        Details("Updating readings");
        logger.CommunicationProgress().SetSpan(StartPosition, MidPosition);
        int r = logger.UpdateHeaderReadings();
        if (r == crOK) {
            Details("Reading sensors");
            logger.CommunicationProgress().SetSpan(MidPosition, StopPosition);
            r = logger.OrmReadLoggerHeader(last);
        }
        if (r == crCancelled || logger.CommunicationCancelled()) return false;
        if (r != crOK) {
            FCtx.Messages.DisplayComError(
                "There was a communications error trying to obtain current sensor readings from your datalogger.");
            return false;
        }
        // The single logger edition does not alternate banks here: one good read is enough to
        // finish the loop.
        if (single) bank1 = bank2 = true;
        else if (DecodedLoggerHeader(last).ParallelReading[1]) bank1 = true;
        else bank2 = true;
    }
    if (bank1 && bank2) return true;
    const std::string text =
        "There was a error trying obtain current sensor readings from your datalogger.  Both banks of "
        "the multiplexor could not be read.";
    // With questions suppressed nobody can decide, so the error is shown and the download proceeds
    // with the readings of the last attempt.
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

// Works from the status header already stored in the site and does not read a new one first, so
// UpdateConfig or an equivalent read must have filled it.
bool TSiteVisitController::UpdateCurrentReadings() {
    const TLoggerHeader status = FCtx.Site.Logger.StatusLoggerHeader;
    if (!AutoFormat(status, 0, 100) || !StoreFormatInSite()) return false;
    TLoggerHeader last = status;
    if (DecodedLoggerHeader(status).ReadingsPerWakeup > 1 && !ReadBothBanks(status, false, 0, 50, 100, last))
        return false;
    StoreMonitorHeader(FCtx.Site, status);
    StoreMonitorHeader(FCtx.Site, last);
    // The first result is held in a variable so that the second header is displayed even if the
    // first one failed; the return value still needs both.
    const bool shown = FView->DisplayAnalogReadings(status, false);
    return FView->DisplayAnalogReadings(last, false) && shown;
}

// ---------------------------------------------------------------- the data

int TSiteVisitController::DownloadSectors(int StartPosition, int StopPosition,
                                          const TLoggerHeader& current, const std::vector<int>& sectors,
                                          bool select, const TRawFileStrings* previousRaw,
                                          bool& fallBack, bool& downloaded) {
    // Reads the given sectors in order and joins their rows into the site's raw text. A non-null
    // previousRaw turns the first sector into a backload. fallBack tells the caller to start again
    // with a full download, and downloaded is set once some rows were kept. The first error ends
    // the loop and is returned; an empty sector list returns crOK with downloaded unchanged.
    TLoggerHWInterface& logger = FCtx.Logger;
    TRawFileStrings joined;
    const int n = int(sectors.size());
    const char* selectText = previousRaw ? "The datalogger could not select a memory block."
                                         : "The datalogger could not select a memorey block.";
    for (int k = 1; k <= n; ++k) {
        const int sector = sectors[size_t(k - 1)];
        // Each sector gets an equal share of the range, computed from the start each time so that
        // rounding does not add up. For 15 to 100 and three sectors, the second runs from 43 to
        // 72.
        const int from = int(std::lround(StartPosition + double(k - 1) / n * (StopPosition - StartPosition)));
        const int to = int(std::lround(StartPosition + double(k) / n * (StopPosition - StartPosition)));
        logger.CommunicationProgress().SetSpan(from, to);
        Details("Sector " + std::to_string(k) + " of " + std::to_string(n));
        // Without selection the caller's header describes the sector; with selection it is
        // replaced by the header read from flash.
        TLoggerHeader sectorHeader = current;
        if (select) {
            int r;
            for (;;) {
                r = logger.SetSector(sector);
                if (r == crOK || r == crCancelled || !Retry(selectText)) break;
            }
            if (r == crCancelled) return crCancelled;
            // The flash header belongs to the selected sector, so it is read only after SetSector
            // has succeeded. A failure of either step leaves through the shared test below.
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
        // Only the first sector can overlap the previous file, because the caller starts the list
        // at the sector where that file ended. The sectors after it are new and are downloaded
        // whole.
        if (previousRaw && k == 1) {
            r = logger.BackloadLogger(sectorRaw, *previousRaw, sectorHeader);
            // The previous rows cannot be continued, so nothing from this attempt is kept. This is
            // logged rather than shown because the caller goes on to a full download.
            if (r == crDataMisMatch || r == crMemoryReset) {
                LogError(r == crDataMisMatch ? BackloadMismatchText : BackloadRestartedText);
                fallBack = true;
                return r;
            }
        } else {
            for (;;) {
                r = logger.DownloadLogger(sectorRaw, sectorHeader);
                // During a backload the later sectors get one attempt only, since a non-null
                // previousRaw ends the loop before Retry is asked.
                if (r == crOK || r == crCancelled || previousRaw || !Retry(DataNotDownloadedText)) break;
            }
        }
        // Tested before the join, so rows of a cancelled sector are dropped while those of earlier
        // sectors stay in the site's raw text.
        if (r == crCancelled || logger.CommunicationCancelled()) return crCancelled;
        // What was read, complete or partial, is joined and kept in the site.
        if (!sectorRaw.empty()) {
            TLoggerHWInterface::AddRawStrings(joined, sectorRaw, sector);
            // The whole joined text is stored after every sector, so an error in a later sector
            // leaves the earlier ones in the site.
            FCtx.Site.Files.Raw.SetText(JoinLines(joined));
            downloaded = true;
        }
        // Comes after the join on purpose: returning earlier would lose the rows of a sector that
        // broke off partway.
        if (r != crOK) return r;
    }
    return crOK;
}

int TSiteVisitController::UpdateData(int StartPosition, int StopPosition,
                                     const TLoggerHeader& EncodedHeader, bool /*WarnAboutFileNameCollision*/) {
    // Gets the recordings into the site, by backload from the most recent site file where possible
    // and otherwise in full, and then derives the processed files. Returns crOK, crCancelled, the
    // error of the transfer, or -1 when the transfer reported no error but gave no rows.
    TApplicationState& state = FCtx.State;
    Details("Downloading data");
    const TSiteNameLogger nameLogger = SiteNameLoggerFromHeader(EncodedHeader);
    const fs::path siteFolder = SiteFileFolder(FCtx.Env, FCtx.ProjectFolder);
    const std::string previousFile = FindMostRecentSiteFile(
        nameLogger, siteFolder, state.RunningAsScanner() ? state.CurrentScannerSiteFileName : std::string());
    std::error_code ec;
    // A size that cannot be read sets ec instead of throwing, and the test for a backload below
    // then treats the logger as having no previous file.
    const auto previousSize = previousFile.empty() ? 0 : fs::file_size(previousFile, ec);

    const TDecodedLoggerHeader decoded = DecodedLoggerHeader(EncodedHeader);
    int start = 1, current = 1, total = 1;
    bool select = false;
    // A partial download takes precedence over the generation test: start and current are both the
    // requested sector, which must be selected even though the list has only one entry.
    if (state.DoPartialMemoryDownload) {
        start = current = state.PartialMemoryDownloadSector;
        total = 1;
        select = true;
    } else if (IsGeneration2Logger(decoded)) {
        start = decoded.StartSector;
        current = decoded.CurrentSector;
        total = decoded.TotalSectors;
        // Kept apart from the length of the list because a backload can need one sector of many.
        // With start 1, current 5 and a previous file ending in sector 5, the list is just 5, yet
        // it still has to be selected.
        select = start != current;
    }

    bool downloaded = false;
    int result = crOK;
    bool full = true;
    if (FCtx.Project.Options.BackLoadDataLogger && !previousFile.empty() && !ec && previousSize > 0) {
        TRawFileStrings previousRaw;
        try {
            auto previous = std::make_unique<TSiteDownload>();
            previous->LoadFile(previousFile);
            previousRaw = RawLinesOf(previous->Files.Raw.Text());
        } catch (const std::exception& e) {
            // previousRaw is still empty at this point, so the backload is skipped and the full
            // download runs.
            LogError(std::string("The previous site file could not be read: ") + e.what());
        }
        if (!previousRaw.empty()) {
            Details("Backloading logger");
            TLoggerHeader previousHeader{};
            int p = 1;
            try {
                TLoggerHWInterface::ConvertFirstLineOfRawFileToHeader(previousRaw[0], previousHeader);
                const TDecodedLoggerHeader prev = DecodedLoggerHeader(previousHeader);
                // The backload resumes in the sector that was current when the previous file was
                // made: if that was 4 and the logger is now in 6, sectors 4, 5 and 6 are read.
                // Loggers with a single block always use 1.
                p = state.DoPartialMemoryDownload ? current
                                                  : (IsGeneration2Logger(prev) ? prev.CurrentSector : 1);
            } catch (const std::exception& e) {
                // The header cannot be read: the site is downloaded from the start.
                LogError(std::string("The previous site file's RAW header could not be read: ") + e.what());
                // Zero makes SectorOrder return an empty list, which leaves full set.
                p = 0;
            }
            std::vector<int> order = SectorOrder(p, current, IsGeneration2Logger(decoded) ? total : 1);
            if (!order.empty()) {
                full = false;
                bool fallBack = false;
                // Removes raw text from an earlier download, which would otherwise remain if this
                // one gave no rows.
                FCtx.Site.Files.Raw.Data.clear();
                result = DownloadSectors(StartPosition, StopPosition, EncodedHeader, order, select || order.size() > 1,
                                         &previousRaw, fallBack, downloaded);
                if (result == crCancelled) return crCancelled;
                if (fallBack) {
                    // Only a mismatch or a restarted logger leads to the full download. Any other
                    // backload error is returned as it is, without a second transfer.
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
        // Runs from the start sector to the current one, so the joined raw text is in recording
        // order even where the memory has wrapped.
        std::vector<int> order = SectorOrder(start, current, IsGeneration2Logger(decoded) ? total : 1);
        if (!IsGeneration2Logger(decoded) && !state.DoPartialMemoryDownload) order = {1};
        bool fallBack = false;
        FCtx.Site.Files.Raw.Data.clear();
        result = DownloadSectors(StartPosition, StopPosition, EncodedHeader, order, select || order.size() > 1,
                                 nullptr, fallBack, downloaded);
        if (result == crCancelled) return crCancelled;
        if (result != crOK) return result;
    }
    // The transfer ended without an error but kept no rows, so -1 is returned in place of crOK and
    // the processed files are left alone.
    if (!downloaded) return result == crOK ? -1 : result;

    // The time must be stored before ProcessSiteRaw, which passes RawFileAge on to the processing.
    LastDataDownload = Now();
    FCtx.Site.Files.RawFileAge = DateTimeToFileDate(LastDataDownload);
    // The result is not used: the raw data counts as downloaded even if it cannot be processed,
    // and ProcessSiteRaw shows its own error.
    ProcessSiteRaw();
    FView->ReloadChart(FCtx.Site);
    if (FCtx.Env.Edition != peSingleLogger) FView->ShowPage(vpData);
    FView->PlaySoundNotification(4);
    return crOK;
}

// Rebuilds the derived files from the raw text, the current format, the units and the project
// options. The raw text itself is not changed, so this can be repeated after one of those inputs
// changes.
bool TSiteVisitController::ProcessSiteRaw() {
    TSiteDownloadFiles& f = FCtx.Site.Files;
    // Emptied before the processing, so that an exception thrown by it cannot leave results of an
    // earlier run beside the new raw data.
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
    if (!out.Ok && !out.ErrorString.empty()) FCtx.Messages.DisplayError(out.ErrorString);
    return out.Ok;
}

// ---------------------------------------------------------------- saving

TFileNamePrompt TSiteVisitController::SiteNamePrompt() {
    // Builds the callbacks through which the file naming can inform and ask the user. Both capture
    // this, so the prompt must not outlive the controller.
    TFileNamePrompt prompt;
    prompt.Report = [this](const std::string& text) { FCtx.Messages.DisplayInfo(text); };
    // A prompt that answers a taken name again (an unattended policy) ends the
    // question instead of asking for ever.
    auto last = std::make_shared<std::string>();
    // The last answer sits behind a shared pointer, so copies of this callback compare against the
    // same value. Each call of SiteNamePrompt starts with a fresh one.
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

// Saves under a name made now from the stored status header, which must therefore be filled. A
// visit uses the other overload instead, with the name it settled before the transfer.
std::string TSiteVisitController::SaveSite() {
    const int partialSector = FCtx.State.DoPartialMemoryDownload ? FCtx.State.PartialMemoryDownloadSector : 0;
    return SaveSite(DefaultSiteFileName(SiteNameLoggerFromHeader(FCtx.Site.Logger.StatusLoggerHeader),
                                        SiteNamingFolders(FCtx.Env, FCtx.ProjectFolder), Now(), partialSector,
                                        SiteNamePrompt()));
}

// Returns the name written, or an empty string when there was no name, a question was declined or
// an exception occurred. Only errors set LastSaveFailed; declining does not, and the flag is reset
// at the start of a visit, not here.
std::string TSiteVisitController::SaveSite(const std::string& defaultName) {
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
            // The extension is added before the test for an existing file, so that the test sees
            // the final name: an answer of north becomes north.lsf.
            if (ExtractFileExt(fileName).empty()) fileName += ".lsf";
            if (fs::exists(fileName)) {
                // A scanner run replaces the file without asking; in an attended run a no ends the
                // save with nothing written.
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
        if (!SaveFilesFromSiteFile(FCtx.Site, ExtractFileNameNoExt(fileName), FCtx.Env, FCtx.ProjectFolder,
                                   options, files, &error)) {
            // A failed export does not stop the save. The site file is still written and its name
            // returned, while the flag makes the visit report false.
            LastSaveFailed = true;
            FCtx.Messages.DisplayError(error);
        }
        // Must precede SaveToText, because it sets the name of the Pad member and the site is
        // turned into text on the next line.
        WritePendingNotepad(files);
        files.Write(PathFromStored(fileName), FCtx.Site.SaveToText());
        files.Commit();
    } catch (const std::exception& e) {
        LastSaveFailed = true;
        FCtx.Messages.DisplayError(e.what());
        return {};
    }
    // Reached only after the commit, so a failed save leaves the site's file name and the window
    // caption as they were.
    FCtx.Site.SiteFileName = fileName;
    FView->SetCaption(SiteCaption(AppTitle, FCtx.Project.Name, fileName));
    FView->SetSiteDescription(ExtractFileNameNoExt(fileName));
    return fileName;
}

void TSiteVisitController::WritePendingNotepad(TFileTransaction& files) {
    if (FPendingNotepadFile.empty()) return;
    const std::string padFile = std::move(FPendingNotepadFile);
    // A moved-from string has unspecified content, so it is cleared explicitly. The name is
    // thereby used for one save only.
    FPendingNotepadFile.clear();
    files.Write(padFile, FCtx.Site.Files.Pad.Text());
    FCtx.Site.Files.Pad.Name = padFile;
}

// ---------------------------------------------------------------- data only

bool TSiteVisitController::DownloadSpeedButtonClick() {
    // Downloads and exports the data without writing a site file. The user is asked for a name
    // before the long transfer, and a cancel at any step leaves without exporting.
    TLoggerHWInterface& logger = FCtx.Logger;
    auto& progress = logger.CommunicationProgress();
    FView->StopMonitoring();
    progress.SetActionDescription("Downloading data");
    Details("Updating header");
    progress.SetSpan(0, 1);
    FView->ShowProgress("Downloading data");
    bool ok = false;
    // Every exit goes through this lambda so that the connection and the progress window are
    // released. It captures ok by reference, so ok must be set before the call.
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
    // The proposal is the default site name with a suffix: a site file north.lsf gives
    // north_DATA.raw.
    req.DefaultName = ExtractFileNameNoExt(site) + "_DATA.raw";
    auto chosen = FCtx.Prompt.AskSaveFileName(req);
    if (!chosen) return finish();
    if (!AutoFormat(header, 2, 3)) return finish();
    FView->ClearMainChart();
    r = UpdateData(3, 100, header, false);
    // Only a cancel skips the export. After another error the files the site holds are still
    // exported, and ok below becomes false.
    if (r == crCancelled) return finish();
    TSiteFileExportOptions options;
    options.SavePDFFile = FCtx.Project.Options.SavePDFFile;
    options.StartReadingsAtTimeZero = FCtx.Project.Options.StartReadingsAtTimeZero;
    std::string error;
    // Only the base name of the chosen file is passed on, not its folder. An export error is
    // displayed but does not change the result, which reflects the transfer alone.
    if (!SaveFilesFromSiteFile(FCtx.Site, ExtractFileNameNoExt(*chosen), FCtx.Env, FCtx.ProjectFolder, options,
                               &error))
        FCtx.Messages.DisplayError(error);
    ok = r == crOK;
    return finish();
}

void TSiteVisitController::AllSectorsPartialMemoryTransfer(int maxSectors) {
    // Downloads each sector as a separate visit with its own site file. A maxSectors of 0 means
    // that the count is taken from the logger's header; any other value is used as given, without
    // this first connection.
    TLoggerHWInterface& logger = FCtx.Logger;
    TApplicationState& state = FCtx.State;
    auto& progress = logger.CommunicationProgress();
    // The loop overwrites this option and the two partial download settings, which other code
    // shares. Their values are taken before the first change and put back after the loop.
    const bool suppress = FCtx.Project.Options.SuppressAllMessages;
    const bool partial = state.DoPartialMemoryDownload;
    const int partialSector = state.PartialMemoryDownloadSector;
    int n = maxSectors;
    if (maxSectors == 0) {
        FView->StopMonitoring();
        progress.SetActionDescription("Downloading individual sector");
        Details("Updating header");
        progress.SetSpan(0, 1);
        if (!FConnection->ConnectIfNeeded()) return;
        int r = logger.UpdateHeaderReadings();
        // Only a cancel ends the run here; after any other failure the header read that follows
        // decides.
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
    // Together with the sector number set in the loop, this makes UpdateData read one sector and
    // puts that number into the naming of the site file.
    state.DoPartialMemoryDownload = true;
    progress.SetActionDescription("Downloading site");
    // Clears a cancel left from an earlier run, which would otherwise end the loop after its first
    // sector.
    logger.SetMultipleDownloadsCanceled(false);
    for (int s = 1; s <= n; ++s) {
        FView->ShowProgress("Downloading site Sector " + std::to_string(s) + "/" + std::to_string(n));
        progress.SetActionDescription("Downloading site Sector " + std::to_string(s) + "/" + std::to_string(n));
        // Makes Retry answer no instead of asking, unless a retry hook is set, so a failing sector
        // does not hold up the rest.
        FCtx.Project.Options.SuppressAllMessages = true;
        FView->ShowPartialSector(s);
        state.PartialMemoryDownloadSector = s;
        if (FConnection->ConnectIfNeeded()) {
            // Each visit gets its share of 0 to 100: sector 2 of 31 runs from 3 to 6. The result
            // is not used, so a failed sector does not stop the following ones.
            DownloadSiteFromLogger(int(std::lround(double(s - 1) / n * 100)), int(std::lround(double(s) / n * 100)));
        }
        FConnection->DisconnectIfNeeded();
        FView->HideProgress();
        // Tested after the disconnect and the closing of the progress window, so a cancelled run
        // leaves neither behind.
        if (logger.MultipleDownloadsCanceled()) break;
    }
    FCtx.Project.Options.SuppressAllMessages = suppress;
    state.DoPartialMemoryDownload = partial;
    state.PartialMemoryDownloadSector = partialSector;
    // The cancel mark is consumed here so that it does not affect a later run. The message tells
    // that the loop reached its last sector, not that each visit succeeded.
    if (logger.MultipleDownloadsCanceled()) logger.SetMultipleDownloadsCanceled(false);
    else FCtx.Messages.DisplayInfo("Download of all sectors complete");
}
