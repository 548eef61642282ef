// The cell-modem operations against the simulator's cell modem on its packet
// link: the times written, read back and checked, the SIM, signal strength and
// supply voltage, each read failure with its sentence, and the shift of stored
// times by the site's offset for display.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "interaction/MessageSink.h"
#include "interaction/PromptInterface.h"
#include "operations/CellModemOperations.h"
#include "support/QtApplication.h"
#include "support/SimLink.h"
#include "tools/vestrel-sim/sim/SimServerThread.h"
#include "tools/vestrel-sim/sim/SimTime.h"

namespace {

struct TSink : TMessageSink {
    std::vector<std::string> Errors, Infos, ComErrors;
    void DisplayError(const std::string& t) override { Errors.push_back(t); }
    void DisplayWarning(const std::string&) override {}
    void DisplayInfo(const std::string& t) override { Infos.push_back(t); }
    void DisplayComError(const std::string& t) override { ComErrors.push_back(t); }
};

TSimScenario GvScenario() {
    TSimScenario sc;
    sc.Model = TSimModel::GV;
    SimParseTime("2024-03-10 12:00:00", sc.Clock);
    sc.Days = 1;
    sc.SampleRateSec = 600;
    sc.MemoryKB = 32;
    sc.Sectors = 2;
    return sc;
}

// The simulator's cell modem set up by `modem` before anything connects.
class TCellFixture {
public:
    explicit TCellFixture(const TSimCellModemState& modem = {}) : Sim(GvScenario(), SimOnEveryLink()) {
        // The server thread is stopped while the modem is changed.
        Sim.Pause();
        Sim.Logger().CellModem = modem;
        Sim.Resume();
        Link = std::make_unique<TSimLink>(Sim, slPacket, lgGen2);
    }
    TLoggerOperationContext Context() { return {Link->Logger, Prompt, Messages, {}, {}}; }

    TSimServerThread Sim;
    std::unique_ptr<TSimLink> Link;
    TPolicyPrompt Prompt;  // retries answered no
    TSink Messages;
};

double Hours(double h) { return h / 24.0; }

class CellModemOperations : public testing::Test {
protected:
    static void SetUpTestSuite() { EnsureQtApplication(); }
};

TEST_F(CellModemOperations, TimesWrittenAndReadBackWithSimAndSignal) {
    TCellFixture f;
    TCellModemOperations ops(f.Context());
    std::string message;
    // 00:00:03 is held as 1 (two seconds): within the tolerance of the check.
    ASSERT_TRUE(ops.WriteTimes(Hours(6) + 3 / 86400.0, Hours(18), message)) << message;
    EXPECT_EQ(message, CellTimesSetText);
    EXPECT_EQ(f.Messages.Infos, std::vector<std::string>{CellTimesSetText});
    TCellModemTimes times;
    ASSERT_TRUE(ops.ReadTimes(times));
    EXPECT_NEAR(times.Wake, Hours(6) + 2 / 86400.0, 1e-9);
    EXPECT_NEAR(times.Sleep, Hours(18), 1e-9);
    std::string sim;
    ASSERT_TRUE(ops.ReadSIM(sim));
    EXPECT_EQ(sim, "89014103211118510720");  // without the field's padding
    TCellModemSignal signal;
    ASSERT_TRUE(ops.ReadSignal(signal));
    EXPECT_EQ(signal.SignalText, "-85 dB");
    EXPECT_EQ(signal.VoltageText, "3.2 V");
    EXPECT_TRUE(f.Messages.ComErrors.empty());
}

// A modem that acknowledges a set but keeps its own times: each way the times
// read back can differ has its own sentence.
TEST_F(CellModemOperations, TimesThatDoNotReadBackAsSetAreNamed) {
    const std::string tail = "   Please try again and make sure that the sleep and wake times are set correctly";
    const struct {
        uint16_t HeldWake, HeldSleep;  // codes: seconds / 2
        double Wake, Sleep;            // hours asked for
        std::string Message;
    } cases[] = {
        {10800, 32400, 6, 18, CellTimesSetText},
        {10800, 32400, 7, 18, "The start time was not set correctly." + tail},
        {10800, 32400, 6, 19, "The sleep time was not set correctly." + tail},
        {10800, 32400, 7, 19, "The wake and sleep times were not set correctly." + tail},
        {50000, 32400, 6, 18, "The sleep or end time have errors." + tail},  // more than a day
        {10800, 43200, 6, 0, "The sleep or end time have errors." + tail},   // exactly a day
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Message);
        TSimCellModemState modem;
        modem.KeepsTimes = true;
        modem.WakeCode = c.HeldWake;
        modem.SleepCode = c.HeldSleep;
        TCellFixture f(modem);
        TCellModemOperations ops(f.Context());
        std::string message;
        EXPECT_EQ(ops.WriteTimes(Hours(c.Wake), Hours(c.Sleep), message), c.Message == CellTimesSetText);
        EXPECT_EQ(message, c.Message);
        if (c.Message != CellTimesSetText) EXPECT_EQ(f.Messages.ComErrors, std::vector<std::string>{c.Message});
    }
}

// A modem that answers with another packet ID: every read fails with its own
// sentence after the retry question (answered no); the signal request has no ID.
TEST_F(CellModemOperations, ReadFailuresSayWhatCouldNotBeRead) {
    TSimCellModemState modem;
    modem.AnswerIdOffset = 100;
    TCellFixture f(modem);
    TCellModemOperations ops(f.Context());
    TCellModemTimes times;
    std::string sim, message;
    EXPECT_FALSE(ops.ReadTimes(times));
    EXPECT_FALSE(ops.ReadSIM(sim));
    EXPECT_FALSE(ops.WriteTimes(Hours(6), Hours(18), message));
    EXPECT_EQ(f.Messages.ComErrors,
              (std::vector<std::string>{CellTimesReadFailedText, CellSIMReadFailedText,
                                        "The sleep and wake times on the cell modem could not be set."}));
    TCellModemSignal signal;
    EXPECT_TRUE(ops.ReadSignal(signal));
}

TEST(CellModemDisplay, StoredTimesShiftedByTheSitesOffset) {
    const struct {
        double Stored;  // hours
        int Code;       // 127 + quarter hours, 255 none, -1 not shifted
        double Shown;
    } cases[] = {
        {6, 107, 1},       // -05:00
        {2, 107, 21},      // wraps back over midnight
        {22, 149, 3.5},    // +05:30 wraps forward
        {6, -1, 6},        // not shifted
        {6, 255, 6},       // no offset
        {6, 127, 6},       // +00:00, the read default
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Code);
        EXPECT_NEAR(CellModemShownTime(Hours(c.Stored), c.Code), Hours(c.Shown), 1e-9);
        EXPECT_NEAR(CellModemStoredTime(Hours(c.Shown), c.Code), Hours(c.Stored), 1e-9);
    }
}

}  // namespace
