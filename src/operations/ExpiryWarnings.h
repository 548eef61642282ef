#pragma once
// The warnings shown after a sensor format has been read from a logger: the
// calibration and the three batteries each carry a month-year ("MM/YY") and a
// "warn when expired" flag; from the first day of that month on, the warning is
// due.

#include <string>
#include <vector>

#include "util/DateTimeUtils.h"

class TOrmSensorFormat;

// The warnings due at `now`, in the order calibration, memory battery, main
// battery, auxiliary battery. A text that is not a month-year warns of nothing.
std::vector<std::string> WarnAboutExpiredBatteryAndCaluibration(const TOrmSensorFormat& format,
                                                                TDateTime now);

// "MM/YY" (any one character between the two pairs of digits, month 1-12) to the
// first day of that month of 20YY; false for any other text.
bool MonthYearStart(const std::string& text, TDateTime& firstDay);
