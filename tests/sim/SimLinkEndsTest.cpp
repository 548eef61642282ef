// The packet gateway and the dial-up modem in front of the simulated logger.

#include <gtest/gtest.h>

#include "sim/SimTestSupport.h"
#include "tools/vestrel-sim/sim/SimModem.h"
#include "tools/vestrel-sim/sim/SimPackets.h"

namespace {

TEST(SimPackets, CrcIsX25) {
    // The nine digits are the customary check input for CRC algorithms. The result 0x906E pins the
    // polynomial, start value, bit order and final inversion together.
    const std::string check = "123456789";
    EXPECT_EQ(SimCRC16(reinterpret_cast<const uint8_t*>(check.data()), check.size()), 0x906E);
}

TEST(SimPackets, CommandPacketHasTheFixedLayout) {
    // The asked length 82 appears as 0x52 at byte 13 and the 6 at byte 20. The two command bytes
    // close the packet ahead of its CRC.
    TBytes p = SimMakeCommandPacket(0, 82, 6, {0xC2, 0xC2});
    const TBytes head = {0xFF, 0xFF, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x0F, 0x40, 0x00, 0x22,
                         0xAA, 0x52, 0x90, 0x01, 0x01, 0x05, 0x01, 0x00, 0x06, 0x02, 0xC2, 0xC2};
    ASSERT_EQ(p.size(), head.size() + 2);
    EXPECT_EQ(TBytes(p.begin(), p.begin() + 24), head);
    // The CRC covers all 24 bytes before it and is sent low byte first.
    uint16_t crc = SimCRC16(p.data(), 24);
    EXPECT_EQ(p[24], crc & 0xFF);
    EXPECT_EQ(p[25], crc >> 8);
}

// Logger must stay declared before Gateway, because members are built in declaration order and the
// gateway is constructed from the logger.
struct TGateway {
    explicit TGateway(TSimModel model, TSimProtocolOptions o = WithTrailingPrompt())
        : Logger(FixedScenario(model)), Gateway(Logger, o, 500) {}
    static TSimProtocolOptions WithTrailingPrompt() {
        TSimProtocolOptions o = TEngine::Quiet();
        o.TrailingPrompt = true;
        return o;
    }
    // Delivers the bytes at one instant, then polls in 5 ms steps of simulated time and collects
    // what comes out. Now keeps its value between calls, so a later exchange carries on from where
    // the last one ended.
    TBytes Exchange(const TBytes& bytes, double seconds = 0.05) {
        Gateway.Receive(bytes.data(), bytes.size(), Now);
        TBytes out;
        for (double end = Now + seconds; Now < end; Now += 0.005) Gateway.Take(out, Now);
        return out;
    }
    TSimLogger Logger;
    TSimPacketGateway Gateway;
    double Now = 0;
};

// Checks the two header CRCs of a logger packet and returns its data.
TBytes PacketData(const TBytes& p, int& id) {
    id = -1;
    // The header takes 18 bytes: six bytes and their CRC, then eight bytes and theirs. A shorter
    // packet returns no data and leaves the id at -1, which matches no id used by the tests.
    if (p.size() < 18) return {};
    // The second CRC starts at byte 8, so it does not cover the first one. Both are stored low
    // byte first.
    uint16_t a = SimCRC16(p.data(), 6), b = SimCRC16(p.data() + 8, 8);
    EXPECT_EQ(p[6] | p[7] << 8, a);
    EXPECT_EQ(p[16] | p[17] << 8, b);
    id = p[11];
    return TBytes(p.begin() + 18, p.end());
}

TEST(SimPackets, GatewayEchoesTheIDAndCarriesTheLoggersReply) {
    // Generation 1 collects the asked length (reply and trailing prompt); generation 2
    // one byte less (the reply alone).
    for (TSimModel model : {TSimModel::KB16, TSimModel::GV}) {
        TGateway g(model);
        TBytes reply = g.Exchange(SimMakeCommandPacket(77, 12, 6, Frame({0xC0})));
        int id = 0;
        TBytes data = PacketData(reply, id);
        EXPECT_EQ(id, 77);
        // The clock reply is ten data bytes and a parity byte, 11 in all. The KB16 gateway also
        // collects the prompt behind it, which makes the 12 asked for.
        const size_t expected = model == TSimModel::KB16 ? 12 : 11;
        ASSERT_EQ(data.size(), expected);
        EXPECT_EQ(XorOf(data, 10), data[10]);
        if (model == TSimModel::KB16) EXPECT_EQ(data[11], SimPrompt);
    }
}

TEST(SimPackets, BadCrcIsDroppedAndNoiseIsSkipped) {
    TGateway g(TSimModel::KB16);
    TBytes bad = SimMakeCommandPacket(5, 82, 6, Frame({0xC2}));
    // Flipping one bit of the last byte spoils the stored CRC but keeps the packet length, so the
    // packet is refused for its checksum alone.
    bad.back() ^= 1;
    EXPECT_TRUE(g.Exchange(bad).empty());
    EXPECT_EQ(g.Gateway.PacketsRejected(), 1);
    // Noise, then two packets in one burst: two answers in order.
    TBytes burst = {0x00, 0xFF, 0x13};
    TBytes p1 = SimMakeCommandPacket(6, 82, 6, Frame({0xC2})), p2 = SimMakeCommandPacket(7, 12, 6, Frame({0xC0}));
    burst.insert(burst.end(), p1.begin(), p1.end());
    burst.insert(burst.end(), p2.begin(), p2.end());
    TBytes out = g.Exchange(burst, 0.1);
    // Two headers of 18 bytes carry 82 and 12 bytes of data, 130 in total. The first answer
    // therefore ends at byte 100, where the output is split below.
    ASSERT_EQ(out.size(), 18u + 82 + 18 + 12);
    int id = 0;
    TBytes first(out.begin(), out.begin() + 100);
    EXPECT_EQ(PacketData(first, id).back(), SimPrompt);
    EXPECT_EQ(PacketData(first, id).size(), 82u);
    EXPECT_EQ(id, 6);
    TBytes second(out.begin() + 100, out.end());
    PacketData(second, id);
    EXPECT_EQ(id, 7);
}

TEST(SimPackets, ARefusedCommandIsAnsweredWithWhatTheLoggerSaid) {
    TGateway g(TSimModel::KB16);
    // The parity of a lone 0xC2 is 0xC2, so the 0x00 makes the logger refuse. Its one-byte answer
    // never fills the 82 bytes asked for, hence 0.6 s here and not the usual 0.05.
    TBytes out = g.Exchange(SimMakeCommandPacket(9, 82, 6, {0xC2, 0x00}), 0.6);  // bad parity
    int id = 0;
    EXPECT_EQ(PacketData(out, id), TBytes{SimRefusal});
    EXPECT_EQ(id, 9);
}

struct TModemRig {
    explicit TModemRig(TSimModemOptions m = Options()) : Logger(FixedScenario()), Modem(Logger, Protocol(), m) {}
    // The delays are short but longer than one 5 ms polling step, so the tests can stop in the
    // middle of each. Echo is off so that answers compare without the command text in front.
    static TSimModemOptions Options() {
        TSimModemOptions m;
        m.ConnectDelayMs = 200;
        m.GuardMs = 100;
        m.Echo = false;
        return m;
    }
    static TSimProtocolOptions Protocol() {
        TSimProtocolOptions o = TEngine::Quiet();
        // Without the trailing prompt a clock reply is exactly 11 bytes.
        o.TrailingPrompt = false;
        return o;
    }
    // An empty text sends nothing and only moves the clock, which is how the tests make silence on
    // the line.
    std::string Say(const std::string& text, double seconds = 0.05) {
        TBytes b(text.begin(), text.end());
        TBytes out = Send(b, seconds);
        return std::string(out.begin(), out.end());
    }
    TBytes Send(const TBytes& b, double seconds) {
        Modem.Receive(b.data(), b.size(), Now);
        TBytes out;
        for (double end = Now + seconds; Now < end; Now += 0.005) Modem.Take(out, Now);
        return out;
    }
    TSimLogger Logger;
    TSimModem Modem;
    double Now = 0;
};

TEST(SimModem, DialsConnectsCarriesTheLoggerAndHangsUp) {
    TModemRig m;
    EXPECT_EQ(m.Say("AT\r"), "\r\nOK\r\n");
    // Several commands on one line share a single OK.
    EXPECT_EQ(m.Say("ATE0V1&FX4\r"), "\r\nOK\r\n");
    EXPECT_EQ(m.Say("ATDT5551234\r", 0.1), "");  // still dialling
    EXPECT_EQ(m.Modem.State(), TSimModem::msDialling);
    // 0.1 s and 0.15 s together pass the connect delay of 200 ms, so the answer falls in this
    // second window.
    EXPECT_EQ(m.Say("", 0.15), "\r\nCONNECT 9600\r\n");
    EXPECT_EQ(m.Modem.DialledNumber(), "5551234");
    EXPECT_EQ(m.Send(Frame({0xC0}), 0.05).size(), 11u);
    // A "+" inside the data stream is data: "+++" needs silence around it.
    TBytes withPluses = MemoryFrame(0x2B2B, 0x2B2C);
    // The two addresses are made of 0x2B, the code of "+", three times in a row before 0x2C. The
    // reply proves the frame went through whole: two address bytes, one data byte and parity.
    EXPECT_EQ(m.Send(withPluses, 0.2).size(), 4u);
    // Escape with the guard time, then hang up.
    m.Say("", 0.15);
    // The 0.15 s of silence before and the 0.2 s window after both exceed the guard time of 100
    // ms. The call is kept, so ATO can resume it without dialling.
    EXPECT_EQ(m.Say("+++", 0.2), "\r\nOK\r\n");
    EXPECT_EQ(m.Modem.State(), TSimModem::msOnlineCommand);
    EXPECT_EQ(m.Say("ATO\r"), "\r\nCONNECT 9600\r\n");
    // Data mode has just been resumed, so the next escape needs its own silence first.
    m.Say("", 0.15);
    m.Say("+++", 0.2);
    EXPECT_EQ(m.Say("ATH\r"), "\r\nOK\r\n");
    EXPECT_EQ(m.Modem.State(), TSimModem::msCommand);
    // The logger is not reachable in command mode.
    EXPECT_EQ(m.Send(Frame({0xC0}), 0.05).size(), 0u);
}

TEST(SimModem, EchoesCommandsUntilATE0AndRejectsGarbage) {
    TSimModemOptions o = TModemRig::Options();
    o.Echo = true;
    TModemRig m(o);
    // The echoed line ends in a carriage return and the answer begins with another, hence two in a
    // row.
    EXPECT_EQ(m.Say("AT\r"), "AT\r\r\nOK\r\n");
    // The ATE0 line is itself still echoed; the change shows from the next command on.
    EXPECT_EQ(m.Say("ATE0\r"), "ATE0\r\r\nOK\r\n");
    EXPECT_EQ(m.Say("AT\r"), "\r\nOK\r\n");
    EXPECT_EQ(m.Say("HELLO\r"), "\r\nERROR\r\n");
    // ATD without a number has its own answer and is not treated as garbage.
    EXPECT_EQ(m.Say("ATD\r"), "\r\nNO DIALTONE\r\n");
}

TEST(SimModem, DisconnectFaultDropsTheCarrier) {
    TSimProtocolOptions p = TModemRig::Protocol();
    p.Faults = ParseFaults("disconnect=1");
    // TModemRig fixes its protocol options, so the modem with a fault is put together by hand
    // here.
    TSimLogger logger(FixedScenario());
    TSimModem modem(logger, p, TModemRig::Options());
    auto say = [&](const TBytes& b, double seconds, double& now) {
        modem.Receive(b.data(), b.size(), now);
        TBytes out;
        for (double end = now + seconds; now < end; now += 0.005) modem.Take(out, now);
        return std::string(out.begin(), out.end());
    };
    double now = 0;
    std::string dial = "ATDT1\r";
    EXPECT_EQ(say(TBytes(dial.begin(), dial.end()), 0.3, now), "\r\nCONNECT 9600\r\n");
    // The fault hits the first logger command: the 11 reply bytes are replaced by the loss of the
    // carrier, and the modem falls back to command mode.
    EXPECT_EQ(say(Frame({0xC0}), 0.05, now), "\r\nNO CARRIER\r\n");
    EXPECT_EQ(modem.State(), TSimModem::msCommand);
}

}  // namespace
