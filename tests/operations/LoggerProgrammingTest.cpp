// "Program Logger" against the simulator on a pseudo-terminal: the page written,
// the logger restarted and its status read back; the refusals that write
// nothing; a KB16's own span-and-zero bytes kept.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interaction/MessageSink.h"
#include "interaction/PromptInterface.h"
#include "operations/LoggerProgramming.h"
#include "support/QtApplication.h"
#include "support/SimLink.h"
#include "tools/vestrel-sim/sim/SimServerThread.h"
#include "tools/vestrel-sim/sim/SimTime.h"

namespace {

// Each kind of message lands in its own list, so a test can check the exact text of one kind and
// that another stayed empty.
struct TSink : TMessageSink {
    std::vector<std::string> Errors, Warnings, Infos, ComErrors;
    void DisplayError(const std::string& t) override { Errors.push_back(t); }
    void DisplayWarning(const std::string& t) override { Warnings.push_back(t); }
    void DisplayInfo(const std::string& t) override { Infos.push_back(t); }
    void DisplayComError(const std::string& t) override { ComErrors.push_back(t); }
};

// Answers are used up from the front, one per question. Once the list is empty the answer is no,
// so a question the test did not plan for refuses the operation instead of letting it go ahead.
// The question is recorded before the answer is chosen, so unanswered ones count too.
struct TScriptedPrompt : TPolicyPrompt {
    std::vector<bool> Answers;
    std::vector<TQuestion> Questions;
    bool AskYesNo(const TQuestion& q) override {
        Questions.push_back(q);
        if (Answers.empty()) return false;
        const bool a = Answers.front();
        Answers.erase(Answers.begin());
        return a;
    }
};

// Sixteen different bytes, none of them zero, so an overwrite with zeros or a shift by one byte
// shows up in the comparison.
const char* const Calibration = "0102030405060708090A0B0C0D0E0F10";

// The unit number 7 and "OLD NAME" differ from the 42 and "NORTH WELL" that the tests program, so
// the header tells whether a write took place. Span and zero bytes are given to the KB16 only.
TSimScenario Scenario(TSimModel model) {
    TSimScenario sc;
    sc.Model = model;
    SimParseTime("2024-03-10 12:00:00", sc.Clock);
    sc.Days = 1;
    sc.SampleRateSec = 600;
    sc.Sectors = 4;
    sc.UnitNumber = 7;
    sc.Description = "OLD NAME";
    if (model == TSimModel::KB16) sc.SpanZero = Calibration;
    return sc;
}

TSimServerOptions Pty() {
    TSimServerOptions o;
    o.Pty = true;
    return o;
}

class TProgramFixture {
public:
    // Link is built from Sim, so Sim has to stay declared before it: members are constructed in
    // declaration order and destroyed in reverse, which also takes the link down before the
    // simulator. The link generation has to match the model.
    explicit TProgramFixture(TSimModel model)
        : Sim(Scenario(model), Pty()), Link(Sim, slPty, model == TSimModel::KB16 ? lgGen1 : lgGen2) {
        Link.Logger.Framing().GlobalCOMTimeOut = 1;
    }
    // The tests look into Prompt and Messages after a run, so the context has to refer to these
    // very members, and the fixture must outlive an operation built from it.
    TLoggerOperationContext Context() { return {Link.Logger, Prompt, Messages, {}, {}}; }
    // Asks the simulator itself instead of reading over the link, so the check does not lean on
    // the transfer code under test.
    TBytes SimHeader() { return Sim.Logger().LiveHeader(); }

    TSimServerThread Sim;
    TSimLink Link;
    TScriptedPrompt Prompt;
    TSink Messages;
};

// Eight single-precision channels at 00:15:00 on the page of a type.
TSetupPage EightChannels(TLoggerTypeChoice type) {
    TSetupPage page = NewLoggerConfiguration();
    // The type is chosen before the other fields are filled in, so whatever it sets on the page
    // cannot replace the values below.
    SetLoggerType(page, type);
    page.LoggerNumber = 42;
    page.Description = "NORTH WELL";
    page.RateHour = 0;
    page.RateMin = 15;
    page.DoublePrecision = false;
    // Channels are numbered from 1 here, so the loop starts at 1 and leaves index 0 alone.
    for (int n = 1; n <= 8; ++n) page.Channels[n] = true;
    return page;
}

class LoggerProgramming : public testing::Test {
protected:
    static void SetUpTestSuite() { EnsureQtApplication(); }
};

TEST_F(LoggerProgramming, WritesRestartsAndReadsBack) {
    for (TSimModel model : {TSimModel::KB16, TSimModel::GV}) {
        const bool kb16 = model == TSimModel::KB16;
        SCOPED_TRACE(kb16 ? "KB16" : "GV");
        TProgramFixture f(model);
        // One yes, for the restart warning; a second question would be answered no and fail the
        // run.
        f.Prompt.Answers = {true};
        TLoggerProgramming programming(f.Context());
        std::vector<std::pair<int, int>> reads;
        // Takes the place of the status read-back and records the range it is called with.
        // Returning true reports success, which lets the operation finish.
        programming.UpdateConfig = [&](int from, int to) {
            reads.push_back({from, to});
            return true;
        };
        TSetupPage page = EightChannels(kb16 ? TLoggerTypeChoice::KB16 : TLoggerTypeChoice::GV);
        ASSERT_TRUE(programming.ProgramDataLogger(page, 0, 50, true));
        ASSERT_EQ(f.Prompt.Questions.size(), 1u);
        EXPECT_EQ(f.Prompt.Questions[0].Text, RestartMemoryWarning);
        // For the range 0 to 50 passed in above, the read-back is called exactly once and gets the
        // part from 20 to 50.
        EXPECT_EQ(reads, (std::vector<std::pair<int, int>>{{20, 50}}));
        // The simulator runs on its own thread, so it is paused before its header is examined.
        f.Sim.Pause();

        const TBytes bytes = f.SimHeader();
        TLoggerHeader header{};
        std::copy_n(bytes.begin(), header.size(), header.begin());
        const TDecodedLoggerHeader d = DecodedLoggerHeader(header);
        EXPECT_EQ(d.UnitNumber, 42);
        // The ten characters of the name come back as eleven, filled up with a space.
        EXPECT_EQ(d.UnitDescription, "NORTH WELL ");
        EXPECT_EQ(d.SampleRate, (TKB16TimeReading{0, 15, 0}));
        EXPECT_FALSE(d.DoublePrecision);
        for (int n = 1; n <= 8; ++n) EXPECT_TRUE(d.AnalogActive[n]) << n;
        EXPECT_EQ(d.MemStartPointer, 160);  // restarted
        if (kb16) {
            // The calibration bytes are the logger's, not the list's zeros.
            TBytes calibration;
            ASSERT_TRUE(HexToBin(Calibration, calibration));
            // The 32 hex digits give 16 bytes, which are compared with header bytes 64 to 79.
            EXPECT_TRUE(std::equal(calibration.begin(), calibration.end(), bytes.begin() + 64));
        }
        EXPECT_TRUE(f.Messages.Errors.empty());
        EXPECT_TRUE(f.Messages.ComErrors.empty());
    }
}

TEST_F(LoggerProgramming, RefusalsWriteNothing) {
    // The cases also pin the order of the checks. A zero rate is refused before anything is asked,
    // although two yes answers are waiting. Declining the restart ends the run silently after one
    // question. The question about missing inputs comes second, and declining it gives a warning,
    // not an error.
    const struct {
        const char* Name;
        std::vector<bool> Answers;
        bool ZeroRate, NoInputs;
        size_t Questions;
        std::vector<std::string> Errors, Warnings;
    } cases[] = {
        {"rate 00:00:00", {true, true}, true, false, 0, {InvalidSampleRateText}, {}},
        {"restart declined", {false}, false, false, 1, {}, {}},
        {"no inputs declined", {true, false}, false, true, 2, {}, {NotReprogrammedText}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TProgramFixture f(TSimModel::KB16);
        const TBytes before = f.SimHeader();
        f.Prompt.Answers = c.Answers;
        TLoggerProgramming programming(f.Context());
        TSetupPage page = EightChannels(TLoggerTypeChoice::KB16);
        // The hour on the page is already 0, so clearing the minutes is enough.
        if (c.ZeroRate) page.RateMin = 0;
        if (c.NoInputs)
            for (int n = 1; n <= 8; ++n) page.Channels[n] = false;
        EXPECT_FALSE(programming.ProgramDataLogger(page, 0, 50, true));
        ASSERT_EQ(f.Prompt.Questions.size(), c.Questions);
        if (c.Questions == 2) {
            EXPECT_EQ(f.Prompt.Questions[1].Text, NoInputsQuestion);
            // No has to be the default, so that accepting the default does not program a logger
            // without inputs.
            EXPECT_FALSE(f.Prompt.Questions[1].DefaultAnswer);
        }
        EXPECT_EQ(f.Messages.Errors, c.Errors);
        EXPECT_EQ(f.Messages.Warnings, c.Warnings);
        f.Sim.Pause();
        const TBytes after = f.SimHeader();
        EXPECT_TRUE(std::equal(before.begin(), before.begin() + 32, after.begin()));  // configuration unchanged
        // Byte 0 holds the unit number: still the scenario's 7, not the page's 42.
        EXPECT_EQ(after[0], 7);
    }
}

}  // namespace
