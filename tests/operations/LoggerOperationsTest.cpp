// The window's logger operations without a window, against the simulator on a
// pseudo-terminal: restart and sensor power with their questions, progress texts
// and failure sentences, and the sensor information in the notepad written, read
// back, cleared and taken from a stored block, with the expiry warnings of a
// format read from a logger.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "interaction/MessageSink.h"
#include "interaction/PromptInterface.h"
#include "operations/LoggerCommandOperations.h"
#include "operations/SensorNotepadOperations.h"
#include "sensors/SensorFormat.h"
#include "support/QtApplication.h"
#include "support/SimLink.h"
#include "tools/vestrel-sim/sim/SimServerThread.h"
#include "tools/vestrel-sim/sim/SimTime.h"
#include "util/Clock.h"
#include "util/DateTimeUtils.h"
#include "util/StringUtils.h"

namespace {

struct TSink : TMessageSink {
    std::vector<std::string> Errors, Warnings, Infos, ComErrors;
    void DisplayError(const std::string& t) override { Errors.push_back(t); }
    void DisplayWarning(const std::string& t) override { Warnings.push_back(t); }
    void DisplayInfo(const std::string& t) override { Infos.push_back(t); }
    void DisplayComError(const std::string& t) override { ComErrors.push_back(t); }
};

// Answers the questions from a list (then no) and records them with their kind.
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

TSimScenario Scenario(TSimModel model) {
    TSimScenario sc;
    sc.Model = model;
    SimParseTime("2024-03-10 12:00:00", sc.Clock);
    sc.Days = 2;
    sc.SampleRateSec = 600;
    sc.MemoryKB = 32;
    sc.Sectors = 4;
    sc.UnitNumber = 7;
    return sc;
}

TSimServerOptions PtyWith(const std::string& faults = "") {
    TSimServerOptions o;
    o.Pty = true;
    if (!faults.empty()) o.Protocol.Faults = ParseFaults(faults);
    return o;
}

// The simulator, the logger on its terminal, and the operations' context.
class TOpsFixture {
    // The logger's pauses are taken in simulated time; the bytes still cross a
    // real terminal.
    TSimulatedTime FTime;

public:
    // A fast line: behind every acknowledgement the link listens for a refusal
    // only as long as the frame takes on the wire plus its margin.
    explicit TOpsFixture(TSimModel model, const std::string& faults = "")
        : Sim(Scenario(model), PtyWith(faults)), Link(Sim, slPty, model == TSimModel::KB16 ? lgGen1 : lgGen2, 115200) {
        Link.Logger.Framing().GlobalCOMTimeOut = 1;
        Link.Logger.CommunicationProgress().OnChange = [this](const TProgressState& s) {
            if (Captions.empty() || Captions.back() != s.Caption) Captions.push_back(s.Caption);
        };
    }
    TLoggerOperationContext Context() { return {Link.Logger, Prompt, Messages, {}, {}}; }
    TDecodedLoggerHeader SimHeader() { TLoggerHeader h{};
        const TBytes live = Sim.Logger().LiveHeader();
        std::copy_n(live.begin(), h.size(), h.begin());
        return DecodedLoggerHeader(h);
    }

    TSimServerThread Sim;
    TSimLink Link;
    TScriptedPrompt Prompt;
    TSink Messages;
    std::vector<std::string> Captions;
};

class LoggerOperations : public testing::Test {
protected:
    static void SetUpTestSuite() { EnsureQtApplication(); }
};

TEST_F(LoggerOperations, RestartOnlyAfterTheUserAgreed) {
    for (bool agree : {false, true}) {
        SCOPED_TRACE(agree);
        TOpsFixture f(TSimModel::KB16);
        const int recordedBefore = f.SimHeader().MemStopPointer;
        f.Prompt.Answers = {agree};
        TLoggerCommandOperations ops(f.Context());
        EXPECT_EQ(ops.RestartDatalogger(), agree);
        ASSERT_EQ(f.Prompt.Questions.size(), 1u);
        EXPECT_EQ(f.Prompt.Questions[0].Text, RestartQuestion);
        EXPECT_EQ(f.Prompt.Questions[0].Kind, qkConfirmRisk);
        f.Sim.Pause();
        // A restarted logger begins recording again at the start of its memory.
        if (agree) {
            EXPECT_LT(f.SimHeader().MemStopPointer, recordedBefore);
            EXPECT_EQ(f.Captions.back(), "Restarting logger");
        } else {
            EXPECT_EQ(f.SimHeader().MemStopPointer, recordedBefore);
            EXPECT_TRUE(f.Captions.empty());
        }
        EXPECT_TRUE(f.Messages.ComErrors.empty());
    }
}

TEST_F(LoggerOperations, SensorPowerFollowsTheChoice) {
    const struct {
        bool Continuous;
        std::vector<bool> Answers;
        bool Ok, AuxOn;
        size_t Questions;
        const char* Caption;
    } cases[] = {
        {true, {true}, true, true, 1, "Setting sensors to continuous power"},
        {true, {false}, false, false, 1, nullptr},  // warned and declined: nothing sent
        {false, {}, true, false, 0, "Setting sensors to switched power"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Continuous << " " << c.Answers.size());
        TOpsFixture f(TSimModel::GV);
        f.Sim.Logger().SetAuxPower(!c.Continuous && c.Ok);  // switching off starts from on
        f.Prompt.Answers = c.Answers;
        TLoggerCommandOperations ops(f.Context());
        EXPECT_EQ(ops.SetAuxillary(c.Continuous), c.Ok);
        ASSERT_EQ(f.Prompt.Questions.size(), c.Questions);
        if (c.Questions) EXPECT_EQ(f.Prompt.Questions[0].Text, ContinuousPowerWarning);
        if (c.Caption) EXPECT_EQ(f.Captions.back(), c.Caption);
        f.Sim.Pause();
        EXPECT_EQ(f.Sim.Logger().AuxPower(), c.AuxOn);
    }
}

// A logger that refuses every command: each failure asks to retry with the
// operation's sentence; the final one is reported with it.
TEST_F(LoggerOperations, FailuresAskToRetryThenReportTheSentence) {
    TOpsFixture f(TSimModel::KB16, "refuse=1");
    f.Link.Logger.Framing().MaxXORRetries = 0;
    f.Prompt.Answers = {true, true, false};  // the restart question, one retry, then no
    TLoggerCommandOperations ops(f.Context());
    EXPECT_FALSE(ops.RestartDatalogger());
    ASSERT_EQ(f.Prompt.Questions.size(), 3u);
    EXPECT_EQ(f.Prompt.Questions[1].Kind, qkRetry);
    EXPECT_EQ(f.Prompt.Questions[1].Text, RestartFailedText);
    EXPECT_EQ(f.Prompt.Questions[2].Text, RestartFailedText);
    EXPECT_EQ(f.Messages.ComErrors, std::vector<std::string>{RestartFailedText});

    f.Prompt.Questions.clear();
    f.Messages.ComErrors.clear();
    EXPECT_FALSE(ops.SetAuxillary(false));
    EXPECT_EQ(f.Messages.ComErrors, std::vector<std::string>{SensorPowerFailedText});
}

std::unique_ptr<TOrmSensorFormat> SampleFormat() {
    auto format = std::make_unique<TOrmSensorFormat>();
    EXPECT_TRUE(format->LoadSensorFmtFile(std::string(ORVANE_SOURCE_DIR) + "/data/Samples/default8Ch.sff", ""));
    format->Channel[2].Name = "PIEZO2";
    format->LoggerSerialNumber = "SN-42";
    format->CalibrationDate = "01/20";   // passed by March 2024
    format->CalibrationExpires = true;
    format->MainBatteryExpiry = "12/30";  // still ahead
    format->MainBatteryExpires = true;
    return format;
}

// Written, read back into another format, cleared: on a KB16 (one block) and a
// GV (three blocks and the copy into the processor's memory, read back at once).
TEST_F(LoggerOperations, SensorInformationRoundTripsThroughTheNotepad) {
    for (TSimModel model : {TSimModel::KB16, TSimModel::GV}) {
        SCOPED_TRACE(model == TSimModel::KB16 ? "KB16" : "GV");
        TOpsFixture f(model);
        auto written = SampleFormat();
        TSensorNotepadOperations writer(f.Context(), *written);
        writer.Today = [] { return EncodeDate(2024, 3, 10); };
        f.Prompt.Answers = {true};
        ASSERT_TRUE(writer.WriteSensorsToNotepad(0, 100, true)) << testing::PrintToString(f.Messages.ComErrors);
        EXPECT_EQ(f.Prompt.Questions[0].Text, OverwriteSensorsQuestion);
        EXPECT_EQ(writer.WrittenBlocks.size(), model == TSimModel::KB16 ? 1u : 3u);

        auto read = std::make_unique<TOrmSensorFormat>();
        TSensorNotepadOperations reader(f.Context(), *read);
        reader.Today = [] { return EncodeDate(2024, 3, 10); };
        int changed = 0;
        reader.OnFormatChanged = [&] { ++changed; };
        f.Messages.Warnings.clear();
        TLoggerHeader header{};
        ASSERT_EQ(f.Link.Logger.OrmReadLoggerHeader(header), crOK);
        ASSERT_TRUE(reader.UpdateSensorsFromLogger(0, 100, header, true));
        EXPECT_EQ(Trim(read->Channel[2].Name), "PIEZO2");
        EXPECT_EQ(read->LoggerSerialNumber, "SN-42");
        EXPECT_EQ(changed, 1);
        EXPECT_EQ(f.Messages.Warnings, std::vector<std::string>{"You sensor calibration has expired. "});

        f.Prompt.Answers = {true};
        f.Prompt.Questions.clear();
        ASSERT_TRUE(reader.ClearSensorsInNotepad());
        EXPECT_EQ(f.Prompt.Questions[0].Text, RemoveSensorsQuestion);
        EXPECT_NE(std::find(f.Captions.begin(), f.Captions.end(), "Clearing seonsors"), f.Captions.end());
        // A cleared notepad holds no sensor information; the format stays as it was.
        EXPECT_FALSE(reader.UpdateSensorsFromLogger(0, 100, header, true));
        EXPECT_EQ(reader.LastDecodeResult, npNoSensorInfo);
        EXPECT_EQ(f.Messages.Infos, std::vector<std::string>{NoSensorInformationText});
        EXPECT_EQ(Trim(read->Channel[2].Name), "PIEZO2");
        EXPECT_TRUE(f.Messages.ComErrors.empty()) << f.Messages.ComErrors[0];
    }
}

// Declined questions and a format a KB16 cannot hold leave the notepad alone.
TEST_F(LoggerOperations, NothingIsWrittenWithoutConsentOrRoom) {
    TOpsFixture f(TSimModel::KB16);
    const TBytes before = f.Sim.Logger().Notepad();
    auto format = SampleFormat();
    TSensorNotepadOperations ops(f.Context(), *format);
    f.Prompt.Answers = {false};
    EXPECT_FALSE(ops.WriteSensorsToNotepad(0, 100, true));
    f.Prompt.Answers = {false};
    EXPECT_FALSE(ops.ClearSensorsInNotepad());
    // Nine different curves among channels 1-16.
    for (int c = 1; c <= 9; ++c) format->Channel[c].coef[1] = c;
    EXPECT_FALSE(ops.WriteSensorsToNotepad(0, 100, false));
    EXPECT_TRUE(ops.FormatRefused);
    EXPECT_EQ(f.Messages.Errors, std::vector<std::string>{TooManyCurvesText});
    f.Sim.Pause();
    EXPECT_EQ(f.Sim.Logger().Notepad(), before);
}

// A block kept in a site file: decoded with its warnings; a damaged one changes nothing.
TEST(SensorNotepadStored, LoadSensorInfoFromNotepad) {
    auto source = SampleFormat();
    TNotepadBlock block{};
    ASSERT_EQ(source->EncodeToNotepad(block), npOK);
    TLoggerHWInterface logger;
    TScriptedPrompt prompt;
    TSink messages;
    auto current = std::make_unique<TOrmSensorFormat>();
    TSensorNotepadOperations ops({logger, prompt, messages, {}, {}}, *current);
    ops.Today = [] { return EncodeDate(2031, 1, 2); };  // both dates passed
    TNotepadBlock damaged = block;
    damaged[300] ^= 0x01;
    EXPECT_FALSE(ops.LoadSensorInfoFromNotepad(damaged));
    EXPECT_EQ(ops.LastDecodeResult, npBadChecksum);
    EXPECT_NE(Trim(current->Channel[2].Name), "PIEZO2");
    EXPECT_TRUE(messages.Warnings.empty());
    ASSERT_TRUE(ops.LoadSensorInfoFromNotepad(block));
    EXPECT_EQ(Trim(current->Channel[2].Name), "PIEZO2");
    EXPECT_EQ(messages.Warnings,
              (std::vector<std::string>{"You sensor calibration has expired. ", "You main battery has expired. "}));
}

}  // namespace
