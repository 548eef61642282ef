#pragma once
// The wizards' live readings: once a second the logger is asked to refresh its
// readings (UpdateHeaderReadings) and its primary header is read and decoded;
// each header goes to `onHeader` (on the calling thread, the worker that owns
// the link). The loop ends when `stop` is requested (after the tick in
// progress), when `onHeader` returns false, when the running operation is
// cancelled, or at the first failed exchange.
//
//   std::stop_source stop;
//   int r = RunWizardReadings(logger, stop.get_token(), [&](const TKB16DecodedPrimaryHeader& h) {
//       wizard.Tick(h);
//       return true;
//   });

#include <functional>
#include <stop_token>

#include "logger/records/LoggerHeader.h"
#include "logger/records/PrimaryHeader.h"

class TLoggerHWInterface;

// The report of a failed exchange during the readings.
inline constexpr const char* WizardReadingFailedText =
    "There was a communications error trying to obtain current sensor readings from your datalogger.";

struct TWizardReadingOptions {
    int IntervalMs = 1000;  // from the end of one tick to the start of the next; 0: none
};

// crOK when stopped or ended by `onHeader`, crCancelled after a cancel, else the
// failed exchange's result code.
int RunWizardReadings(TLoggerHWInterface& logger, std::stop_token stop,
                      const std::function<bool(const TKB16DecodedPrimaryHeader&)>& onHeader,
                      TWizardReadingOptions options = {});

// The same loop on the logger header of any logger type (OrmReadLoggerHeader,
// 160 bytes), as the monitor page and the calibration pages read it.
int RunLoggerHeaderReadings(TLoggerHWInterface& logger, std::stop_token stop,
                            const std::function<bool(const TLoggerHeader&)>& onHeader,
                            TWizardReadingOptions options = {});
