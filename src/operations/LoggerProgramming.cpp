/*
 * Writes the programming page to a logger. ProgramDataLogger first settles the checks and
 * questions, then builds the list, writes it, restarts the logger and lets UpdateConfig read the
 * status. A step begins only when the one before it succeeded, and each takes its own part of the
 * progress range.
 */
#include "operations/LoggerProgramming.h"

#include "interaction/MessageSink.h"
#include "interaction/PromptInterface.h"
#include "logger/link/LoggerHWInterface.h"
#include "operations/LoggerCommandOperations.h"
#include "util/NumberText.h"

TDatStrList ConfigurationListOf(TSetupPage& page, TStatusMessages& messages) {
    TDatStrList list;
    OrmMakeDatFromDecodedHeader(list, SetupPageToHeader(page, messages));
    return list;
}

void KeepSpanAndZero(TDatStrList& list, const TLoggerHeader& loggerHeader) {
    // The second bound protects a shorter list: with 20 lines, only positions 16 to 19 are
    // replaced.
    for (int position = 16; position <= 31 && position < int(list.size()); ++position)
        list[size_t(position)] = IntToStr(loggerHeader[size_t(DatPositionToHeaderByte(position))]);
}

bool TLoggerProgramming::Ask(const std::string& text) {
    TQuestion q;
    q.Kind = qkConfirmRisk;
    q.Text = text;
    return FCtx.Prompt.AskYesNo(q);
}

bool TLoggerProgramming::ProgramDataLogger(TSetupPage& page, int StartPosition, int StopPosition,
                                           bool WarnAboutRestart) {
    if (!SampleRateValid(page)) {
        FCtx.Messages.DisplayError(InvalidSampleRateText);
        return false;
    }
    if (WarnAboutRestart && !Ask(RestartMemoryWarning)) return false;
    if (NoInputsEnabled(page)) {
        if (Beep) Beep();
        TQuestion q;
        q.Kind = qkConfirmRisk;
        q.Text = NoInputsQuestion;
        // The default is no, so going on without inputs takes a deliberate yes.
        q.DefaultAnswer = false;
        if (!FCtx.Prompt.AskYesNo(q)) {
            FCtx.Messages.DisplayWarning(NotReprogrammedText);
            return false;
        }
    }
    // Stands after the checks, so the page handed over has passed them, and before any traffic, so
    // nothing has been written yet.
    if (page.StartMode == ssAfterDelay && StartAfterDelay) return StartAfterDelay(page);

    TStatusMessages messages;
    TDatStrList list = ConfigurationListOf(page, messages);
    ShowStatusMessages(messages, FCtx.Messages);

    TLoggerHWInterface& logger = FCtx.Logger;
    TCommunicationProgress& progress = logger.CommunicationProgress();
    const int span = StopPosition - StartPosition;
    // The write and the restart get a fifth of the range each and the status read the rest: from 0
    // to 50, the write ends at 10, the restart at 20.
    const int writeEnd = StartPosition + span / 5;
    const int restartEnd = StartPosition + 2 * span / 5;

    progress.SetActionDescription("Writing Header");
    progress.SetSpan(StartPosition, writeEnd);
    // A short list means the page describes a KB16. The bytes must be fetched before the write
    // replaces them, and the logger's own header decides whether they are kept.
    if (int(list.size()) < Gen2DatListLength) {
        // The logger's own calibration bytes go back where the list would put zeros.
        TLoggerHeader own{};
        const int r = RunWithRetry(FCtx, HeaderReadFailedText, [&] { return logger.OrmReadLoggerHeader(own); });
        if (r != crOK) return false;
        if (!IsGeneration2Logger(DecodedLoggerHeader(own))) KeepSpanAndZero(list, own);
    }
    progress.SetCommunicationCanBeCancelled(false);
    int r = RunWithRetry(FCtx, ProgramFailedText,
                         [&] { return logger.OrmWriteLogger(page.LoggerNumber, page.Description, list); });
    // Comes before the result is tested, so cancelling is possible again after a failed write too.
    progress.SetCommunicationCanBeCancelled(true);
    if (r != crOK) return false;
    progress.SetProgress(writeEnd);

    progress.SetActionDescription("Restarting data logger");
    progress.SetSpan(writeEnd, restartEnd);
    r = RunWithRetry(FCtx, RestartAfterProgramFailedText, [&] { return logger.Restart(); });
    // The new configuration is already in the logger here, so false does not mean that it is
    // unchanged.
    if (r != crOK) return false;
    progress.SetProgress(restartEnd);
    if (!UpdateConfig) return true;
    return UpdateConfig(restartEnd, StopPosition);
}
