#pragma once
// The battery panels of the Status page: the gauge position (0-127, full scale
// 11.34 V on the main battery and 15.45 V on the auxiliary one), the voltage read
// back from the gauge, the condition band and its colour, and whether the
// replace-battery warning blinks.

#include <string>

enum class TGaugeColour { Green, Yellow, Red, Highlight };

struct TBatteryReading {
    int Gauge = 0;         // 0-127
    double Volts = 0;      // Gauge / 127 x full scale
    std::string Condition;  // "(POOR)", "(WEAK)", "(FAIR)", "(GOOD)", "(BEST)"
    TGaugeColour Colour = TGaugeColour::Green;
    bool Blinks = false;     // the warning text alternates with the reading
    std::string PageText;    // "7.14 Volts (WEAK)" on the battery page
    std::string SummaryText;  // "7.14V" on the summary
};

// Full scale of the main and auxiliary battery gauges, in volts.
constexpr double MainBatteryFullScale = 11.34;
constexpr double AuxBatteryFullScale = 15.45;

// What the blinking readings alternate with, every 2000 ms, in red.
inline constexpr const char* MainBatteryWarningText = "!!! REPLACE OR RECHARGE BATTERY !!!";
inline constexpr const char* AuxBatteryWarningText = "Replace or recharge battery!";

// Main battery of a KB16 (gen2 false) or of a GV/GZ board (gen2 true).
TBatteryReading MainBatteryReading(double volts, bool gen2);
// Auxiliary battery (KB16 only shows it; the bands are the same for every logger).
TBatteryReading AuxBatteryReading(double volts);
