// orvane-cli set-value: a typed reading, live readings averaged from vestrel-sim
// on a multiplexed channel, and the refused or cancelled runs, which write no
// file.

#include <gtest/gtest.h>

#include <string>

#include "CliProcess.h"
#include "support/QtApplication.h"
#include "util/FileUtils.h"
#include "util/IniFile.h"
#include "util/NumberText.h"

namespace {

const std::string Fixture = std::string(ORVANE_TEST_DATA) + "/operations/wizard/SEN/WELL.sen";
const std::string Settings = std::string(ORVANE_TEST_DATA) + "/cli/quick-links.ini";

class CliSetValue : public testing::Test {
protected:
    static void SetUpTestSuite() { EnsureQtApplication(); }
    // The command saves its result beside the sensor file, so each test works on a copy and the
    // shared test data stays as it is.
    void SetUp() override {
        fs::create_directories(Scratch / "proj" / "SEN");
        WriteFileAtomic(Scratch / "proj" / "SEN" / "WELL.sen", ReadFileText(Fixture));
    }
    fs::path Sen(const std::string& name) const { return Scratch / "proj" / "SEN" / name; }
    double Coef(const std::string& file, int k) const {
        TIniFile ini(Sen(file).string());
        // -999 is the default handed to ReadFloat. No test expects it, so a missing coefficient
        // cannot pass for a right one.
        return ini.ReadFloat("Sensor Curve Fit", "C" + std::to_string(k), -999);
    }
    TScratch Scratch;
};

// A KB16 with a multiplexor: channel 12 (bank 2, index 4) holds 1.5 V, channel 6 is off.
std::vector<std::string> Multiplexed() {
    // Channel 12 is 8 + 4, so enabling index 4 covers it in the second bank. Channel 3 is on for
    // the cancelled run, and channel 6 is left out for the refusal that needs a disabled one.
    return {"--set", "Model=KB16", "--set", "Days=1", "--set", "Rate=900", "--set", "Channels=1,2,3,4",
            "--set", "Multiplexed=1", "--set", "Signal12=1.5,0,24,0,0", "--pty"};
}

}  // namespace

TEST_F(CliSetValue, TypedReadingShiftsOrMirrorsTheCurve) {
    TCliResult r = RunCli(Scratch, {"set-value", (Scratch / "proj").string(), "--sensor", "WELL", "--value", "7",
                                    "--reading", "5"});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    // The curve 1 + 2x gives 5 at x = 2. Raising C0 by 7 - 5 makes it 3, and 3 + 2 * 2 is the
    // wanted 7 with the slope unchanged.
    EXPECT_EQ(Coef("WELL_adjusted.sen", 0), 3);
    EXPECT_EQ(Coef("WELL_adjusted.sen", 1), 2);
    EXPECT_NE(r.Out.find("Saved: " + Sen("WELL_adjusted.sen").string()), std::string::npos) << r.Out;

    // Given the SEN folder itself; a name without extension gets ".sen".
    r = RunCli(Scratch, {"set-value", (Scratch / "proj" / "SEN").string(), "--sensor", "WELL", "--value=7",
                         "--reading=5", "--invert", "--out", Sen("LEVEL").string()});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    // Mirrored, the slope becomes -2 and C0 has to be 11 for the curve to pass through the same
    // point: 11 - 2 * 2 = 7.
    EXPECT_EQ(Coef("LEVEL.sen", 0), 11);
    EXPECT_EQ(Coef("LEVEL.sen", 1), -2);
    TIniFile level(Sen("LEVEL.sen").string());
    EXPECT_EQ(level.ReadString("Sensor", "Name", ""), "LEVEL");
    EXPECT_EQ(level.ReadString("Inversion and Adjustment", "Old Uninverted C1", ""), "2");
}

TEST_F(CliSetValue, LiveReadingsOfAMultiplexedChannelAreAveraged) {
    TSimProcess sim(Scratch, Multiplexed());
    ASSERT_TRUE(sim.Ready());
    TCliResult r = RunCli(Scratch, {"set-value", (Scratch / "proj").string(), "--sensor", "WELL", "--value", "10",
                                    "--address", "G1" + sim.Endpoint("PTY"), "--settings", Settings, "--channel",
                                    "12", "--average", "2"});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    // 1.5 V as the logger's single-precision reading, through C0 = 1, C1 = 2.
    const double volts = std::lround(1.5 / 2.5 * 127) / 127.0 * 2.5;
    const std::string reading = FloatToStrFixed(1 + 2 * volts, 15, 5);
    EXPECT_NE(r.Out.find("Reading 2: "), std::string::npos) << r.Out;
    // --average 2 has to stop after the second reading.
    EXPECT_EQ(r.Out.find("Reading 3: "), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("Current sensor reading: " + reading + " m"), std::string::npos) << r.Out;
    // The shift is C0 + value - reading, about 7.00787. It is worked out from the rounded text of
    // the reading, because the tolerance of 1e-9 is far smaller than the rounding.
    EXPECT_NEAR(Coef("WELL_adjusted.sen", 0), 10 + 1 - StrToFloat(reading), 1e-9);
    TIniFile made(Sen("WELL_adjusted.sen").string());
    EXPECT_EQ(made.ReadString("Adjustment", "Sensor Reading to Average 1", ""), reading);
}

TEST_F(CliSetValue, RefusedAndCancelledRunsWriteNothing) {
    TSimProcess sim(Scratch, Multiplexed());
    ASSERT_TRUE(sim.Ready());
    const std::string project = (Scratch / "proj").string();
    const std::string address = "G1" + sim.Endpoint("PTY");
    // The simulator is started before this table because some rows contain its address. Exit code
    // 2 goes with options that are wrong in themselves, and 1 with a missing sensor file, a
    // disabled channel or an output extension that is refused.
    const struct {
        const char* What;
        std::vector<std::string> Args;
        int Exit;
        std::string Error;
    } cases[] = {
        {"no such sensor", {"--sensor", "NOPE", "--value", "1", "--reading", "2"}, 1,
         "Could not find the file " + Sen("NOPE.sen").string()},
        {"another extension", {"--sensor", "WELL", "--value", "1", "--reading", "2", "--out", Sen("x.txt").string()},
         1, "Unknow file type"},
        {"value not a number", {"--sensor", "WELL", "--value", "seven", "--reading", "2"}, 2, "--value takes a number"},
        {"both readings", {"--sensor", "WELL", "--value", "1", "--reading", "2", "--address", address}, 2,
         "give either --reading or --address"},
        {"channel past the inverting wizard's", {"--sensor", "WELL", "--value", "1", "--invert", "--address", address,
         "--channel", "9"}, 2, "--invert takes channels 1 to 8"},
        {"channel not enabled", {"--sensor", "WELL", "--value", "1", "--address", address, "--settings", Settings,
         "--channel", "6"}, 1, "channel 6 is not enabled on the logger"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        std::vector<std::string> args = {"set-value", project};
        args.insert(args.end(), c.Args.begin(), c.Args.end());
        TCliResult r = RunCli(Scratch, args);
        EXPECT_EQ(r.ExitCode, c.Exit) << r.Err;
        EXPECT_NE(r.Err.find(c.Error), std::string::npos) << r.Err;
        EXPECT_EQ(fs::directory_iterator(Scratch / "proj" / "SEN")->path().filename(), "WELL.sen");
        // The order of a directory listing is unspecified, so the name of the first entry proves
        // little without this count. Together they show that WELL.sen is still the sole file after
        // each case.
        EXPECT_EQ(std::distance(fs::directory_iterator(Scratch / "proj" / "SEN"), fs::directory_iterator()), 1);
    }

    // Ctrl-C while the readings are being taken.
    TCliResult r = RunCliInterruptedOnceItPrints(Scratch, {"set-value", project, "--sensor", "WELL", "--value", "1",
                                                           "--address", address, "--settings", Settings, "--channel",
                                                           "3", "--average", "50"},
                                                 "Reading 1: ");
    // 130 is the shell's convention for SIGINT, 128 + 2. The program has to catch the signal and
    // return this code itself, since Finish reports -1 for a child the signal ended.
    EXPECT_EQ(r.ExitCode, 130) << r.Err;
    EXPECT_NE(r.Out.find("Reading 1: "), std::string::npos) << r.Out;
    // No --out was given, so this is the name a completed run would have saved under.
    EXPECT_FALSE(fs::exists(Sen("WELL_adjusted.sen")));
}
