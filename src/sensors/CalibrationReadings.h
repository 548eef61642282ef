#pragma once
// Live voltages for new calibration points: which reading of a decoded logger
// header the curve-fit page shows for the channel a sensor is on, and storing it
// with the value typed beside it as a new point.

#include <string>

#include "logger/records/LoggerHeader.h"
#include "sensors/SensorsUnit.h"

struct TLiveVoltage {
    bool Shown = false;          // false: this header holds no reading for the channel
    double Volts = 0;            // as shown (an exact zero shows as 0.00001, limited to the range)
    std::string Text;            // five decimals
    int GaugeFullScale = 2500;   // millivolts: 5000 on the 5 V range
    bool Inactive = false;       // the channel is not active: grey gauge
    std::string Error;           // the timer stops with this message
};

extern const char* const No5VoltRangeMessage;

// KB16: channels 9-16 are inputs 1-8 of the second bank, shown only when the
// logger records two readings per wake-up; with two readings a header shows only
// the bank it belongs to (ParallelReading[1] set: channels 1-8). Other loggers
// have no 5 V range.
TLiveVoltage LiveVoltageForChannel(const TDecodedLoggerHeader& header, int channel);

// "Load voltage unit pairs into table": the point goes to the first position
// where neither mark is set. False when every position is taken.
bool AddLivePoint(TOrmSensor& sensor, double volts, double value);
