// The command set against a fake logger: request frames, reply handling, memory
// ranges, notepads, the administrator notepad and the configuration write.

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "FakeLogger.h"
#include "logger/link/LoggerHWInterface.h"
#include "logger/link/ScriptedLoggerPort.h"
#include "logger/records/XorParity.h"
#include "support/RecordingObservers.h"
#include "util/Clock.h"

namespace {

class CommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        logger.Framing().SetPort(&port);
        logger.Framing().Initialize();
        logger.Framing().GlobalCOMTimeOut = 0.1;
        logger.Framing().MaxXORRetries = 1;
        logger.SetObserver(&observer);
        port.Responder = [this](const TBytes& w) { return fake.Respond(w); };
        for (size_t i = 0; i < fake.Memory.size(); ++i) fake.Memory[i] = uint8_t(i * 7 + (i >> 8));
    }
    TBytes Frame(uint8_t command, const TBytes& parameters) {
        return TLoggerFrameFormat::MakeFrame(command, parameters);
    }
    TBytes MemoryRange(int start, int stop) {
        return TBytes(fake.Memory.begin() + start, fake.Memory.begin() + stop);
    }

    // The prompts, time-outs and pauses run on the simulated clock: a loaded
    // machine cannot stretch a wait into a time-out and a retry.
    TSimulatedTime simulatedTime;
    TScriptedLoggerPort port;
    TRecordingCommandObserver observer;  // outlives the logger
    TLoggerHWInterface logger;
    TFakeLogger fake;
};

TEST_F(CommandTest, MemoryIsReadInPacketSizedBlocks) {
    TBytes data;
    std::string error;
    int last = 0;
    EXPECT_EQ(logger.ReadMemory(0, 160, data, error, last), crOK);
    EXPECT_EQ(data, MemoryRange(0, 160));
    EXPECT_EQ(last, 160);
    EXPECT_EQ(fake.Frames, (std::vector<TBytes>{Frame(0xC4, {0x00, 0x00, 0x00, 0x40}),
                                                Frame(0xC4, {0x00, 0x40, 0x00, 0x80}),
                                                Frame(0xC4, {0x00, 0x80, 0x00, 0xA0})}));
    EXPECT_EQ(observer.DownloadProgress,
              (std::vector<std::pair<int, int>>{{160, 64}, {160, 128}, {160, 160}}));
    EXPECT_EQ(observer.DownloadStops, 1);
    EXPECT_EQ(logger.CommunicationProgress().Progress(), 100);
}

TEST_F(CommandTest, MemoryAddressEdgeCases) {
    struct Case {
        int start, stop;
        int result;
        TBytes frame;  // the request expected, empty for none
        size_t frames = 1;
    };
    const Case cases[] = {
        // An echoed address that starts with a prompt or refusal character is data,
        // read once: the prompt character in front is the one the request asked for.
        {0x2A00, 0x2A10, crOK, {0xC4, 0x2A, 0x00, 0x2A, 0x10, 0x2A ^ 0x2A ^ 0x10 ^ 0xC4}},
        {0x3F40, 0x3F50, crOK, {0xC4, 0x3F, 0x40, 0x3F, 0x50, 0xC4 ^ 0x40 ^ 0x50}},
        // The end of memory is sent as 00 00.
        {0xFFC0, 0x10000, crOK, {0xC4, 0xFF, 0xC0, 0x00, 0x00, 0xC4 ^ 0xFF ^ 0xC0}},
        {100, 100, crInvalidAddress, {}},
        {200, 100, crInvalidAddress, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        fake.Frames.clear();
        TBytes data;
        EXPECT_EQ(logger.ReadMemory(c.start, c.stop, data), c.result);
        if (c.frame.empty()) {
            EXPECT_TRUE(fake.Frames.empty());
            continue;
        }
        ASSERT_EQ(fake.Frames.size(), c.frames);
        for (const TBytes& f : fake.Frames) EXPECT_EQ(f, c.frame);
        EXPECT_EQ(data, MemoryRange(c.start, c.stop));
    }
}

// A block whose parity byte is the prompt character, behind an idle prompt that
// crossed every request: talk's parity passes one byte early as well, and the block
// found behind the prompt ends in the prompt character. The same bytes read twice
// are the block, on a slow line where this happens on every read.
TEST_F(CommandTest, BlockEndingInThePromptCharacterBehindAStrayPrompt) {
    TBytes echoed = {0x01, 0x00};
    for (int a = 0x100; a < 0x10F; ++a) echoed.push_back(fake.Memory[a]);
    fake.Memory[0x10F] = CalcXORParity(echoed.data(), echoed.size()) ^ 0x2A;
    port.Responder = [this](const TBytes& w) {
        std::optional<TBytes> reply = fake.Respond(w);
        if (reply && reply->size() > 1) reply->insert(reply->begin(), 0x2A);
        return reply;
    };
    logger.Framing().MaxXORRetries = 3;
    TBytes data;
    std::string error;
    EXPECT_EQ(logger.ReadMemBlock(0x100, 0x110, data, error), crOK) << error;
    EXPECT_EQ(data, MemoryRange(0x100, 0x110));
}

TEST_F(CommandTest, MemBlockWrapsThroughTheEndOfMemory) {
    TBytes data;
    EXPECT_EQ(logger.ReadMemBlock(0xFFF0, 0x0010, data), crOK);
    TBytes expected = MemoryRange(0xFFF0, 0x10000);
    const TBytes low = MemoryRange(0, 0x10);
    expected.insert(expected.end(), low.begin(), low.end());
    EXPECT_EQ(data, expected);
}

TEST_F(CommandTest, MemBlockChecksEchoAndParity) {
    TBytes data;
    std::string error;
    fake.WrongEcho = true;
    EXPECT_EQ(logger.ReadMemBlock(0x0100, 0x0110, data, error), crInvalidAddress);
    EXPECT_EQ(fake.Frames.size(), 2u);  // retried MaxXORRetries times
    EXPECT_NE(error.find("The memory address returned by the logger did not  match the one "
                         "requested.\r\n  Requested=0100\r\n  Returned=0000"),
              std::string::npos);
    EXPECT_TRUE(data.empty());

    // A parity failure seen by the block check (the talk passed a shifted window).
    fake.WrongEcho = false;
    fake.Frames.clear();
    error.clear();
    int n = 0;
    port.Responder = [&](const TBytes& w) -> std::optional<TBytes> {
        std::optional<TBytes> reply = fake.Respond(w);
        if (!reply) return reply;
        // Two copies of the echoed address: the first window fails its parity.
        TBytes shifted = {0x01, 0x00};
        shifted.insert(shifted.end(), reply->begin(), reply->end());
        return ++n == 1 ? shifted : *reply;
    };
    EXPECT_EQ(logger.ReadMemBlock(0x0100, 0x0110, data, error), crOK);
    EXPECT_EQ(data, MemoryRange(0x100, 0x110));
}

TEST_F(CommandTest, FailingBlockStopsTheReadAndKeepsTheData) {
    TBytes data;
    std::string error;
    int last = 0;
    port.Responder = [this](const TBytes& w) -> std::optional<TBytes> {
        std::optional<TBytes> reply = fake.Respond(w);
        if (reply && w.size() == 6 && w[2] == 0x40) return TBytes{};  // block 2 never answers
        return reply;
    };
    EXPECT_EQ(logger.ReadMemory(0, 160, data, error, last), crTimedOut);
    EXPECT_EQ(data, MemoryRange(0, 64));
    EXPECT_EQ(last, 64);
}

TEST_F(CommandTest, HeaderReads) {
    for (int i = 0; i < 160; ++i) fake.Header[i] = uint8_t(200 - i);
    TLoggerHeader header{};
    std::vector<int> progress;
    logger.CommunicationProgress().OnChange = [&](const TProgressState& s) {
        progress.push_back(s.Progress);
    };
    EXPECT_EQ(logger.OrmReadLoggerHeader(header), crOK);
    EXPECT_TRUE(std::equal(header.begin(), header.end(), fake.Header.begin()));
    EXPECT_EQ(fake.Frames, (std::vector<TBytes>{{0xC2, 0xC2}, {0xC5, 0xC5}}));
    EXPECT_EQ(progress, (std::vector<int>{0, 50, 100}));

    TKB16PrimaryHeader primary;
    EXPECT_EQ(logger.ReadPrimaryHeader(primary), crOK);
    EXPECT_EQ(primary.LoggerNum, 200);
    EXPECT_EQ(primary.XORParity,
              TLoggerFrameFormat::GenerateXORParityCheck(
                  TBytes(fake.Header.begin(), fake.Header.begin() + 80)));

    std::copy(fake.Header.begin(), fake.Header.end(), fake.Memory.begin());
    TLoggerHeader fromFlash{};
    EXPECT_EQ(logger.OrmReadLoggerHeaderFromFlash(fromFlash), crOK);
    EXPECT_EQ(fromFlash, header);
    TKB16SecondaryHeader secondary;
    EXPECT_EQ(logger.ReadSecondaryHeader(secondary), crOK);
    EXPECT_EQ(secondary.CountUntilStartMin, (fake.Header[80] << 8) | fake.Header[81]);
}

TEST_F(CommandTest, PrimaryHeaderWriteSendsTheSelectedBlocks) {
    TKB16PrimaryHeader header;
    for (size_t i = 0; i < TKB16PrimaryHeader::Size; ++i) header.Bytes()[i] = uint8_t(i);
    EXPECT_EQ(logger.WritePrimaryHeader(header, wphAllProgramBlocks), crOK);
    auto block = [&](uint8_t n, int first, int last) {
        TBytes p = {n};
        for (int i = first; i < last; ++i) p.push_back(uint8_t(i));
        return Frame(0xC3, p);
    };
    EXPECT_EQ(fake.Frames, (std::vector<TBytes>{block(0, 0, 12), block(1, 16, 31), block(4, 64, 80)}));

    fake.Frames.clear();
    EXPECT_EQ(logger.WritePrimaryHeader(header, wphBlock2 | wphBlock3), crOK);
    EXPECT_EQ(fake.Frames, (std::vector<TBytes>{block(2, 32, 42), block(3, 0, 0)}));
}

TEST_F(CommandTest, ConfigurationListWrites) {
    std::vector<std::string> list;
    for (int i = 0; i < 64; ++i) list.push_back(" " + std::to_string(i + 100) + " ");
    auto frameOf = [&](uint8_t block, int first, int count) {
        TBytes p = {block};
        for (int i = first; i < first + count; ++i) p.push_back(uint8_t(i + 100));
        return Frame(0xC3, p);
    };
    TBytes block0 = {0x00, 7};
    for (char c : std::string("Creek 4    ")) block0.push_back(uint8_t(c));

    const std::vector<TBytes> five = {Frame(0xC3, block0), frameOf(1, 0, 15), frameOf(4, 16, 16),
                                      frameOf(5, 32, 12), frameOf(6, 48, 16)};
    EXPECT_EQ(logger.OrmWriteLogger(7, "  Creek 4 ", list), crOK);
    EXPECT_EQ(fake.Frames, five);

    fake.Frames.clear();
    list.resize(48);
    EXPECT_EQ(logger.OrmWriteLogger(7, "Creek 4", list), crOK);
    EXPECT_EQ(fake.Frames, std::vector<TBytes>(five.begin(), five.begin() + 4));

    // Bad lists are refused before anything is sent.
    fake.Frames.clear();
    list[20] = "abc";
    EXPECT_EQ(logger.OrmWriteLogger(7, "x", list), crUnknown);
    list[20] = "256";
    EXPECT_EQ(logger.OrmWriteLogger(7, "x", list), crUnknown);
    list.resize(47);
    EXPECT_EQ(logger.OrmWriteLogger(7, "x", list), crUnknown);
    EXPECT_TRUE(fake.Frames.empty());
    // A description longer than 11 characters is cut.
    list.assign(48, "0");
    EXPECT_EQ(logger.OrmWriteLogger(1, "A very long description", list), crOK);
    EXPECT_EQ(fake.Frames.at(0).size(), 15u);
}

TEST_F(CommandTest, ConfigurationFromAFile) {
    EXPECT_EQ(logger.OrmSendDat(ORVANE_TEST_DATA "/link/kb16-config.dat", 12, "Weir"), crOK);
    ASSERT_EQ(fake.Frames.size(), 4u);
    EXPECT_EQ(fake.Frames[1], Frame(0xC3, {1, 1, 32, 0, 15, 0, 8, 0, 0, 0, 0, 255, 3, 0, 1, 64}));
    // A file that cannot be read is a failure, not a success.
    EXPECT_EQ(logger.OrmSendDat(ORVANE_TEST_DATA "/link/missing.dat", 12, "Weir"), crUnknown);
    // So is a failing write: the talk result comes back.
    port.Responder = [](const TBytes&) { return std::optional<TBytes>(TBytes{}); };
    logger.Framing().MaxXORRetries = 0;
    logger.Framing().GlobalCOMTimeOut = 0.02;
    EXPECT_EQ(logger.OrmSendDat(ORVANE_TEST_DATA "/link/kb16-config.dat", 12, "Weir"), crTimedOut);
}

TEST_F(CommandTest, CancelEndsAMemoryReadAtOnceAndTheRestOfItsOperation) {
    TBytes data;
    {
        TCommunicationOperation operation(logger.CommunicationProgress());
        // The cancel button is pressed on another thread while the first block is read.
        observer.AtDownloadProgress = [&](int, int done) {
            if (done == 64) std::thread([&] { logger.CommunicationProgress().Cancel(); }).join();
        };
        EXPECT_EQ(logger.ReadMemory(0, 640, data), crCancelled);
        EXPECT_EQ(data, MemoryRange(0, 64));
        EXPECT_EQ(fake.Frames.size(), 1u);
        EXPECT_EQ(observer.DownloadStops, 1);
        EXPECT_TRUE(logger.CommunicationProgress().MultipleDownloadsCanceled());

        // The cancel stays: every later step of the same operation ends with
        // crCancelled and sends nothing to the logger.
        observer.AtDownloadProgress = nullptr;
        EXPECT_TRUE(logger.CommunicationCancelled());
        const size_t written = port.AllWritten().size();
        TKB16DateTime clock;
        TLoggerHeader header{};
        EXPECT_EQ(logger.GetKB16DateTime(clock), crCancelled);
        EXPECT_EQ(logger.OrmReadLoggerHeader(header), crCancelled);
        EXPECT_EQ(logger.ReadMemory(0, 640, data), crCancelled);
        EXPECT_EQ(port.AllWritten().size(), written);
    }
    // A new operation starts uncancelled and reads the whole range.
    TCommunicationOperation next(logger.CommunicationProgress());
    EXPECT_FALSE(logger.CommunicationCancelled());
    data.clear();
    EXPECT_EQ(logger.ReadMemory(0, 640, data), crOK);
    EXPECT_EQ(data, MemoryRange(0, 640));
}

TEST_F(CommandTest, ClockReadAndWrite) {
    TKB16DateTime clock;
    EXPECT_EQ(logger.GetKB16DateTime(clock), crOK);
    EXPECT_EQ(TBytes(clock.Bytes(), clock.Bytes() + 10), fake.Clock);

    // Two prompts before a clock whose seconds byte happens to equal the XOR of
    // the nine bytes before it: the talk passes at offset 0, so the clock read
    // itself finds the plausible time at offset 2.
    TBytes ten = {24, 6, 15, 1, 12, 12, 30, 30, 0, 0};
    const uint8_t x = CalcXORParity(ten.data(), 9);
    ten[9] = x;
    ASSERT_LT(x, 60);
    port.Responder = [&](const TBytes& w) -> std::optional<TBytes> {
        if (w.size() < 2) return std::nullopt;
        TBytes reply = {'*', '*'};
        const TBytes body = WithParity(ten);
        reply.insert(reply.end(), body.begin(), body.end());
        return reply;
    };
    EXPECT_EQ(logger.GetKB16DateTime(clock), crOK);
    EXPECT_EQ(TBytes(clock.Bytes(), clock.Bytes() + 10), ten);

    port.Responder = [this](const TBytes& w) { return fake.Respond(w); };
    fake.Frames.clear();
    EXPECT_EQ(logger.SetKB16DateTime(clock), crOK);
    TBytes expected = {0xC1};
    expected.insert(expected.end(), ten.begin(), ten.end());
    EXPECT_EQ(fake.Frames.at(0), WithParity(expected));
    EXPECT_EQ(observer.ClockWrites, std::vector<TBytes>{ten});
}

TEST_F(CommandTest, SetClockUsesItsOwnPromptSetting) {
    logger.Framing().WaitForStarToSendSetClock = true;
    logger.Framing().GlobalCOMTimeOut = 0.3;
    port.PromptPeriodMs = 10;
    port.Responder = [this](const TBytes& w) { return fake.Respond(w); };
    TKB16DateTime clock;
    const int before = port.FlushCount();
    EXPECT_EQ(logger.OrmSetKB16DateTime(clock), crOK);
    EXPECT_FALSE(logger.Framing().WaitForStarToSend);  // restored
    EXPECT_GT(port.FlushCount(), before);
    EXPECT_EQ(fake.Frames.size(), 1u);
}

TEST_F(CommandTest, SingleByteCommandFrames) {
    struct Case {
        const char* name;
        std::function<int()> call;
        TBytes frame;
    };
    const Case cases[] = {
        {"aux on", [&] { return logger.SetAUXPowerStatus(1); }, {0xCC, 0x40, 0x8C}},
        {"aux 2 is off", [&] { return logger.SetAUXPowerStatus(2); }, {0xCC, 0x00, 0xCC}},
        {"aux off", [&] { return logger.SetAUXPowerStatus(0); }, {0xCC, 0x00, 0xCC}},
        {"sector", [&] { return logger.SetSector(3); }, {0xC9, 0x03, 0xCA}},
        {"flash header on", [&] { return logger.SetReadFlashHeader(true); }, {0xD9, 0xFF, 0x26}},
        {"flash header off", [&] { return logger.SetReadFlashHeader(false); }, {0xD9, 0x00, 0xD9}},
        {"restart", [&] { return logger.Restart(); }, {0xCE, 0xCE}},
        {"clear admin", [&] { return logger.ClearAdminNotepad(); }, {0xD0, 0x01, 0xD1}},
        {"firmware", [&] { return logger.UpdateFirmware(); }, {0xCA, 0xCA}},
        {"readings", [&] { return logger.UpdateHeaderReadings(); }, {0xCD, 0xCD}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake.Frames.clear();
        EXPECT_EQ(c.call(), crOK);
        EXPECT_EQ(fake.Frames, std::vector<TBytes>{c.frame});
    }
    fake.Frames.clear();
    logger.Framing().Generation = lgGen1;
    EXPECT_EQ(logger.CopyNotepadToNVFlashOnCPU(), crOK);
    EXPECT_TRUE(fake.Frames.empty());
    logger.Framing().Generation = lgGen2;
    EXPECT_EQ(logger.CopyNotepadToNVFlashOnCPU(), crOK);
    EXPECT_EQ(fake.Frames, (std::vector<TBytes>{{0xD3, 0xD3}}));
}

TEST_F(CommandTest, ReadingsRefreshWaitCountsFromTheAcknowledgement) {
    // The logger refreshes its readings for 5 * 55 ms once it has acknowledged the
    // command; the short listen for a refusal behind the acknowledgement is part of
    // that time, not added to it.
    using namespace std::chrono;
    fake.Ack = '*';  // the prompt: a refusal may still come behind it
    const auto start = Clock().Now();
    const auto sleptBefore = simulatedTime.Clock().Slept();
    ASSERT_EQ(logger.UpdateHeaderReadings(), crOK);
    EXPECT_GE(duration_cast<milliseconds>(Clock().Now() - start).count(), 275);
    // What was paused, without the real time the test took (which a loaded machine
    // stretches): a listen added to the 275 ms would show.
    EXPECT_LT(duration_cast<milliseconds>(simulatedTime.Clock().Slept() - sleptBefore).count(), 285);

    // A refusal behind the acknowledgement is still heard.
    port.Responder = [](const TBytes&) { return TBytes{'*', '?'}; };
    EXPECT_NE(logger.UpdateHeaderReadings(), crOK);
}

TEST_F(CommandTest, NotepadWriteBlocks) {
    TLoggerNotepad pad(512);
    for (int i = 0; i < 512; ++i) pad[i] = uint8_t(i ^ 0x5A);
    EXPECT_EQ(logger.WriteNotepad(pad), crOK);
    ASSERT_EQ(fake.Frames.size(), 32u);
    auto expected = [&](uint8_t command, uint8_t block, int first) {
        TBytes p = {block};
        p.insert(p.end(), pad.begin() + first, pad.begin() + first + 16);
        return Frame(command, p);
    };
    EXPECT_EQ(fake.Frames[0], expected(0xC7, 0, 0));
    EXPECT_EQ(fake.Frames[15], expected(0xC7, 15, 240));
    EXPECT_EQ(fake.Frames[17], expected(0xC8, 1, 272));  // block 17: C8 01, bytes 272-287
    EXPECT_EQ(fake.Frames[31], expected(0xC8, 15, 496));

    fake.Frames.clear();
    EXPECT_EQ(logger.WriteNotepad(2, pad), crOK);
    EXPECT_EQ(fake.Frames[0], expected(0xC7, 64, 0));
    EXPECT_EQ(fake.Frames[31], expected(0xC7, 95, 496));

    fake.Frames.clear();
    EXPECT_EQ(logger.WriteNotepad(TLoggerNotepad(100)), crInvalidAddress);
    EXPECT_TRUE(fake.Frames.empty());
}

TEST_F(CommandTest, NotepadReadAddresses) {
    TLoggerHeader header{};
    header[31] = 0x7F;  // 32 KB of data memory: the notepad is at 0x8000
    TLoggerNotepad pad;
    logger.Framing().PacketSize = 512;
    bool flagSeen = false;
    observer.AtMemRead = [&](int, int, const TBytes&) { flagSeen = logger.ReadingNotepad(); };
    EXPECT_EQ(logger.ReadNotepad(pad, header), crOK);
    EXPECT_EQ(pad, MemoryRange(0x8000, 0x8200));
    EXPECT_TRUE(flagSeen);
    EXPECT_FALSE(logger.ReadingNotepad());
    EXPECT_EQ(fake.Frames.at(0), Frame(0xC4, {0x80, 0x00, 0x82, 0x00}));

    header[31] = 0xFF;  // the page count wraps: notepad at 0
    fake.Frames.clear();
    EXPECT_EQ(logger.ReadNotepad(pad, header), crOK);
    EXPECT_EQ(fake.Frames.at(0), Frame(0xC4, {0x00, 0x00, 0x02, 0x00}));

    // Second generation: select the current sector first, then notepad 1.
    logger.Framing().Generation = lgGen2;
    header[31] = 0x3F;
    header[21] = 0x40;  // a GV logger
    header[65] = 2;
    header[66] = 5;
    fake.Frames.clear();
    EXPECT_EQ(logger.ReadNotepad(1, pad, header), crOK);
    EXPECT_EQ(fake.Frames, (std::vector<TBytes>{Frame(0xC9, {5}),
                                                Frame(0xC4, {0x42, 0x00, 0x44, 0x00})}));
    logger.NotepadSector = 3;
    fake.Frames.clear();
    EXPECT_EQ(logger.ReadNotepad(1, pad, header), crOK);
    EXPECT_EQ(fake.Frames.at(0), Frame(0xC9, {3}));
}

TEST_F(CommandTest, ConsecutiveNotepadsShareOneSectorSelection) {
    TLoggerHeader header{};
    header[31] = 0x3F;  // notepads from 0x4000
    header[21] = 0x40;  // a GV logger
    header[65] = 2;
    header[66] = 5;
    logger.Framing().PacketSize = 512;
    std::vector<TLoggerNotepad> pads;

    // Second generation: the sector is selected once, then each notepad is read.
    logger.Framing().Generation = lgGen2;
    EXPECT_EQ(logger.ReadNotepads(1, 3, pads, header), crOK);
    EXPECT_EQ(fake.Frames, (std::vector<TBytes>{Frame(0xC9, {5}),
                                                Frame(0xC4, {0x42, 0x00, 0x44, 0x00}),
                                                Frame(0xC4, {0x44, 0x00, 0x46, 0x00}),
                                                Frame(0xC4, {0x46, 0x00, 0x48, 0x00})}));
    ASSERT_EQ(pads.size(), 3u);
    for (int n = 0; n < 3; ++n) EXPECT_EQ(pads[n], MemoryRange(0x4200 + 0x200 * n, 0x4400 + 0x200 * n));

    // First generation: no sector.
    logger.Framing().Generation = lgGen1;
    fake.Frames.clear();
    EXPECT_EQ(logger.ReadNotepads(0, 2, pads, header), crOK);
    EXPECT_EQ(fake.Frames, (std::vector<TBytes>{Frame(0xC4, {0x40, 0x00, 0x42, 0x00}),
                                                Frame(0xC4, {0x42, 0x00, 0x44, 0x00})}));

    // A refused sector reads nothing; a notepad that fails ends the read with no notepads.
    logger.Framing().Generation = lgGen2;
    struct Case {
        const char* name;
        uint8_t ack;
        bool wrongParity;
        bool memoryRead;  // whether a memory read went out
    };
    const Case failures[] = {{"refused sector", '?', false, false}, {"bad parity", 0x06, true, true}};
    for (const Case& c : failures) {
        SCOPED_TRACE(c.name);
        fake.Frames.clear();
        fake.Ack = c.ack;
        fake.WrongParity = c.wrongParity;
        pads.assign(1, TLoggerNotepad(512, 0x20));
        EXPECT_NE(logger.ReadNotepads(1, 3, pads, header), crOK);
        EXPECT_TRUE(pads.empty());
        ASSERT_FALSE(fake.Frames.empty());
        EXPECT_EQ(fake.Frames.front(), Frame(0xC9, {5}));
        EXPECT_EQ(std::any_of(fake.Frames.begin(), fake.Frames.end(),
                              [](const TBytes& f) { return f[0] == 0xC4; }),
                  c.memoryRead);
    }
}

TEST_F(CommandTest, AdminNotepadWriteBlocks) {
    logger.AdminNotepadWriteBlockSize = 8;
    EXPECT_EQ(logger.WriteAdminNotepad("0123456789"), crOK);
    TBytes first = {0x00, 0x00, 0x00, 0x08};
    for (char c : std::string("01234567")) first.push_back(uint8_t(c));
    TBytes second = {0x00, 0x08, 0x00, 0x10, '8', '9', 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(fake.Frames, (std::vector<TBytes>{Frame(0xD1, first), Frame(0xD1, second)}));

    // A text that fills its blocks exactly still gets its end marker.
    fake.Frames.clear();
    EXPECT_EQ(logger.WriteAdminNotepad("01234567"), crOK);
    ASSERT_EQ(fake.Frames.size(), 2u);
    EXPECT_EQ(fake.Frames[1], Frame(0xD1, {0x00, 0x08, 0x00, 0x10, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                           0xFF, 0xFF, 0xFF}));
    fake.Frames.clear();
    EXPECT_EQ(logger.WriteAdminNotepad(""), crOK);
    EXPECT_EQ(fake.Frames.size(), 1u);

    // The log is written downwards from the top of the area.
    fake.Frames.clear();
    EXPECT_EQ(logger.WriteAdminNotepadLog("abcdefghij"), crOK);
    EXPECT_EQ(fake.Frames,
              (std::vector<TBytes>{
                  Frame(0xD1, {0xFF, 0xF8, 0x00, 0x00, 'h', 'g', 'f', 'e', 'd', 'c', 'b', 'a'}),
                  Frame(0xD1, {0xFF, 0xF0, 0xFF, 0xF8, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 'j',
                               'i'})}));
}

TEST_F(CommandTest, AdminNotepadRoundTrips) {
    const std::string text(150, 'n');
    const std::string log = "2026-12-15 site visit; battery changed";
    for (int size : {64, 7}) {
        SCOPED_TRACE(size);
        logger.AdminNotepadWriteBlockSize = size;
        logger.AdminNotepadReadBlockSize = size;
        std::fill(fake.Admin.begin(), fake.Admin.end(), 0xAA);  // stale bytes everywhere
        ASSERT_EQ(logger.WriteAdminNotepad(text), crOK);
        ASSERT_EQ(logger.WriteAdminNotepadLog(log), crOK);
        std::string read;
        EXPECT_EQ(logger.ReadAdminNotepad(read), crOK);
        EXPECT_EQ(read, text);
        EXPECT_EQ(logger.ReadAdminNotepadLog(read), crOK);
        EXPECT_EQ(read, log);
    }
    fake.WrongEcho = true;
    std::string read;
    EXPECT_EQ(logger.ReadAdminNotepad(read), crInvalidAddress);
}

}  // namespace
