#pragma once
// Operations of the main window on the current sensor format that need no window:
// loading a format file (with the samples fallback), the sensor choice lists, the
// unit choice of a channel, the volts output switch, the expiry warnings and the
// replacement of one channel line of an older ".FMT" file.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "sensors/SensorFormat.h"
#include "util/DateTimeUtils.h"

struct TFormatLoadResult {
    bool Ok = false;
    std::string FileName;          // the file that was loaded (a samples copy in the project)
    std::vector<uint8_t> FileBytes;  // for the site download's format member
    bool ShowName = false;         // false for "TEMPFMTFILE" (any case)
    std::string Error;             // "Could not load " + name [+ " the file does not exist"]
    std::string Detail;            // what was wrong in the file, when known
};

// Loads a ".sff" or ".FMT" file into `format`. A missing file is looked for in
// `samplesFolder` and, when there, copied into the project's "FMT" folder first.
// A file with a line containing "[Sensor 1]" is a sensor format file. On failure
// the format is unchanged.
TFormatLoadResult LoadFormatFileIntoCurrent(TOrmSensorFormat& format, const std::string& fileName,
                                            const std::filesystem::path& projectFolder,
                                            const std::filesystem::path& samplesFolder);

// The format as the bytes of a ".sff" file, exactly what SaveSensorFmtFile writes.
// They are made in memory: no file is shared with other runs or other users.
bool FormatFileBytes(TOrmSensorFormat& format, std::vector<uint8_t>& bytes, std::string* error = nullptr);

// Sensor choice lists from the project's "SEN" folder (created when missing).
struct TSensorChoiceLists {
    std::vector<std::string> Analog;  // sensor type 0 or 1
    std::vector<std::string> Strobe;  // sensor type 3
    std::string Error;                // "Could not create sensor directory in current project path"
};
TSensorChoiceLists BuildSensorChoiceLists(const std::filesystem::path& projectFolder);
// The item of a sensor file: Name, or Name + " (" + file name + ")" when they differ.
std::string SensorChoiceItem(const TOrmSensor& sensor, const std::string& sensorFileName);
// The short file name of an item: the text inside the brackets, else the item.
std::string SensorChoiceShortName(const std::string& item);
// Loads a channel's sensor from the project's "SEN" folder for a chosen item.
// False when the file does not exist or does not load (sensor unchanged).
bool LoadChosenSensor(TOrmSensor& sensor, const std::string& item,
                      const std::filesystem::path& projectFolder, std::string* error = nullptr);
// The warning for a "NotGraph" choice, shown when the project asks for it.
extern const char* const NotGraphedSensorWarning;

// Choosing a unit for a channel: the assigned unit of the named dimension whose
// "name (abbreviation)" or abbreviation equals `chosen` (the last match wins).
void ChooseUnitForChannel(TOrmSensor& sensor, const TUnits& units, const std::string& dimensionName,
                          const std::string& chosen);
// The unit choice texts of a dimension: "name (abbreviation)".
std::vector<std::string> UnitChoiceTexts(const TUnits& units, const std::string& dimensionName);

// "Output in: Volts" (true) and back to "Eng. Units" (false). Volts: each channel
// is copied into OldChannel through its INI form and loaded from the voltage
// sensor file (a missing file gives the defaults). Eng. Units copies back.
bool SetOutputInVolts(TOrmSensorFormat& format, bool volts, const std::filesystem::path& voltageSensorFile,
                      std::string* error = nullptr);

// Warnings for dates that have passed and whose "Expires" flag is set.
std::vector<std::string> ExpiryWarnings(const TOrmSensorFormat& format, TDateTime today);

// One channel line of an older ".FMT" file for the "Add to *.FMT" button.
std::string KV4FmtLine(const std::array<double, 6>& coefficients, const std::string& unitText,
                       const std::string& name, const std::string& description);
// Replaces line channel - 1 of an existing file. "File not found" for a missing
// file; a file with fewer lines than `channel` is left unchanged (false).
bool ReplaceKV4FmtLine(const std::string& fileName, int channel, const std::string& line,
                       std::string* error = nullptr);
