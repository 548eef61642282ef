/*
 * Moves sensor information between the current format and the logger's notepad, encoding the
 * format into blocks to write it and decoding blocks to read it back. The current format is a
 * reference shared with the caller, so a successful decode changes the caller's object directly.
 * Writing and clearing first read the logger header, because it decides whether one block or three
 * are used. Incoming blocks are tried on a scratch format before the current one is touched, after
 * which OnFormatChanged and the expiry warnings follow. Results beyond true or false are left in
 * LastDecodeResult, FormatRefused and WrittenBlocks.
 */
#include "operations/SensorNotepadOperations.h"

#include <cmath>
#include <memory>

#include "interaction/MessageSink.h"
#include "interaction/PromptInterface.h"
#include "sensors/FormatSelection.h"
#include "visit/SensorNotepadTransfer.h"

// A const pointer at namespace scope is private to its source file by default. The extern
// declarations in the header included above are what make these texts visible elsewhere.
const char* const OverwriteSensorsQuestion =
    "This operation will overwrite the contents of your datalogger's notepad and change its sensor "
    "configuration.  Are you sure you wish to proceed?";
const char* const RemoveSensorsQuestion =
    "This operation will remove the sensor information from your data logger. Are you sure you wish to proceed?";
const char* const NoSensorInformationText = "The data logger notepad does not contain sensor information.";
const char* const SensorInformationErrorsText =
    "The sensor information in the datalogger notepad contains errors.  Please try and rewrite the sensor "
    "information to the data logger";
const char* const TooManyCurvesText =
    "The datalogger is only able to hold 8 unique sensor curves and 16 offsets. This sensor format can not be "
    "stored in the data logger.";
const char* const FormatNotStorableText = " This sensor format can not be stored in the data logger.";

namespace {

// Reported when the header read before a sensor write fails; the next text does the same for
// clearing.
const char* const ObtainReadingsFailedText =
    "There was a communications error trying to obtain current sensor readings from your datalogger.";
const char* const ClearReadingsFailedText =
    "There was a communications error trying to clear current sensor readings from your datalogger.";
// Used only as a retry question while the blank blocks are written. The text after it serves as
// the retry question for the copy step and as the final failure report.
const char* const ClearNotepadFailedText = "There was an error trying to clear the sensors data in the loggers notepad.";
const char* const ClearSensorsFailedText = "There was an error trying to clear the sensors in the data logger.";

}  // namespace

// The format is held by reference and must outlive this object.
TSensorNotepadOperations::TSensorNotepadOperations(TLoggerOperationContext context, TOrmSensorFormat& currentFormat)
    : FCtx(std::move(context)), FFormat(currentFormat) {
    Today = [] { return Now(); };
}

// The returned function captures this object, so it must not be kept longer than the object lives.
// Here it is handed straight to the block transfer calls.
std::function<bool(const std::string&)> TSensorNotepadOperations::Retry() {
    return [this](const std::string& sentence) { return AskRetry(FCtx, sentence); };
}

// The header is tried once, with no retry question. On a real failure monitoring is stopped before
// the message is shown; a cancelled read returns false without doing either.
bool TSensorNotepadOperations::ReadHeader(TLoggerHeader& header, const char* failure) {
    const int r = FCtx.Logger.OrmReadLoggerHeader(header);
    if (r == crOK) return true;
    if (r != crCancelled && !FCtx.Logger.CommunicationCancelled()) {
        if (OnStopMonitoring) OnStopMonitoring();
        ReportComError(FCtx, failure);
    }
    return false;
}

// Today may be emptied by its owner, in which case the computer's clock is used.
void TSensorNotepadOperations::GiveExpiryWarnings() {
    for (const std::string& warning : ExpiryWarnings(FFormat, Today ? Today() : Now()))
        FCtx.Messages.DisplayWarning(warning);
}

bool TSensorNotepadOperations::WriteSensorsToNotepad(int StartPosition, int StopPosition, bool WarnAboutRestart) {
    // Both results are cleared before the question, so a declined write does not leave those of an
    // earlier call behind.
    WrittenBlocks.clear();
    FormatRefused = false;
    if (WarnAboutRestart) {
        TQuestion q;
        q.Kind = qkConfirmRisk;
        q.Text = OverwriteSensorsQuestion;
        if (!FCtx.Prompt.AskYesNo(q)) return false;
    }
    TLoggerHWInterface& logger = FCtx.Logger;
    auto& progress = logger.CommunicationProgress();
    const int middle = StartPosition + (StopPosition - StartPosition) / 2;
    progress.SetSpan(StartPosition, StopPosition);
    TLoggerHeader header{};
    if (!ReadHeader(header, ObtainReadingsFailedText)) return false;
    const bool three = SensorsUseThreeBlocks(header);
    std::vector<TNotepadBlock> blocks;
    // Encoding comes before any block is sent, so a format that does not fit leaves the notepad
    // untouched. FormatRefused lets the caller tell this from a communication failure.
    const int encoded = EncodeSensorBlocks(FFormat, three, blocks);
    if (encoded != npOK) {
        FormatRefused = true;
        // The text with the limits of 8 curves and 16 offsets is shown only for a one-block
        // logger. With three blocks the same result code gets the general sentence.
        FCtx.Messages.DisplayError(!three && encoded == npTooManyCurves ? TooManyCurvesText : FormatNotStorableText);
        return false;
    }
    progress.SetActionDescription("Writing to logger");
    // With three blocks the write fills only the first half of the range and the read-back the
    // second. For 0 to 100, `stop` is 50, and 1 step done of 3 shows as 17.
    const int stop = three ? middle : StopPosition;
    int r = WriteSensorBlocks(logger, blocks, Retry(), [&](int done, int total) {
        progress.SetProgress(StartPosition + int(std::lround(double(done) * (stop - StartPosition) / total)));
    });
    if (r != crOK) {
        if (r != crCancelled && !logger.CommunicationCancelled()) ReportComError(FCtx, SensorsNotWrittenText);
        return false;
    }
    // Stored before the read-back, so the blocks are available even when verification fails and
    // the method returns false.
    WrittenBlocks = blocks;
    if (!three) return true;
    progress.SetActionDescription("Verifying Sesnors");
    // The read-back does more than compare: it replaces the current format with what the logger
    // returned, calls OnFormatChanged and gives the expiry warnings. The one-block path above does
    // none of this.
    return UpdateSensorsFromLogger(middle, StopPosition, header, true);
}

bool TSensorNotepadOperations::UpdateSensorsFromLogger(int StartPosition, int StopPosition,
                                                       const TLoggerHeader& header, bool PromptOnBadDecode) {
    TLoggerHWInterface& logger = FCtx.Logger;
    auto& progress = logger.CommunicationProgress();
    progress.SetActionDescription("Reading sensors");
    progress.SetSpan(StartPosition, StopPosition);
    // Set before reading, so that a failed or cancelled read cannot be mistaken for the result of
    // an earlier decode.
    LastDecodeResult = -1;
    std::vector<TNotepadBlock> blocks;
    const int r = ReadSensorBlocks(logger, header, blocks, Retry());
    if (r != crOK) {
        if (r != crCancelled && !logger.CommunicationCancelled()) ReportComError(FCtx, SensorsNotLoadedText);
        return false;
    }
    // Decoded into a scratch format first: a notepad that does not decode leaves
    // the current format as it was.
    auto scratch = std::make_unique<TOrmSensorFormat>();
    LastDecodeResult = DecodeSensorBlocks(*scratch, blocks);
    progress.SetProgress(StopPosition);
    // An empty notepad is mentioned only when PromptOnBadDecode is set. Damaged information is
    // reported either way, as an error with the flag and as a warning without it.
    if (LastDecodeResult == npNoSensorInfo) {
        if (PromptOnBadDecode) FCtx.Messages.DisplayInfo(NoSensorInformationText);
        return false;
    }
    if (LastDecodeResult != npOK) {
        if (PromptOnBadDecode) FCtx.Messages.DisplayError(SensorInformationErrorsText);
        else FCtx.Messages.DisplayWarning(SensorInformationErrorsText);
        return false;
    }
    // The same blocks have just decoded with npOK, so this second pass fills the current format
    // without a new result check. OnFormatChanged comes before the warnings, which lets the
    // display catch up before messages appear.
    DecodeSensorBlocks(FFormat, blocks);
    if (OnFormatChanged) OnFormatChanged();
    GiveExpiryWarnings();
    return true;
}

// Clears the logger only: the current format keeps its contents and OnFormatChanged is not called.
bool TSensorNotepadOperations::ClearSensorsInNotepad() {
    TQuestion q;
    q.Kind = qkConfirmRisk;
    q.Text = RemoveSensorsQuestion;
    if (!FCtx.Prompt.AskYesNo(q)) return false;
    TLoggerHWInterface& logger = FCtx.Logger;
    auto& progress = logger.CommunicationProgress();
    progress.SetActionDescription("Clearing seonsors");
    TLoggerHeader header{};
    if (!ReadHeader(header, ClearReadingsFailedText)) return false;
    const bool three = SensorsUseThreeBlocks(header);
    // The count must match the layout used for writing, one block or three, so that the whole
    // sensor area is blanked.
    const std::vector<TNotepadBlock> blocks(three ? 3 : 1, BlankNotepadBlock());
    const int r = WriteSensorBlocks(
        logger, blocks,
        [this](const std::string& sentence) {
            // The transfer's own sentences speak of writing sensors, so each is exchanged for one
            // about clearing. NotepadNotCopiedText marks the copy step; any other sentence is
            // taken as a failed notepad write.
            return AskRetry(FCtx, sentence == NotepadNotCopiedText ? ClearSensorsFailedText : ClearNotepadFailedText);
        },
        [&](int done, int total) { progress.SetProgressAsPercent(100.0 * done / total); });
    if (r != crOK) {
        if (r != crCancelled && !logger.CommunicationCancelled()) ReportComError(FCtx, ClearSensorsFailedText);
        return false;
    }
    return true;
}

// Works without the logger and shows no message on failure; the caller finds the reason in
// LastDecodeResult. The block is decoded twice, first into the scratch format, so that a bad one
// leaves the current format unchanged.
bool TSensorNotepadOperations::LoadSensorInfoFromNotepad(const TNotepadBlock& data) {
    auto scratch = std::make_unique<TOrmSensorFormat>();
    LastDecodeResult = scratch->DecodeFromNotepad(data);
    if (LastDecodeResult != npOK) return false;
    FFormat.DecodeFromNotepad(data);
    if (OnFormatChanged) OnFormatChanged();
    GiveExpiryWarnings();
    return true;
}
