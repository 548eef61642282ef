// The simulator's protocol engine driven byte for byte with a hand-moved clock.

#include <gtest/gtest.h>

#include "sim/SimTestSupport.h"

namespace {

// The last of the n bytes must be the XOR of those before it. The size test comes first so that a
// short reply gives false and is not read past its end; n must be at least 1.
bool ParityOk(const TBytes& r, size_t n) { return r.size() >= n && XorOf(r, n - 1) == r[n - 1]; }

TEST(SimProtocol, RepliesCarryTheLengthAndParityOfEachCommand) {
    struct Case {
        const char* name;
        TBytes frame;
        size_t replyLength;  // data + parity; 1 = acknowledgement
    };
    // Ranges exclude their end address, so 160 to 224 is 64 bytes, framed by two address bytes and
    // parity. An empty range still returns those three bytes.
    const Case cases[] = {
        {"clock", Frame({0xC0}), 11},
        {"primary header", Frame({0xC2}), 81},
        {"second half", Frame({0xC5}), 81},
        {"memory 160-224", MemoryFrame(160, 224), 2 + 64 + 1},
        {"empty range", MemoryFrame(300, 300), 3},
        {"readings", Frame({0xCD}), 1},
        {"aux power", Frame({0xCC, 0x40}), 1},
        {"admin read", Frame({0xD2, 0x00, 0x10, 0x00, 0x20}), 2 + 16 + 1},
    };
    for (const Case& c : cases) {
        // A new engine for each case keeps one command from changing the state the next one meets.
        TEngine e(FixedScenario());
        TBytes r = e.Send(c.frame);
        ASSERT_EQ(r.size(), c.replyLength) << c.name;
        if (c.replyLength == 1) EXPECT_EQ(r[0], SimPrompt) << c.name;
        else EXPECT_TRUE(ParityOk(r, c.replyLength)) << c.name;
    }
}

TEST(SimProtocol, RefusesBadParityUnknownCommandsAndUnfinishedFrames) {
    struct Case {
        const char* name;
        TBytes bytes;
        TSimModel model;
    };
    // Frame supplies correct parity, so the rows built with it are refused for their content: an
    // unknown block, a command the model lacks, a sector out of range or a date that does not
    // exist.
    const Case cases[] = {
        {"bad parity", {0xC2, 0xC3}, TSimModel::KB16},
        {"unknown command", {0x41}, TSimModel::KB16},
        {"unknown header block", Frame({0xC3, 0x07}), TSimModel::KB16},
        {"GV block on a KB16", Frame({0xC3, 0x06, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}), TSimModel::KB16},
        {"sector on a KB16", Frame({0xC9, 0x01}), TSimModel::KB16},
        {"sector beyond the last", Frame({0xC9, 0x09}), TSimModel::GV},
        {"clock of 31 April", Frame({0xC1, 24, 4, 31, 1, 0, 10, 0, 0, 0, 0}), TSimModel::KB16},
        {"unfinished frame", {0xC4, 0x00}, TSimModel::KB16},
    };
    for (const Case& c : cases) {
        TEngine e(FixedScenario(c.model));
        TBytes r = e.Send(c.bytes, 1.2);  // past the frame time-out
        // The comparison is with the whole output of 1.2 s, so a second refusal for the same bytes
        // would also fail.
        EXPECT_EQ(r, TBytes{SimRefusal}) << c.name;
        // The logger still answers the next command.
        EXPECT_EQ(e.Send(Frame({0xC0})).size(), 11u) << c.name;
    }
}

TEST(SimProtocol, PromptsEvery225msWhileIdleButNotInsideAFrame) {
    TSimProtocolOptions o;  // prompts on
    TEngine e(FixedScenario(), o);
    TBytes idle = e.Wait(1.0);
    EXPECT_EQ(idle, TBytes(4, SimPrompt));  // at 225, 450, 675, 900 ms

    // 0.9 s would hold four prompts on an idle line, so the empty result shows that the open frame
    // holds them back.
    TBytes half = e.Send({0xC0}, 0.9);     // half a frame: the logger waits quietly
    EXPECT_TRUE(half.empty());
    // The second 0xC0 is the parity of the one-byte command and completes the frame.
    TBytes r = e.Send({0xC0}, 0.01);
    ASSERT_EQ(r.size(), 12u);               // reply and its trailing prompt
    EXPECT_EQ(r.back(), SimPrompt);

    o.IdlePrompts = false;
    TEngine quiet(FixedScenario(), o);
    EXPECT_TRUE(quiet.Wait(1.0).empty());
}

TEST(SimProtocol, MemoryReadsEchoTheAddressAndWrapThroughTheTop) {
    TEngine e(FixedScenario(TSimModel::KB16, 3));
    // Reading the logger directly gives a reference that does not pass through the protocol
    // engine.
    const TSimLogger& l = e.Logger;
    TBytes r = e.Send(MemoryFrame(0x2A00, 0x2A40));
    ASSERT_EQ(r.size(), 67u);
    EXPECT_EQ(r[0], 0x2A);  // an echo that looks like a prompt
    EXPECT_EQ(r[1], 0x00);
    // Two address bytes in front and one parity byte behind are cut off before comparing.
    EXPECT_EQ(TBytes(r.begin() + 2, r.end() - 1), l.ReadMemory(0x2A00, 64));

    // [0xFFF0, 0x0010) is 32 bytes through 65536; [0xFE00, 0) ends at the top.
    r = e.Send(MemoryFrame(0xFFF0, 0x0010));
    ASSERT_EQ(r.size(), 2u + 32 + 1);
    EXPECT_TRUE(ParityOk(r, r.size()));
    TBytes top = l.ReadMemory(0xFFF0, 16), bottom = l.ReadMemory(0, 16);
    EXPECT_TRUE(std::equal(top.begin(), top.end(), r.begin() + 2));
    // The bytes from address 0 follow the two address bytes and the 16 bytes from the top, so they
    // begin at 18.
    EXPECT_TRUE(std::equal(bottom.begin(), bottom.end(), r.begin() + 18));
    // An end of 0x10000 means the top of memory: 0x10000 - 0xFE00 is 512 bytes.
    EXPECT_EQ(e.Send(MemoryFrame(0xFE00, 0x10000)).size(), 2u + 512 + 1);

    // Addresses 0-159 are the header as C2 and C5 report it.
    TBytes h = e.Header();
    r = e.Send(MemoryFrame(0, 160));
    EXPECT_EQ(TBytes(r.begin() + 2, r.end() - 1), h);
}

TEST(SimProtocol, HeaderWritesShowInTheHeaderAndPresetTheCounters) {
    TEngine e(FixedScenario(TSimModel::KB16));
    // Block 0 fills header bytes 0 to 11: the number 42, then 11 characters. The trailing space in
    // the text is needed to make up that length.
    TBytes block0 = {0xC3, 0x00, 42};
    for (char c : std::string("NORTH WELL ")) block0.push_back(uint8_t(c));
    EXPECT_EQ(e.Send(Frame(block0)), TBytes{SimPrompt});
    TBytes h = e.Header();
    EXPECT_EQ(h[0], 42);
    EXPECT_EQ(std::string(h.begin() + 1, h.begin() + 12), "NORTH WELL ");

    // Block 2 presets the strobe counter of a four-byte strobe logger.
    TSimScenario sc = FixedScenario();
    sc.StrobeBytes = 4;
    TEngine s(sc);
    TBytes block2 = Frame({0xC3, 0x02, 0, 0, 0, 0, 0, 12, 34, 56, 78, 0});
    EXPECT_EQ(s.Send(block2), TBytes{SimPrompt});
    // Each byte holds two decimal digits, so 12, 34, 56, 78 reads as 12345678.
    EXPECT_EQ(s.Logger.Recorder().StrobeCount(), 12345678u);
    h = s.Header();
    // The digits stand at index 5 of the block's data and show at header byte 37, so block 2
    // begins at byte 32.
    EXPECT_EQ(TBytes(h.begin() + 37, h.begin() + 41), (TBytes{12, 34, 56, 78}));

    // Generation-2 configuration blocks 5 and 6 land on bytes 80-91 and 96-111.
    TEngine g(FixedScenario(TSimModel::GZ));
    TBytes b5 = {0xC3, 0x05};
    // The values 1 to 12 are all different, so a byte stored in the wrong place shows.
    for (int i = 0; i < 12; ++i) b5.push_back(uint8_t(i + 1));
    EXPECT_EQ(g.Send(Frame(b5)), TBytes{SimPrompt});
    h = g.Header();
    for (int i = 0; i < 12; ++i) EXPECT_EQ(h[80 + i], i + 1);
}

TEST(SimProtocol, AuxiliaryPowerFollowsBit6OfTheParameter) {
    TEngine e(FixedScenario());
    // Switching on comes first, so the later check proves that the bit is cleared and was not just
    // never set.
    e.Send(Frame({0xCC, 0x40}));
    EXPECT_TRUE(e.Header()[29] & 0x40);
    e.Send(Frame({0xCC, 0x00}));
    EXPECT_FALSE(e.Header()[29] & 0x40);
}

TEST(SimProtocol, NotepadBlocksLandAtTheNotepadAddress) {
    TEngine e(FixedScenario(TSimModel::KB16));
    TBytes pad(512);
    for (int i = 0; i < 512; ++i) pad[i] = uint8_t(i * 7 + 3);
    for (int b = 0; b < 32; ++b) {
        // Each command reaches 16 blocks of 16 bytes, so the upper half needs 0xC8 with the number
        // starting again at 0. Block 20, for example, goes out as 0xC8 with number 4 and carries
        // bytes 320 to 335.
        TBytes f = {uint8_t(b < 16 ? 0xC7 : 0xC8), uint8_t(b < 16 ? b : b - 16)};
        f.insert(f.end(), pad.begin() + b * 16, pad.begin() + b * 16 + 16);
        ASSERT_EQ(e.Send(Frame(f)), TBytes{SimPrompt}) << b;
    }
    TBytes h = e.Header();
    // The notepad begins on the 256-byte page after the one named in header byte 31. Here that
    // byte is 0xFD, which gives 0xFE00, and the 512 bytes run exactly to the top of memory.
    const int at = ((h[31] + 1) % 256) * 256;
    EXPECT_EQ(at, 0xFE00);
    TBytes r = e.Send(MemoryFrame(at, at + 512));
    EXPECT_EQ(TBytes(r.begin() + 2, r.end() - 1), pad);
}

TEST(SimProtocol, Generation2NotepadSurvivesARestartOnlyWhenCopied) {
    for (bool copy : {false, true}) {
        TEngine e(FixedScenario(TSimModel::GV));
        // A notepad has 32 blocks, so 33 is 32 + 1. It lies 512 + 16 bytes above 0xF800, at
        // 0xFA10.
        TBytes f = {0xC7, 33};  // notepad 1, block 1
        for (int i = 0; i < 16; ++i) f.push_back(uint8_t(0x10 + i));
        ASSERT_EQ(e.Send(Frame(f)), TBytes{SimPrompt});
        if (copy) ASSERT_EQ(e.Send(Frame({0xD3})), TBytes{SimPrompt});
        // The restart must come after the optional copy, since the test compares what it leaves
        // behind in the two cases.
        ASSERT_EQ(e.Send(Frame({0xCE})), TBytes{SimPrompt});
        const int at = 0xF800 + 512 + 16;
        TBytes r = e.Send(MemoryFrame(at, at + 16));
        // Index 2 is the first data byte after the echoed address; 0xFF means the block reads as
        // blank.
        EXPECT_EQ(r[2], copy ? 0x10 : 0xFF) << (copy ? "copied" : "not copied");
    }
}

TEST(SimProtocol, ClockRunsFromTheValueWrittenAndRestartsTheRecording) {
    TEngine e(FixedScenario(TSimModel::KB16, 5));
    TBytes before = e.Header();
    // The old recording must be well past address 1000, otherwise the small end address checked
    // below would not prove a restart.
    ASSERT_GT(Get16(before, 46), 1000);
    // 2025-06-30 23:59:58, next recording at 00:00:00.
    TBytes ack = e.Send(Frame({0xC1, 25, 6, 30, 1, 0, 23, 0, 59, 0, 58}));
    ASSERT_EQ(ack, TBytes{SimPrompt});
    // Three seconds after 23:59:58 is 00:00:01 on the next day, which rolls over the month as
    // well. The second is checked as a range because the sends move the clock too.
    e.Wait(3.0);
    TBytes c = e.Send(Frame({0xC0}));
    ASSERT_EQ(c.size(), 11u);
    EXPECT_EQ(TBytes(c.begin(), c.begin() + 3), (TBytes{25, 7, 1}));
    EXPECT_EQ(c[5], 0);  // hour
    EXPECT_EQ(c[7], 0);  // minute
    EXPECT_GE(c[9], 1);
    EXPECT_LE(c[9], 2);
    // The memory holds only the new recording: start stamp of 1 July 00:00:00 and one record.
    TBytes h = e.Header();
    EXPECT_EQ(Get16(h, 44), 160);
    TBytes m = e.Logger.ReadMemory(160, 5);
    // Each stamp byte has its top bit set over the plain value: 0x87 is month 7, 0x81 is day 1,
    // and 0x80 is zero.
    EXPECT_EQ(m, (TBytes{0x87, 0x81, 0x80, 0x80, 0x80}));
    // The end address is the 160 header bytes plus the five-byte stamp and a four-byte record,
    // 169.
    EXPECT_EQ(Get16(h, 46), 160 + 5 + 4);
}

TEST(SimProtocol, AdministratorNotepadWritesReadsAndClears) {
    TEngine e(FixedScenario());
    // The two addresses 0x0008 and 0x000C span the four letters, with the end excluded.
    TBytes w = {0xD1, 0x00, 0x08, 0x00, 0x0C, 'a', 'b', 'c', 'd'};
    EXPECT_EQ(e.Send(Frame(w)), TBytes{SimPrompt});
    // The read starts two bytes early and ends two bytes late, so the 0xFF on both sides shows
    // that the write stayed within its range.
    TBytes r = e.Send(Frame({0xD2, 0x00, 0x06, 0x00, 0x0E}));
    EXPECT_EQ(TBytes(r.begin() + 2, r.end() - 1), (TBytes{0xFF, 0xFF, 'a', 'b', 'c', 'd', 0xFF, 0xFF}));
    EXPECT_EQ(e.Send(Frame({0xD0, 0x01})), TBytes{SimPrompt});
    r = e.Send(Frame({0xD2, 0x00, 0x08, 0x00, 0x0C}));
    EXPECT_EQ(TBytes(r.begin() + 2, r.end() - 1), TBytes(4, 0xFF));
}

TEST(SimProtocol, WireTimeSpreadsAReplyOver11BitsPerByte) {
    TSimProtocolOptions o = TEngine::Quiet();
    // 11 bits at 9600 baud take about 1.15 ms. In 80 ms about 69 bytes pass, two of them the
    // command, so some 67 reply bytes have arrived; the limits of 60 and 81 leave room for the
    // polling step.
    o.ByteTime = 11.0 / 9600;
    TEngine e(FixedScenario(), o);
    // Two command bytes in, 81 reply bytes out: about 95 ms at 9600 baud.
    TBytes early = e.Send(Frame({0xC2}), 0.080);
    EXPECT_LT(early.size(), 81u);
    EXPECT_GT(early.size(), 60u);
    // 80 ms and 30 ms together exceed the 95 ms needed, so the rest of the reply must be there.
    TBytes rest = e.Wait(0.03);
    EXPECT_EQ(early.size() + rest.size(), 81u);
}

TEST(SimProtocol, FaultsAreSeededAndDoWhatTheySay) {
    // Runs 20 clock requests on a new engine, so the fault sequence starts afresh each time. The
    // 0.6 s per request leaves room for a reply delayed by 300 ms.
    auto run = [](const TSimFaults& f) {
        TSimProtocolOptions o = TEngine::Quiet();
        o.Faults = f;
        TEngine e(FixedScenario(), o);
        std::vector<TBytes> replies;
        for (int i = 0; i < 20; ++i) replies.push_back(e.Send(Frame({0xC0}), 0.6));
        return replies;
    };
    TSimFaults mixed = ParseFaults("seed=5,parity=0.2,drop=0.2,prompts=0.2,delay=0.2,delayms=300,refuse=0.1");
    EXPECT_EQ(run(mixed), run(mixed));  // same seed, same faults
    mixed.Seed = 6;
    EXPECT_NE(run(mixed), run(ParseFaults("seed=5,parity=0.2,drop=0.2,prompts=0.2,delay=0.2,refuse=0.1")));

    // A rate of 1 hits every reply, so each loop can check all 20. Bad parity keeps the length of
    // 11, while a drop loses exactly one byte.
    for (const TBytes& r : run(ParseFaults("parity=1"))) {
        ASSERT_EQ(r.size(), 11u);
        EXPECT_FALSE(ParityOk(r, 11));
    }
    for (const TBytes& r : run(ParseFaults("drop=1"))) EXPECT_EQ(r.size(), 10u);
    for (const TBytes& r : run(ParseFaults("refuse=1"))) EXPECT_EQ(r, TBytes{SimRefusal});
    for (const TBytes& r : run(ParseFaults("prompts=1"))) {
        // Whatever exceeds the 11 reply bytes must be prompts in front; behind them the reply is
        // intact.
        size_t stars = r.size() - 11;
        EXPECT_GE(stars, 1u);
        EXPECT_LE(stars, 3u);
        EXPECT_EQ(TBytes(r.begin(), r.begin() + long(stars)), TBytes(stars, SimPrompt));
        EXPECT_TRUE(ParityOk(TBytes(r.begin() + long(stars), r.end()), 11));
    }
    {
        TSimProtocolOptions o = TEngine::Quiet();
        o.Faults = ParseFaults("delay=1,delayms=300");
        TEngine e(FixedScenario(), o);
        // Nothing may appear before 300 ms. The further 0.1 s brings the total to 350 ms, when the
        // whole reply is out.
        EXPECT_TRUE(e.Send(Frame({0xC0}), 0.25).empty());
        EXPECT_EQ(e.Wait(0.1).size(), 11u);
    }
    {
        TSimProtocolOptions o = TEngine::Quiet();
        o.Faults = ParseFaults("disconnect=1");
        TEngine e(FixedScenario(), o);
        EXPECT_TRUE(e.Send(Frame({0xC0})).empty());
        // The engine itself sends nothing and only raises this request.
        EXPECT_TRUE(e.Protocol.DisconnectRequested());
    }
    // The three refused texts are a rate above 1, an unknown fault name and a name without a
    // value.
    EXPECT_THROW(ParseFaults("parity=2"), std::runtime_error);
    EXPECT_THROW(ParseFaults("noise=0.1"), std::runtime_error);
    EXPECT_THROW(ParseFaults("parity"), std::runtime_error);
}

}  // namespace
