#pragma once
// A sensor turns the voltage a logger measured on one channel into an engineering
// value: an optional logarithmic (thermistor) transform, a polynomial of order up
// to 5 and a conversion from the calibration's unit into the unit the user chose.
// It is stored alone in a ".sen" file or as a numbered sensor of a sensor format
// file; both use the same INI sections and keys.

#include <array>
#include <string>
#include <vector>

#include "sensors/UnitsUnit.h"

class TIniFile;

constexpr int MaxPoints = 1000;     // highest point index
constexpr double ClearedPoint = 9999.9999;

class TOrmSensor {
public:
    TOrmSensor();

    std::string Name;  // a name containing "NotGraph" marks a column that is not graphed
    std::string FileName;
    int SensorType = 1;  // 1 analog, 3 strobe (counter)
    std::string EngUnit;
    int BaseDimensionIndex = NoUnitIndex;
    int BaseUnitIndex = NoUnitIndex;
    int AssignedUnitIndex = NoUnitIndex;
    std::string Desc;
    int Channel = 0;
    std::string VestrelSN, ManufactureSN, DataLoggerSN;
    std::string CertRef, CalNumber, OrderNumber;
    int CurveFitIterations = 300;
    std::string CalDate, CalExpires;
    std::string CalBy, CalFor;
    std::string Notes;
    std::string CalChecksum;
    std::string Range;
    int Resistance = 0;
    double Excitation = 0;
    bool Logarithmic = false;

    std::vector<double> x, s, origx;        // 0..MaxPoints
    std::vector<bool> xfilled, sfilled;     // 0..MaxPoints
    bool auto_ = false;  // never set by the program; a sensor with it set is not fitted
    int order = 1;
    std::array<double, 6> coef{};
    std::array<double, 6> mcoef{};
    std::array<double, 6> MatrixProduct{};
    // Rows 1-6, columns 1-7 (index 0 unused).
    std::array<std::array<double, 8>, 7> LinRegMatrix{};
    double SingularityThresholdFactor = 1e-16;
    double VoltsZero = 0, VoltsSpan = 0, UnitsZero = 0, UnitsSpan = 0;
    bool locked = false, enabled = false, mouseDownOnTable = false;

    double InvertAndSetValueToSet = 0, SetValueValueToSet = 0;
    double SetValueCurrentReading = 0, InvertAndSetValueCurrentReading = 0;
    std::array<double, 6> InvertAndSetValueOldCoef{}, SetValueOldCoef{};
    std::vector<double> SetValuePointsForAverage, InvertAndSetValuePointsForAverage;
    std::vector<bool> SetValuePointsForAverageFilled, InvertAndSetValuePointsForAverageFilled;
    bool SensorInverted = false, SensorAdjusted = false;

    // The engineering value of a voltage. Floating-point errors do not raise: a
    // logarithmic sensor read at or above its excitation, or a base unit that is not
    // in the library, gives an infinite or not-a-number value.
    double Value(const TUnits& units, double voltage) const;

    std::string UnitAbbreviation(const TUnits& units) const;
    std::string DimensionName(const TUnits& units) const;
    std::string BaseUnitAbbreviation(const TUnits& units) const;
    std::string AssignedUnitAbbreviation(const TUnits& units) const;
    std::string BaseUnitName(const TUnits& units) const;
    std::string AssignedUnitName(const TUnits& units) const;

    void AddPoint(int pointPosition, double svalue, double xvalue);
    void RemPoint(int pointPosition);
    void ClearDataPoints();
    bool xExists(int i) const;
    bool sExists(int i) const;
    double xValue(int i) const;
    double sValue(int i) const;
    // Number of points: the run of positions from 0 where both marks are set.
    int PointCount() const;

    // Least-squares fit of `order` to the points (see CurveFit.cpp). False, with
    // `warning` set, when there are not enough points or `auto_` is set.
    bool FitCurve(std::string* warning = nullptr);

    // An empty `sensorNumber` selects the plain section names ("Sensor",
    // "Sensor Curve Fit", "Calibration" ...); "4" gives "Sensor 4",
    // "Sensor 4 Curve Fit", "Sensor 4 Calibration" ... False, with `error` set to
    // the reason, when a value cannot be written.
    bool SaveToIni(TIniFile& ini, const std::string& sensorNumber, std::string* error = nullptr);
    // Throws EConvertError naming the file, section and key for a malformed number.
    bool LoadFromIni(const TIniFile& ini, const std::string& sensorNumber);

    // One sensor per file. SaveFile keeps other sections of an existing file and
    // writes through a temporary file. OpenFile leaves the sensor unchanged and
    // returns false with `error` set when the file holds a malformed number.
    bool SaveFile(const std::string& sensorFileName, std::string* error = nullptr);
    bool OpenFile(const std::string& sensorFileName, std::string* error = nullptr);

    // No longer supported: SaveAsCsv returns false with `error` set to
    // "Saving a sensor as a CSV file is no longer supported"; OpenFromCsv false.
    bool SaveAsCsv(const std::string& sensorFileName, std::string* error = nullptr);
    bool OpenFromCsv(const std::string& sensorFileName);

    // The INI section names for a sensor number.
    static std::string MainSection(const std::string& sensorNumber);
    static std::string SectionName(const std::string& sensorNumber, const std::string& plain);
    static std::string CurveFitSection(const std::string& sensorNumber);

private:
    void SingularValueDecomposition(int n, std::array<std::array<double, 8>, 7>& a,
                                    std::array<double, 7>& w,
                                    std::array<std::array<double, 7>, 7>& v) const;
};

// True when i is a usable slot index (0-254); 255 and anything else mean "none".
inline bool IsUnitSlot(int i) { return i >= 0 && i <= 254; }
