/*
 * Runs the cell-modem and radio-modem exchanges over an open link and turns their outcome into a
 * bool, display texts and messages. The three reads go through RunWithRetry with a sentence for
 * the final failure, while setting the times and waking the radio modem are tried once and report
 * through ReportComError. Those two check for a cancel before looking at the outcome, so that a
 * cancelled operation shows no error. The two functions at the end convert times of day between
 * the modem's clock and the site's.
 */
#include "operations/CellModemOperations.h"

#include <cmath>

#include "interaction/MessageSink.h"
#include "logger/link/LoggerHWInterface.h"
#include "sensors/SensorFormatTexts.h"
#include "util/Clock.h"
#include "util/NumberText.h"
#include "visit/CellModem.h"

const char* const CellTimesReadFailedText = "The wake up and sleep times could not be read";
const char* const CellSIMReadFailedText = "The SIM could not be read";
const char* const CellSignalReadFailedText = "The signal strength could not be read";
const char* const CellTimesSetText = "The sleep and wake times on the cell modem were set.";

namespace {

// floor, unlike truncation, also brings a negative time into the day: -0.25 becomes 0.75, which is
// 18:00.
TDateTime TimeOfDayOf(double t) { return t - std::floor(t); }

}  // namespace

bool TCellModemOperations::ReadTimes(TCellModemTimes& times) {
    TLoggerHWInterface& logger = FCtx.Logger;
    logger.CommunicationProgress().SetActionDescription("Reading cell modem wake and sleep times");
    std::string diagnostics;
    return RunWithRetry(FCtx, CellTimesReadFailedText, [&] {
               return GetCellModemSleepWakeTimes(logger, times.Wake, times.Sleep, diagnostics);
           }) == crOK;
}

bool TCellModemOperations::ReadSIM(std::string& sim) {
    TLoggerHWInterface& logger = FCtx.Logger;
    logger.CommunicationProgress().SetActionDescription("Reading cell modem SIM");
    std::string text;
    const int r = RunWithRetry(FCtx, CellSIMReadFailedText, [&] {
        // Each attempt starts empty, so text left by a failed one cannot pass for an answer.
        text.clear();
        const int result = GetCellModemSIM(logger, text);
        // An answer too short to hold a SIM is no SIM.
        return result == crOK && text.empty() ? crDataMisMatch : result;
    });
    if (r != crOK) return false;
    // The length 2 is needed because the literal contains a NUL; without it the set would hold
    // only the blank. A field of nothing but padding gives an empty SIM and still returns true.
    const size_t end = text.find_last_not_of(std::string(" \0", 2));
    sim = end == std::string::npos ? std::string() : text.substr(0, end + 1);
    return true;
}

bool TCellModemOperations::ReadSignal(TCellModemSignal& signal) {
    TLoggerHWInterface& logger = FCtx.Logger;
    logger.CommunicationProgress().SetActionDescription("Reading cell modem signal strength");
    const int r = RunWithRetry(FCtx, CellSignalReadFailedText, [&] {
        return GetCellModemSignalStrengthAndBatteryVoltage(logger, signal.SignalStrength, signal.Voltage);
    });
    if (r != crOK) return false;
    signal.SignalText = std::to_string(signal.SignalStrength) + " dB";
    signal.VoltageText = FloatToStr(signal.Voltage) + " V";
    return true;
}

bool TCellModemOperations::WriteTimes(TDateTime wake, TDateTime sleep, std::string& message) {
    TLoggerHWInterface& logger = FCtx.Logger;
    logger.CommunicationProgress().SetActionDescription("Setting cell modem wake and sleep times");
    message = WriteCellModemSleepWakeTime(logger, wake, sleep);
    if (logger.CommunicationCancelled()) {
        message.clear();
        return false;
    }
    // Success is recognised by the sentence itself, so this constant must match the text
    // WriteCellModemSleepWakeTime returns, character for character.
    if (message == CellTimesSetText) {
        FCtx.Messages.DisplayInfo(message);
        return true;
    }
    ReportComError(FCtx, message);
    return false;
}

bool TCellModemOperations::WakeRadioModem(int wakeMs, int pauseMs, int answerWaitMs) {
    TLoggerHWInterface& logger = FCtx.Logger;
    TCommunicationProgress& progress = logger.CommunicationProgress();
    progress.SetActionDescription("Waking the remote radio modem");
    bool loggerAnswered = false;
    const std::string failure = WakeMaxstream(logger, pauseMs, answerWaitMs, &loggerAnswered);
    if (logger.CommunicationCancelled()) return false;
    if (!failure.empty()) {
        ReportComError(FCtx, failure);
        return false;
    }
    if (loggerAnswered) return true;
    // The remote end takes its time to wake.
    progress.SetActionDetails("Waiting for the remote end to wake");
    const int steps = 100;
    for (int i = 1; i <= steps; ++i) {
        // The wait is cut into 100 steps so that a cancel is noticed between them: 16000 ms gives
        // steps of 160 ms. The division drops the remainder, and a wakeMs below 100 means no wait
        // at all.
        Clock().SleepFor(wakeMs / steps);
        if (logger.CommunicationCancelled()) return false;
        progress.SetProgressAsPercent(i);
    }
    return true;
}

// With an offset of -5 hours a stored 03:00 (0.125) becomes -0.083, which wraps to 0.917 and is
// shown as 22:00.
TDateTime CellModemShownTime(TDateTime stored, int guiUtcOffset) {
    if (guiUtcOffset == -1) return TimeOfDayOf(stored);
    return TimeOfDayOf(stored + GetUTCOffsetInDaysFromValue(guiUtcOffset));
}

// Subtracting undoes the shift: 22:00 shown at -5 hours gives 1.125, which wraps to 0.125, the
// stored 03:00.
TDateTime CellModemStoredTime(TDateTime shown, int guiUtcOffset) {
    if (guiUtcOffset == -1) return TimeOfDayOf(shown);
    return TimeOfDayOf(shown - GetUTCOffsetInDaysFromValue(guiUtcOffset));
}
