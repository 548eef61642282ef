/*
 * Turns the month-year texts of a sensor format into the warnings due at a given time. The dates,
 * their flags and their texts stand in one table, whose order is the order of the result, and
 * MonthYearStart parses each date whose flag is set.
 */
#include "operations/ExpiryWarnings.h"

#include "sensors/SensorFormat.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool MonthYearStart(const std::string& text, TDateTime& firstDay) {
    // The length is tested first, which keeps the indexes in range. The separator may be anything
    // but a digit: "07/25" and "07-25" pass, "7/25" fails on its length.
    if (text.size() != 5 || !IsDigit(text[0]) || !IsDigit(text[1]) || IsDigit(text[2]) ||
        !IsDigit(text[3]) || !IsDigit(text[4]))
        return false;
    const int month = (text[0] - '0') * 10 + (text[1] - '0');
    // "07/25" gives month 7 and year 2025.
    const int year = 2000 + (text[3] - '0') * 10 + (text[4] - '0');
    return TryEncodeDate(year, month, 1, firstDay);
}

std::vector<std::string> WarnAboutExpiredBatteryAndCaluibration(const TOrmSensorFormat& f, TDateTime now) {
    const struct {
        const std::string& Date;
        bool Expires;
        const char* Warning;
    } dates[] = {
        {f.CalibrationDate, f.CalibrationExpires, "You sensor calibration has expired. "},
        {f.MemoryBatteryExpiry, f.MemoryBatteryExpires, "You memory battery has expired. "},
        {f.MainBatteryExpiry, f.MainBatteryExpires, "You main battery has expired. "},
        {f.AuxiliaryBatteryExpiry, f.AuxiliaryBatteryExpires, "You auxiliary battery has expired. "},
    };
    std::vector<std::string> warnings;
    for (const auto& d : dates) {
        TDateTime firstDay;
        // MonthYearStart must stand before the comparison, because firstDay has a usable value
        // only after it succeeds.
        if (d.Expires && MonthYearStart(d.Date, firstDay) && now > firstDay) warnings.push_back(d.Warning);
    }
    return warnings;
}
