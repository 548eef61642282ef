// CRC packets: the CRC, the packet layout, the ID sequence and its window for
// late answers, the adaptive time-out, and talk over a packet gateway.

#include <gtest/gtest.h>

#include "FakeLogger.h"
#include "logger/link/LoggerHWInterface.h"
#include "logger/link/ScriptedLoggerPort.h"

namespace {

using L = TLoggerFrameFormat;

// A gateway's answer: 18 header bytes with the two header CRCs and the answered
// ID at byte 11, then the logger's reply.
TBytes GatewayPacket(int id, const TBytes& data) {
    TBytes p = {0xFF, 0xFF, 0x00, 0x00, 0xFF, uint8_t(id)};
    L::AddCRCChecksum(p);
    TBytes second = {0x00, 0x00, 0x00, uint8_t(id), 0x00, 0x00, 0x00, 0x00};
    p.insert(p.end(), second.begin(), second.end());
    const uint16_t crc = L::CalculateCRC(second);
    p.push_back(uint8_t(crc & 0xFF));
    p.push_back(uint8_t(crc >> 8));
    p.insert(p.end(), data.begin(), data.end());
    return p;
}

// The command frame inside an outgoing packet, or nothing when it is incomplete.
std::optional<TBytes> FrameOf(const TBytes& packet) {
    if (packet.size() < 22 || packet.size() < size_t(24 + packet[21])) return std::nullopt;
    return TBytes(packet.begin() + 22, packet.begin() + 22 + packet[21]);
}

TEST(PacketCRC, X25CheckValueAndByteOrder) {
    const std::string text = "123456789";
    TBytes data(text.begin(), text.end());
    EXPECT_EQ(L::CalculateCRC(data), 0x906E);
    L::AddCRCChecksum(data);
    EXPECT_EQ(data[9], 0x6E);
    EXPECT_EQ(data[10], 0x90);
    EXPECT_EQ(L::CalculateCRC(TBytes{}), 0x0000);
}

TEST(PacketLayout, ReadHeaderFrameAt9600) {
    TBytes stream = {0xC2, 0xC2};
    L::MakePacket(0, 82, 9600, stream);
    const TBytes head = {0xFF, 0xFF, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x0F, 0x40, 0x00, 0x22,
                         0xAA, 0x52, 0x90, 0x01, 0x01, 0x05, 0x01, 0x00, 0x06, 0x02, 0xC2, 0xC2};
    ASSERT_EQ(stream.size(), head.size() + 2);
    EXPECT_TRUE(std::equal(head.begin(), head.end(), stream.begin()));
    const uint16_t crc = L::CalculateCRC(head);
    EXPECT_EQ(stream[24], crc & 0xFF);
    EXPECT_EQ(stream[25], crc >> 8);
}

TEST(PacketLayout, BaudCodes) {
    const std::pair<int, int> codes[] = {{2400, 4},  {4800, 5},   {9600, 6},   {14400, 7},
                                         {19200, 8}, {28800, 9},  {38400, 12}, {57600, 10},
                                         {115200, 11}, {1200, 0}, {0, 0}};
    for (auto [baud, code] : codes) EXPECT_EQ(L::BaudRateCode(baud), code) << baud;
}

TEST(PacketLayout, IncomingPacketChecks) {
    const TBytes good = GatewayPacket(7, {0x01, 0x02});
    EXPECT_TRUE(L::CRCChecksumIsOKVestrelPacket(good));
    EXPECT_EQ(L::GetPacketID(good), 7);
    EXPECT_EQ(L::ExtractPacketData(good), (TBytes{0x01, 0x02}));
    for (size_t i : {0u, 6u, 9u, 17u}) {
        TBytes bad = good;
        bad[i] ^= 0x01;
        EXPECT_FALSE(L::CRCChecksumIsOKVestrelPacket(bad)) << i;
    }
    const TBytes eleven(good.begin(), good.begin() + 11);
    EXPECT_EQ(L::GetPacketID(eleven), -1);
    EXPECT_FALSE(L::CRCChecksumIsOKVestrelPacket(TBytes(good.begin(), good.begin() + 17)));

    // Packets of the second kind: a lead-in CRC and a trailing CRC over bytes 8..n-3.
    TBytes other = {0xFF, 0xFF, 0x00, 0x00, 0xFF, 0x03};
    L::AddCRCChecksum(other);
    other.push_back(0x02);
    other.push_back(0x55);
    EXPECT_TRUE(L::CRCChecksumIsOKForNotVestrelPacket(other));  // 10 bytes: lead-in only
    TBytes body = {0x04, 0x10, 0x20, 0x30};
    TBytes longer(other.begin(), other.begin() + 8);
    longer.insert(longer.end(), body.begin(), body.end());
    const uint16_t crc = L::CalculateCRC(body);
    longer.push_back(uint8_t(crc & 0xFF));
    longer.push_back(uint8_t(crc >> 8));
    EXPECT_TRUE(L::CRCChecksumIsOKForNotVestrelPacket(longer));
    longer[9] ^= 1;
    EXPECT_FALSE(L::CRCChecksumIsOKForNotVestrelPacket(longer));
}

class PacketTalkTest : public ::testing::Test {
protected:
    void SetUp() override {
        logger.Framing().SetPort(&port);
        logger.Framing().Initialize();
        logger.Framing().UsePackets = true;
        logger.Framing().Generation = lgGen1;
        logger.Framing().MaxXORRetries = 3;
        logger.Framing().MinPacketTimeOut = 60;
        port.SetBaudRate(9600);
        // A gateway that passes frames to the fake logger; a first-generation
        // logger follows its reply with a prompt.
        port.Responder = [this](const TBytes& w) -> std::optional<TBytes> {
            std::optional<TBytes> frame = FrameOf(w);
            if (!frame) return std::nullopt;
            packets.push_back(w);
            if (Drop && Drop(w[5])) return TBytes{};
            std::optional<TBytes> reply = fake.Respond(*frame);
            TBytes data = reply ? *reply : TBytes{};
            if (logger.Framing().Generation == lgGen1) data.push_back('*');
            return GatewayPacket(AnswerID ? AnswerID(w[5]) : w[5], data);
        };
    }

    TScriptedLoggerPort port;
    TLoggerHWInterface logger;
    TFakeLogger fake;
    std::vector<TBytes> packets;
    std::function<bool(int id)> Drop;          // no answer to this ID
    std::function<int(int id)> AnswerID;       // answer with another ID
};

TEST_F(PacketTalkTest, TalkTravelsInPackets) {
    for (int generation : {lgGen1, lgGen2}) {
        SCOPED_TRACE(generation);
        logger.Framing().Generation = generation;
        fake.Header[0] = 42;
        TKB16PrimaryHeader header;
        EXPECT_EQ(logger.ReadPrimaryHeader(header), crOK);
        EXPECT_EQ(header.LoggerNum, 42);
    }
    // A header that begins with 42, the prompt character, is read twice to confirm it.
    ASSERT_EQ(packets.size(), 4u);
    EXPECT_EQ(packets[0][5], 0);  // IDs count up from 0 after Initialize
    EXPECT_EQ(packets[1][5], 1);
    EXPECT_EQ(packets[0][13], 82);  // the reply length plus one
    EXPECT_EQ(packets[0][20], 6);   // 9600 baud
    EXPECT_LT(logger.Framing().AveragePacketLatency(), DefaultPacketLatency);
}

TEST_F(PacketTalkTest, AcknowledgementsAskForOneByte) {
    EXPECT_EQ(logger.Restart(), crOK);
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0][13], 1);
}

TEST_F(PacketTalkTest, IDsOfOneExchangeNeverWrap) {
    logger.Framing().SetPacketID(252);  // 252 > 254 - 3: the exchange starts at 0
    TBytes input;
    EXPECT_EQ(logger.Framing().Talk({0xCE, 0xCE}, input, 1), crOK);
    EXPECT_EQ(packets.at(0)[5], 0);

    packets.clear();
    logger.Framing().SetPacketID(251);  // room for three attempts: 252, 253, 254
    EXPECT_EQ(logger.Framing().Talk({0xCE, 0xCE}, input, 1), crOK);
    EXPECT_EQ(packets.at(0)[5], 252);
}

TEST_F(PacketTalkTest, LateAnswerWithinTheExchangeIsAccepted) {
    // One quick exchange first, so that the time-out is short (IDs 0 and 1).
    TBytes input;
    ASSERT_EQ(logger.Framing().Talk({0xCE, 0xCE}, input, 1), crOK);
    ASSERT_EQ(logger.Framing().Talk({0xCE, 0xCE}, input, 1), crOK);
    packets.clear();
    // Attempt 1 (ID 2) gets no answer in time; its answer arrives during attempt 2.
    Drop = [](int id) { return id == 2; };
    AnswerID = [](int id) { return id == 3 ? 2 : id; };
    EXPECT_EQ(logger.Framing().Talk({0xCE, 0xCE}, input, 1), crOK);
    EXPECT_EQ(packets.size(), 2u);
}

TEST_F(PacketTalkTest, AnswersToOtherExchangesAreRejected) {
    logger.Framing().SetPacketID(9);
    AnswerID = [](int) { return 3; };
    std::string error, diagnostics;
    TBytes input;
    EXPECT_EQ(logger.Framing().TalkWithPackets({0xCE, 0xCE}, input, error, diagnostics, 1), crUnknown);
    EXPECT_EQ(packets.size(), 3u);  // MaxXORRetries attempts
    EXPECT_NE(error.find("      FirstPacketID=10\r\n      ReturnedPacketID=3"), std::string::npos);

    // The talk layer counts a failed exchange as a time-out and stops there.
    packets.clear();
    EXPECT_EQ(logger.Framing().Talk({0xCE, 0xCE}, input, 1), crTimedOut);
    EXPECT_EQ(packets.size(), 3u);
}

TEST_F(PacketTalkTest, ShortAnswerIsRejected) {
    port.Responder = [this](const TBytes& w) -> std::optional<TBytes> {
        if (!FrameOf(w)) return std::nullopt;
        packets.push_back(w);
        TBytes whole = GatewayPacket(w[5], {});
        if (whole.size() > 11) whole.resize(11);
        else whole.clear();
        return whole;
    };
    std::string error, diagnostics;
    TBytes input;
    const auto slept = SimulatedClock().Slept();
    const auto started = SimulatedClock().Now();
    EXPECT_EQ(logger.Framing().TalkWithPackets({0xCE, 0xCE}, input, error, diagnostics, 1), crUnknown);
    EXPECT_NE(error.find("ReturnedPacketID=-1"), std::string::npos);
    // Each of the three attempts waited out (nearly all of) the first-use latency
    // of 3 s on the port's clock, and did so by sleeping on it rather than in real
    // time (on a busy machine some of the wait may still pass in real time).
    EXPECT_GE(SimulatedClock().Now() - started, std::chrono::milliseconds(8500));
    EXPECT_GT(SimulatedClock().Slept() - slept, std::chrono::milliseconds(0));
}

TEST_F(PacketTalkTest, GenerationAndRetryLimits) {
    std::string error, diagnostics;
    TBytes input;
    logger.Framing().Generation = lgUnknown;
    EXPECT_EQ(logger.Framing().TalkWithPackets({0xCE, 0xCE}, input, error, diagnostics, 1),
              crBadLoggerGeneration);
    logger.Framing().Generation = lgGen2;
    logger.Framing().MaxXORRetries = 0;
    EXPECT_EQ(logger.Framing().TalkWithPackets({0xCE, 0xCE}, input, error, diagnostics, 1), crUnknown);
    EXPECT_TRUE(packets.empty());
}

TEST_F(PacketTalkTest, LatencyRingAndDiagnostics) {
    EXPECT_EQ(logger.Framing().AveragePacketLatency(), DefaultPacketLatency);
    EXPECT_EQ(logger.Framing().MaxPacketLatencyDeviation(), 0);
    logger.Framing().LogDiagnostics = true;
    std::string error, diagnostics;
    TBytes input;
    for (int i = 0; i < 12; ++i)
        ASSERT_EQ(logger.Framing().TalkWithPackets({0xCE, 0xCE}, input, error, diagnostics, 1), crOK);
    // ID 0 is never measured; the other 11 answers filled the ten slots.
    int filled = 0;
    for (int i = 1; i <= MaxPacketLatencySamples; ++i) filled += logger.Framing().LastPacketLatencies()[i] > 0;
    EXPECT_EQ(filled, 10);
    EXPECT_LT(logger.Framing().AveragePacketLatency(), 1.0);
    EXPECT_NE(diagnostics.find("    Packet recieved OK\r\n      AttemptCount=1\r\n"),
              std::string::npos);
    EXPECT_NE(diagnostics.find("  0  0    3000ms >FF FF 00 00 FF 00"), std::string::npos);
    logger.Framing().ClearPacketData();
    EXPECT_EQ(logger.Framing().AveragePacketLatency(), DefaultPacketLatency);
}

}  // namespace
