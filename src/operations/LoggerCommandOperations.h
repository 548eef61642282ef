#pragma once
// The main window's operations on single logger commands: restart, the sensors'
// power, the notepad and the administrator notepad. Each asks what the window
// asks, shows its progress text, retries on the user's word and reports a final
// failure (LoggerOperationContext.h). The link must be open.
//
//   TLoggerCommandOperations ops({logger, prompt, messages});
//   if (ops.RestartDatalogger()) ...

#include <string>

#include "logger/link/LoggerHWInterface.h"
#include "operations/LoggerOperationContext.h"

extern const char* const RestartQuestion;
extern const char* const RestartFailedText;      // "There was an error trying to restart the data logger."
extern const char* const ContinuousPowerWarning;
extern const char* const SensorPowerFailedText;  // "There was an error trying to change the way the sensors are powered."
extern const char* const HeaderReadFailedText;   // "There was an error trying read the data logger header."
extern const char* const NotepadReadFailedText;  // "There was an error trying to read the data loggers notepad."
extern const char* const NotepadWriteFailedText;
extern const char* const AdminNotepadWriteFailedText;

class TLoggerCommandOperations {
public:
    explicit TLoggerCommandOperations(TLoggerOperationContext context) : FCtx(std::move(context)) {}

    // Asks whether to reinitialise the logger's memory (OK/Cancel), then restarts
    // it. False when the user declined, on a cancel or a reported failure.
    bool RestartDatalogger();
    // Continuous power (true; warned about first: it empties the batteries) or
    // switched power (false) for the sensors.
    bool SetAuxillary(bool continuous);

    // The logger header (160 bytes), for the operations that need its layout.
    bool ReadLoggerHeader(TLoggerHeader& header);
    // Notepad n (0 the user's notepad) of the logger with this header.
    bool UpdateNotepadNumber(const TLoggerHeader& header, int notepadNumber, TLoggerNotepad& pad);
    // Writes notepad 0: `text` padded with blanks (longer texts are cut at 512
    // characters); a generation-2 logger then copies it into its processor's memory.
    bool WriteNotepadText(const std::string& text);
    // The administrator notepad (false) or its log (true).
    bool ReadAdminNotepad(bool log, std::string& text);
    bool WriteAdminNotepad(bool log, const std::string& text);

    TLoggerOperationContext& Context() { return FCtx; }

private:
    bool Confirm(const std::string& text);
    TLoggerOperationContext FCtx;
};
