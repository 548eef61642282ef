// The talk algorithm against the scripted in-process port: prompts before and
// after replies, refusals, parity retries, time-outs and the send timing settings.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "FakeLogger.h"
#include "logger/link/LoggerFraming.h"
#include "logger/link/ScriptedLoggerPort.h"
#include "support/RecordingObservers.h"

namespace {

const TBytes ReadHeaderFrame = {0xC2, 0xC2};

TBytes BadReply();
TBytes Stars(int n) { return TBytes(size_t(n), '*'); }
TBytes Cat(TBytes a, const TBytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
// An 11-byte reply with its parity byte. (Prompts cancel out in pairs in the
// parity, so a reply much shorter than the prompts before it could pass by chance.)
const TBytes Reply = WithParity({0x10, 0x21, 0x32, 0x43, 0x54, 0x65, 0x76, 0x87, 0x98, 0xA9, 0xBA});

TBytes BadReply() {
    TBytes bad = Reply;
    bad.back() ^= 1;
    return bad;
}

class TalkTest : public ::testing::Test {
protected:
    void SetUp() override {
        logger.SetPort(&port);
        logger.Initialize();
        logger.GlobalCOMTimeOut = 0.08;
        logger.MaxXORRetries = 2;
        logger.SetObserver(&observer);
    }
    // Every frame (two bytes here) is answered with `answer`.
    void AnswerAlways(const TBytes& answer) {
        port.Responder = [answer](const TBytes& w) -> std::optional<TBytes> {
            if (w.size() < 2) return std::nullopt;
            return answer;
        };
    }
    // Frames are answered in turn from `answers`, the last one repeating.
    void AnswerInTurn(std::vector<TBytes> answers) {
        port.Responder = [answers, n = size_t(0)](const TBytes& w) mutable
            -> std::optional<TBytes> {
            if (w.size() < 2) return std::nullopt;
            return answers[std::min(n++, answers.size() - 1)];
        };
    }
    int FullTalk(const TBytes& frame, int expected) {
        error.clear();
        return logger.Talk(frame, input, extra, expected, error, true, true);
    }

    TScriptedLoggerPort port;
    TRecordingLinkObserver observer;  // outlives the logger
    TLoggerFraming logger;
    TBytes input, extra;
    std::string error;
};

TEST_F(TalkTest, ReplyFramingCases) {
    struct Case {
        const char* name;
        TBytes answer;
        int result;
        TBytes input;
        TBytes extra;
        size_t frames;
    };
    const Case cases[] = {
        {"plain reply", Reply, crOK, Reply, {}, 1},
        {"three leading prompts pass at offset 3", Cat(Stars(3), Reply), crOK, Reply, {}, 1},
        {"eight leading prompts are the most skipped", Cat(Stars(8), Reply), crOK, Reply, {}, 1},
        {"extra bytes follow the reply", Cat(Reply, {'*', 0x77}), crOK,
         Cat(Reply, {'*', 0x77}), {'*', 0x77}, 1},
        // Nine prompts: every offset fails, each attempt is retried, the best bytes
        // (the first reply length + 1) come back.
        {"nine leading prompts fail parity", Cat(Stars(9), Reply), crXORFailed, Cat(Stars(9), {0x10, 0x21, 0x32, 0x43}), {}, 3},
        {"bad parity", BadReply(), crXORFailed, BadReply(), {}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TScriptedLoggerPort fresh;
        logger.SetPort(&fresh);
        fresh.Responder = [a = c.answer](const TBytes&) { return std::optional<TBytes>(a); };
        EXPECT_EQ(FullTalk(ReadHeaderFrame, int(Reply.size())), c.result);
        EXPECT_EQ(input, c.input);
        EXPECT_EQ(extra, c.extra);
        EXPECT_EQ(fresh.Frames().size(), c.frames);
        for (const TBytes& f : fresh.Frames()) EXPECT_EQ(f, ReadHeaderFrame);
    }
}

TEST_F(TalkTest, ParityFailureThenGoodReplyIsRetried) {
    TBytes bad = Reply;
    bad.back() ^= 1;
    AnswerInTurn({bad, Reply});
    EXPECT_EQ(FullTalk(ReadHeaderFrame, int(Reply.size())), crOK);
    EXPECT_EQ(input, Reply);
    EXPECT_EQ(port.Frames().size(), 2u);
    EXPECT_EQ(logger.XORFailures(), 1);
}

// The observer hears every piece of the talk log as it is written, and the counts
// of each talk when it ends: parity failures + time-outs, time-outs, parity
// failures, refusals.
TEST_F(TalkTest, ObserverHearsTheTalkLogAndTheCountsOfEachTalk) {
    logger.LogDiagnostics = true;
    AnswerInTurn({BadReply(), Reply});
    EXPECT_EQ(FullTalk(ReadHeaderFrame, int(Reply.size())), crOK);
    EXPECT_EQ(observer.TalkLog, logger.TalkLog());
    EXPECT_NE(observer.TalkLog.find("Talk Result=crOK"), std::string::npos);
    using S = TRecordingLinkObserver::TStatistics;
    EXPECT_EQ(observer.Statistics, (std::vector<S>{{1, 0, 1, 0}}));

    port.Responder = [](const TBytes&) { return std::optional<TBytes>(TBytes{}); };
    EXPECT_EQ(FullTalk(ReadHeaderFrame, int(Reply.size())), crTimedOut);
    EXPECT_EQ(observer.Statistics.back(), (S{3, 3, 0, 0}));
    EXPECT_EQ(observer.GlobalTimeOuts, 1);
    EXPECT_EQ(observer.TalkLog, logger.TalkLog());

    // Without diagnostics nothing is logged, but the counts still come.
    logger.LogDiagnostics = false;
    const std::string logged = observer.TalkLog;
    AnswerAlways(Reply);
    EXPECT_EQ(FullTalk(ReadHeaderFrame, int(Reply.size())), crOK);
    EXPECT_EQ(observer.TalkLog, logged);
    EXPECT_EQ(observer.Statistics.size(), 3u);
}

TEST_F(TalkTest, NoAnswerTimesOutAfterAllRetries) {
    EXPECT_EQ(FullTalk(ReadHeaderFrame, 81), crTimedOut);
    EXPECT_EQ(port.AllWritten().size(), 6u);  // MaxXORRetries + 1 frames of 2 bytes
    EXPECT_EQ(observer.GlobalTimeOuts, 1);
    EXPECT_NE(error.find("Talk Result=crGlobalTimeOut"), std::string::npos);
    EXPECT_NE(error.find("COMOutput=C2C2"), std::string::npos);
}

TEST_F(TalkTest, MaxXORRetriesZeroMakesOneAttempt) {
    logger.MaxXORRetries = 0;
    EXPECT_EQ(FullTalk(ReadHeaderFrame, 6), crTimedOut);
    EXPECT_EQ(port.AllWritten().size(), 2u);

    TBytes bad = Reply;
    bad.back() ^= 1;
    TScriptedLoggerPort second;
    logger.SetPort(&second);
    second.Responder = [bad](const TBytes&) { return std::optional<TBytes>(bad); };
    EXPECT_EQ(FullTalk(ReadHeaderFrame, int(Reply.size())), crXORFailed);
    EXPECT_EQ(second.Frames().size(), 1u);
}

TEST_F(TalkTest, MixedFailuresMakeAtMostTwiceTheRetriesAttempts) {
    // Parity failures and time-outs alternate: the talk ends when either count
    // passes the limit, after at most 2 * (MaxXORRetries + 1) - 1 attempts.
    TBytes bad = Reply;
    bad.back() ^= 1;
    int n = 0;
    port.Responder = [&](const TBytes&) -> std::optional<TBytes> {
        return (n++ % 2 == 0) ? std::optional<TBytes>(bad) : std::optional<TBytes>(TBytes{});
    };
    EXPECT_EQ(FullTalk(ReadHeaderFrame, int(Reply.size())), crXORFailed);
    EXPECT_EQ(port.AllWritten().size(), 10u);  // five frames
}

TEST_F(TalkTest, RefusedAcknowledgementIsResentThenMarkedFailed) {
    logger.GlobalCOMTimeOut = 0.5;
    AnswerAlways({'?'});
    EXPECT_EQ(logger.Talk({0xCE, 0xCE}, input, 1), crXORFailed);
    // Attempt 1: sent, refused, resent after 225 ms, refused again -> failed.
    // Attempts 2 and 3: refused at once (the refusal count is kept per talk).
    EXPECT_EQ(port.Frames().size(), 4u);
    EXPECT_EQ(logger.QuestionMarksFound(), 1);
    EXPECT_EQ(observer.Beeps, 3);
}

TEST_F(TalkTest, RefusedOnceThenAcknowledged) {
    logger.GlobalCOMTimeOut = 0.5;  // the resend waits 225 ms within the attempt
    AnswerInTurn({{'?'}, {0x06}});
    EXPECT_EQ(logger.Talk({0xCE, 0xCE}, input, 1), crOK);
    EXPECT_EQ(input, TBytes{0x06});
    EXPECT_EQ(port.Frames().size(), 2u);
    EXPECT_EQ(logger.XORFailures(), 0);
}

// The logger acknowledges with its prompt character, so an idle prompt that crossed
// the frame on the line looks like an acknowledgement. The refusal that follows it a
// moment later must still be seen: the command was not carried out.
TEST_F(TalkTest, APromptThatCrossedTheFrameIsNotTakenForTheAcknowledgement) {
    logger.GlobalCOMTimeOut = 0.5;
    logger.MaxXORRetries = 0;
    port.Responder = [this](const TBytes& w) -> std::optional<TBytes> {
        if (w.size() < 2) return std::nullopt;
        port.FeedLater({'?'});
        return TBytes{'*'};
    };
    EXPECT_EQ(logger.Talk({0xCE, 0xCE}, input, 1), crXORFailed);

    // A prompt and then the logger's own acknowledgement is a success.
    port.Responder = [this](const TBytes& w) -> std::optional<TBytes> {
        if (w.size() < 2) return std::nullopt;
        port.FeedLater({'*'});
        return TBytes{'*'};
    };
    EXPECT_EQ(logger.Talk({0xCE, 0xCE}, input, 1), crOK);
}

TEST_F(TalkTest, RefusalAfterLeadingPromptsIsSeenWithinStarLatency) {
    // With StarLatency 1 the handler looks at two bytes: "*?" is a refusal.
    logger.SetLatency(100);
    logger.GlobalCOMTimeOut = 0.5;
    AnswerInTurn({{'*', '?'}, Reply});
    EXPECT_EQ(FullTalk(ReadHeaderFrame, int(Reply.size())), crOK);
    EXPECT_EQ(port.Frames().size(), 2u);
    EXPECT_EQ(logger.QuestionMarksFound(), 1);
}

TEST_F(TalkTest, StarLatencyDelaysAcknowledgements) {
    struct Case {
        int latency;
        int starLatency;
        TBytes answer;
        int result;
    };
    const Case cases[] = {
        {675, 4, {0x06}, crTimedOut},               // needs 5 bytes
        {675, 4, {0x06, '*', '*', '*', '*'}, crOK},  // 5 bytes arrived
        {0, 0, {0x06}, crOK},                       // first byte is enough
        {-5, 0, {0x06}, crOK},
        {224, 1, {0x06}, crTimedOut},
        {225, 2, {0x06, '*', '*'}, crOK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.latency);
        logger.SetLatency(c.latency);
        EXPECT_EQ(logger.StarLatency(), c.starLatency);
        TScriptedLoggerPort fresh;
        logger.SetPort(&fresh);
        fresh.Responder = [a = c.answer](const TBytes&) { return std::optional<TBytes>(a); };
        logger.MaxXORRetries = 0;
        EXPECT_EQ(logger.Talk({0xCD, 0xCD}, input, 1), c.result);
    }
}

TEST_F(TalkTest, BytePeriodFollowsTheBaudRate) {
    port.SetBaudRate(9600);
    logger.SetInterCharacterDelay(10);
    EXPECT_EQ(logger.BytePeriod(), 11);
    logger.SetBytePeriod(20);
    EXPECT_EQ(logger.InterCharacterDelay(), 19);
    port.SetBaudRate(2400);  // Round(4.583) = 5
    EXPECT_EQ(logger.BytePeriod(), 24);
}

TEST_F(TalkTest, InterCharacterDelaySendsOneByteAtATime) {
    port.Responder = [](const TBytes& w) -> std::optional<TBytes> {
        if (w.size() < 6) return std::nullopt;
        return TBytes{0x06};
    };
    logger.SetInterCharacterDelay(1);
    const TBytes frame = TLoggerFrameFormat::MakeFrame(0xC4, {0x00, 0x00, 0x00, 0x40});
    EXPECT_EQ(logger.Talk(frame, input, 1), crOK);
    EXPECT_EQ(port.WriteCalls(), 6);
    EXPECT_EQ(port.AllWritten(), frame);

    TScriptedLoggerPort block;
    logger.SetPort(&block);
    block.Responder = [](const TBytes&) { return std::optional<TBytes>(TBytes{0x06}); };
    logger.SetInterCharacterDelay(0);
    EXPECT_EQ(logger.Talk(frame, input, 1), crOK);
    EXPECT_EQ(block.WriteCalls(), 1);
}

TEST_F(TalkTest, WaitForStarToSendSendsAfterAPrompt) {
    logger.WaitForStarToSend = true;
    logger.GlobalCOMTimeOut = 0.5;
    port.PromptPeriodMs = 20;
    AnswerAlways(Reply);
    EXPECT_EQ(FullTalk(ReadHeaderFrame, int(Reply.size())), crOK);
    EXPECT_EQ(input.size(), Reply.size());
    EXPECT_TRUE(std::equal(Reply.begin(), Reply.end(), input.begin()));
    EXPECT_EQ(port.Frames().size(), 1u);

    // Without prompts nothing is sent.
    TScriptedLoggerPort silent;
    logger.SetPort(&silent);
    logger.GlobalCOMTimeOut = 0.05;
    EXPECT_EQ(FullTalk(ReadHeaderFrame, 6), crTimedOut);
    EXPECT_TRUE(silent.AllWritten().empty());
}

TEST_F(TalkTest, WaitForTrailingStarNeedsAPromptAfterTheReply) {
    logger.WaitForTrailingStar = true;
    logger.MaxXORRetries = 0;
    AnswerAlways(Reply);
    EXPECT_EQ(FullTalk(ReadHeaderFrame, int(Reply.size())), crTimedOut);

    TScriptedLoggerPort prompting;
    logger.SetPort(&prompting);
    prompting.Responder = [](const TBytes&) { return std::optional<TBytes>(Cat(Reply, {'*'})); };
    EXPECT_EQ(FullTalk(ReadHeaderFrame, int(Reply.size())), crOK);
    EXPECT_EQ(extra, TBytes{'*'});
}

// A reply that lost a byte on the line is completed by the logger's next prompt: the
// idle one after a pause, or the one a logger sends at once after every reply. When
// the lost byte was "*" itself, the prompt stands in for it and the parity passes.
TEST_F(TalkTest, APromptNeverStandsInForALostByte) {
    const TBytes withStar = WithParity({0x10, 0x2A, 0x2A, 0x43, 0x54, 0x65, 0x76, 0x87, 0x98, 0xA9});
    TBytes lostStar = withStar;
    lostStar.erase(lostStar.begin() + 1);
    // A sound reply whose own parity byte is "*".
    TBytes endsInStar = {0x10, 0x21, 0x32, 0x43};
    endsInStar.push_back(uint8_t(0x2A ^ 0x10 ^ 0x21 ^ 0x32 ^ 0x43));
    endsInStar = WithParity(endsInStar);
    ASSERT_EQ(endsInStar.back(), '*');
    // Answers that pass parity, end in "*", and differ from one read to the next.
    auto changing = [](uint8_t first) {
        TBytes r = {first, 0x11, 0x22};
        r.push_back(uint8_t(0x2A ^ first ^ 0x11 ^ 0x22));
        return WithParity(r);
    };
    const TBytes star = {'*'};
    struct Case {
        const char* name;
        bool trailingPrompts;         // the logger sends "*" right after each reply
        std::vector<TBytes> answers;  // in turn, the last repeating
        int result;
        TBytes input;
        size_t frames;
    };
    const Case cases[] = {
        // Idle prompts only, after a pause.
        {"a reply completed by the idle prompt after a pause is read again", false,
         {lostStar, lostStar, withStar}, crOK, withStar, 3},
        {"a prompt before a reply that lost a star needs a second identical answer", false,
         {Cat(star, lostStar), withStar}, crOK, withStar, 2},
        {"a sound reply ending in a star is taken on its second identical read", false,
         {endsInStar}, crOK, endsInStar, 2},
        {"answers that never agree end in a parity failure", false,
         {changing(1), changing(2), changing(3), changing(4), changing(5)}, crXORFailed, {}, 4},
        // A logger that follows every reply with a prompt at once.
        {"a reply completed by the prompt that follows it is read again", true,
         {Cat(lostStar, star), Cat(lostStar, star), Cat(withStar, star)}, crOK, withStar, 3},
        {"a sound reply ending in a star is followed by its prompt and taken at once", true,
         {Cat(endsInStar, star)}, crOK, endsInStar, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        logger.Initialize();
        logger.GlobalCOMTimeOut = 0.4;
        TScriptedLoggerPort fresh;
        fresh.PromptPeriodMs = 150;
        logger.SetPort(&fresh);
        std::vector<TBytes> answers = c.answers;
        // One sound reply first shows how this logger ends its replies.
        if (c.trailingPrompts) answers.insert(answers.begin(), Cat(Reply, star));
        fresh.Responder = [answers, n = size_t(0)](const TBytes&) mutable {
            return std::optional<TBytes>(answers[std::min(n++, answers.size() - 1)]);
        };
        if (c.trailingPrompts) ASSERT_EQ(FullTalk(ReadHeaderFrame, int(Reply.size())), crOK);
        const size_t learning = fresh.Frames().size();
        const size_t expected = c.input.empty() ? 5 : c.input.size();
        EXPECT_EQ(FullTalk(ReadHeaderFrame, int(expected)), c.result);
        if (c.result == crOK) {
            ASSERT_GE(input.size(), expected);
            EXPECT_EQ(TBytes(input.begin(), input.begin() + long(expected)), c.input);
        }
        EXPECT_EQ(fresh.Frames().size() - learning, c.frames);
    }
}

TEST_F(TalkTest, PortHeldElsewhereSendsNothing) {
    port.OpenResult = poInUse;
    EXPECT_EQ(FullTalk(ReadHeaderFrame, 81), crPortAlreadyOpen);
    EXPECT_TRUE(port.AllWritten().empty());

    port.OpenResult = poFailed;  // any other open failure
    EXPECT_EQ(FullTalk(ReadHeaderFrame, 81), crUnknown);
}

TEST_F(TalkTest, TalkOpensTheClosedPortAndRaisesRTS) {
    AnswerAlways(Reply);
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(FullTalk(ReadHeaderFrame, int(Reply.size())), crOK);
    EXPECT_TRUE(port.IsOpen());
    EXPECT_TRUE(port.RTS());
    EXPECT_EQ(port.OpenCount(), 1);
    EXPECT_EQ(observer.BytesSent, 2u);
    EXPECT_EQ(observer.BytesReceived, Reply.size());
}

TEST_F(TalkTest, CancelEndsTheTalkAndStaysUntilTheOperationEnds) {
    // The cancel comes from another thread after a real pause, so this talk waits
    // in real time.
    port.UseRealTime();
    TCommunicationProgress& progress = logger.CommunicationProgress();
    logger.GlobalCOMTimeOut = 5;
    {
        TCommunicationOperation operation(progress);
        // The logger never answers: the cancel from another thread ends the wait.
        port.Responder = [](const TBytes&) { return std::optional<TBytes>(TBytes{}); };
        std::thread canceller([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            EXPECT_TRUE(progress.Cancel());
        });
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(FullTalk(ReadHeaderFrame, 81), crCancelled);
        canceller.join();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
        EXPECT_TRUE(logger.CommunicationCancelled());

        // It is not used up: the next talks of the operation end at once, with
        // nothing sent, although the logger would answer them.
        AnswerAlways(Reply);
        const size_t written = port.AllWritten().size();
        EXPECT_EQ(FullTalk(ReadHeaderFrame, int(Reply.size())), crCancelled);
        EXPECT_EQ(logger.RawTalk(ReadHeaderFrame, input, 1000, int(Reply.size())), crCancelled);
        std::string packetError, diagnostics;
        EXPECT_EQ(logger.TalkWithPackets(ReadHeaderFrame, input, packetError, diagnostics, 81),
                  crCancelled);
        EXPECT_EQ(port.AllWritten().size(), written);
        EXPECT_TRUE(logger.CommunicationCancelled());
        // Initialize (a link set up again within the operation) keeps it too.
        logger.Initialize();
        EXPECT_EQ(FullTalk(ReadHeaderFrame, int(Reply.size())), crCancelled);
    }
    // The next operation starts uncancelled.
    EXPECT_FALSE(logger.CommunicationCancelled());
    TCommunicationOperation next(progress);
    EXPECT_FALSE(logger.CommunicationCancelled());
    EXPECT_EQ(FullTalk(ReadHeaderFrame, int(Reply.size())), crOK);

    // Not accepted while cancelling is not allowed.
    logger.CommunicationProgress().SetCommunicationCanBeCancelled(false);
    EXPECT_FALSE(progress.Cancel());
    EXPECT_FALSE(logger.CommunicationCancelled());
    EXPECT_EQ(FullTalk(ReadHeaderFrame, int(Reply.size())), crOK);
}

TEST_F(TalkTest, RawTalkReturnsWhateverArrived) {
    AnswerAlways({'?', '*', 0x01});
    logger.WaitForStarToSend = true;
    EXPECT_EQ(logger.RawTalk({0xCA, 0xCA}, input, 50, 3), crOK);
    EXPECT_EQ(input, (TBytes{'?', '*', 0x01}));
    EXPECT_TRUE(logger.WaitForStarToSend);  // restored
    EXPECT_EQ(logger.RawTalk({0xCA, 0xCA}, input, 30, 10), crTimedOut);
    EXPECT_EQ(input.size(), 3u);  // partial data is returned
}

TEST_F(TalkTest, TalkLogTexts) {
    logger.LogDiagnostics = true;
    AnswerAlways(Cat(Stars(3), Reply));
    EXPECT_EQ(FullTalk(ReadHeaderFrame, int(Reply.size())), crOK);
    const std::string& log = logger.TalkLog();
    for (const char* text :
         {"COMOutput=C2C2\r\n", "  XORFailures=0\r\n", "  TimeOuts=0\r\n",
          "  DataStream=2A2A2A1021324354" , "  DataStream.Size=15\r\n",
          "  ExpectedReturnSize=12\r\n",
          "  The input com stream failed the XOR checksum with a offset of 0.  \r\n",
          "  The input com stream passed the XOR checksum with a offset of 3.  \r\n",
          "  COMInput=1021324354", "  ExtraBytesStream.Size=0\r\n", ">C2 C2 \r\n",
          "Talk Result=crOK\r\n"})
        EXPECT_NE(log.find(text), std::string::npos) << text;

    logger.ClearTalkLog();
    TScriptedLoggerPort nine;
    logger.SetPort(&nine);
    logger.MaxXORRetries = 0;
    nine.Responder = [](const TBytes&) { return std::optional<TBytes>(Cat(Stars(9), Reply)); };
    EXPECT_EQ(FullTalk(ReadHeaderFrame, int(Reply.size())), crXORFailed);
    EXPECT_NE(logger.TalkLog().find("a offset of 8.  "), std::string::npos);
    EXPECT_NE(logger.TalkLog().find("Talk Result=crXORFailed"), std::string::npos);

    logger.ClearTalkLog();
    TScriptedLoggerPort silent;
    logger.SetPort(&silent);
    EXPECT_EQ(FullTalk(ReadHeaderFrame, 6), crTimedOut);
    EXPECT_NE(logger.TalkLog().find("The TalkTalk( function timed out trying to communicate  "
                                    "with the data logger. "),
              std::string::npos);
    EXPECT_NE(logger.TalkLog().find("Talk Result=crGlobalTimeout"), std::string::npos);
}

TEST_F(TalkTest, ShortOffsetsAreNotTriedWhenTooFewBytesArrived) {
    // Sixteen bytes for a twelve-byte reply: offsets up to 4 can be tried, 5-8 cannot.
    logger.LogDiagnostics = true;
    logger.MaxXORRetries = 0;
    TBytes bad = Cat(Stars(2), Reply);
    bad[4] ^= 0xFF;
    AnswerAlways(Cat(bad, {1, 2}));
    EXPECT_EQ(FullTalk(ReadHeaderFrame, int(Reply.size())), crXORFailed);
    EXPECT_NE(logger.TalkLog().find("not enough data:5 6 7 8"), std::string::npos);
}

TEST(XORParity, ChecksOfStreams) {
    EXPECT_EQ(TLoggerFrameFormat::GenerateXORParityCheck({0xC4, 0x00, 0x00, 0x00, 0x40}), 0x84);
    EXPECT_TRUE(TLoggerFrameFormat::DataXORCheck({0x01, 0x02, 0x03}));
    EXPECT_FALSE(TLoggerFrameFormat::DataXORCheck({0x01, 0x02, 0x04}));
    EXPECT_TRUE(TLoggerFrameFormat::DataXORCheck({0x00}));   // one byte compares with 0
    EXPECT_FALSE(TLoggerFrameFormat::DataXORCheck({0x06}));
    std::string checked, received, calculated;
    EXPECT_FALSE(TLoggerFrameFormat::DataXORCheck({0xAB, 0x0F, 0x00}, checked, received,
                                                  calculated));
    EXPECT_EQ(checked, "AB0F");
    EXPECT_EQ(received, "00");
    EXPECT_EQ(calculated, "A4");
    EXPECT_EQ(TLoggerFrameFormat::MakeFrame(0xC2), (TBytes{0xC2, 0xC2}));
}

}  // namespace
