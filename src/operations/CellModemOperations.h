#pragma once
// The main window's cell-modem and radio-modem operations without the window:
// the modem's daily wake and sleep times (read, and written then read back and
// checked), its SIM, its signal strength and supply voltage, and the radio
// modem's wake-up. Each shows its progress text, retries a failed read on the
// user's word and reports a final failure with the window's sentence
// (LoggerOperationContext.h). The link must be open; a cancel ends an operation
// silently.
//
//   TCellModemOperations ops({logger, prompt, messages});
//   TCellModemTimes times;
//   if (ops.ReadTimes(times)) ...

#include <string>

#include "operations/LoggerOperationContext.h"
#include "util/DateTimeUtils.h"

extern const char* const CellTimesReadFailedText;   // "The wake up and sleep times could not be read"
extern const char* const CellSIMReadFailedText;     // "The SIM could not be read"
extern const char* const CellSignalReadFailedText;  // "The signal strength could not be read"
extern const char* const CellTimesSetText;          // "The sleep and wake times on the cell modem were set."

struct TCellModemTimes {
    TDateTime Wake = 0;   // time of day as the modem holds it
    TDateTime Sleep = 0;
};

struct TCellModemSignal {
    int SignalStrength = 0;  // dB
    double Voltage = 0;      // V
    std::string SignalText;  // "-85 dB"
    std::string VoltageText; // "3.2 V"
};

class TCellModemOperations {
public:
    explicit TCellModemOperations(TLoggerOperationContext context) : FCtx(std::move(context)) {}

    bool ReadTimes(TCellModemTimes& times);
    // The SIM text without the blanks and NULs that pad the modem's field.
    bool ReadSIM(std::string& sim);
    bool ReadSignal(TCellModemSignal& signal);
    // Sets the times, reads them back and compares them (time of day, two
    // seconds' tolerance). The sentence that tells how it went is shown (an
    // information when the times were set, else an error) and returned in
    // `message`; true only when the times were set as asked.
    bool WriteTimes(TDateTime wake, TDateTime sleep, std::string& message);
    // The radio modem's command-mode wake-up over the open port; on success the
    // remote end is given `wakeMs` to wake (progress runs meanwhile), unless the
    // logger answered at once. `pauseMs` and `answerWaitMs` as in WakeMaxstream.
    bool WakeRadioModem(int wakeMs = 16000, int pauseMs = 1200, int answerWaitMs = 20000);

private:
    TLoggerOperationContext FCtx;
};

// The wake and sleep times as the site's pickers show them: a stored time of
// day shifted by the UTC offset code `guiUtcOffset` (127 plus quarter hours,
// 255 none), not shifted when the code is -1. The result is a time of day.
TDateTime CellModemShownTime(TDateTime stored, int guiUtcOffset);
// The other way: the time the modem holds for a time shown with that offset.
TDateTime CellModemStoredTime(TDateTime shown, int guiUtcOffset);
