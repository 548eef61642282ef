/*
 * Turns a sensor's calibration polynomial into a shifted or mirrored one and saves the result as a
 * new sensor file. Activate loads the sensor into FWorking, Tick converts headers with that copy's
 * curve, and AddReading keeps the results as text in the same fields the user can edit. NewSensor
 * parses those texts back into numbers, and GenerateNewSensorFile names and writes the sensor it
 * returns. Activate has to come first, because readings, the proposed name and the new curve all
 * depend on what it loaded. On a sensor this wizard already adjusted it puts the old coefficients
 * back, so a second run replaces the first adjustment instead of adding to it.
 */
#include "operations/SetValueWizard.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "projects/ProjectFolders.h"
#include "util/FileUtils.h"
#include "util/NumberText.h"
#include "util/StringUtils.h"

namespace fs = std::filesystem;

namespace {

const TWizardLayout SetValueLayout{"Set Value", "Zero Voltage Point ->", 16, "_adjusted"};
const TWizardLayout InvertLayout{"Invert and Set Value", "Sensor Zero Point ->", 8, "_inverted"};

// A reading as the list and the edit show it.
std::string ReadingText(double value) { return FloatToStrFixed(value, 15, 5); }

}  // namespace

const TWizardLayout& WizardLayout(TWizardKind kind) {
    return kind == wkInvertAndSetValue ? InvertLayout : SetValueLayout;
}

// Both curves pass through V at the voltage where the old one gave R. Take c0 = 1, c1 = 2 and x =
// 3, so R = 7, and let V = 10. Setting gives c0' = 10 + 1 - 7 = 4, and 4 + 2*3 = 10. Inverting
// gives c0' = 10 + 7 - 1 = 16 and c1' = -2, and 16 - 2*3 = 10.
std::array<double, 6> WizardCoefficients(TWizardKind kind, const std::array<double, 6>& c, double valueToSet,
                                         double currentReading) {
    std::array<double, 6> out{};
    if (kind == wkInvertAndSetValue) {
        out[0] = valueToSet + currentReading - c[0];
        for (int k = 1; k <= 5; ++k) out[k] = -c[k];
    } else {
        out[0] = valueToSet + c[0] - currentReading;
        for (int k = 1; k <= 5; ++k) out[k] = c[k];
    }
    return out;
}

// The bank is checked first, then the channel, then the voltage is converted. Each early return
// leaves the later fields at their defaults, so Volts and Reading mean something only when
// SameBank is true and ChannelDisabled is false.
TWizardReading WizardReading(const TKB16DecodedPrimaryHeader& header, int channel, const TOrmSensor& sensor) {
    TWizardReading r;
    r.AuxOn = header.AUXOn;
    const bool multiplexor = header.ReadingsPerWakeup >= 2;
    const int bank = !multiplexor || header.ParallelReading[1] ? 1 : 2;
    const int channelBank = channel > 8 ? 2 : 1;
    // Without a multiplexor this test is skipped, so channels 9-16 go on to be reported as
    // disabled rather than as belonging to another bank.
    if (multiplexor && bank != channelBank) return r;
    r.SameBank = true;
    const int index = channel > 8 ? channel - 8 : channel;
    // The range tests stand before AnalogActive[index] so that short-circuiting keeps the index
    // within 1-8; channel 12, for example, reads index 4.
    if (channel < 1 || channel > 16 || (channel > 8 && !multiplexor) || !header.AnalogActive[index]) {
        r.ChannelDisabled = true;
        return r;
    }
    double u = header.AnalogReading[index];
    // The logarithmic formula below divides by the voltage, so an exact zero is replaced by a tiny
    // positive value.
    if (u == 0) u = 1e-10;
    r.Volts = u;
    r.FiveVoltRange = header.Analog5VoltScale[index];
    double limited = u;
    // On the 2.5 V range a reading between 2.5 and 5 V counts as 2.5 V.
    if (!r.FiveVoltRange && limited > 2.5 && limited < 5) limited = 2.5;
    if (r.FiveVoltRange && limited > 5) limited = 5;
    r.LimitedVolts = limited;
    // A logarithmic sensor feeds the polynomial with a natural logarithm instead of volts. With
    // Resistance 10000, Excitation 5 and 2.5 V the argument is 20000 - 10000 = 10000, so x is
    // about 9.21.
    double x = limited;
    if (sensor.Logarithmic)
        x = limited == 0 ? 0 : std::log(sensor.Resistance * sensor.Excitation / limited - sensor.Resistance);
    // Horner's scheme, from the highest coefficient down. With coefficients 1, 2, 3 and zeros, x =
    // 2 gives (3*2 + 2)*2 + 1 = 17.
    double y = sensor.coef[5];
    for (int k = 4; k >= 0; --k) y = y * x + sensor.coef[k];
    r.Reading = y;
    r.GaugeMax = r.FiveVoltRange ? 5000 : 2500;
    // Uses the voltage before limiting, so 3 V on the 2.5 V range gives 3000 against a GaugeMax of
    // 2500.
    r.GaugePosition = int(std::trunc(u * 1000));
    return r;
}

std::string CouldNotFindSensorText(const fs::path& sensorFile) {
    return "Could not find the file " + sensorFile.string();
}

// An extension that is already there is kept, even a wrong one, so that GenerateNewSensorFile can
// judge it.
std::string WithSensorExtension(const std::string& fileName) {
    return ExtractFileExt(fileName).empty() ? fileName + ".sen" : fileName;
}

std::vector<std::string> TSetValueWizard::SensorNames(const fs::path& projectFolder) {
    std::vector<std::string> names;
    std::error_code ec;
    // With the error code overload, a folder that cannot be opened yields an empty list instead of
    // an exception.
    for (const auto& entry : fs::directory_iterator(ProjectSubFolder(projectFolder, "sen"), ec)) {
        const std::string file = entry.path().filename().string();
        // The length test keeps the unsigned subtraction from wrapping and also skips a file named
        // just ".sen".
        if (file.size() > 4 && SameText(file.substr(file.size() - 4), ".sen") && entry.is_regular_file(ec))
            names.push_back(file.substr(0, file.size() - 4));
    }
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return UpperCase(a) < UpperCase(b);
    });
    return names;
}

fs::path TSetValueWizard::SensorFile(const fs::path& projectFolder, const std::string& name) {
    const fs::path folder = ProjectSubFolder(projectFolder, "sen");
    const fs::path plain = folder / (name + ".sen");
    if (fs::exists(plain)) return plain;
    // A file saved as "NAME.SEN" is the same sensor.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (SameText(entry.path().filename().string(), name + ".sen")) return entry.path();
    // Nothing matched, so the plain path is returned for the caller to test and to name in its
    // error message.
    return plain;
}

bool TSetValueWizard::Activate(const fs::path& projectFolder, const std::string& sensor, int channel,
                               std::string& error) {
    const fs::path file = SensorFile(projectFolder, sensor);
    if (!fs::is_regular_file(file)) {
        error = CouldNotFindSensorText(file);
        return false;
    }
    // Loaded into a local first: if OpenFile fails, the members still describe the previously
    // active sensor.
    TOrmSensor working;
    if (!working.OpenFile(file.string(), &error)) return false;

    ActiveProjectPath = projectFolder;
    DefaultSensor = sensor;
    DefaultChannel = channel;
    FWorking = std::move(working);
    FActivated = true;
    // ValueToSetText is not reset here, so for a sensor without this wizard's adjustment the value
    // entered earlier stays.
    Readings.clear();
    CurrentReadingText.clear();
    AverageReading = 0;
    AverageReadings = false;

    const bool invert = FKind == wkInvertAndSetValue;
    // Each wizard looks at its own flag. A sensor adjusted by the other wizard starts without
    // readings and with its curve as loaded.
    if (invert ? FWorking.SensorInverted : FWorking.SensorAdjusted) {
        ValueToSetText = FloatToStr(invert ? FWorking.InvertAndSetValueToSet : FWorking.SetValueValueToSet);
        CurrentReadingText =
            FloatToStr(invert ? FWorking.InvertAndSetValueCurrentReading : FWorking.SetValueCurrentReading);
        const auto& points = invert ? FWorking.InvertAndSetValuePointsForAverage : FWorking.SetValuePointsForAverage;
        const auto& filled =
            invert ? FWorking.InvertAndSetValuePointsForAverageFilled : FWorking.SetValuePointsForAverageFilled;
        AverageReadings = filled[0];
        double sum = 0;
        // MaxPoints is the last valid index, not a count, and the list ends at the first unfilled
        // slot. The sum uses the stored numbers, not their rounded texts.
        for (int i = 0; i <= MaxPoints && filled[i]; ++i) {
            Readings.push_back(ReadingText(points[i]));
            sum += points[i];
        }
        // The next live reading joins the stored ones in the average.
        if (!Readings.empty()) AverageReading = sum / double(Readings.size());
        // Readings are converted with the curve as it was before the adjustment.
        FWorking.coef = invert ? FWorking.InvertAndSetValueOldCoef : FWorking.SetValueOldCoef;
    }
    return true;
}

std::string TSetValueWizard::UnitLabel() const { return Trim(FWorking.EngUnit); }

// AverageReading may keep its old value: the next AddReading multiplies it by a count of zero.
void TSetValueWizard::ClearReadings() {
    Readings.clear();
    CurrentReadingText.clear();
}

void TSetValueWizard::AddReading(double reading) {
    if (!AverageReadings) {
        CurrentReadingText = ReadingText(reading);
        return;
    }
    // The count is taken before the new entry is added, because the old average covers just the
    // earlier ones. An average of 4 over two readings followed by 7 gives (2*4 + 7) / 3 = 5.
    const double count = double(Readings.size());
    Readings.push_back(ReadingText(reading));
    AverageReading = (count * AverageReading + reading) / (count + 1);
    CurrentReadingText = ReadingText(AverageReading);
}

// Headers of the other bank and disabled channels add no reading, but the result is still returned
// so that the caller can show the state.
TWizardReading TSetValueWizard::Tick(const TKB16DecodedPrimaryHeader& header) {
    const TWizardReading r = WizardReading(header, DefaultChannel, FWorking);
    if (r.SameBank && !r.ChannelDisabled) AddReading(r.Reading);
    return r;
}

// The suffix is added to whatever name is active, so "PT4_adjusted" leads to
// "PT4_adjusted_adjusted.sen".
fs::path TSetValueWizard::ProposedFileName() const {
    return ProjectSubFolder(ActiveProjectPath, "sen") / (DefaultSensor + Layout().NameSuffix + ".sen");
}

TOrmSensor TSetValueWizard::NewSensor() const {
    const double v = StrToFloat(ValueToSetText);
    const double r = StrToFloat(CurrentReadingText);
    std::vector<double> averaged;
    for (const std::string& text : Readings) averaged.push_back(StrToFloat(text));

    const TOrmSensor& w = FWorking;
    TOrmSensor n;
    n.coef = WizardCoefficients(FKind, w.coef, v, r);
    if (FKind == wkInvertAndSetValue) {
        n.SensorInverted = true;
        n.InvertAndSetValueToSet = v;
        n.InvertAndSetValueCurrentReading = r;
        n.InvertAndSetValueOldCoef = w.coef;
        // Must run before the loop below, which overwrites the first slots with real readings.
        std::fill(n.InvertAndSetValuePointsForAverage.begin(), n.InvertAndSetValuePointsForAverage.end(), 999.0);
    } else {
        n.SensorAdjusted = true;
        n.SetValueValueToSet = v;
        n.SetValueCurrentReading = r;
        n.SetValueOldCoef = w.coef;
    }
    auto& points = FKind == wkInvertAndSetValue ? n.InvertAndSetValuePointsForAverage : n.SetValuePointsForAverage;
    auto& filled =
        FKind == wkInvertAndSetValue ? n.InvertAndSetValuePointsForAverageFilled : n.SetValuePointsForAverageFilled;
    // Readings past index MaxPoints are left out of the record, although the current reading may
    // already average them in.
    for (size_t i = 0; i < averaged.size() && i <= size_t(MaxPoints); ++i) {
        points[i] = averaged[i];
        filled[i] = true;
    }

    // Copied field by field, so a field added to TOrmSensor reaches the new file only if it gets a
    // line here. Name is left to GenerateNewSensorFile.
    n.EngUnit = w.EngUnit;
    n.Desc = w.Desc;
    n.Channel = w.Channel;
    n.VestrelSN = w.VestrelSN;
    n.DataLoggerSN = w.DataLoggerSN;
    n.CertRef = w.CertRef;
    n.CalNumber = w.CalNumber;
    n.OrderNumber = w.OrderNumber;
    n.CalDate = w.CalDate;
    n.CalExpires = w.CalExpires;
    n.CalBy = w.CalBy;
    n.Notes = w.Notes;
    n.CalChecksum = w.CalChecksum;
    n.Range = w.Range;
    n.Resistance = w.Resistance;
    n.Excitation = w.Excitation;
    n.Logarithmic = w.Logarithmic;
    n.auto_ = w.auto_;
    n.order = w.order;
    n.VoltsZero = w.VoltsZero;
    n.VoltsSpan = w.VoltsSpan;
    n.UnitsZero = w.UnitsZero;
    n.UnitsSpan = w.UnitsSpan;
    n.locked = w.locked;
    n.enabled = w.enabled;
    n.x = w.x;
    n.s = w.s;
    n.xfilled = w.xfilled;
    n.sfilled = w.sfilled;
    n.mcoef = w.mcoef;
    // Limited to inverting, because for the other kind these lines would overwrite the set-value
    // record just made above.
    if (FKind == wkInvertAndSetValue) {
        // An earlier set-value adjustment stays on record.
        n.SensorAdjusted = w.SensorAdjusted;
        n.SetValueValueToSet = w.SetValueValueToSet;
        n.SetValueCurrentReading = w.SetValueCurrentReading;
        n.SetValueOldCoef = w.SetValueOldCoef;
        n.SetValuePointsForAverage = w.SetValuePointsForAverage;
        n.SetValuePointsForAverageFilled = w.SetValuePointsForAverageFilled;
    }
    return n;
}

bool TSetValueWizard::GenerateNewSensorFile(const std::string& fileName, std::string& error) {
    const std::string ext = ExtractFileExt(fileName);
    if (SameText(ext, ".csv")) {
        // An empty sensor is enough here, since the call serves to fill in the error text and the
        // function returns false whatever it reports.
        TOrmSensor refused;
        refused.SaveAsCsv(fileName, &error);
        return false;
    }
    if (!SameText(ext, ".sen")) {
        error = UnknowFileTypeText;
        return false;
    }
    TOrmSensor sensor;
    // A text that is not a number makes NewSensor throw. Catching that before SaveFile turns it
    // into an error message while no file has been touched.
    try {
        sensor = NewSensor();
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    sensor.Name = ExtractFileNameNoExt(fileName);
    return sensor.SaveFile(fileName, &error);
}
