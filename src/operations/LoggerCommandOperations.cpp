/*
 * Carries out single logger commands for the user. A method asks for consent where the command
 * needs it, sets the progress text where it has one, and hands the command to RunWithRetry, which
 * handles repeats, cancels and the failure report. The result is then reduced to true for crOK and
 * false for anything else, so a caller cannot tell a refusal from a failure. The methods share
 * only the context, whose logger, prompt and messages are references and must outlive this object.
 */
#include "operations/LoggerCommandOperations.h"

#include "interaction/PromptInterface.h"

const char* const RestartQuestion =
    "This Action will reinitialize the datalogger's memory.  Download any important recorded data before "
    "proceeding.  Do you still wish to continue?";
const char* const RestartFailedText = "There was an error trying to restart the data logger.";
const char* const ContinuousPowerWarning =
    "Powering the sensors continuously uses more power.  This can cause the batteries to die prematurly  Do you "
    "still wish to continue?";
const char* const SensorPowerFailedText = "There was an error trying to change the way the sensors are powered.";
// Also used by TLoggerProgramming when it reads the header before writing.
const char* const HeaderReadFailedText = "There was an error trying read the data logger header.";
const char* const NotepadReadFailedText = "There was an error trying to read the data loggers notepad.";
const char* const NotepadWriteFailedText = "There was an error trying to write to the data loggers notepad.";
const char* const AdminNotepadWriteFailedText = "There was an error trying to write the data loggers admin notepad.";

bool TLoggerCommandOperations::Confirm(const std::string& text) {
    TQuestion q;
    q.Kind = qkConfirmRisk;
    q.Text = text;
    return FCtx.Prompt.AskYesNo(q);
}

bool TLoggerCommandOperations::RestartDatalogger() {
    // Asked before the progress text or the logger is touched, so a refusal changes nothing.
    if (!Confirm(RestartQuestion)) return false;
    TLoggerHWInterface& logger = FCtx.Logger;
    logger.CommunicationProgress().SetActionDescription("Restarting logger");
    // The lambda holds references to locals; that works because RunWithRetry has finished with it
    // when it returns. Each yes to the retry question sends the restart again.
    const int r = RunWithRetry(FCtx, RestartFailedText, [&] { return logger.Restart(); });
    // Only a success moves the progress to its end.
    if (r == crOK) logger.CommunicationProgress().SetProgress(logger.CommunicationProgress().Stop());
    return r == crOK;
}

bool TLoggerCommandOperations::SetAuxillary(bool continuous) {
    // Only the change to continuous power asks; switched power goes straight to the command.
    if (continuous && !Confirm(ContinuousPowerWarning)) return false;
    TLoggerHWInterface& logger = FCtx.Logger;
    logger.CommunicationProgress().SetActionDescription(continuous ? "Setting sensors to continuous power"
                                                                   : "Setting sensors to switched power");
    const int r = RunWithRetry(FCtx, SensorPowerFailedText, [&] { return logger.SetAUXPowerStatus(continuous ? 1 : 0); });
    if (r == crOK) logger.CommunicationProgress().SetProgress(logger.CommunicationProgress().Stop());
    return r == crOK;
}

bool TLoggerCommandOperations::ReadLoggerHeader(TLoggerHeader& header) {
    TLoggerHWInterface& logger = FCtx.Logger;
    // Nothing here restores the header after a failed read, so its content counts only when the
    // result is true.
    return RunWithRetry(FCtx, HeaderReadFailedText, [&] { return logger.OrmReadLoggerHeader(header); }) == crOK;
}

bool TLoggerCommandOperations::UpdateNotepadNumber(const TLoggerHeader& header, int notepadNumber,
                                                   TLoggerNotepad& pad) {
    TLoggerHWInterface& logger = FCtx.Logger;
    logger.CommunicationProgress().SetActionDescription("Reading notepad");
    // The header comes from the caller and is not read here; ReadLoggerHeader can supply it
    // beforehand.
    return RunWithRetry(FCtx, NotepadReadFailedText,
                        [&] { return logger.ReadNotepad(notepadNumber, pad, header); }) == crOK;
}

bool TLoggerCommandOperations::WriteNotepadText(const std::string& text) {
    TLoggerHWInterface& logger = FCtx.Logger;
    // Starting from blanks means a short text also overwrites what an older, longer one left
    // behind: "Hello" fills bytes 0 to 4 and the rest stay 0x20.
    TLoggerNotepad pad(NotepadSize, 0x20);
    for (size_t i = 0; i < text.size() && i < pad.size(); ++i) pad[i] = uint8_t(text[i]);
    logger.CommunicationProgress().SetActionDescription("Writing notepad");
    // A notepad is written whole: the cancel request waits until it is.
    const bool couldCancel = logger.CommunicationProgress().CommunicationCanBeCancelled();
    logger.CommunicationProgress().SetCommunicationCanBeCancelled(false);
    int r = RunWithRetry(FCtx, NotepadWriteFailedText, [&] { return logger.WriteNotepad(0, pad); });
    // The copy runs only after a successful write and has its own retry, so repeating it does not
    // write the notepad again. Its result replaces r: a failed copy makes the whole operation
    // false.
    if (r == crOK && logger.Framing().Generation == lgGen2)
        r = RunWithRetry(FCtx, NotepadWriteFailedText, [&] { return logger.CopyNotepadToNVFlashOnCPU(); });
    // No return stands between the switch and this line, so failed and cancelled writes restore
    // the setting too.
    logger.CommunicationProgress().SetCommunicationCanBeCancelled(couldCancel);
    return r == crOK;
}

bool TLoggerCommandOperations::ReadAdminNotepad(bool log, std::string& text) {
    TLoggerHWInterface& logger = FCtx.Logger;
    logger.CommunicationProgress().SetActionDescription("Reading admin notepad");
    return RunWithRetry(FCtx, NotepadReadFailedText, [&] {
               // Cleared inside the step, so each attempt starts empty and nothing from a failed
               // one remains in front of the new text.
               text.clear();
               return log ? logger.ReadAdminNotepadLog(text) : logger.ReadAdminNotepad(text);
           }) == crOK;
}

bool TLoggerCommandOperations::WriteAdminNotepad(bool log, const std::string& text) {
    TLoggerHWInterface& logger = FCtx.Logger;
    logger.CommunicationProgress().SetActionDescription("Writing admin notepad");
    return RunWithRetry(FCtx, AdminNotepadWriteFailedText, [&] {
               // The log and the notepad differ only in the command sent; a failure of either
               // shows the same sentence.
               return log ? logger.WriteAdminNotepadLog(text) : logger.WriteAdminNotepad(text);
           }) == crOK;
}
