#pragma once
// Calibration helpers of the sensor pages around TOrmSensor::FitCurve.

#include <array>

#include "sensors/SensorsUnit.h"

extern const char* const NotEnoughPointsMessage;

// Two-point calibration from a manufacturer's zero and span: C1 = (su - zu) /
// (sv - zv), or 0 when sv = zv; C0 = zu - zv * C1.
void ZeroSpanCoefficients(double zeroVolts, double spanVolts, double zeroUnits, double spanUnits,
                          double& c0, double& c1);

// A coefficient rounded to 15 decimal places, half to even: round(c * 1e15) / 1e15.
double RoundCoefficientTo15Decimals(double c);

// The second "Calc." button: fits `sensor` with the given order (1-5) and 32000
// QR sweeps and returns the coefficients rounded to 15 decimals in `m` (the
// manufacturer fields M0-M5). False, with `warning` set, when the fit is refused.
bool FitManufacturerCoefficients(TOrmSensor& sensor, int order, std::array<double, 6>& m,
                                 std::string* warning = nullptr);
