// Cell-modem requests byte for byte, the answers they accept, the time codes and
// the daily schedule arithmetic, and the radio modem's command-mode wake-up.

#include <gtest/gtest.h>

#include <cmath>

#include "logger/link/ScriptedLoggerPort.h"
#include "visit/CellModem.h"

namespace {

// Checks the cell-modem code from the byte level upwards: request packets and time codes, decoding
// of answers, schedule arithmetic, then whole exchanges through a scripted port. Times are
// fractions of a day, so 06:00 is 21600 / 86400.0 = 0.25, and the packet, decoding and schedule
// tests use the same 06:00 to 18:00 pair. In the exchange tests a responder lambda receives what
// the code writes and returns the bytes it then reads, which lets the tests check both the result
// text and the number of attempts.
TDateTime At(int h, int m, int s) { return (h * 3600 + m * 60 + s) / 86400.0; }

TEST(CellModemPackets, RequestsAreLaidOutAsTheModemExpects) {
    // The ID 0x21 lands in byte 5 and the two time codes in bytes 16-19, high byte first. The CRC
    // is cut off here and compared separately below.
    const TBytes set = MakeCellOnOffPacket(0x21, At(6, 0, 0), At(18, 0, 0));
    // 06:00 = 21600 s -> 10800 = 2A30; 18:00 = 64800 s -> 32400 = 7E90.
    TBytes head(set.begin(), set.end() - 2);
    EXPECT_EQ(BinToHex(head), "FFFF0000FF2100000B40000B01CD00042A307E90");
    const uint16_t crc = TLoggerFrameFormat::CalculateCRC(head);
    // The CRC covers everything before it and goes out low byte first, the opposite order to the
    // time codes.
    EXPECT_EQ(set[set.size() - 2], crc & 0xFF);
    EXPECT_EQ(set.back(), crc >> 8);
    const TBytes get = MakeGetCellOnOffPacket(7), sim = MakeGetCellSIMPacket(7);
    EXPECT_EQ(BinToHex(TBytes(get.begin(), get.end() - 2)), "FFFF0000FF0700000730000B01CD0004");
    EXPECT_EQ(BinToHex(TBytes(sim.begin(), sim.end() - 2)), "FFFF0000FF0700000730000B0BA10019");
    // This request takes no ID, so its bytes are constant and can be compared whole, including the
    // last two.
    EXPECT_EQ(BinToHex(MakeGetCellSignalStrengthPacket()), "030300000002C5E9");
}

// Halving keeps a whole day inside 16 bits: 86399 s would overflow, 43199 fits. Rounding has to
// come first, because a day fraction for 4 s that works out as 3.999 would otherwise be cut to 3
// and give code 1 instead of 2.
TEST(CellModemPackets, TimeCodesRoundTheSecondsThenHalveThem) {
    struct TCase {
        TDateTime Time;
        uint16_t Code;
    } cases[] = {
        {At(0, 0, 0), 0},       {At(0, 0, 3), 1},         {At(0, 0, 4), 2},
        {At(23, 59, 59), 43199}, {1000 + At(6, 0, 0), 10800},  // the date is ignored
    };
    for (const auto& c : cases) EXPECT_EQ(CellModemTimeCode(c.Time), c.Code) << c.Time;
}

TEST(CellModemPackets, AnswersAreDecoded) {
    // 22 bytes is the shortest answer accepted: 16 before the times, 4 of times and 2 after them.
    // 0x2A30 is 10800, doubled 21600 s, or 06:00. The remaining bytes are zero, so decoding
    // depends on length and position here.
    TBytes times(22, 0);
    times[16] = 0x2A, times[17] = 0x30, times[18] = 0x7E, times[19] = 0x90;
    // Starting from -1, which no time of day can equal, shows that both outputs are really
    // written.
    TDateTime wake = -1, sleep = -1;
    ASSERT_TRUE(GetDatesFromPacket(times, wake, sleep));
    EXPECT_NEAR(wake, At(6, 0, 0), 1e-9);
    EXPECT_NEAR(sleep, At(18, 0, 0), 1e-9);
    EXPECT_FALSE(GetDatesFromPacket(TBytes(21, 0), wake, sleep));

    TBytes sim(16, 0);
    const std::string iccid = "8901260123456789012F";
    sim.insert(sim.end(), iccid.begin(), iccid.end());
    sim.insert(sim.end(), {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77});  // 43 bytes
    EXPECT_EQ(GetSIMFromPacket(sim).substr(0, iccid.size()), iccid);
    // The first 16 and last 2 bytes are dropped, so 43 bytes give 25 characters: the 20 of the
    // number and 5 of the bytes after it. One byte less gives an empty string.
    EXPECT_EQ(GetSIMFromPacket(sim).size(), sim.size() - 18);
    EXPECT_EQ(GetSIMFromPacket(TBytes(42, 'x')), "");

    int signal = 0;
    double volts = 0;
    // 0x55 is 85 and is returned negated; 0x0C80 is 3200 and is divided by 1000 to give 3.2 V.
    // Nine bytes are needed, so the eight-byte answer below is refused.
    ASSERT_TRUE(GetSignalStrengthAndVoltageFromPacket({0x03, 0x03, 0x04, 0x00, 0x55, 0x0C, 0x80, 0x00, 0x00},
                                                      signal, volts));
    EXPECT_EQ(signal, -85);
    EXPECT_DOUBLE_EQ(volts, 3.2);
    EXPECT_FALSE(GetSignalStrengthAndVoltageFromPacket(TBytes(8, 0), signal, volts));
}

// The average weights 14 mA awake and 0.15 mA asleep by their share of the day. A wake time later
// than the sleep time splits the waking part in two, 18:00-24:00 and 00:00-06:00, a quarter of a
// day each. Two equal times draw nothing, while midnight as the wake time alone is valid.
TEST(CellModemSchedule, AverageCurrentAndBatteryLife) {
    struct TCase {
        TDateTime Wake, Sleep;
        bool Drawn;
        double Average;
    } cases[] = {
        {At(6, 0, 0), At(18, 0, 0), true, 0.5 * 14 + 0.5 * 0.15},
        // Asleep from 18:00 to 06:00 written the other way round: awake overnight.
        {At(18, 0, 0), At(6, 0, 0), true, 0.5 * 0.15 + 0.25 * 14 + 0.25 * 14},
        {At(0, 0, 0), At(0, 0, 0), false, 0},
        {At(0, 0, 0), At(12, 0, 0), true, 0.5 * 14 + 0.5 * 0.15},
    };
    for (const auto& c : cases) {
        const TCellModemSchedule s = CellModemSchedule(c.Wake, c.Sleep);
        EXPECT_EQ(s.Drawn, c.Drawn);
        EXPECT_NEAR(s.AverageCurrent, c.Average, 1e-9);
        // The guard avoids dividing by the zero average of the undrawn case. For 7.075 mA the life
        // is 17000 / 7.075 / 24, about 100.1 days.
        if (c.Drawn) EXPECT_NEAR(s.BatteryDays, 17000 / c.Average / 24, 1e-9);
    }
    const TCellModemSchedule day = CellModemSchedule(At(6, 0, 0), At(18, 0, 0));
    EXPECT_EQ(day.AverageText, "7.075 mA");
    EXPECT_EQ(day.BatteryText, "100.1 days");
}

TEST(CellModemSchedule, ReadBackCheckAllowsTwoSeconds) {
    const std::string tail = "   Please try again and make sure that the sleep and wake times are set correctly";
    // The requested pair comes first, the pair read back second. A tolerance is needed because
    // codes count two-second steps: 3 s is sent as code 1 and comes back as 2 s.
    EXPECT_EQ(CellModemTimesCheckMessage(At(0, 0, 3), At(18, 0, 0), At(0, 0, 2), At(18, 0, 0)),
              "The sleep and wake times on the cell modem were set.");
    EXPECT_EQ(CellModemTimesCheckMessage(At(6, 0, 0), At(18, 0, 0), At(6, 0, 4), At(18, 0, 0)),
              "The start time was not set correctly." + tail);
    EXPECT_EQ(CellModemTimesCheckMessage(At(6, 0, 0), At(18, 0, 0), At(6, 0, 0), At(17, 0, 0)),
              "The sleep time was not set correctly." + tail);
    EXPECT_EQ(CellModemTimesCheckMessage(At(6, 0, 0), At(18, 0, 0), At(7, 0, 0), At(17, 0, 0)),
              "The wake and sleep times were not set correctly." + tail);
}

// A modem that keeps the times it is given and answers reads with the ID of the
// request: writing and reading back over the link agrees; a modem that answers
// with another ID is refused after the allowed attempts.
TEST(CellModemExchange, WriteReadBackAndWrongAnswers) {
    TScriptedLoggerPort port;
    TLoggerHWInterface logger;
    logger.Framing().SetPort(&port);
    logger.Framing().Initialize();
    logger.Framing().MaxXORRetries = 3;
    port.Open();
    // A fixed ID makes the accepted and refused answers predictable. The source is set through a
    // free function and outlives this test's objects, hence the reset at the end.
    SetCellPacketIDSource([](int) { return 40; });
    uint8_t stored[4] = {0, 0, 0, 0};
    int idShift = 0;
    port.Responder = [&](const TBytes& w) -> std::optional<TBytes> {
        // Shorter writes get no answer, which also keeps the reads of bytes 5 and 9 within the
        // request.
        if (w.size() < 11) return std::nullopt;
        TBytes answer{0xFF, 0xFF, 0x00, 0x00, 0xFF, uint8_t(w[5] + idShift)};
        TLoggerFrameFormat::AddCRCChecksum(answer);  // bytes 6-7
        if (w[9] == 0x40) {
            std::copy(w.begin() + 16, w.begin() + 20, stored);
            answer.insert(answer.end(), {0x40, 0x00, 0x0B, 0x01, 0xCD, 0x00, 0x04, 0x00});
        } else {
            answer.insert(answer.end(), {0x30, 0x00, 0x0B, 0x01, 0xCD, 0x00, 0x04, 0x08});
            answer.insert(answer.end(), stored, stored + 4);
        }
        // Unlike the CRC of a request, this one starts at byte 8, since bytes 0-5 already have
        // their own in bytes 6-7.
        const uint16_t crc = TLoggerFrameFormat::CalculateCRC(answer.data() + 8, answer.size() - 8);
        answer.push_back(uint8_t(crc & 0xFF));
        answer.push_back(uint8_t(crc >> 8));
        return answer;
    };
    EXPECT_EQ(WriteCellModemSleepWakeTime(logger, At(0, 0, 3), At(18, 30, 0)),
              "The sleep and wake times on the cell modem were set.");
    EXPECT_EQ(stored[0], 0x00);
    EXPECT_EQ(stored[1], 0x01);

    idShift = 1;
    std::string diagnostics;
    EXPECT_NE(SetCellModemSleepWakeTimes(logger, diagnostics, At(6, 0, 0), At(18, 0, 0)), crOK);
    // Two frames come from the successful write and its read-back, three from the refused attempts
    // that MaxXORRetries allows.
    EXPECT_EQ(port.Frames().size(), 2u + 3u);
    EXPECT_NE(diagnostics.find("    AttemptCount=3\r\n"), std::string::npos);
    // A read accepts an answer whose ID is ahead by no more than the attempt number.
    TDateTime wake = 0, sleep = 0;
    // The shift is still 1: ID 41 against 40 passes on the first attempt of a read, although the
    // write above refused the same difference.
    EXPECT_EQ(GetCellModemSleepWakeTimes(logger, wake, sleep, diagnostics), crOK);
    EXPECT_NE(diagnostics.find("    Read of wake sleep time suceeded."), std::string::npos);
    SetCellPacketIDSource(nullptr);
}

TEST(CellModemExchange, RadioModemWake) {
    const std::vector<std::string> all{"%%%", "ATFH\r\n", "ATCN\r\n"};
    // Sent tells how many commands of the full sequence go out before the wake-up ends. A "*" to
    // the first one ends it at once with success, while an empty or wrong answer stops it at that
    // step.
    struct TCase {
        std::vector<std::string> Answers;
        size_t Sent;
        std::string Message;
    } cases[] = {
        {{"OK\r", "OK\r", "OK\r"}, 3, ""},
        {{"*"}, 1, ""},
        {{""}, 1, "No response was returned by the remote datalogger."},
        {{"OK\r", ""}, 2, "The software timed out waiting for a respose to the ATFH command."},
        {{"OK\r", "OK\r", "ERROR"}, 3, "The modem failed to respond to the request to leave command mode. "},
    };
    for (const auto& c : cases) {
        TScriptedLoggerPort port;
        TLoggerHWInterface logger;
        logger.Framing().SetPort(&port);
        logger.Framing().Initialize();
        port.Open();
        size_t next = 0;
        std::vector<std::string> sent;
        port.Responder = [&](const TBytes& w) -> std::optional<TBytes> {
            sent.emplace_back(w.begin(), w.end());
            const std::string a = next < c.Answers.size() ? c.Answers[next++] : "";
            return TBytes(a.begin(), a.end());
        };
        EXPECT_EQ(WakeMaxstream(logger, 0, 100), c.Message);
        // Comparing with a prefix of the sequence shows that a failed step is neither repeated nor
        // followed by a later command.
        EXPECT_EQ(sent, std::vector<std::string>(all.begin(), all.begin() + long(c.Sent)));
        EXPECT_TRUE(port.RTS());
    }
}

}  // namespace
