#pragma once
// Group calibration: one reference value for every sensor of a format. The logger's
// current readings are collected in 20 rounds (channels 9-16, and on the first
// page 17-25, in odd rounds; channels 1-8 in even rounds), ten per sensor, and each
// sensor's offset C0 is moved by (reference - average).

#include <filesystem>
#include <string>
#include <vector>

#include "sensors/SensorFormat.h"

constexpr int GroupCalibrationRounds = 20;

struct TGroupCalibrationInfo {
    std::string GroupName;
    double Reference = 0;
    bool FirstPage = true;  // channels 1-24 without "NotGraphed"; the second page: 1-25
    std::string DataLoggerSN, VestrelSN, ManufactureSN, CertificateNumber, CalDate, OrderNumber,
        CertRef, CalFor, CalBy;
};

// Whether round `round` (1-20) stores the reading of `channel`.
bool GroupCalibrationRoundTakes(int round, int channel, bool firstPage);
// Clears every sensor's collected readings before the rounds.
void ClearGroupCalibrationReadings(TOrmSensorFormat& format);
// Stores each taking sensor's SetValueCurrentReading at position (round + 1) div 2 - 1.
void StoreGroupCalibrationRound(TOrmSensorFormat& format, int round, bool firstPage);

struct TGroupCalibrationResult {
    std::vector<int> Channels;                // channels adjusted
    std::vector<std::string> SensorFiles;     // sensor files written
    std::vector<std::string> Errors;
};

// Adjusts the sensors and writes each into the project's "SEN" folder as
// group name + "Ch" + two-digit channel + ".sen". A sensor without any collected
// reading is left unchanged (its average would not be a number).
TGroupCalibrationResult ApplyGroupCalibration(TOrmSensorFormat& format, const TGroupCalibrationInfo& info,
                                              const std::filesystem::path& projectFolder);
