// The calibration pages' readings without their windows, against the simulator
// on a pseudo-terminal: the live voltage of a sensor's channel, the group
// calibration's rounds and the sensors and format they make, a refused 5 V
// channel, a logger that stops answering and a cancel (both write nothing).

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <stop_token>
#include <string>
#include <vector>

#include "interaction/MessageSink.h"
#include "interaction/PromptInterface.h"
#include "operations/CalibrationRounds.h"
#include "sensors/UnitsUnit.h"
#include "support/QtApplication.h"
#include "support/ScratchFolder.h"
#include "support/SimLink.h"
#include "tools/vestrel-sim/sim/SimServerThread.h"
#include "tools/vestrel-sim/sim/SimTime.h"
#include "util/Clock.h"

namespace fs = std::filesystem;

namespace {

struct TSink : TMessageSink {
    std::vector<std::string> Errors, Infos, ComErrors;
    void DisplayError(const std::string& t) override { Errors.push_back(t); }
    void DisplayWarning(const std::string& t) override { Errors.push_back("warning: " + t); }
    void DisplayInfo(const std::string& t) override { Infos.push_back(t); }
    void DisplayComError(const std::string& t) override { ComErrors.push_back(t); }
};

// A KB16 whose channels carry steady voltages: 0.5 V on channel 4 and, with the
// multiplexor, 1.5 V on channel 12 (input 4 of the second bank).
TSimScenario Steady(TSimModel model, bool multiplexed) {
    TSimScenario sc;
    sc.Model = model;
    SimParseTime("2024-03-10 12:00:00", sc.Clock);
    sc.Days = 1;
    sc.SampleRateSec = 900;
    sc.MemoryKB = 32;
    sc.Channels = {1, 2, 3, 4};
    sc.Multiplexed = multiplexed;
    for (TSimSignal& s : sc.Signals) {
        s.Amplitude = 0;
        s.Noise = 0;
        s.DriftPerDay = 0;
    }
    sc.Signals[4].Mean = 0.5;
    sc.Signals[12].Mean = 1.5;
    return sc;
}

TSimServerOptions Pty() {
    TSimServerOptions o;
    o.Pty = true;
    return o;
}

// The voltage a steady single-precision channel reports for `volts`.
double Reported(double volts) { return AnalogReadingVolts(0, uint8_t(std::lround(volts / 2.5 * 127)), false, 2.5); }

struct TFixture {
    // The logger's pauses (the readings refresh after every update) are taken in
    // simulated time; the bytes still cross a real terminal.
    TSimulatedTime Time;
    TSimServerThread Sim;
    TSimLink Link;
    TPolicyPrompt Prompt;
    TSink Messages;
    explicit TFixture(const TSimScenario& sc)
        : Sim(sc, Pty()), Link(Sim, slPty, sc.Model == TSimModel::KB16 ? lgGen1 : lgGen2) {
        Link.Logger.Framing().GlobalCOMTimeOut = 1;
    }
    TLoggerOperationContext Context() { return {Link.Logger, Prompt, Messages, {}, {}}; }
};

// Every channel's sensor reads ten times its volts plus one.
TOrmSensorFormat LinearFormat() {
    TOrmSensorFormat f;
    for (int c = 1; c <= FormatChannels; ++c) {
        f.Channel[c].Name = "S" + std::to_string(c);
        f.Channel[c].coef = {1, 10, 0, 0, 0, 0};
    }
    return f;
}

TGroupCalibrationInfo Info() {
    TGroupCalibrationInfo info;
    info.GroupName = "Bath";
    info.Reference = 20;
    info.CertificateNumber = "C9";
    info.CalBy = "Lab";
    return info;
}

}  // namespace

// ---- live voltages ---------------------------------------------------------------

TEST(CalibrationLiveVoltage, ShowsTheChannelOnlyFromItsOwnBank) {
    EnsureQtApplication();
    TFixture fx(Steady(TSimModel::KB16, true));
    auto ctx = fx.Context();
    std::vector<TLiveVoltage> seen;
    int shown = 0;
    const TCalibrationRunResult r = RunLiveVoltages(
        ctx, 12, {},
        [&](const TLiveVoltage& v) {
            seen.push_back(v);
            if (v.Shown) ++shown;
            return shown < 2;
        },
        {20});
    ASSERT_TRUE(r.Ok()) << r.Error;
    // The logger alternates its banks: the bank-1 headers in between show nothing.
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(std::count_if(seen.begin(), seen.end(), [](const TLiveVoltage& v) { return !v.Shown; }),
              long(seen.size()) - 2);
    const TLiveVoltage& last = seen.back();
    EXPECT_NEAR(last.Volts, Reported(1.5), 1e-12);
    EXPECT_EQ(last.Text.size(), 7u);  // "1.48622": five decimals
    EXPECT_EQ(last.GaugeFullScale, 2500);
    EXPECT_FALSE(last.Inactive);
    EXPECT_TRUE(fx.Messages.Errors.empty());
}

TEST(CalibrationLiveVoltage, RefusedReadings) {
    EnsureQtApplication();
    // A generation-2 logger with channel 2 on the 5 V range: the readings stop
    // at the first header with the logger's refusal, and nothing is shown.
    {
        TSimScenario sc = Steady(TSimModel::GV, false);
        sc.FiveVolt = {2};
        TFixture fx(sc);
        auto ctx = fx.Context();
        int calls = 0;
        const TCalibrationRunResult r = RunLiveVoltages(ctx, 2, {}, [&](const TLiveVoltage&) {
            ++calls;
            return true;
        });
        EXPECT_EQ(r.Error, "This type of data loogger does not support a 5V input range");
        EXPECT_EQ(calls, 0);
        EXPECT_EQ(fx.Messages.Errors, std::vector<std::string>{r.Error});
        EXPECT_TRUE(fx.Messages.ComErrors.empty());
    }
    // Without the multiplexor channel 9 never shows; an inactive channel shows grey.
    {
        TFixture fx(Steady(TSimModel::KB16, false));
        auto ctx = fx.Context();
        for (const auto& [channel, shown, inactive] : {std::tuple{9, false, false}, std::tuple{6, true, true}}) {
            SCOPED_TRACE(channel);
            int calls = 0;
            TLiveVoltage last;
            const TCalibrationRunResult r = RunLiveVoltages(
                ctx, channel, {},
                [&](const TLiveVoltage& v) {
                    last = v;
                    return ++calls < 3;
                },
                {0});
            EXPECT_TRUE(r.Ok()) << r.Error;
            EXPECT_EQ(last.Shown, shown);
            EXPECT_EQ(last.Inactive, inactive);
        }
    }
}

// ---- group calibration -----------------------------------------------------------

TEST(GroupCalibrationRun, RoundsAdjustEverySensorToTheReference) {
    EnsureQtApplication();
    TFixture fx(Steady(TSimModel::KB16, true));
    TScratchFolder project;
    TOrmSensorFormat format = LinearFormat();
    format.Channel[3].Name = "Spare NotGraphed";
    TUnits units;
    TGroupCalibrationRun run(fx.Context(), format, units);
    std::vector<int> rounds;
    std::vector<std::vector<int>> channels;
    run.OnRead = [&](const TGroupCalibrationRead& read) {
        rounds.push_back(read.Round);
        channels.push_back(read.Channels);
    };
    const auto sleptBefore = SimulatedClock().Slept();
    const auto startedAt = SimulatedClock().Now();
    const TCalibrationRunResult r = run.Run(Info(), project.Path());
    ASSERT_TRUE(r.Ok()) << r.Error;

    // Two reads thrown away, then rounds 1-20; the headers alternate banks.
    ASSERT_EQ(rounds.size(), 22u);
    // Every update of the readings gave the logger its moment (counted from its
    // acknowledgement) to refresh them, and that wait was simulated.
    EXPECT_GE(SimulatedClock().Now() - startedAt, 22 * std::chrono::milliseconds(5 * 55));
    EXPECT_GT(SimulatedClock().Slept() - sleptBefore, std::chrono::milliseconds(0));
    EXPECT_EQ(rounds[0], 0);
    EXPECT_EQ(rounds[1], 0);
    EXPECT_EQ(rounds[2], 1);
    EXPECT_EQ(rounds.back(), 20);
    const std::vector<int> bank1{1, 2, 4}, bank2{9, 10, 11, 12};  // 3 is NotGraphed
    for (size_t i = 0; i + 1 < channels.size(); ++i) {
        EXPECT_TRUE(channels[i] == bank1 || channels[i] == bank2) << i;
        EXPECT_NE(channels[i], channels[i + 1]) << i;
    }

    // Channel 4 read 1 + 10 x 0.5 V and channel 12 1 + 10 x 1.5 V all along:
    // their offsets move by the reference minus that.
    const double v4 = 1 + 10 * Reported(0.5), v12 = 1 + 10 * Reported(1.5);
    EXPECT_NEAR(format.Channel[4].coef[0], 1 + (20 - v4), 1e-9);
    EXPECT_NEAR(format.Channel[12].coef[0], 1 + (20 - v12), 1e-9);
    EXPECT_NEAR(format.Channel[12].SetValueCurrentReading, v12, 1e-9);
    EXPECT_EQ(format.Channel[12].SetValueOldCoef[0], 1);
    EXPECT_EQ(format.Channel[12].Name, "BathCh12");
    EXPECT_EQ(format.Channel[12].CalNumber, "C9-BathCh12");
    EXPECT_EQ(format.Channel[3].Name, "Spare NotGraphed");
    EXPECT_EQ(format.Channel[3].coef[0], 1);
    EXPECT_EQ(format.SensorGroupName, "Bath");
    EXPECT_EQ(format.SensorGroupCalibrationPointValue, "20");

    // The sensor files in SEN, and the format file where the save dialog proposes it.
    TOrmSensor saved;
    ASSERT_TRUE(saved.OpenFile((project.Path() / "SEN" / "BathCh04.sen").string()));
    EXPECT_NEAR(saved.coef[0], format.Channel[4].coef[0], 1e-12);
    EXPECT_TRUE(saved.SensorAdjusted);
    const fs::path fmt = DefaultGroupFormatFile(project.Path(), "Bath");
    EXPECT_EQ(fmt, project.Path() / "FMT" / "Bath.sff");
    std::string error;
    ASSERT_TRUE(run.SaveFormat(fmt, error)) << error;
    TOrmSensorFormat reloaded;
    ASSERT_TRUE(reloaded.LoadSensorFmtFile(fmt.string(), (project.Path() / "SEN").string(), &error)) << error;
    EXPECT_NEAR(reloaded.Channel[12].coef[0], format.Channel[12].coef[0], 1e-9);
    EXPECT_EQ(reloaded.SensorGroupName, "Bath");
    EXPECT_TRUE(fx.Messages.Errors.empty() && fx.Messages.ComErrors.empty());
}

// A cancel and a logger that stops answering both end the rounds; neither
// writes a file or changes the format.
TEST(GroupCalibrationRun, CancelAndFailureWriteNothing) {
    EnsureQtApplication();
    for (const bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "cancel" : "failure");
        TFixture fx(Steady(TSimModel::KB16, true));
        TScratchFolder project;
        TOrmSensorFormat format = LinearFormat();
        TUnits units;
        TGroupCalibrationRun run(fx.Context(), format, units);
        bool monitoringStopped = false;
        run.OnStopMonitoring = [&] { monitoringStopped = true; };
        std::stop_source stop;
        int last = 0;
        run.OnRead = [&](const TGroupCalibrationRead& read) {
            last = read.Round;
            if (read.Round == 5) cancel ? (void)stop.request_stop() : fx.Sim.Pause();
        };
        TGroupCalibrationInfo info = Info();
        info.FirstPage = false;
        const TCalibrationRunResult r = run.Run(info, project.Path(), stop.get_token());
        EXPECT_EQ(last, 5);
        EXPECT_FALSE(r.Ok());
        EXPECT_EQ(r.Cancelled(), cancel);
        EXPECT_FALSE(fs::exists(project.Path() / "SEN"));
        EXPECT_TRUE(run.Written.SensorFiles.empty());
        EXPECT_EQ(format.Channel[4].coef[0], 1);
        EXPECT_EQ(format.Channel[4].Name, "S4");
        EXPECT_FALSE(format.Channel[4].SetValuePointsForAverageFilled[0]);
        EXPECT_EQ(fx.Messages.Infos, std::vector<std::string>{"This Function may not work properly in Orvane 3"});
        if (cancel) {
            EXPECT_TRUE(r.Error.empty());
            EXPECT_TRUE(fx.Messages.ComErrors.empty());
            EXPECT_FALSE(monitoringStopped);
        } else {
            const std::string sentence =
                "There was a communications error trying to obtain current sensor readings from your datalogger.";
            EXPECT_EQ(r.Error, sentence);
            EXPECT_EQ(fx.Messages.ComErrors, std::vector<std::string>{sentence});
            EXPECT_TRUE(monitoringStopped);
        }
    }
}
