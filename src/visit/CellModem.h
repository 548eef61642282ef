#pragma once
// The cellular modem of a site and the radio modem of a radio link, reached over
// the open logger link: the modem's daily wake and sleep times, its SIM, its
// signal strength and supply voltage, the daily schedule with its average current
// and battery life, and the command-mode sequence that wakes a radio's remote end.
//
// Requests are packets of their own kind: FF FF 00 00 FF, packet ID, 00 00, a
// count of the bytes after it (CRC excluded), a body, and a CRC-16/X-25 of all of
// it, low byte first. Answers carry the ID at byte 5.

#include <cstdint>
#include <string>

#include "logger/link/LoggerHWInterface.h"
#include "util/DateTimeUtils.h"

// Time of day (fraction of a day, the date is ignored) as the modem holds it:
// round(seconds since midnight) div 2.
uint16_t CellModemTimeCode(TDateTime time);

TBytes MakeCellOnOffPacket(int PacketID, TDateTime WakeTime, TDateTime SleepTime);
TBytes MakeGetCellOnOffPacket(int PacketID);
TBytes MakeGetCellSIMPacket(int PacketID);
// The fixed register read of signal strength and supply voltage (no ID).
TBytes MakeGetCellSignalStrengthPacket();

// Answer sizes waited for.
constexpr int CellOnOffAnswerSize = 18;
constexpr int GetCellOnOffAnswerSize = 22;
constexpr int GetCellSIMAnswerSize = 22;
constexpr int GetCellSignalAnswerSize = 9;

int CellPacketID(const TBytes& answer);  // byte 5, -1 when too short
// Wake and sleep times as fractions of a day; false for an answer under 22 bytes.
bool GetDatesFromPacket(const TBytes& answer, TDateTime& WakeTime, TDateTime& SleepTime);
// The characters from byte 16 to the third-last byte of an answer over 42 bytes.
std::string GetSIMFromPacket(const TBytes& answer);
// Signal = -(byte 4) dB, voltage = (byte 5 * 256 + byte 6) / 1000 V; false for an
// answer under 9 bytes.
bool GetSignalStrengthAndVoltageFromPacket(const TBytes& answer, int& SignalStrength,
                                           double& BatteryVoltage);

// The exchanges, over RawTalk with 30 000 ms per attempt and MaxXORRetries
// attempts. Diagnostics lines are appended to ErrorString (and to the talk log
// when diagnostics are on). crCancelled on a cancel.
int SetCellModemSleepWakeTimes(TLoggerHWInterface& Logger, std::string& ErrorString,
                               TDateTime WakeTime, TDateTime SleepTime);
int GetCellModemSleepWakeTimes(TLoggerHWInterface& Logger, TDateTime& WakeTime,
                               TDateTime& SleepTime, std::string& ErrorString);
int GetCellModemSIM(TLoggerHWInterface& Logger, std::string& SIM);
int GetCellModemSignalStrengthAndBatteryVoltage(TLoggerHWInterface& Logger, int& SignalStrength,
                                                double& BatteryVoltage);
// The random packet ID source (tests fix it): a number in [0, range].
void SetCellPacketIDSource(int (*source)(int range));

// The daily schedule: asleep from Sleep to Wake (wrapping at midnight), 0.15 mA
// asleep and 14 mA awake, a 17 000 mAh battery.
struct TCellModemSchedule {
    bool Drawn = false;         // false when both times are midnight
    bool SleepsOverMidnight = false;
    double AverageCurrent = 0;  // mA
    double BatteryDays = 0;     // 17000 / AverageCurrent / 24
    std::string AverageText;    // "7.075 mA"
    std::string BatteryText;    // "100.1 days"
};
TCellModemSchedule CellModemSchedule(TDateTime WakeTime, TDateTime SleepTime);

// The check after writing and reading back (time of day only, 2 s tolerance):
// the message the window shows. A time read back that is no time of day (a
// code of a day or more) means the modem's times have errors.
std::string CellModemTimesCheckMessage(TDateTime WantedWake, TDateTime WantedSleep,
                                       TDateTime ReadWake, TDateTime ReadSleep);

// Write, read back and check ("WriteCellModemSleepWakeTime"); the message shown.
std::string WriteCellModemSleepWakeTime(TLoggerHWInterface& Logger, TDateTime WakeTime,
                                        TDateTime SleepTime);

// The radio modem's command-mode wake-up over the logger's port: "%%%", then
// "ATFH" and "ATCN" each answered "OK"; "*" from the logger itself is success at
// once (`loggerAnswered` then set). Empty on success, else the message. `pauseMs`
// replaces the 1200 ms pauses and `answerWaitMs` the 20 s wait for each answer
// (tests pass small values).
std::string WakeMaxstream(TLoggerHWInterface& Logger, int pauseMs = 1200, int answerWaitMs = 20000,
                          bool* loggerAnswered = nullptr);
