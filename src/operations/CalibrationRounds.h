#pragma once
// The calibration pages' readings from a logger, without their windows:
//
//   live voltages      the curve-fit page's "Take voltage readings from
//                      datalogger": once a second the header is refreshed, read
//                      and decoded, and the voltage of the sensor's channel shown
//                      (sensors/CalibrationReadings.h says which reading is shown);
//   group calibration  the sensor-group page's "Cal": two reads thrown away, then
//                      20 rounds that collect ten readings of every sensor of the
//                      format, after which each sensor's offset is moved so that
//                      the average reads the reference value, the sensors are
//                      saved into the project's SEN folder and the format can be
//                      saved as a format file.
//
//   TGroupCalibrationRun run({logger, prompt, messages}, currentFormat, units);
//   run.OnRead = [&](const TGroupCalibrationRead& read) { ... };
//   TCalibrationRunResult r = run.Run(info, projectFolder, stop);
//   if (r.Ok()) run.SaveFormat(DefaultGroupFormatFile(projectFolder, info.GroupName), error);
//
// Both run on the worker thread that owns the link. A failed exchange reports
// "There was a communications error trying to obtain current sensor readings
// from your datalogger." through the context; a cancel (the operation's or the
// caller's stop token) ends them silently. The group calibration writes nothing
// and leaves the current format as it was unless all its reads succeeded.

#include <filesystem>
#include <functional>
#include <stop_token>
#include <string>
#include <vector>

#include "logger/records/LoggerHeader.h"
#include "operations/LoggerOperationContext.h"
#include "operations/WizardLiveReadings.h"
#include "sensors/CalibrationReadings.h"
#include "sensors/GroupCalibration.h"
#include "sensors/SensorFormat.h"

class TUnits;

// Shown before a calibration of the second page (channels 1-25, NotGraphed too).
inline constexpr const char* SecondPageCalibrationText = "This Function may not work properly in Orvane 3";

// The readings part of the monitor page's display of a header: every active
// channel of the bank the header holds (channels 1-8, or 9-16 for the second
// bank of a multiplexed header; 1-11 on a GV, 1-25 on a GZ) is limited to its
// range (2.5 or 5 V; an exact zero is 1e-10 V) and converted through the
// format's sensor of that channel, whose SetValueCurrentReading takes the value
// unless its name contains "NotGraph". A blank or corrupt header is ignored.
// Returns the channels whose value was taken.
std::vector<int> TakeCurrentReadings(TOrmSensorFormat& format, const TUnits& units, const TLoggerHeader& header);

struct TCalibrationRunResult {
    int Result = 0;     // crOK, crCancelled, or the failed exchange's result code
    std::string Error;  // what the user was told; empty after a success or a cancel
    bool Ok() const { return Result == 0 && Error.empty(); }
    bool Cancelled() const;
};

// ---- live voltages -----------------------------------------------------------

// Reads until `onVoltage` returns false, `stop` is requested or the operation is
// cancelled. Every header goes to `onVoltage`, also one that does not show the
// channel (Shown false: the other multiplexor bank; the display keeps the last
// voltage). A channel on the 5 V range of a logger without one ends the readings
// with "This type of data loogger does not support a 5V input range" (an error
// message, result crOK).
TCalibrationRunResult RunLiveVoltages(TLoggerOperationContext& context, int channel, std::stop_token stop,
                                      const std::function<bool(const TLiveVoltage&)>& onVoltage,
                                      TWizardReadingOptions options = {});

// ---- group calibration -------------------------------------------------------

inline constexpr int GroupCalibrationDiscardedReads = 2;

// One read of the group calibration, after its values were taken.
struct TGroupCalibrationRead {
    int Read = 0;   // 1 ... 22
    int Round = 0;  // 1 ... 20; 0 for the two reads thrown away
    std::vector<int> Channels;        // the channels this header gave values for
    const TOrmSensorFormat* Format;   // the working format: SetValueCurrentReading of each sensor
};

// The page's fields as the format keeps them in its sensor-group section; the
// reference is the group's calibration point value (0 when it is no number).
TGroupCalibrationInfo GroupCalibrationInfoOf(const TOrmSensorFormat& format);
// The save dialog's proposal: the project's FMT folder + group name + ".sff".
std::filesystem::path DefaultGroupFormatFile(const std::filesystem::path& projectFolder,
                                             const std::string& groupName);

class TGroupCalibrationRun {
public:
    TGroupCalibrationRun(TLoggerOperationContext context, TOrmSensorFormat& currentFormat, const TUnits& units);

    // After each read (on the worker thread).
    std::function<void(const TGroupCalibrationRead&)> OnRead;
    // The window stops its monitoring after a failed read.
    std::function<void()> OnStopMonitoring;

    // The reads, the new offsets and the sensor files (into the project's SEN
    // folder). On success the current format holds the adjusted sensors and the
    // group's fields; after a failure or a cancel nothing is written and the
    // current format is unchanged. The second page first shows its warning.
    // An error writing a sensor file is reported and fails the run (the files
    // written before it stay and are listed in Written).
    TCalibrationRunResult Run(const TGroupCalibrationInfo& info, const std::filesystem::path& projectFolder,
                              std::stop_token stop = {}, TWizardReadingOptions options = {0});
    TGroupCalibrationResult Written;

    // The current format saved as a format file (through a temporary file).
    bool SaveFormat(const std::filesystem::path& file, std::string& error);

private:
    TLoggerOperationContext FContext;
    TOrmSensorFormat& FFormat;
    const TUnits& FUnits;
};
