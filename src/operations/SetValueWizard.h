#pragma once
// The two field-calibration wizards without their window: "Set value" shifts a
// sensor's calibration curve so that it shows a known value at the present
// reading; "Invert and set value" mirrors the curve and shifts it (a height of
// water above a pressure sensor becomes a level measured down from a reference
// point). Both make a new sensor file from an existing one and record what was
// done in it, so that the wizard shows the same figures when it is opened on
// the new sensor again.
//
//   TSetValueWizard wizard(wkSetValue);
//   if (!wizard.Activate(projectFolder, "PT4-20MA", 3, error)) ...
//   wizard.ValueToSetText = "7";
//   wizard.Tick(decodedPrimaryHeader);          // each live reading
//   wizard.GenerateNewSensorFile(wizard.ProposedFileName(), error);
//
// The present reading comes from the logger's primary header (Tick, a plain
// function of a decoded header) or is typed into CurrentReadingText. Nothing
// is written before GenerateNewSensorFile, and it writes the one file it is
// given, through a temporary file.

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "logger/records/PrimaryHeader.h"
#include "sensors/SensorsUnit.h"

enum TWizardKind { wkSetValue, wkInvertAndSetValue };

// What differs between the two windows.
struct TWizardLayout {
    const char* Title;          // the menu entry and the window's caption
    const char* GaugeLabel;     // "Zero Voltage Point ->", "Sensor Zero Point ->"
    int ChannelCount;           // channel list "1" ... this
    const char* NameSuffix;     // "_adjusted", "_inverted"
};
const TWizardLayout& WizardLayout(TWizardKind kind);

// The new curve: set value C0' = V + C0 - R, Ck' = Ck; invert and set value
// C0' = V + R - C0, Ck' = -Ck (k = 1...5). Either way the new curve gives V at
// the voltage where the old one gave R.
std::array<double, 6> WizardCoefficients(TWizardKind kind, const std::array<double, 6>& c, double valueToSet,
                                         double currentReading);

// One live reading of a channel from a decoded primary header.
struct TWizardReading {
    bool SameBank = false;         // false: the header is of the other multiplexor bank; nothing changes
    bool ChannelDisabled = false;  // the channel is not active ("Ch Disabled")
    bool AuxOn = false;            // sensors powered continuously ("Sen. ON")
    double Volts = 0;              // as read; exactly 0 V is taken as 1e-10 V
    double LimitedVolts = 0;       // kept within the channel's range
    bool FiveVoltRange = false;
    int GaugeMax = 2500;           // millivolts: 5000 on the 5 V range
    int GaugePosition = 0;         // trunc(Volts * 1000), not limited
    double Reading = 0;            // the working copy's polynomial, no unit conversion
};

// Channel `channel` (1-16) of the header through `sensor`'s polynomial. Without a
// multiplexor (fewer than 2 readings per wake-up) every header is bank 1 and
// channels 9-16 are disabled; with it the header is bank 1 when its first
// parallel input is set, and channel J > 8 sits at index J - 8 of bank 2.
TWizardReading WizardReading(const TKB16DecodedPrimaryHeader& header, int channel, const TOrmSensor& sensor);

// "Could not find the file " + the sensor file's path.
std::string CouldNotFindSensorText(const std::filesystem::path& sensorFile);
inline constexpr const char* UnknowFileTypeText = "Unknow file type";

class TSetValueWizard {
public:
    explicit TSetValueWizard(TWizardKind kind) : FKind(kind) {}

    TWizardKind Kind() const { return FKind; }
    const TWizardLayout& Layout() const { return WizardLayout(FKind); }

    // ---- activation ----------------------------------------------------------
    // The names of the "*.sen" files of the project's "SEN" folder (up to their
    // extension, sorted), for the sensor list.
    static std::vector<std::string> SensorNames(const std::filesystem::path& projectFolder);
    // The file of a sensor name in the project.
    static std::filesystem::path SensorFile(const std::filesystem::path& projectFolder, const std::string& name);

    // Loads the working copy from "<project>/SEN/<sensor>.sen", clears the
    // readings and the current-reading edit, and, when the sensor already carries
    // this wizard's adjustment, shows its stored value and reading, lists its
    // stored readings and restores the unadjusted coefficients. False with
    // "Could not find the file ..." when the file does not exist, or the file's
    // own error, and the wizard unchanged.
    bool Activate(const std::filesystem::path& projectFolder, const std::string& sensor, int channel,
                  std::string& error);

    std::filesystem::path ActiveProjectPath;
    std::string DefaultSensor;
    int DefaultChannel = 1;
    const TOrmSensor& WorkingCopy() const { return FWorking; }
    bool Activated() const { return FActivated; }
    // The unit label beside both edits: the sensor's EngUnit, trimmed.
    std::string UnitLabel() const;

    // ---- the edits and the readings --------------------------------------------
    std::string CurrentReadingText = "0";  // "Current sensor reading"
    std::string ValueToSetText = "0";      // "Value to set"
    bool AverageReadings = false;
    std::vector<std::string> Readings;     // the readings list, 5 decimals each
    double AverageReading = 0;

    // The clear button: empties the list and the current-reading edit.
    void ClearReadings();
    // One live reading of DefaultChannel: the current-reading edit shows it, or
    // it joins the list and the edit shows the average.
    TWizardReading Tick(const TKB16DecodedPrimaryHeader& header);
    // The same for a reading already converted (typed or taken elsewhere).
    void AddReading(double reading);

    // ---- the new sensor ---------------------------------------------------------
    // "<project>/SEN/<sensor>_adjusted.sen" ("_inverted" for the other wizard).
    std::filesystem::path ProposedFileName() const;
    // The new sensor from the working copy and the edits. Throws EConvertError
    // when an edit or a listed reading is not a number.
    TOrmSensor NewSensor() const;
    // The save dialog's OK: ".sen" (any case) writes the new sensor, named after
    // the file, through the sensor file code; ".csv" is refused as the sensor
    // file code refuses it; any other extension is "Unknow file type". False
    // with `error` set and no file touched on any failure.
    bool GenerateNewSensorFile(const std::string& fileName, std::string& error);

private:
    TWizardKind FKind;
    TOrmSensor FWorking;
    bool FActivated = false;
};

// A file name from the save dialog or the command line with the dialog's
// default extension ".sen" added when it has none.
std::string WithSensorExtension(const std::string& fileName);
