/*
 * Builds request packets for a cell modem, sends them through the logger's framing and decodes the
 * answers. The set and get functions follow one path: make a packet, pass it to Exchange with a
 * test for the answer, then unpack the accepted bytes. WriteCellModemSleepWakeTime chains a write,
 * a read back and a comparison and returns the outcome as text. CellModemSchedule is plain
 * arithmetic on the two times, and WakeMaxstream talks to a modem in text commands over the same
 * framing. The source of packet IDs is state shared by the whole program and can be replaced.
 */
#include "visit/CellModem.h"

#include <chrono>
#include <cmath>
#include <random>
#include <thread>

#include "util/Clock.h"
#include "util/NumberText.h"

namespace {

constexpr int CellTimeOutMs = 30000;

// Both ends of the range are included. The generator is static, so it is seeded once and the
// sequence continues from call to call.
int DefaultPacketIDSource(int range) {
    static std::mt19937 generator{std::random_device{}()};
    return std::uniform_int_distribution<int>(0, range)(generator);
}
int (*PacketIDSource)(int) = DefaultPacketIDSource;

// Wraps a body in a nine-byte header with the ID at index 5 and the body length at index 8. The
// length is a single byte, so a body may have at most 255 bytes. The checksum must come last
// because it is computed over the packet built so far.
TBytes CellPacket(int PacketID, const TBytes& body) {
    TBytes p{0xFF, 0xFF, 0x00, 0x00, 0xFF, uint8_t(PacketID & 0xFF), 0x00, 0x00, uint8_t(body.size())};
    p.insert(p.end(), body.begin(), body.end());
    TLoggerFrameFormat::AddCRCChecksum(p);
    return p;
}

std::string HexOf(const TBytes& b) { return BinToHex(b); }

double TimeOfDay(TDateTime t) { return t - std::floor(t); }

std::string DiagnosticTime(TDateTime t) { return DateToMDY(t) + " " + TimeToHMS(t); }

// The exchange loop shared by the four requests. `accept` judges an answer.
template <class TAccept>
int Exchange(TLoggerHWInterface& logger, const TBytes& request, int answerSize, int packetID,
             std::string& diagnostics, TAccept accept, TBytes& answer) {
    // A retry setting of 0 or less still gives one attempt.
    const int attempts = std::max(1, logger.Framing().MaxXORRetries);
    int result = crUnknown;
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        TBytes in;
        result = logger.Framing().RawTalk(request, in, CellTimeOutMs, answerSize);
        diagnostics += "    AttemptCount=" + std::to_string(attempt) + "\r\n";
        diagnostics += "    ComResult=" + std::to_string(result) + "\r\n";
        diagnostics += "    DataPacketOut=" + HexOf(request) + "\r\n";
        diagnostics += "    DataPacketIn=" + HexOf(in) + "\r\n";
        diagnostics += "    PacketID=" + std::to_string(packetID) + "\r\n";
        diagnostics += "    ReturnedPacketID=" + std::to_string(CellPacketID(in)) + "\r\n";
        logger.CommunicationProgress().SetProgressAsPercent(double(attempt) / attempts * 100);
        // Cancelling is tested before the answer is judged, so a cancelled exchange reports
        // crCancelled even when a good answer has arrived.
        if (result == crCancelled || logger.CommunicationCancelled()) return crCancelled;
        // accept decides by the bytes alone: an answer that passes gives crOK whatever code
        // RawTalk returned.
        if (accept(in, attempt)) {
            answer = in;
            return crOK;
        }
        // The transfer worked but the answer was rejected. Without this change, a last attempt of
        // that kind would be returned as success.
        if (result == crOK) result = crDataMisMatch;
    }
    return result;
}

// Leaves room above the ID for one step per retry: with 5 retries the IDs run from 0 to 249, so
// the ID plus the attempt number stays within one byte.
int NewPacketID(const TLoggerHWInterface& logger) {
    return PacketIDSource(std::max(0, 254 - logger.Framing().MaxXORRetries));
}

}  // namespace

void SetCellPacketIDSource(int (*source)(int)) {
    // A null source restores the random one, so PacketIDSource can be called without a check.
    PacketIDSource = source ? source : DefaultPacketIDSource;
}

// Counts the time of day in units of two seconds and ignores the date. 06:00 is 0.25 of a day,
// 21600 seconds and code 10800; 06:00:01 gives the same code because the odd second is dropped.
// The largest result, 43200, fits in 16 bits.
uint16_t CellModemTimeCode(TDateTime time) {
    const double seconds = std::nearbyint(TimeOfDay(time) * 86400.0);
    return uint16_t(int64_t(seconds) / 2);
}

TBytes MakeCellOnOffPacket(int PacketID, TDateTime WakeTime, TDateTime SleepTime) {
    const uint16_t wake = CellModemTimeCode(WakeTime), sleep = CellModemTimeCode(SleepTime);
    // The codes go high byte first, wake before sleep: 10800 is sent as 0x2A, 0x30.
    // GetDatesFromPacket relies on the same order.
    return CellPacket(PacketID, {0x40, 0x00, 0x0B, 0x01, 0xCD, 0x00, 0x04, uint8_t(wake >> 8),
                                 uint8_t(wake & 0xFF), uint8_t(sleep >> 8), uint8_t(sleep & 0xFF)});
}

TBytes MakeGetCellOnOffPacket(int PacketID) {
    // The body matches the one that sets the times except for its first byte and the absent time
    // codes.
    return CellPacket(PacketID, {0x30, 0x00, 0x0B, 0x01, 0xCD, 0x00, 0x04});
}

TBytes MakeGetCellSIMPacket(int PacketID) {
    return CellPacket(PacketID, {0x30, 0x00, 0x0B, 0x0B, 0xA1, 0x00, 0x19});
}

// This request is complete as it stands: it does not go through CellPacket and carries no packet
// ID.
TBytes MakeGetCellSignalStrengthPacket() { return {0x03, 0x03, 0x00, 0x00, 0x00, 0x02, 0xC5, 0xE9}; }

// An answer too short to hold an ID gives -1, which can never equal a real ID of 0 to 255.
int CellPacketID(const TBytes& answer) { return answer.size() < 6 ? -1 : answer[5]; }

// Reverses CellModemTimeCode: code 10800 becomes 21600 seconds, or 0.25 of a day. A short answer
// leaves both times unchanged. Codes above 43199 give a day or more, for example 1.517 for 65535,
// and are passed on for the caller to judge.
bool GetDatesFromPacket(const TBytes& answer, TDateTime& WakeTime, TDateTime& SleepTime) {
    if (answer.size() < 22) return false;
    WakeTime = (answer[16] * 256 + answer[17]) * 2 / 86400.0;
    SleepTime = (answer[18] * 256 + answer[19]) * 2 / 86400.0;
    return true;
}

std::string GetSIMFromPacket(const TBytes& answer) {
    // The text starts at index 16 and the last two bytes are left out, so the shortest accepted
    // answer, 43 bytes, yields 25 characters.
    if (answer.size() <= 42) return {};
    return std::string(answer.begin() + 16, answer.end() - 2);
}

bool GetSignalStrengthAndVoltageFromPacket(const TBytes& answer, int& SignalStrength,
                                           double& BatteryVoltage) {
    if (answer.size() < 9) return false;
    // The strength arrives as a positive byte and is negated. The two bytes after it form the
    // voltage in thousandths, high byte first: 0x0E, 0x74 is 3700 and gives 3.7.
    SignalStrength = -int(answer[4]);
    BatteryVoltage = (answer[5] * 256 + answer[6]) / 1000.0;
    return true;
}

int SetCellModemSleepWakeTimes(TLoggerHWInterface& Logger, std::string& ErrorString, TDateTime WakeTime,
                               TDateTime SleepTime) {
    const int id = NewPacketID(Logger);
    TBytes answer;
    return Exchange(Logger, MakeCellOnOffPacket(id, WakeTime, SleepTime), CellOnOffAnswerSize, id, ErrorString,
                    [&](const TBytes& in, int) {
                        const bool crc = TLoggerFrameFormat::CRCChecksumIsOKForNotVestrelPacket(in);
                        ErrorString += std::string("    CRCChecksumIsOKVestrelPacket=") +
                                       (crc ? "True" : "False") + "\r\n";
                        // A write counts as done only when the answer repeats this request's ID
                        // exactly and its checksum holds.
                        return CellPacketID(in) == id && crc;
                    },
                    answer);
}

int GetCellModemSleepWakeTimes(TLoggerHWInterface& Logger, TDateTime& WakeTime, TDateTime& SleepTime,
                               std::string& ErrorString) {
    const int id = NewPacketID(Logger);
    TBytes answer;
    int r = Exchange(Logger, MakeGetCellOnOffPacket(id), GetCellOnOffAnswerSize, id, ErrorString,
                     [&](const TBytes& in, int attempt) {
                         const int got = CellPacketID(in);
                         TDateTime w, s;
                         // The ID may run ahead by up to the attempt number: with ID 10, the third
                         // attempt accepts 10 to 13. The times are decoded into throwaway
                         // variables, so a rejected answer does not reach the caller's.
                         return got >= id && got <= id + attempt && GetDatesFromPacket(in, w, s);
                     },
                     answer);
    if (r == crOK && GetDatesFromPacket(answer, WakeTime, SleepTime)) {
        ErrorString += "    Read of wake sleep time suceeded.\r\n";
        ErrorString += "      StartTime=" + DiagnosticTime(WakeTime) + "\r\n";
        ErrorString += "      EndTime=" + DiagnosticTime(SleepTime) + "\r\n";
    } else {
        ErrorString += "    Read of wake sleep failed.\r\n";
    }
    return r;
}

int GetCellModemSIM(TLoggerHWInterface& Logger, std::string& SIM) {
    const int id = NewPacketID(Logger);
    std::string diagnostics;
    TBytes answer;
    int r = Exchange(Logger, MakeGetCellSIMPacket(id), GetCellSIMAnswerSize, id, diagnostics,
                     [&](const TBytes& in, int) { return CellPacketID(in) == id; }, answer);
    if (r == crOK) {
        SIM = GetSIMFromPacket(answer);
        diagnostics += "    Read of SIM suceeded.\r\n    SIM=" + SIM + "\r\n";
    } else {
        diagnostics += "    Read of SIM failed.\r\n";
    }
    return r;
}

int GetCellModemSignalStrengthAndBatteryVoltage(TLoggerHWInterface& Logger, int& SignalStrength,
                                                double& BatteryVoltage) {
    std::string diagnostics;
    TBytes answer;
    // There is no ID to compare, so -1 goes to the diagnostics and the answer is judged by its
    // length, the nine bytes the decoder needs.
    int r = Exchange(Logger, MakeGetCellSignalStrengthPacket(), GetCellSignalAnswerSize, -1, diagnostics,
                     [&](const TBytes& in, int) { return in.size() >= 9; }, answer);
    if (r == crOK && GetSignalStrengthAndVoltageFromPacket(answer, SignalStrength, BatteryVoltage))
        diagnostics += "    Read of signal strength suceeded.\r\n    SignalStrength=" +
                       std::to_string(SignalStrength) + "\r\n";
    else
        diagnostics += "    Read of Signal strength failed.\r\n";
    return r;
}

TCellModemSchedule CellModemSchedule(TDateTime WakeTime, TDateTime SleepTime) {
    TCellModemSchedule s;
    const double w = TimeOfDay(WakeTime), sl = TimeOfDay(SleepTime);
    // Two zero codes return the schedule with its default values, without the calculation below.
    if (CellModemTimeCode(WakeTime) == 0 && CellModemTimeCode(SleepTime) == 0) return s;
    s.Drawn = true;
    // The average weights 14 mA awake and 0.15 mA asleep by their share of the day. Wake 0.25 and
    // sleep 0.75 give 0.0375 + 7 + 0.0375 = 7.075 mA. Equal times take the second branch and count
    // as asleep all day, so the average stays at 0.15 or more and the division below cannot meet
    // zero.
    if (sl < w) {
        s.SleepsOverMidnight = false;  // asleep from sleep to wake within the day
        s.AverageCurrent = (w - sl) * 0.15 + sl * 14 + (1 - w) * 14;
    } else {
        s.SleepsOverMidnight = true;  // asleep from midnight to wake and from sleep to midnight
        s.AverageCurrent = w * 0.15 + (sl - w) * 14 + (1 - sl) * 0.15;
    }
    // 17000 divided by the average gives hours, and 24 turns them into days: 7.075 mA lasts about
    // 100.1 days.
    s.BatteryDays = 17000 / s.AverageCurrent / 24;
    s.AverageText = FloatToStrFixed(s.AverageCurrent, 15, 3) + " mA";
    s.BatteryText = FloatToStrFixed(s.BatteryDays, 15, 1) + " days";
    return s;
}

std::string CellModemTimesCheckMessage(TDateTime WantedWake, TDateTime WantedSleep, TDateTime ReadWake,
                                       TDateTime ReadSleep) {
    // One two-second unit of the time code is allowed for, plus a little for floating-point error.
    // 06:00:01 is read back as 06:00:00 and must still pass.
    const double tolerance = 2.0 / 86400.0 + 1e-9;
    const bool wakeOk = std::fabs(TimeOfDay(WantedWake) - TimeOfDay(ReadWake)) <= tolerance;
    const bool sleepOk = std::fabs(TimeOfDay(WantedSleep) - TimeOfDay(ReadSleep)) <= tolerance;
    const std::string tail = "   Please try again and make sure that the sleep and wake times are set correctly";
    // The range is tested on the times as read, before the comparisons are used, because TimeOfDay
    // would fold a bad 1.5 into a plausible 0.5.
    if (ReadWake < 0 || ReadWake >= 1 || ReadSleep < 0 || ReadSleep >= 1)
        return "The sleep or end time have errors." + tail;
    if (!wakeOk && !sleepOk) return "The wake and sleep times were not set correctly." + tail;
    if (!wakeOk) return "The start time was not set correctly." + tail;
    if (!sleepOk) return "The sleep time was not set correctly." + tail;
    return "The sleep and wake times on the cell modem were set.";
}

std::string WriteCellModemSleepWakeTime(TLoggerHWInterface& Logger, TDateTime WakeTime, TDateTime SleepTime) {
    try {
        std::string diagnostics;
        // The read back follows only a confirmed write, so its failure can be reported as times
        // that were set but not verified.
        if (SetCellModemSleepWakeTimes(Logger, diagnostics, WakeTime, SleepTime) != crOK)
            return "The sleep and wake times on the cell modem could not be set.";
        TDateTime wake = 0, sleep = 0;
        if (GetCellModemSleepWakeTimes(Logger, wake, sleep, diagnostics) != crOK)
            return "The wake up and sleep times were set but could not be read back.  Please make sure that the "
                   "sleep and wake times are set correctly";
        return CellModemTimesCheckMessage(WakeTime, SleepTime, wake, sleep);
    } catch (const std::exception& e) {
        return std::string("An error occured trying to sleep and wake times on the cell modem. ") + e.what();
    }
}

// An empty result means success; otherwise the text says which step failed. loggerAnswered may be
// null, and it is cleared first so that early returns leave it false.
std::string WakeMaxstream(TLoggerHWInterface& Logger, int pauseMs, int answerWaitMs, bool* loggerAnswered) {
    if (loggerAnswered) *loggerAnswered = false;
    TLoggerPort* port = Logger.Framing().Port();
    auto pause = [](int ms) {
        Clock().SleepFor(ms);
    };
    if (!port) return "No response was returned by the remote datalogger.";
    if (!port->IsOpen()) port->Open();
    port->SetRTS(true);
    port->SetDTR(true);
    pause(pauseMs);
    // Drops bytes that arrived before the exchange, so they cannot be taken for the answer to the
    // first command.
    port->FlushInput();
    Logger.Framing().GlobalCOMTimeOut = 20;
    // The code returned by RawTalk is not used; the callers look for the expected text in whatever
    // bytes came back.
    auto send = [&](const std::string& text, TBytes& in) {
        in.clear();
        Logger.Framing().RawTalk(TBytes(text.begin(), text.end()), in, answerWaitMs, 2);
        return std::string(in.begin(), in.end());
    };
    TBytes in;
    const std::string answer = send("%%%", in);
    // A '*' without "OK" is taken as the logger itself answering, so there is no command mode to
    // leave and the AT commands are skipped.
    if (answer.find('*') != std::string::npos && answer.find("OK") == std::string::npos) {
        if (loggerAnswered) *loggerAnswered = true;
        return {};
    }
    if (answer.find("OK") == std::string::npos) return "No response was returned by the remote datalogger.";
    pause(pauseMs);
    if (send("ATFH\r\n", in).find("OK") == std::string::npos)
        return "The software timed out waiting for a respose to the ATFH command.";
    pause(pauseMs);
    // Sent last because it ends command mode; an AT command after it would no longer be handled by
    // the modem as a command.
    if (send("ATCN\r\n", in).find("OK") == std::string::npos)
        return "The modem failed to respond to the request to leave command mode. ";
    return {};
}
