// The program's logger interface talking to the simulator over a real
// pseudo-terminal and real TCP sockets on 127.0.0.1 (plain and packets): header,
// clock, memory and notepads come through intact, and with injected faults every
// operation either recovers within its retries with identical data or ends with the
// right result code.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "support/QtApplication.h"
#include "support/SimLink.h"
#include "logger/link/LoggerHWInterface.h"
#include "logger/link/ModemLoggerPort.h"
#include "logger/link/SerialLoggerPort.h"
#include "tools/vestrel-sim/sim/SimTime.h"

namespace {

// A fixed clock and a sample rate that adds no record while a test runs, so that a
// second simulator built from the same scenario shows what the memory must hold.
TSimScenario Scenario(TSimModel model) {
    TSimScenario sc;
    sc.Model = model;
    SimParseTime("2024-03-10 12:00:00", sc.Clock);
    sc.Days = 3;
    sc.SampleRateSec = 600;
    sc.Sectors = 3;
    std::string pad;
    for (int i = 0; i < 512 * sc.NotepadCount(); ++i) pad += "0123456789ABCDEF"[(i * 7 + i / 16) % 16];
    pad += pad;
    sc.Notepad = pad.substr(0, size_t(1024 * sc.NotepadCount()));
    return sc;
}

using TSimulator = TSimServerThread;

// The logger interface on one link, with the retries and time-outs of these tests.
struct TProgramSide : TSimLink {
    TProgramSide(TSimulator& sim, TSimLinkKind link, int generation) : TSimLink(sim, link, generation) {
        Logger.Framing().GlobalCOMTimeOut = 0.6;
        Logger.Framing().MaxXORRetries = 4;
        Logger.Framing().MinPacketTimeOut = 250;
    }
};

// True when a modem (not a logger) answers "AT" on `line` with OK within a second.
bool ModemAnswersAT(TLoggerPort& line) {
    const std::string at = "AT\r";
    line.Write(reinterpret_cast<const uint8_t*>(at.data()), at.size());
    TBytes reply;
    for (int i = 0; i < 20 && std::string(reply.begin(), reply.end()).find("OK") == std::string::npos; ++i)
        line.Read(reply, 50);
    return std::string(reply.begin(), reply.end()).find("OK") != std::string::npos;
}

TBytes Slice(const TBytes& b, size_t from, size_t n) { return TBytes(b.begin() + long(from), b.begin() + long(from + n)); }

int Get16(const TLoggerHeader& h, int at) { return h[size_t(at)] << 8 | h[size_t(at + 1)]; }

class SimDownload : public testing::TestWithParam<std::tuple<TSimLinkKind, TSimModel>> {
protected:
    static void SetUpTestSuite() { EnsureQtApplication(); }
};

TEST_P(SimDownload, ReadsHeaderClockMemoryAndNotepads) {
    const auto [link, model] = GetParam();
    const TSimScenario sc = Scenario(model);
    TSimLogger reference(sc);
    TSimulator sim(sc, SimOnEveryLink());
    TProgramSide p(sim, link, sc.IsGen2() ? 2 : 1);
    TLoggerHWInterface& l = p.Logger;

    TLoggerHeader header{};
    ASSERT_EQ(l.OrmReadLoggerHeader(header), crOK) << SimLinkName(link);
    const TBytes expected = reference.LiveHeader();
    // Everything but the readings refreshed at start-up matches byte for byte.
    EXPECT_EQ(Slice(TBytes(header.begin(), header.end()), 0, 41), Slice(expected, 0, 41));
    EXPECT_EQ(Slice(TBytes(header.begin(), header.end()), 64, 40), Slice(expected, 64, 40));
    TDecodedLoggerHeader d;
    l.OrmDecodeLoggerHeader(header, d);
    EXPECT_EQ(d.IsGVLogger, model == TSimModel::GV);
    EXPECT_EQ(d.MaxRAM, sc.MaxRAM());

    TKB16DateTime clock;
    ASSERT_EQ(l.GetKB16DateTime(clock), crOK);
    TDateTime when;
    ASSERT_TRUE(KB16DateTimeToDateTime(clock, when));
    int64_t seconds = SimSecondsFromDateTime(when) - sc.Clock;
    EXPECT_GE(seconds, 0);
    EXPECT_LT(seconds, 60);

    // The whole recording, in 64-byte blocks.
    const int start = Get16(header, 44), stop = Get16(header, 46);
    ASSERT_LT(start, stop);
    TBytes data;
    ASSERT_EQ(l.ReadMemory(start, stop, data), crOK);
    EXPECT_TRUE(data == reference.ReadMemory(start, stop - start)) << SimLinkName(link);

    // Notepad 0 as stored, then a new one written and read back.
    TLoggerNotepad pad;
    ASSERT_EQ(l.ReadNotepad(0, pad, header), crOK);
    EXPECT_EQ(pad, reference.ReadMemory(reference.NotepadAddress(), 512));
    TLoggerNotepad written(512);
    for (int i = 0; i < 512; ++i) written[size_t(i)] = uint8_t(255 - i % 251);
    const int notepad = sc.IsGen2() ? 2 : 0;
    ASSERT_EQ(l.WriteNotepad(notepad, written), crOK);
    TLoggerNotepad back;
    ASSERT_EQ(l.ReadNotepad(notepad, back, header), crOK);
    EXPECT_EQ(back, written);
}

INSTANTIATE_TEST_SUITE_P(Links, SimDownload,
                         testing::Combine(testing::Values(slPty, slTcp, slPacket),
                                          testing::Values(TSimModel::KB16, TSimModel::GV)),
                         [](const auto& info) {
                             return std::string(SimLinkName(std::get<0>(info.param))) +
                                    (std::get<1>(info.param) == TSimModel::KB16 ? "KB16" : "GV");
                         });

class SimFaults : public SimDownload {};

// Seeded faults: memory reads either come back identical or fail with a code that
// says why; across the seeds most of them must recover.
TEST_P(SimFaults, RecoverWithIdenticalDataOrEndWithTheRightCode) {
    const auto [link, model] = GetParam();
    const TSimScenario sc = Scenario(model);
    TSimLogger reference(sc);
    int recovered = 0, failed = 0;
    // (With packets, a failure before any round trip was measured waits the program's
    // default 3 s latency; these seeds let the first exchanges through.)
    for (int seed : {1, 3}) {
        // A packet that goes wrong costs the gateway's and the program's time-outs:
        // fewer faults there keep the test quick.
        const std::string rates = link == slPacket
                                      ? ",parity=0.04,drop=0.03,prompts=0.1,delay=0.03,delayms=200,refuse=0.02"
                                      : ",parity=0.08,drop=0.05,prompts=0.2,delay=0.05,delayms=200,refuse=0.05";
        TSimulator sim(sc, SimOnEveryLink("seed=" + std::to_string(seed) + rates));
        TProgramSide p(sim, link, sc.IsGen2() ? 2 : 1);
        TLoggerHWInterface& l = p.Logger;
        for (int block = 0; block < 5; ++block) {
            const int start = 160 + block * 256;
            TBytes data;
            int r = l.ReadMemory(start, start + 256, data);
            if (r == crOK) {
                EXPECT_TRUE(data == reference.ReadMemory(start, 256)) << "seed " << seed << " block " << block;
                ++recovered;
            } else {
                EXPECT_TRUE(r == crXORFailed || r == crTimedOut || r == crInvalidAddress || r == crUnknown)
                    << "result " << r;
                ++failed;
            }
        }
    }
    EXPECT_GE(recovered, 8) << failed << " failed";
}

INSTANTIATE_TEST_SUITE_P(Links, SimFaults,
                         testing::Combine(testing::Values(slPty, slTcp, slPacket), testing::Values(TSimModel::KB16)),
                         [](const auto& info) { return std::string(SimLinkName(std::get<0>(info.param))); });

// Lost bytes with the logger's prompts around every reply: a reply that lost a byte
// is completed by a prompt, which passes the parity whenever it stands in for the
// lost byte. Every block that is read must still be exactly the logger's memory.
class SimLostBytes : public SimDownload {};

TEST_P(SimLostBytes, NoBlockIsTakenShifted) {
    const auto [link, model] = GetParam();
    TSimScenario sc = Scenario(model);
    sc.Days = 20;
    sc.SampleRateSec = 3600;
    sc.MemoryKB = 32;
    sc.Accumulators = {1};
    sc.StrobeBytes = 2;
    sc.Minimum = sc.Maximum = true;
    sc.SummaryEvery = 24;
    // A notepad of asterisks: every byte lost there is one a prompt can stand in for.
    sc.Notepad.clear();
    for (int i = 0; i < 512 * sc.NotepadCount(); ++i) sc.Notepad += "2A";
    TSimLogger reference(sc);
    const int stop = 160 + 64 * 60;
    const TBytes expected = reference.ReadMemory(160, stop - 160);
    const int pad = reference.NotepadAddress();
    const TBytes asterisks = reference.ReadMemory(pad, 512);
    ASSERT_EQ(asterisks, TBytes(512, '*'));
    // The seeds that let shifted blocks through before, then seeds of our own.
    const char* faults[] = {"seed=2,drop=0.1", "seed=9,drop=0.1", "seed=14,drop=0.1",
                            "seed=545968,drop=0.03,prompts=0.1,refuse=0.02",
                            "seed=77,drop=0.3", "seed=78,drop=0.3,prompts=0.3"};
    for (const char* f : faults) {
        SCOPED_TRACE(f);
        TSimulator sim(sc, SimOnEveryLink(f));
        TProgramSide p(sim, link, 1);
        p.Logger.Framing().MaxXORRetries = 2;
        p.Logger.Framing().PacketSize = 64;
        TBytes data;
        int read = 160;
        // A block that fails after its retries is read again, as the download does.
        for (int tries = 0; read < stop && tries < 200; ++tries) {
            TBytes block;
            if (p.Logger.ReadMemory(read, read + 64, block) != crOK) continue;
            ASSERT_TRUE(block == TBytes(expected.begin() + (read - 160),
                                        expected.begin() + (read - 160 + 64)))
                << "block at " << read;
            read += 64;
        }
        EXPECT_EQ(read, stop);
        for (int at = pad, tries = 0; at < pad + 512 && tries < 100; ++tries) {
            TBytes block;
            if (p.Logger.ReadMemory(at, at + 64, block) != crOK) continue;
            ASSERT_EQ(block, TBytes(64, '*')) << "notepad block at " << at;
            at += 64;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Links, SimLostBytes,
                         testing::Combine(testing::Values(slPty, slTcp), testing::Values(TSimModel::KB16)),
                         [](const auto& info) { return std::string(SimLinkName(std::get<0>(info.param))); });

class SimHardFaults : public SimDownload {};

// Faults on every reply end with their own result code after the retries.
TEST_F(SimHardFaults, EveryReplyBadEndsWithItsCode) {
    const TSimScenario sc = Scenario(TSimModel::KB16);
    struct Case {
        const char* faults;
        std::vector<int> codes;
    };
    const Case cases[] = {
        {"parity=1", {crXORFailed}},
        {"drop=1", {crXORFailed, crTimedOut}},
        {"refuse=1", {crXORFailed, crTimedOut}},
    };
    for (const Case& c : cases) {
        TSimServerOptions options = SimOnEveryLink(c.faults);
        // An idle prompt that lands just before the refusal would pass for the
        // acknowledgement itself: keep the line quiet so the refusal is what arrives.
        if (std::string(c.faults) == "refuse=1") options.Protocol.IdlePrompts = false;
        TSimulator sim(sc, options);
        TProgramSide p(sim, slTcp, 1);
        p.Logger.Framing().MaxXORRetries = 1;
        TKB16DateTime clock;
        int r = p.Logger.GetKB16DateTime(clock);
        EXPECT_NE(std::find(c.codes.begin(), c.codes.end(), r), c.codes.end()) << c.faults << " gave " << r;
        // Acknowledgements carry no parity and are never cut short; a refusal stops them.
        r = p.Logger.UpdateHeaderReadings();
        if (std::string(c.faults) == "refuse=1") EXPECT_NE(r, crOK) << c.faults;
        else EXPECT_EQ(r, crOK) << c.faults;
    }
    // A dropped connection: the talk times out and the port knows the peer left.
    TSimulator sim(sc, SimOnEveryLink("disconnect=1"));
    TProgramSide p(sim, slTcp, 1);
    p.Logger.Framing().MaxXORRetries = 0;
    TKB16DateTime clock;
    EXPECT_NE(p.Logger.GetKB16DateTime(clock), crOK);
    TBytes rest;
    p.Port->Read(rest, 300);
    EXPECT_TRUE(p.Port->ClosedByPeer());
}

// Dial-up: the modem port dials the simulator's modem, reads through it and hangs up.
TEST_F(SimHardFaults, DialsReadsAndHangsUpThroughTheModem) {
    const TSimScenario sc = Scenario(TSimModel::KB16);
    TSimLogger reference(sc);
    TSimServerOptions o;
    o.Modem = true;
    o.ModemOptions.ConnectDelayMs = 150;
    o.ModemOptions.GuardMs = 100;
    TSimulator sim(sc, o);
    auto modem = std::make_unique<TModemLoggerPort>(std::make_unique<TSerialLoggerPort>(sim.Server().ModemPath(), 9600));
    TModemLoggerPort& m = *modem;
    m.PhoneNumber = "5551234";
    m.ConnectTimeOutSeconds = 5;
    m.EscapeGuardMs = 200;
    TLoggerHWInterface l;
    l.Framing().SetPort(&m);
    l.Framing().Initialize();
    l.Framing().GlobalCOMTimeOut = 0.6;
    ASSERT_EQ(m.Open(), poOK) << m.LastError();
    EXPECT_EQ(m.CallState(), mcsConnected);
    TLoggerHeader header{};
    ASSERT_EQ(l.OrmReadLoggerHeader(header), crOK);
    TBytes data;
    ASSERT_EQ(l.ReadMemory(160, 160 + 200, data), crOK);
    EXPECT_TRUE(data == reference.ReadMemory(160, 200));
    m.Close();
    EXPECT_EQ(m.CallState(), mcsIdle);
    // Hung up: the modem answers commands again instead of the logger.
    TSerialLoggerPort line(sim.Server().ModemPath(), 9600);
    ASSERT_EQ(line.Open(), poOK);
    line.FlushInput();
    EXPECT_TRUE(ModemAnswersAT(line));
}

// A cancel from another thread while the modem dials ends the dial at once (the
// simulator's modem would answer only after half a minute); the rest of the
// operation sees the cancel and dials no more, and the modem is back in command
// mode.
TEST_F(SimHardFaults, CancelFromAnotherThreadEndsADial) {
    const TSimScenario sc = Scenario(TSimModel::KB16);
    TSimServerOptions o;
    o.Modem = true;
    o.ModemOptions.ConnectDelayMs = 30000;
    TSimulator sim(sc, o);
    TModemLoggerPort m(std::make_unique<TSerialLoggerPort>(sim.Server().ModemPath(), 9600));
    m.PhoneNumber = "5551234";
    m.ConnectTimeOutSeconds = 60;
    m.MaxDialAttempts = 3;
    TLoggerHWInterface l;
    l.Framing().SetPort(&m);
    l.Framing().Initialize();
    TCommunicationProgress& progress = l.CommunicationProgress();
    using TClock = std::chrono::steady_clock;
    {
        TCommunicationOperation operation(progress);
        std::thread canceller([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            EXPECT_TRUE(progress.Cancel());
        });
        const auto start = TClock::now();
        TKB16PrimaryHeader header;
        EXPECT_EQ(l.ReadPrimaryHeader(header), crCancelled);  // the talk dials
        canceller.join();
        EXPECT_LT(TClock::now() - start, std::chrono::seconds(5));
        EXPECT_EQ(m.CallState(), mcsFailed);
        EXPECT_EQ(m.LastModemReply(), "Cancelled");

        const auto again = TClock::now();
        TLoggerHeader loggerHeader{};
        EXPECT_EQ(l.OrmReadLoggerHeader(loggerHeader), crCancelled);
        EXPECT_LT(TClock::now() - again, std::chrono::seconds(1));
        EXPECT_EQ(m.CallState(), mcsFailed);
    }
    // The dial was dropped: the modem answers commands again.
    TLoggerPort& line = m.Line();
    line.FlushInput();
    EXPECT_TRUE(ModemAnswersAT(line));
}

}  // namespace
