// orvane-cli calibrate: the live voltage of a multiplexed channel stored as a
// calibration point, the group calibration's rounds from vestrel-sim into the
// project's SEN and FMT folders, and the refused, failed and cancelled runs,
// which write nothing.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "CliProcess.h"
#include "support/QtApplication.h"
#include "util/FileUtils.h"
#include "util/IniFile.h"
#include "util/NumberText.h"

namespace {

const std::string Data = std::string(ORVANE_TEST_DATA) + "/cli/calibrate/";
const std::string Settings = std::string(ORVANE_TEST_DATA) + "/cli/quick-links.ini";

// A KB16 with a multiplexor: channel 4 holds 0.5 V, channel 12 (bank 2, input 4)
// 1.5 V, without noise; channels 1-4 are active.
std::vector<std::string> Multiplexed() {
    // These settings are handed to the simulator. Channel 12 is reached through the multiplexor,
    // so the tests can tell a reading of bank 2 from one of bank 1 by its different voltage.
    return {"--set", "Model=KB16",         "--set", "Days=1",        "--set", "Rate=900",
            "--set", "Channels=1,2,3,4",   "--set", "Multiplexed=1", "--set", "Signal4=0.5,0,24,0,0",
            "--set", "Signal12=1.5,0,24,0,0", "--pty"};
}

// The voltage a steady single-precision channel reports.
double Reported(double volts) { return std::lround(volts / 2.5 * 127) / 127.0 * 2.5; }

// Project() only names a folder; the fixture does not create it. A SEN or FMT folder found there
// was therefore written by a calibrate run.
class CliCalibrate : public testing::Test {
protected:
    static void SetUpTestSuite() { EnsureQtApplication(); }
    fs::path Project() const { return Scratch / "proj"; }
    double C0(const fs::path& sen) const {
        TIniFile ini(sen.string());
        // The fallback of -999 lies far from any expected coefficient, so a missing file or entry
        // fails the comparison instead of passing by chance.
        return ini.ReadFloat("Sensor Curve Fit", "C0", -999);
    }
    TScratch Scratch;
};

}  // namespace

TEST_F(CliCalibrate, GroupRoundsWriteTheAdjustedSensorsAndTheFormat) {
    TSimProcess sim(Scratch, Multiplexed());
    // The endpoint is used right after this, so the test ends here if the simulator did not come
    // up.
    ASSERT_TRUE(sim.Ready());
    // The group name, the reference (20) and the certificate come from the format.
    TCliResult r = RunCli(Scratch, {"calibrate", "group", "G1" + sim.Endpoint("PTY"), "--settings", Settings,
                                    "--project", Project().string(), "--format", Data + "BATH.sff", "--by=Bench"});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_NE(r.Out.find("Read 2 (thrown away):"), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("Round 20:"), std::string::npos) << r.Out;
    // Together with the line above this pins the number of rounds: the twentieth is the last.
    EXPECT_EQ(r.Out.find("Round 21:"), std::string::npos) << r.Out;

    const fs::path sen = Project() / "SEN";
    // The new C0 is the old one plus the reference minus the value read. For 0.5 V, 0.5 / 2.5 *
    // 127 = 25.4 rounds to 25, which is reported as 0.49213 V; the sensor then reads 1 + 10 *
    // 0.49213 = 5.9213, and C0 becomes 1 + 20 - 5.9213 = 15.0787. Channel 12 reports 1.49606 V and
    // ends at 5.0394.
    EXPECT_NEAR(C0(sen / "BathCh04.sen"), 1 + 20 - (1 + 10 * Reported(0.5)), 1e-9);
    EXPECT_NEAR(C0(sen / "BathCh12.sen"), 1 + 20 - (1 + 10 * Reported(1.5)), 1e-9);
    TIniFile ch12((sen / "BathCh12.sen").string());
    // The certificate ends in the sensor's own name, so sensors calibrated in one group still get
    // different certificates.
    EXPECT_EQ(ch12.ReadString("Calibration", "Calibration Certificate", ""), "C9-BathCh12");
    EXPECT_EQ(ch12.ReadString("Calibration", "Calibrated by", ""), "Bench");
    EXPECT_FALSE(fs::exists(sen / "BathCh03.sen"));  // NotGraphed
    EXPECT_FALSE(fs::exists(sen / "BathCh25.sen"));  // the first page stops at 24

    const fs::path fmt = Project() / "FMT" / "Bath.sff";
    ASSERT_TRUE(fs::exists(fmt)) << r.Out;
    EXPECT_NE(r.Out.find("Saved: " + fmt.string()), std::string::npos) << r.Out;
    TIniFile format(fmt.string());
    EXPECT_EQ(format.ReadString("Sensor 12", "Name", ""), "BathCh12");
    // The format file carries its own copy of the coefficients, which must agree with the separate
    // sensor file.
    EXPECT_NEAR(format.ReadFloat("Sensor 12 Curve Fit", "C0", -999), C0(sen / "BathCh12.sen"), 1e-9);
    // A sensor that was left out of the calibration gets no SEN file but keeps its place in the
    // saved format.
    EXPECT_EQ(format.ReadString("Sensor 3", "Name", ""), "Spare NotGraphed");
}

TEST_F(CliCalibrate, LiveVoltageBecomesACalibrationPoint) {
    TSimProcess sim(Scratch, Multiplexed());
    ASSERT_TRUE(sim.Ready());
    const fs::path probe = Scratch / "PROBE.sen";
    // The command changes the sensor file it is given, so it works on a copy and the test data
    // stays as it is.
    fs::copy_file(Data + "PROBE.sen", probe);
    TCliResult r = RunCli(Scratch, {"calibrate", "voltage", "G1" + sim.Endpoint("PTY"), "--settings", Settings,
                                    "--channel", "12", "--count", "2", "--add-point", probe.string(), "--value",
                                    "37.5"});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    // The expected texts come from the rounded step, not from 1.5: 76 / 127 * 2.5 is about 1.49606
    // V.
    const std::string volts = FloatToStrFixed(Reported(1.5), 15, 5);
    // Two readings of channel 12; the bank-1 headers between them are not shown.
    EXPECT_EQ(r.Out.find("Channel 12: " + volts + " V\nChannel 12: " + volts + " V\nPoint added: "), 0u) << r.Out;
    // The point pairs the measured voltage with the value from --value. It is stored through
    // FloatToStr, not in the fixed form used for the printed lines.
    EXPECT_NE(ReadFileText(probe).find("VUP0=" + FloatToStr(Reported(1.5)) + ",37.5"), std::string::npos)
        << ReadFileText(probe);
}

TEST_F(CliCalibrate, RefusedFailedAndCancelledRunsWriteNothing) {
    TSimProcess sim(Scratch, Multiplexed());
    ASSERT_TRUE(sim.Ready());
    // A second logger of another model, with channel 2 as its 5 V channel, is needed for the case
    // that is addressed as generation 2.
    TSimProcess gv(Scratch, {"--set", "Model=GV", "--set", "Days=1", "--set", "FiveVolt=2", "--pty"});
    ASSERT_TRUE(gv.Ready());
    const std::string address = "G1" + sim.Endpoint("PTY");
    const std::string project = Project().string();
    const fs::path probe = Scratch / "PROBE.sen";
    fs::copy_file(Data + "PROBE.sen", probe);
    // Kept from before the first run, so each case can show that the sensor file is unchanged even
    // when --add-point names it.
    const std::string probeText = ReadFileText(probe);
    // Exit status 2 stands for mistakes in the arguments, such as channel 25 where 24 is the
    // highest. Status 1 is for runs whose arguments are acceptable but which fail on a missing
    // format file, an unsupported input range or a port that cannot be used.
    const struct {
        const char* What;
        std::vector<std::string> Args;
        int Exit;
        std::string Error;
    } cases[] = {
        {"no action", {}, 2, "voltage or group is required"},
        {"another action", {"fit", address}, 2, "no action fit"},
        {"channel out of range", {"voltage", address, "--channel", "25"}, 2, "--channel takes a number from 1 to 24"},
        {"point without value", {"voltage", address, "--channel", "4", "--add-point", probe.string()}, 2,
         "--add-point and --value go together"},
        {"no project", {"group", address, "--format", Data + "BATH.sff"}, 2, "no --project given"},
        {"no format file", {"group", address, "--project", project, "--format", Data + "NONE.sff"}, 1,
         "no sensor format file " + Data + "NONE.sff"},
        {"no group name", {"group", address, "--project", project, "--format", Data + "BATH.sff", "--group", ""}, 2,
         "no --group given and the format names no sensor group"},
        {"5 V channel of a generation-2 logger",
         {"voltage", "G2" + gv.Endpoint("PTY"), "--settings", Settings, "--channel", "2", "--add-point",
          probe.string(), "--value", "1"},
         1, "This type of data loogger does not support a 5V input range"},
        {"dead port", {"group", "G1/dev/nonexistent-tty", "--settings", Settings, "--project", project, "--format",
                       Data + "BATH.sff"}, 1, "/dev/nonexistent-tty"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        std::vector<std::string> args = {"calibrate"};
        args.insert(args.end(), c.Args.begin(), c.Args.end());
        TCliResult r = RunCli(Scratch, args);
        EXPECT_EQ(r.ExitCode, c.Exit) << r.Err;
        // Only a part of the message is looked for, since the dead port case expects no more than
        // the port's name in it.
        EXPECT_NE(r.Err.find(c.Error), std::string::npos) << r.Err;
        EXPECT_FALSE(fs::exists(Project() / "SEN"));
        EXPECT_EQ(ReadFileText(probe), probeText);
    }

    // Ctrl-C during the rounds.
    TCliResult r = RunCliInterruptedOnceItPrints(Scratch, {"calibrate", "group", address, "--settings", Settings,
                                                           "--project", project, "--format", Data + "BATH.sff"},
                                                 "Read 1");
    // 130 is the usual status for an interrupted program, 128 plus the number 2 of SIGINT.
    EXPECT_EQ(r.ExitCode, 130) << r.Err;
    // "Read 1" shows that the rounds had begun, and the missing "Round 20:" that they did not
    // finish. Nothing may be saved from such a half-done calibration.
    EXPECT_NE(r.Out.find("Read 1"), std::string::npos) << r.Out;
    EXPECT_EQ(r.Out.find("Round 20:"), std::string::npos) << r.Out;
    EXPECT_FALSE(fs::exists(Project() / "SEN"));
    EXPECT_FALSE(fs::exists(Project() / "FMT"));
}
