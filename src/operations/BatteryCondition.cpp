/*
 * Turns a battery voltage into a gauge position, a condition band and the texts shown for it. Both
 * public functions quantise the input through Gauged first and then choose the band from the
 * voltage read back from the gauge, not from the input, so gauge, text and colour agree. Band has
 * to come after Gauged because it prints r.Volts.
 */
#include "operations/BatteryCondition.h"

#include <algorithm>

#include "util/NumberText.h"

namespace {

// Second-generation boards run from a single cell.
constexpr double Gen2MainBatPoorThresh = 3.7;
constexpr double Gen2MainBatWeakThresh = 4.0;
constexpr double MainBatPoorThresh = 7.0;
constexpr double MainBatGoodThresh = 8.25;
constexpr double MainBatBestThresh = 9.0;
constexpr double AuxBatWeakThresh = 10.0;
constexpr double AuxBatGoodThresh = 12.0;
constexpr double AuxBatBestThresh = 13.0;

// Clamping makes a voltage above full scale read as full scale and a negative one as 0. On the
// main scale 7.14 V gives 79.96, so gauge 80, which reads back as 7.143 V.
TBatteryReading Gauged(double volts, double fullScale) {
    TBatteryReading r;
    const int64_t gauge = RoundHalfEven(volts / fullScale * 127.0);
    r.Gauge = int(std::clamp<int64_t>(gauge, 0, 127));
    r.Volts = r.Gauge / 127.0 * fullScale;
    return r;
}

void Band(TBatteryReading& r, const char* condition, TGaugeColour colour, bool blinks = false) {
    r.Condition = condition;
    r.Colour = colour;
    r.Blinks = blinks;
    const std::string volts = FloatToStrFixed(r.Volts, 15, 2);
    r.PageText = volts + " Volts " + r.Condition;
    r.SummaryText = volts + "V";
}

}  // namespace

TBatteryReading MainBatteryReading(double volts, bool gen2) {
    TBatteryReading r = Gauged(volts, MainBatteryFullScale);
    const double v = r.Volts;
    if (gen2) {
        // The read-back value decides near a limit: 4.0 V becomes gauge 45, reads 4.02 V and is
        // GOOD.
        if (v <= Gen2MainBatPoorThresh) Band(r, "(POOR)", TGaugeColour::Red, true);
        else if (v <= Gen2MainBatWeakThresh) Band(r, "(WEAK)", TGaugeColour::Yellow);
        else Band(r, "(GOOD)", TGaugeColour::Green);
    } else {
        // WEAK is what the other tests leave over: above 7.0 V, up to and including 8.25 V.
        if (v <= MainBatPoorThresh) Band(r, "(POOR)", TGaugeColour::Red, true);
        else if (v > MainBatBestThresh) Band(r, "(BEST)", TGaugeColour::Green);
        else if (v > MainBatGoodThresh) Band(r, "(GOOD)", TGaugeColour::Green);
        else Band(r, "(WEAK)", TGaugeColour::Yellow);
    }
    return r;
}

TBatteryReading AuxBatteryReading(double volts) {
    TBatteryReading r = Gauged(volts, AuxBatteryFullScale);
    const double v = r.Volts;
    if (v <= AuxBatWeakThresh) Band(r, "(WEAK)", TGaugeColour::Red, true);
    else if (v > AuxBatBestThresh) Band(r, "(BEST)", TGaugeColour::Green);
    else if (v > AuxBatGoodThresh) Band(r, "(GOOD)", TGaugeColour::Green);
    else Band(r, "(FAIR)", TGaugeColour::Yellow);
    return r;
}
