/*
 * Turns a decoded header into the voltage shown for one channel and stores a voltage with its
 * typed value as a calibration point. LiveVoltageForChannel starts from a result with Shown false
 * and returns it as soon as a test fails, so Volts and Text count only once Shown is true.
 */
#include "sensors/CalibrationReadings.h"

#include "util/NumberText.h"

const char* const No5VoltRangeMessage = "This type of data loogger does not support a 5V input range";

TLiveVoltage LiveVoltageForChannel(const TDecodedLoggerHeader& header, int channel) {
    TLiveVoltage live;
    if (channel < 1 || channel > 24) return live;
    double volts = 0;
    if (header.IsKB16) {
        if (channel > 16) return live;
        const bool twoReadings = header.ReadingsPerWakeup >= 2;
        const int input = channel > 8 ? channel - 8 : channel;
        if (channel > 8 && !twoReadings) return live;
        if (twoReadings) {
            const bool firstBank = header.ParallelReading[1];
            // Channel 12 reads input 4, and with two readings only from a header whose
            // ParallelReading[1] is clear; channel 4 needs it set.
            if (firstBank != (channel <= 8)) return live;
        }
        const bool fiveVolt = header.Analog5VoltScale[input];
        live.GaugeFullScale = fiveVolt ? 5000 : 2500;
        live.Inactive = !header.AnalogActive[input];
        volts = header.AnalogReading[input];
        if (!fiveVolt && volts > 2.5 && volts < 5) volts = 2.5;
        if (fiveVolt && volts > 5) volts = 5;
    } else {
        if (header.Analog5VoltScale[channel]) {
            live.Error = No5VoltRangeMessage;
            return live;
        }
        live.Inactive = !header.AnalogActive[channel];
        volts = header.AnalogReading[channel];
        if (volts > 2.5) volts = 2.5;
    }
    // LogTransform divides by the volts, so a point stored at exactly zero would have no finite
    // logarithm.
    if (volts == 0) volts = 0.00001;
    live.Shown = true;
    live.Volts = volts;
    live.Text = FloatToStrFixed(volts, 15, 5);
    return live;
}

bool AddLivePoint(TOrmSensor& sensor, double volts, double value) {
    for (int i = 0; i <= MaxPoints; ++i) {
        if (!sensor.xfilled[i] && !sensor.sfilled[i]) {
            sensor.AddPoint(i, value, volts);
            return true;
        }
    }
    return false;
}
