#pragma once
// The sensor information in a logger's notepad, as the main window handles it:
// writing the current sensor format into the logger, reading it back as the
// current format, clearing it, and taking it from a notepad block kept in a site
// file. A format read from a logger is followed by its expiry warnings. The
// blocks themselves move through visit/SensorNotepadTransfer.h.
//
//   TSensorNotepadOperations sensors({logger, prompt, messages}, currentFormat);
//   sensors.WriteSensorsToNotepad(0, 100, true);

#include <functional>
#include <vector>

#include "logger/link/LoggerHWInterface.h"
#include "operations/LoggerOperationContext.h"
#include "sensors/SensorFormat.h"
#include "util/DateTimeUtils.h"

extern const char* const OverwriteSensorsQuestion;
extern const char* const RemoveSensorsQuestion;
extern const char* const NoSensorInformationText;   // "The data logger notepad does not contain sensor information."
extern const char* const SensorInformationErrorsText;
extern const char* const TooManyCurvesText;
extern const char* const FormatNotStorableText;     // " This sensor format can not be stored in the data logger."

class TSensorNotepadOperations {
public:
    TSensorNotepadOperations(TLoggerOperationContext context, TOrmSensorFormat& currentFormat);

    // Writes the current format (one block on a KB16, three plus the copy into the
    // processor's memory on GV and GZ loggers, which are then read back). With
    // `WarnAboutRestart` the user is asked first. True when written.
    bool WriteSensorsToNotepad(int StartPosition, int StopPosition, bool WarnAboutRestart);
    // Reads the sensor information of the logger with this header into the current
    // format ("Reading sensors"). True only when it decoded; the format is
    // unchanged otherwise. LastDecodeResult tells npOK, npNoSensorInfo or
    // npBadChecksum (-1 when the notepad could not be read).
    bool UpdateSensorsFromLogger(int StartPosition, int StopPosition, const TLoggerHeader& header,
                                 bool PromptOnBadDecode);
    // Asks, then writes blank blocks where the sensor information was.
    bool ClearSensorsInNotepad();
    // A stored one-block notepad (as a site file keeps it) into the current format.
    bool LoadSensorInfoFromNotepad(const TNotepadBlock& data);

    // The calibration and battery warnings of the current format for today.
    void GiveExpiryWarnings();

    int LastDecodeResult = -1;
    // The last WriteSensorsToNotepad refused the format (the logger cannot hold it).
    bool FormatRefused = false;
    // The blocks written by the last WriteSensorsToNotepad.
    std::vector<TNotepadBlock> WrittenBlocks;
    // The clock of the expiry warnings (tests fix it).
    std::function<TDateTime()> Today;
    // The window shows the new current format (empties its format-name label and
    // refreshes the sensor choice lists); the command line leaves it empty.
    std::function<void()> OnFormatChanged;
    // The window stops its monitoring after a failed header read.
    std::function<void()> OnStopMonitoring;

private:
    bool ReadHeader(TLoggerHeader& header, const char* failure);
    std::function<bool(const std::string&)> Retry();
    TLoggerOperationContext FCtx;
    TOrmSensorFormat& FFormat;
};
