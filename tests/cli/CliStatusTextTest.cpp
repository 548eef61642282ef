// orvane-cli fill-time on configuration files, and orvane-cli status without
// --json: the Status page's texts read from vestrel-sim over a pseudo-terminal.

#include <gtest/gtest.h>

#include <regex>

#include "support/QtApplication.h"
#include "CliProcess.h"

namespace {

const std::string Data = std::string(ORVANE_TEST_DATA) + "/operations/";
const std::string Settings = std::string(ORVANE_TEST_DATA) + "/cli/quick-links.ini";

class CliStatusText : public testing::Test {
protected:
    static void SetUpTestSuite() { EnsureQtApplication(); }
    TScratch Scratch;
};

TEST_F(CliStatusText, FillTimeOfConfigurationFiles) {
    const struct {
        std::vector<std::string> Args;
        int Exit;
        std::string Out, Err;
    } cases[] = {
        // Eight single-precision channels every 15 minutes: (32073 - 672) / 771 days.
        {{"--config", Data + "kb16-8-single-15min.dat"}, 0,
         "Fill time (days): 40.727626459144\nFill time (Years): 0.11150616415919\n"
         "Fill time: 40 Days 17 Hours 27 Min. 46 Sec.\n", ""},
        {{"--config", Data + "kb16-8-single-15min.dat", "--memory", "64kB"}, 0,
         "Fill time (days): 83.2477302204929\nFill time (Years): 0.227919863711137\n"
         "Fill time: 83 Days 5 Hours 56 Min. 43 Sec.\n", ""},
        // 32 sectors: 31 empty ones of 63488 - 160 - 4 - 11 bytes and the first
        // one's 63488 - 160 - 11, at 771 bytes a day.
        {{"--config", Data + "gv-8-single-15min.dat", "--memory", "2048kB"}, 0,
         "Fill time (days): 2627.74189364462\nFill time (Years): 7.19436521189491\n"
         "Fill time: 7 Years 70 Days 17 Hours 48 Min. 19 Sec.\n", ""},
        // A GV board needs its size named, and only its own sizes are taken.
        {{"--config", Data + "gv-8-single-15min.dat"}, 2, "",
         "Unknown memory size for fill time calculation. Give --memory 2048kB or 4096kB for this logger."},
        {{"--config", Data + "gv-8-single-15min.dat", "--memory", "64kB"}, 2, "",
         "Unknown memory size for fill time calculation. \"64kB\" is not one of this logger's: 2048kB or 4096kB."},
        {{"--config", Data + "kb16-8-single-15min.dat", "--memory", "128kB"}, 2, "", "\"128kB\""},
        {{"--config", Data + "kb16-exception.dat"}, 1, "",
         "Fill time can not be calculated on data loggers recording in exception mode."},
        {{"--config", Data + "missing.dat"}, 1, "", "missing.dat: File not found"},
        {{"--config", Settings}, 1, "", "a configuration list has at least 48 lines"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"fill-time"};
        args.insert(args.end(), c.Args.begin(), c.Args.end());
        SCOPED_TRACE(c.Args.back());
        const TCliResult r = RunCli(Scratch, args);
        EXPECT_EQ(r.ExitCode, c.Exit) << r.Err;
        EXPECT_EQ(r.Out, c.Out);
        EXPECT_NE(r.Err.find(c.Err), std::string::npos) << r.Err;
    }
}

TEST_F(CliStatusText, StatusPageOfASimulatedKb16) {
    // A KB16 whose clock runs years ahead of the computer's, with a weak main
    // battery and a flat auxiliary one.
    TSimProcess sim(Scratch, {"--set", "Model=KB16", "--set", "Memory=32", "--set", "Channels=1,2,3,4,5,6,7,8",
                              "--set", "FiveVolt=2", "--set", "Rate=900", "--set", "Days=1", "--set",
                              "StopOnMemFull=1", "--set", "Unit=7", "--set", "Description=CLI TEST", "--set",
                              "MainBattery=7.14", "--set", "AuxBattery=9.9", "--set", "Clock=2040-01-02 03:04:05",
                              "--pty"});
    ASSERT_TRUE(sim.Ready());
    const TCliResult r = RunCli(Scratch, {"status", sim.Endpoint("PTY"), "--gen", "1", "--settings", Settings});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(r.Err.find("Error:"), std::string::npos) << r.Err;
    for (const char* line : {
             "Site: CLI TEST Site: 7\n",
             "Logger date: 01/02/40\n",
             "Clock page: Clock**\n",
             "Sample rate: 00:15:00\n",
             "Start mode: IMMEDIATE\n",
             "Recording mode: TIMED\n",
             "Precision: Single (1 bytes stored)\n",
             "Memory size: 32K\n",
             "Memory capacity: 32096\n",
             "Memory full: NO\n",
             "Wrap-around: Disabled\n",
             // The memory the logger reports (32512 bytes; a notepad lies above it)
             // at 771 bytes a day: (32512 - 160 - 512) / 771 days from its clock.
             "Time to fill: 41 Days 7 Hours 7 Min. 42 Sec.\n",
             "Fill date: 02/12/2040\n",
             "Fill time: 10:11:47\n",
             "Channels: 1 2 3 4 5 6 7 8\n",
             "Voltage ranges: 1=2.5V 2=5V 3=2.5V 4=2.5V 5=2.5V 6=2.5V 7=2.5V 8=2.5V\n",
             "Multiplexer: Disabled\n",
             "Main battery: 7.14 Volts (WEAK)\n",
             "Auxiliary battery: 9.85 Volts (WEAK) Replace or recharge battery!\n",
         }) {
        EXPECT_NE(r.Out.find(line), std::string::npos) << line << "\n" << r.Out;
    }
    // The logger is ahead of the computer by years.
    EXPECT_TRUE(std::regex_search(r.Out, std::regex("\nClock difference: [1-9][0-9]+ days \\+[0-9:]+ LOGGER to "
                                                    "COMPUTER TIME\n")))
        << r.Out;
}

}  // namespace
