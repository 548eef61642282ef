#pragma once
// "Program Logger": the programming page written to a logger. The sample rate
// is checked, the user is warned that the logger's memory restarts and asked
// again when a KB16 would record nothing; then the page becomes a header and a
// configuration list, which is written, the logger restarted and its status
// read back. Each step retries on the user's word (LoggerOperationContext.h).
//
//   TLoggerProgramming programming({logger, prompt, messages});
//   programming.UpdateConfig = [&](int from, int to) { return visit.UpdateConfig(from, to); };
//   if (programming.ProgramDataLogger(page, 0, 50, true)) ...
//
// The link must be open. Runs on the thread that owns the logger's port.

#include <functional>
#include <string>

#include "logger/records/ConfigurationList.h"
#include "operations/LoggerOperationContext.h"
#include "operations/SetupPageModel.h"

inline constexpr const char* RestartMemoryWarning =
    "This Action will restart the loggers memory.  Do you want to proceed? ";
inline constexpr const char* NoInputsQuestion =
    "None of the datalogger's inputs are enabled.  The datalogger will not record any data!  Are you sure you "
    "want to proceed?";
inline constexpr const char* NoInputsTitle = "All inputs disabled";
inline constexpr const char* NotReprogrammedText = "The datalogger was not reprogramed.";
inline constexpr const char* ProgramFailedText = "  There was a communications error trying to program the datalogger";
inline constexpr const char* RestartAfterProgramFailedText =
    "There was an error trying to restart the data logger after it was programmed.";

// The configuration list the page writes (KB16: 48 lines, GV and GZ: 64).
// Messages of the page-to-header rules are appended.
TDatStrList ConfigurationListOf(TSetupPage& page, TStatusMessages& messages);

// A KB16 keeps its span-and-zero calibration in header bytes 64-79, where list
// positions 16-31 land: those positions take the logger's own bytes.
void KeepSpanAndZero(TDatStrList& list, const TLoggerHeader& loggerHeader);

class TLoggerProgramming {
public:
    explicit TLoggerProgramming(TLoggerOperationContext context) : FCtx(std::move(context)) {}

    // The status read after a successful write, over the rest of the progress
    // range; empty: no read, the write's result stands.
    std::function<bool(int StartPosition, int StopPosition)> UpdateConfig;
    // Start "After delay": the set-clock window takes the programming over and
    // its result is returned. Empty: programmed like any other start.
    std::function<bool(TSetupPage&)> StartAfterDelay;
    // The beep before the no-inputs question.
    std::function<void()> Beep;

    // False when the rate is invalid, the user declined, on a cancel or a
    // reported failure; the page keeps its content.
    bool ProgramDataLogger(TSetupPage& page, int StartPosition, int StopPosition, bool WarnAboutRestart);

    TLoggerOperationContext& Context() { return FCtx; }

private:
    bool Ask(const std::string& text);
    TLoggerOperationContext FCtx;
};
