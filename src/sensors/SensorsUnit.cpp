/*
 * Turns a sensor's voltage into a reading in its assigned unit, and keeps the sensor's calibration
 * data in INI sections. A reading goes through a polynomial and then, by way of the unit library
 * the caller passes in, from the base unit to the assigned one. SaveFile and OpenFile wrap
 * SaveToIni and LoadFromIni, which also take a sensor number so that several sensors can share one
 * INI file. Calibration points sit in fixed-size arrays with parallel filled marks, and counting
 * and saving stop at the first gap in those marks.
 */
#include "sensors/SensorsUnit.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <filesystem>

#include "util/ConvertError.h"
#include "util/FileUtils.h"
#include "util/IniFile.h"
#include "util/NumberText.h"
#include "util/StringUtils.h"

namespace {

// Point indexes run from 0 to MaxPoints inclusive, hence the extra slot. The bounds checks in the
// point methods rely on the arrays keeping this size.
constexpr int PointSlots = MaxPoints + 1;

// Gives null when an index is not a unit slot or when the dimension or the unit is unassigned. The
// range test must precede the array access. The result points into the caller's units, so it must
// not outlive them.
const TUnit* FindUnit(const TUnits& units, int dimension, int unit) {
    if (!IsUnitSlot(dimension) || !IsUnitSlot(unit)) return nullptr;
    const TDimension& dim = units.Dimensions[dimension];
    if (!dim.IsAssigned || !dim.Units[unit].IsAssigned) return nullptr;
    return &dim.Units[unit];
}

// A number in a "volts,value" pair; malformed texts name the file, section and key.
double PairNumber(const TIniFile& ini, const std::string& section, const std::string& key,
                  const std::string& text) {
    double value = 0;
    if (!TryStrToFloatEitherSeparator(text, value)) {
        throw EConvertError("'" + text + "' is not a valid floating point value (file " +
                            ini.FileName() + ", section [" + section + "], key " + key + ")");
    }
    return value;
}

}  // namespace

// A new sensor has no points: the slots exist from the start but their marks are false, so
// AddPoint can write to any valid index without growing an array.
TOrmSensor::TOrmSensor()
    : x(PointSlots, ClearedPoint),
      s(PointSlots, ClearedPoint),
      origx(PointSlots, 0.0),
      xfilled(PointSlots, false),
      sfilled(PointSlots, false),
      SetValuePointsForAverage(PointSlots, 0.0),
      InvertAndSetValuePointsForAverage(PointSlots, 0.0),
      SetValuePointsForAverageFilled(PointSlots, false),
      InvertAndSetValuePointsForAverageFilled(PointSlots, false) {}

// The polynomial gives a value in the base unit. If one of the three unit indexes is not a valid
// slot, that value is returned without conversion.
double TOrmSensor::Value(const TUnits& units, double voltage) const {
    double xv = voltage;
    // The logarithm's argument equals Resistance * (Excitation - voltage) / voltage. With 10000,
    // 2.5 and 1.25 it is 20000 - 10000 = 10000, so xv is about 9.21. For positive Resistance and
    // Excitation the result is finite only while voltage lies strictly between 0 and Excitation.
    if (Logarithmic) xv = std::log(Resistance * Excitation / voltage - Resistance);
    // Horner evaluation from the highest coefficient down. All six coefficients take part whatever
    // order says, so those above the fitted order have to be zero.
    double y = coef[5];
    for (int i = 4; i >= 0; --i) y = y * xv + coef[i];
    if (!IsUnitSlot(BaseUnitIndex) || !IsUnitSlot(BaseDimensionIndex) ||
        !IsUnitSlot(AssignedUnitIndex))
        return y;
    // Unassigned slots hold C0 = C1 = 0, as in the library's blank state.
    const TDimension& dim = units.Dimensions[BaseDimensionIndex];
    const TUnit& b = dim.Units[BaseUnitIndex];
    const TUnit& a = dim.Units[AssignedUnitIndex];
    // C0 is a unit's offset and C1 its factor relative to the scale shared by the dimension. This
    // line undoes the base unit and the next applies the assigned one: with a base of C0 = 0, C1 =
    // 1 and an assigned unit of C0 = 32, C1 = 1.8, a y of 25 becomes 77.
    const double v = (y - b.C0) / b.C1;
    return v * a.C1 + a.C0;
}

// Falls back from the assigned unit to the base unit and then to the EngUnit text, so a sensor
// without usable unit indexes can still show a label.
std::string TOrmSensor::UnitAbbreviation(const TUnits& units) const {
    if (const TUnit* a = FindUnit(units, BaseDimensionIndex, AssignedUnitIndex)) return a->Abbreviation;
    if (const TUnit* b = FindUnit(units, BaseDimensionIndex, BaseUnitIndex)) return b->Abbreviation;
    return EngUnit;
}

std::string TOrmSensor::DimensionName(const TUnits& units) const {
    if (IsUnitSlot(BaseDimensionIndex) && units.Dimensions[BaseDimensionIndex].IsAssigned)
        return units.Dimensions[BaseDimensionIndex].Name;
    return "";
}

// Unlike UnitAbbreviation, this and the three lookups after it have no fallback: an empty text
// means that this particular unit could not be found.
std::string TOrmSensor::BaseUnitAbbreviation(const TUnits& units) const {
    const TUnit* u = FindUnit(units, BaseDimensionIndex, BaseUnitIndex);
    return u ? u->Abbreviation : std::string();
}

std::string TOrmSensor::AssignedUnitAbbreviation(const TUnits& units) const {
    const TUnit* u = FindUnit(units, BaseDimensionIndex, AssignedUnitIndex);
    return u ? u->Abbreviation : std::string();
}

std::string TOrmSensor::BaseUnitName(const TUnits& units) const {
    const TUnit* u = FindUnit(units, BaseDimensionIndex, BaseUnitIndex);
    return u ? u->Name : std::string();
}

std::string TOrmSensor::AssignedUnitName(const TUnits& units) const {
    const TUnit* u = FindUnit(units, BaseDimensionIndex, AssignedUnitIndex);
    return u ? u->Name : std::string();
}

// The value comes before the voltage in the parameters, the reverse of the "volts,value" order in
// the file. An index outside 0 to MaxPoints is ignored without notice, and an existing point is
// overwritten.
void TOrmSensor::AddPoint(int pointPosition, double svalue, double xvalue) {
    if (pointPosition < 0 || pointPosition > MaxPoints) return;
    x[pointPosition] = xvalue;
    s[pointPosition] = svalue;
    xfilled[pointPosition] = true;
    sfilled[pointPosition] = true;
}

// Later points are not moved down. Removing one from the middle leaves a gap, and the points
// behind it are then neither counted by PointCount nor written by SaveToIni.
void TOrmSensor::RemPoint(int pointPosition) {
    if (pointPosition < 0 || pointPosition > MaxPoints) return;
    x[pointPosition] = ClearedPoint;
    s[pointPosition] = ClearedPoint;
    xfilled[pointPosition] = false;
    sfilled[pointPosition] = false;
}

void TOrmSensor::ClearDataPoints() {
    for (int i = 0; i <= MaxPoints; ++i) RemPoint(i);
}

bool TOrmSensor::xExists(int i) const { return i >= 0 && i <= MaxPoints && xfilled[i]; }
bool TOrmSensor::sExists(int i) const { return i >= 0 && i <= MaxPoints && sfilled[i]; }
// An index out of range gives 0, while an empty slot within range gives its stored filler value.
// Neither can be told from a real reading by the number, so callers need xExists or sExists first.
double TOrmSensor::xValue(int i) const { return (i >= 0 && i <= MaxPoints) ? x[i] : 0.0; }
double TOrmSensor::sValue(int i) const { return (i >= 0 && i <= MaxPoints) ? s[i] : 0.0; }

// Counts the unbroken run from index 0, not the filled slots: with 0, 1 and 3 filled the result is
// 2. It can reach MaxPoints + 1.
int TOrmSensor::PointCount() const {
    int n = 0;
    while (n <= MaxPoints && xfilled[n] && sfilled[n]) ++n;
    return n;
}

// An empty number stands for a file with a single sensor and gives "Sensor"; "3" gives "Sensor 3".
// Saving and loading both build their section names through these three helpers, so a change here
// affects the reading of existing files.
std::string TOrmSensor::MainSection(const std::string& sensorNumber) {
    return sensorNumber.empty() ? std::string("Sensor") : "Sensor " + sensorNumber;
}

std::string TOrmSensor::SectionName(const std::string& sensorNumber, const std::string& plain) {
    return sensorNumber.empty() ? plain : "Sensor " + sensorNumber + " " + plain;
}

// SectionName does not fit here, because the unnumbered form keeps the leading word: "Sensor Curve
// Fit", not "Curve Fit".
std::string TOrmSensor::CurveFitSection(const std::string& sensorNumber) {
    return sensorNumber.empty() ? std::string("Sensor Curve Fit")
                                : "Sensor " + sensorNumber + " Curve Fit";
}

// Exceptions are caught here and reported through error, which may be null. The INI object may by
// then hold some of the sections, so a caller should not store it after a false result.
bool TOrmSensor::SaveToIni(TIniFile& ini, const std::string& sensorNumber, std::string* error) {
    try {
        const std::string main = MainSection(sensorNumber);
        const std::string curve = CurveFitSection(sensorNumber);
        const std::string cal = SectionName(sensorNumber, "Calibration");
        const std::string points = SectionName(sensorNumber, "Voltage Unit Pairs");
        const std::string manu = SectionName(sensorNumber, "Manufactures Curve Fit");
        const std::string inversion = SectionName(sensorNumber, "Inversion and Adjustment");
        const std::string adjustment = SectionName(sensorNumber, "Adjustment");

        // A sensor with only an assigned unit is taken to measure in that unit, so it becomes the
        // base unit too. This changes the object itself and not just the saved text, which is why
        // the method is not const.
        if (BaseUnitIndex == NoUnitIndex && BaseDimensionIndex == NoUnitIndex &&
            AssignedUnitIndex != NoUnitIndex)
            BaseUnitIndex = AssignedUnitIndex;

        ini.WriteString(main, "Name", Name);
        ini.WriteString(main, "Filename", ExtractFileNameNoExt(FileName));
        ini.WriteInteger(main, "Sensor Type", SensorType);
        ini.WriteString(main, "EngUnit", EngUnit);
        ini.WriteInteger(main, "Base Unit Index", BaseUnitIndex);
        ini.WriteInteger(main, "Base Dimension Index", BaseDimensionIndex);
        ini.WriteInteger(main, "Assigned Unit Index", AssignedUnitIndex);
        ini.WriteString(main, "Description", Desc);
        ini.WriteInteger(main, "Channel", Channel);
        ini.WriteString(main, "Voltage Range", Range);
        ini.WriteBool(main, "Logarithmic", Logarithmic);
        ini.WriteInteger(main, "Resistance", Resistance);
        ini.WriteFloat(main, "Excitation", Excitation);
        ini.WriteString(main, "Range", Range);

        ini.WriteInteger(curve, "Order", order);
        for (int i = 0; i <= 5; ++i) ini.WriteFloat(curve, "C" + IntToStr(i), coef[i]);
        ini.WriteFloat(curve, "SingularityThresholdFactor", SingularityThresholdFactor);

        ini.WriteString(cal, "Vestrel S/N", VestrelSN);
        ini.WriteString(cal, "Datalogger S/N", DataLoggerSN);
        ini.WriteString(cal, "Manufacture S/N", ManufactureSN);
        ini.WriteString(cal, "Certified Reference", CertRef);
        ini.WriteString(cal, "Calibration Certificate", CalNumber);
        ini.WriteString(cal, "Order Number", OrderNumber);
        ini.WriteString(cal, "Date of Calibration", CalDate);
        ini.WriteString(cal, "Date of Expiry", CalExpires);
        ini.WriteString(cal, "Calibrated by", CalBy);
        ini.WriteString(cal, "Calibrated for", CalFor);
        ini.WriteString(cal, "Certification Signature", CalChecksum);

        // The section is emptied first because loading takes each key in it as a point. If five
        // points had been saved earlier and three are written now, VUP3 and VUP4 would otherwise
        // come back as points.
        ini.EraseSection(points);
        for (int i = 0; i <= MaxPoints && xfilled[i] && sfilled[i]; ++i)
            ini.WriteString(points, "VUP" + IntToStr(i), FloatToStr(x[i]) + "," + FloatToStr(s[i]));

        for (int i = 0; i <= 5; ++i) ini.WriteFloat(manu, "M" + IntToStr(i), mcoef[i]);
        ini.WriteFloat(manu, "Zero Voltage", VoltsZero);
        ini.WriteFloat(manu, "span Voltage", VoltsSpan);
        ini.WriteFloat(manu, "Zero Units", UnitsZero);
        ini.WriteFloat(manu, "Span Units", UnitsSpan);

        // Erased even when the sensor is not inverted, so that the flag and readings of an earlier
        // save do not survive. Loading treats the missing flag as false. The adjustment section
        // below follows the same pattern.
        ini.EraseSection(inversion);
        if (SensorInverted) {
            ini.WriteBool(inversion, "Sensor Inverted and Adjusted", true);
            ini.WriteFloat(inversion, "Value Set", InvertAndSetValueToSet);
            ini.WriteFloat(inversion, "Sensor Reading", InvertAndSetValueCurrentReading);
            for (int i = 0; i <= 5; ++i)
                ini.WriteFloat(inversion, "Old Uninverted C" + IntToStr(i), InvertAndSetValueOldCoef[i]);
            // Averaged readings are stored as a run from index 0 that ends at the first false
            // mark, so a reading behind a gap is not saved.
            for (int i = 0; i <= MaxPoints && InvertAndSetValuePointsForAverageFilled[i]; ++i)
                ini.WriteFloat(inversion, "Sensor Reading to Average " + IntToStr(i),
                               InvertAndSetValuePointsForAverage[i]);
        }
        ini.EraseSection(adjustment);
        if (SensorAdjusted) {
            ini.WriteBool(adjustment, "Sensor Adjusted", true);
            ini.WriteFloat(adjustment, "Value Set", SetValueValueToSet);
            ini.WriteFloat(adjustment, "Sensor Reading", SetValueCurrentReading);
            for (int i = 0; i <= 5; ++i)
                ini.WriteFloat(adjustment, "Old C" + IntToStr(i), SetValueOldCoef[i]);
            for (int i = 0; i <= MaxPoints && SetValuePointsForAverageFilled[i]; ++i)
                ini.WriteFloat(adjustment, "Sensor Reading to Average " + IntToStr(i),
                               SetValuePointsForAverage[i]);
        }
        return true;
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return false;
    }
}

// Sets the members directly while reading, and a malformed point pair throws from PairNumber after
// many have already changed. Callers that need the old sensor intact on failure should load into a
// copy, as OpenFile does. The return value is true whenever the method returns at all.
bool TOrmSensor::LoadFromIni(const TIniFile& ini, const std::string& sensorNumber) {
    const std::string main = MainSection(sensorNumber);
    const std::string curve = CurveFitSection(sensorNumber);
    const std::string cal = SectionName(sensorNumber, "Calibration");
    const std::string points = SectionName(sensorNumber, "Voltage Unit Pairs");
    const std::string manu = SectionName(sensorNumber, "Manufactures Curve Fit");
    const std::string inversion = SectionName(sensorNumber, "Inversion and Adjustment");
    const std::string adjustment = SectionName(sensorNumber, "Adjustment");

    Name = ini.ReadString(main, "Name", "");
    // Name has to be read before this line, since the default file name is built from it.
    FileName = ini.ReadString(main, "Filename", Name + ".sen");
    SensorType = ini.ReadIntegerChecked(main, "Sensor Type", 1);
    BaseUnitIndex = ini.ReadIntegerChecked(main, "Base Unit Index", NoUnitIndex);
    BaseDimensionIndex = ini.ReadIntegerChecked(main, "Base Dimension Index", NoUnitIndex);
    AssignedUnitIndex = ini.ReadIntegerChecked(main, "Assigned Unit Index", NoUnitIndex);
    EngUnit = ini.ReadString(main, "EngUnit", "");
    Desc = ini.ReadString(main, "Description", "");
    Channel = ini.ReadIntegerChecked(main, "Channel", 1);
    Range = ini.ReadString(main, "Voltage Range", "");
    Range = ini.ReadString(main, "Range", "2.5");
    Logarithmic = ini.ReadBool(main, "Logarithmic", false);
    Resistance = ini.ReadIntegerChecked(main, "Resistance", 0);
    Excitation = ini.ReadFloatChecked(main, "Excitation", 0);

    order = ini.ReadIntegerChecked(curve, "Order", 1);
    for (int i = 0; i <= 5; ++i) coef[i] = ini.ReadFloatChecked(curve, "C" + IntToStr(i), 0);
    SingularityThresholdFactor = ini.ReadFloatChecked(curve, "SingularityThresholdFactor", 1e-16);

    VestrelSN = ini.ReadString(cal, "Vestrel S/N", "");
    DataLoggerSN = ini.ReadString(cal, "Datalogger S/N", "");
    ManufactureSN = ini.ReadString(cal, "Manufacture S/N", "");
    CertRef = ini.ReadString(cal, "Certified Reference", "");
    CalNumber = ini.ReadString(cal, "Calibration Certificate", "");
    OrderNumber = ini.ReadString(cal, "Order Number", "");
    CalDate = ini.ReadString(cal, "Date of Calibration", "");
    CalExpires = ini.ReadString(cal, "Date of Expiry", "");
    CalBy = ini.ReadString(cal, "Calibrated by", "");
    CalFor = ini.ReadString(cal, "Calibrated for", "");
    CalChecksum = ini.ReadString(cal, "Certification Signature", "");

    // Points: the old run is cleared (999), then every key of the section in file
    // order becomes the next point.
    for (int i = 0; i <= MaxPoints && xfilled[i] && sfilled[i]; ++i) {
        x[i] = 999;
        s[i] = 999;
    }
    // The averaging marks are reset here because the blocks below set them only if their flag is
    // on. Without this, loading an unadjusted sensor over an adjusted one would keep the old
    // marks. The averaged numbers themselves stay in their arrays but count for nothing while
    // unmarked.
    for (std::vector<bool>* marks : {&xfilled, &sfilled, &SetValuePointsForAverageFilled,
                                     &InvertAndSetValuePointsForAverageFilled})
        std::fill(marks->begin(), marks->end(), false);
    // Points are numbered by their place in the section and not by the digits in the key, so a
    // section holding only VUP2 and VUP7 fills points 0 and 1. This keeps the run free of gaps.
    int next = 0;
    for (const std::string& key : ini.ReadSection(points)) {
        // Pairs beyond the last slot are dropped without being parsed, so a malformed one there
        // raises no error.
        if (next > MaxPoints) break;
        const std::string text = ini.ReadString(points, key, "999,999");
        // A pair is split at its first comma; one saved where the locale writes a
        // decimal comma has three ("0,1,5,25") and is split at the middle one.
        size_t comma = text.find(',');
        if (std::count(text.begin(), text.end(), ',') == 3 && text.find('.') == std::string::npos)
            comma = text.find(',', comma + 1);
        const std::string volts = comma == std::string::npos ? text : text.substr(0, comma);
        const std::string value = comma == std::string::npos ? std::string() : text.substr(comma + 1);
        // Both halves are converted before AddPoint is called, so a malformed value cannot leave a
        // point with only its voltage.
        const double xv = PairNumber(ini, points, key, volts);
        const double sv = PairNumber(ini, points, key, value);
        AddPoint(next++, sv, xv);
    }

    for (int i = 0; i <= 5; ++i) mcoef[i] = ini.ReadFloatChecked(manu, "M" + IntToStr(i), 0);
    VoltsZero = ini.ReadFloatChecked(manu, "Zero Voltage", 0);
    VoltsSpan = ini.ReadFloatChecked(manu, "Span Voltage", 0);
    UnitsZero = ini.ReadFloatChecked(manu, "Zero Units", 0);
    UnitsSpan = ini.ReadFloatChecked(manu, "Span Units", 0);

    SensorInverted = ini.ReadBool(inversion, "Sensor Inverted and Adjusted", false);
    if (SensorInverted) {
        InvertAndSetValueToSet = ini.ReadFloatChecked(inversion, "Value Set", 0);
        InvertAndSetValueCurrentReading = ini.ReadFloatChecked(inversion, "Sensor Reading", 0);
        // Missing old coefficients default to 0, 1, 0, 0, 0, 0, the polynomial that returns its
        // input unchanged.
        for (int i = 0; i <= 5; ++i)
            InvertAndSetValueOldCoef[i] =
                ini.ReadFloatChecked(inversion, "Old Uninverted C" + IntToStr(i), i == 1 ? 1 : 0);
        int k = 0;
        for (const std::string& key : ini.ReadSection(inversion)) {
            // The section also holds the flag, the set value and the old coefficients, so the
            // averaged readings are picked out by key text. The plain "Sensor Reading" key lacks
            // the "to Average" part and is passed over. As with the points, k follows file order,
            // not the number in the key.
            if (key.find("Sensor Reading to Average ") == std::string::npos || k > MaxPoints) continue;
            InvertAndSetValuePointsForAverage[k] = ini.ReadFloatChecked(inversion, key, 1000);
            InvertAndSetValuePointsForAverageFilled[k] = true;
            ++k;
        }
    }
    SensorAdjusted = ini.ReadBool(adjustment, "Sensor Adjusted", false);
    if (SensorAdjusted) {
        SetValueValueToSet = ini.ReadFloatChecked(adjustment, "Value Set", 0);
        SetValueCurrentReading = ini.ReadFloatChecked(adjustment, "Sensor Reading", 0);
        for (int i = 0; i <= 5; ++i)
            SetValueOldCoef[i] = ini.ReadFloatChecked(adjustment, "Old C" + IntToStr(i), 0);
        int k = 0;
        // Works like the inversion loop above, with its own counter and marks, so a sensor can
        // carry both sets of readings at once.
        for (const std::string& key : ini.ReadSection(adjustment)) {
            if (key.find("Sensor Reading to Average ") == std::string::npos || k > MaxPoints) continue;
            SetValuePointsForAverage[k] = ini.ReadFloatChecked(adjustment, key, 1000);
            SetValuePointsForAverageFilled[k] = true;
            ++k;
        }
    }
    return true;
}

bool TOrmSensor::SaveFile(const std::string& sensorFileName, std::string* error) {
    try {
        const std::filesystem::path path = std::filesystem::absolute(PathFromStored(sensorFileName));
        TIniFile ini(path.string());
        // Must be set before SaveToIni, which writes the "Filename" entry from it. The new path
        // stays in the object even if saving then fails.
        FileName = path.string();
        std::string reason;
        if (!SaveToIni(ini, "", &reason)) {
            if (error) *error = "Could not save the sensor to " + path.string() + ": " + reason;
            return false;
        }
        // Reached only once SaveToIni has succeeded, so a failure part way through does not get as
        // far as this update.
        ini.UpdateFile();
        return true;
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return false;
    }
}

bool TOrmSensor::OpenFile(const std::string& sensorFileName, std::string* error) {
    try {
        const std::filesystem::path path = std::filesystem::absolute(PathFromStored(sensorFileName));
        TIniFile ini(path.string());
        // Loading into a copy leaves this sensor unchanged if a number is malformed. The copy
        // starts from the current sensor and not a blank one, so members that LoadFromIni does not
        // touch, such as origx, keep their values.
        TOrmSensor loaded(*this);
        loaded.FileName = path.string();
        loaded.LoadFromIni(ini, "");
        *this = std::move(loaded);
        return true;
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return false;
    }
}

// Writes nothing and fails for any file name; callers learn the reason only if they pass error.
bool TOrmSensor::SaveAsCsv(const std::string& sensorFileName, std::string* error) {
    if (error) *error = "Saving a sensor as a CSV file is no longer supported";
    return false;
}

// Fails without touching the sensor and, unlike SaveAsCsv, has no way to pass back a reason.
bool TOrmSensor::OpenFromCsv(const std::string& sensorFileName) { return false; }
