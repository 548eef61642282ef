// orvane-cli's logger commands against vestrel-sim over a real pseudo-terminal,
// a TCP socket and a packet gateway on 127.0.0.1: status as JSON, the sensor
// format round trip through the notepad, the clock, and the command errors.

#include <gtest/gtest.h>

#include <algorithm>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "support/QtApplication.h"
#include "CliProcess.h"
#include "util/FileUtils.h"

namespace {

const std::string Settings = std::string(ORVANE_TEST_DATA) + "/cli/quick-links.ini";

class CliLogger : public testing::Test {
protected:
    static void SetUpTestSuite() { EnsureQtApplication(); }
    TScratch Scratch;
};

// A small logger: three days at ten-minute intervals.
std::vector<std::string> Logger(const std::string& model, std::vector<std::string> links) {
    std::vector<std::string> a = {"--set", "Model=" + model, "--set", "Days=3", "--set", "Rate=600",
                                  "--set", "Sectors=3", "--set", "Unit=7", "--set", "Description=CLI TEST"};
    a.insert(a.end(), links.begin(), links.end());
    return a;
}

QJsonObject ParseJson(const std::string& text) {
    QJsonParseError e;
    QJsonDocument d = QJsonDocument::fromJson(QByteArray::fromStdString(text), &e);
    EXPECT_EQ(e.error, QJsonParseError::NoError) << e.errorString().toStdString() << "\n" << text;
    return d.object();
}

TEST_F(CliLogger, StatusAsJsonOverEveryKindOfLink) {
    TSimProcess sim(Scratch, Logger("GV", {"--set", "Channels=1,2,11", "--pty", "--tcp", "0", "--packet", "0"}));
    ASSERT_TRUE(sim.Ready());
    const struct {
        std::string Address;
    } cases[] = {
        {"G2" + sim.Endpoint("PTY")},
        {"Dam|G2R" + sim.Endpoint("TCP")},
        {"P" + sim.Endpoint("PACKET")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Address);
        TCliResult r = RunCli(Scratch, {"status", c.Address, "--gen", "2", "--settings", Settings, "--json"});
        ASSERT_EQ(r.ExitCode, 0) << r.Err;
        QJsonObject o = ParseJson(r.Out);
        EXPECT_EQ(o["UnitNumber"].toInt(), 7);
        EXPECT_EQ(o["UnitDescription"].toString().trimmed(), "CLI TEST");
        EXPECT_TRUE(o["IsGVLogger"].toBool());
        EXPECT_FALSE(o["IsKB16"].toBool());
        EXPECT_EQ(o["TotalSectors"].toInt(), 3);
        // Keys printed since the first release keep their spelling.
        EXPECT_TRUE(o.contains("InterationCounter"));
        EXPECT_TRUE(o.contains("ParallelModeCompliment"));
        EXPECT_TRUE(o["IsUnknownLogger"].toBool());  // a second-generation logger
        // Arrays start at element 1: channels 1, 2 and 11 are active.
        QJsonArray active = o["AnalogActive"].toArray();
        ASSERT_EQ(active.size(), 25);
        EXPECT_TRUE(active[0].toBool());
        EXPECT_TRUE(active[1].toBool());
        EXPECT_FALSE(active[2].toBool());
        EXPECT_TRUE(active[10].toBool());
        EXPECT_FALSE(active[11].toBool());
        EXPECT_EQ(o["AccumReading"].toArray().size(), 8);
        EXPECT_EQ(o["SampleRate"].toObject()["Min"].toInt(), 10);
        const std::string header = o["Header"].toString().toStdString();
        ASSERT_EQ(header.size(), 320u);
        EXPECT_EQ(header.substr(0, 2), "07");  // byte 0: the unit number
        QJsonObject clock = o["Clock"].toObject();
        EXPECT_EQ(clock.size(), 10);
        EXPECT_GE(clock["Month"].toInt(), 1);
        EXPECT_LE(clock["Month"].toInt(), 12);
    }
    // The help says what the kept keys mean.
    const std::string help = RunCli(Scratch, {"status", "--help"}).Out;
    for (const char* key : {"IsUnknownLogger", "InterationCounter", "ParallelModeCompliment"})
        EXPECT_NE(help.find(std::string("\"") + key + "\""), std::string::npos) << key;
    EXPECT_NE(help.find("second-generation logger"), std::string::npos) << help;
}

TEST_F(CliLogger, ArgumentAndConnectionErrors) {
    const struct {
        std::vector<std::string> Args;
        int Exit;
        std::string Message;
    } cases[] = {
        {{"status", "--json"}, 2, "no logger address"},
        {{"status", "COM3", "--jsn"}, 2, "unknown option --jsn"},
        {{"status", "COM3", "--json", "--gen", "3"}, 2, "--gen"},
        {{"status", "X1", "--json"}, 2, "no logger address"},
        {{"status", "Dam|R127.0.0.1:99999", "--json"}, 2, "TCP port"},
        {{"status", "/dev/does-not-exist", "--json"}, 1, "Could not open /dev/does-not-exist."},
        {{"read-sensors", "COM3"}, 2, "--out"},
        {{"write-sensors", "COM3", "--format", "/no/such.sff"}, 2, "cannot read"},
        {{"set-clock", "COM3", "--time", "yesterday"}, 2, "--time"},
        {{"status", "5551234", "--json", "--modem", "no-such-modem"}, 1, "--modem no-such-modem"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Args[0] + " " + c.Args[1]);
        TCliResult r = RunCli(Scratch, c.Args);
        EXPECT_EQ(r.ExitCode, c.Exit) << r.Err;
        EXPECT_NE(r.Err.find(c.Message), std::string::npos) << r.Err;
        EXPECT_EQ(r.Out, "");
    }
}

TEST_F(CliLogger, EveryLoggerCommandHasHelp) {
    for (const char* command : {"status", "read-sensors", "write-sensors", "set-clock"}) {
        TCliResult r = RunCli(Scratch, {command, "--help"});
        EXPECT_EQ(r.ExitCode, 0) << command;
        EXPECT_NE(r.Out.find(std::string("orvane-cli ") + command), std::string::npos) << r.Out;
    }
}

// A blank notepad holds no sensor information (exit 2, no file); a format written
// is read back the same.
TEST_F(CliLogger, SensorFormatRoundTripThroughTheNotepad) {
    for (const std::string model : {"KB16"}) {
        SCOPED_TRACE(model);
        TSimProcess sim(Scratch, Logger(model, {"--pty"}));
        ASSERT_TRUE(sim.Ready());
        const std::string address = (model == "GV" ? "G2" : "G1") + sim.Endpoint("PTY");
        const fs::path out = Scratch / (model + "-read.sff");
        TCliResult r = RunCli(Scratch, {"read-sensors", address, "--out", out.string()});
        EXPECT_EQ(r.ExitCode, 2) << r.Err;
        EXPECT_NE(r.Err.find("does not contain sensor information"), std::string::npos) << r.Err;
        EXPECT_FALSE(fs::exists(out));

        const std::string format = std::string(ORVANE_TEST_DATA) + "/cli/two-sensors.sff";
        r = RunCli(Scratch, {"write-sensors", address, "--format", format});
        ASSERT_EQ(r.ExitCode, 0) << r.Err;
        r = RunCli(Scratch, {"read-sensors", address, "--out", out.string()});
        ASSERT_EQ(r.ExitCode, 0) << r.Err;
        const std::string text = ReadFileText(out);
        EXPECT_NE(text.find("[Sensor 1]"), std::string::npos);
        EXPECT_NE(text.find("STAGE"), std::string::npos) << text.substr(0, 400);
        EXPECT_NE(text.find("TEMP"), std::string::npos);
    }
}

// The dump starts with the logger's header at address 0 and has one line of 128
// hex digits per 64 bytes; only the finished file is left.
TEST_F(CliLogger, CompleteMemoryTransferIntoADumpFile) {
    TSimProcess sim(Scratch, Logger("GV", {"--pty"}));
    ASSERT_TRUE(sim.Ready());
    const std::string address = "G2" + sim.Endpoint("PTY");
    TCliResult status = RunCli(Scratch, {"status", address, "--json"});
    ASSERT_EQ(status.ExitCode, 0) << status.Err;
    const std::string header = ParseJson(status.Out)["Header"].toString().toStdString();
    const fs::path out = Scratch / "dump.cmt";
    TCliResult r = RunCli(Scratch, {"cmt", address, "--out", out.string(), "--size", "64k"});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    const std::string text = ReadFileText(out);
    const size_t end = text.find_first_of("\r\n");
    ASSERT_EQ(end, 128u);
    // Bytes 0-40 (number, description, set-up) do not change between reads.
    EXPECT_EQ(text.substr(0, 82), header.substr(0, 82));
    EXPECT_GT(std::count(text.begin(), text.end(), '\n'), 900);
    EXPECT_FALSE(fs::exists(out.string() + ".partial"));
}

// A dump the disk cannot take: the failure names the file and the system's
// reason, and neither the dump nor its partial file is left.
TEST_F(CliLogger, CompleteMemoryTransferThatCannotBeSavedSaysWhy) {
    TSimProcess sim(Scratch, Logger("KB16", {"--pty"}));
    ASSERT_TRUE(sim.Ready());
    // A first command fills the program folder with its files.
    ASSERT_EQ(RunCli(Scratch, {"status", sim.Endpoint("PTY"), "--json"}).ExitCode, 0);
    const fs::path out = Scratch / "full.cmt";
    TCliResult r = RunCliWithFileSizeLimit(Scratch, {"cmt", sim.Endpoint("PTY"), "--out", out.string()}, 8000);
    EXPECT_EQ(r.ExitCode, 1) << r.Err;
    EXPECT_NE(r.Err.find("A complete memorey transfer could not be downloaded. Cannot write \"" + out.string() +
                         ".partial\": File too large"),
              std::string::npos)
        << r.Err;
    EXPECT_FALSE(fs::exists(out));
    EXPECT_FALSE(fs::exists(out.string() + ".partial"));
}

// A logger whose first memory read fails (with one retry of each kind the link
// gives up after four replies with a bad parity byte; the fifth is right):
// --answers yes tries the read again and the transfer succeeds; no and the
// unattended default give up with status 1.
TEST_F(CliLogger, AnswersYesRetriesAFailedMemoryRead) {
    const fs::path settings = Scratch / "one-retry.ini";
    WriteFileAtomic(settings, "[Direct Communications]\nMax XOR Retries=1\n");
    struct Case {
        const char* Answers;
        int Exit;
    };
    for (const Case& c : {Case{"yes", 0}, Case{"no", 1}, Case{"default", 1}}) {
        SCOPED_TRACE(c.Answers);
        TSimProcess sim(Scratch, Logger("KB16", {"--pty", "--faults", "badparity=C4:4"}));
        ASSERT_TRUE(sim.Ready());
        const fs::path out = Scratch / (std::string(c.Answers) + ".cmt");
        TCliResult r = RunCli(Scratch, {"--answers", c.Answers, "cmt", sim.Endpoint("PTY"), "--out", out.string(),
                                        "--size", "64k", "--settings", settings.string()});
        EXPECT_EQ(r.ExitCode, c.Exit) << r.Err;
        if (c.Exit == 0) EXPECT_GT(ReadFileText(out).size(), 64u * 1024 * 2);
        const bool retried = r.Err.find("Trying again.") != std::string::npos;
        EXPECT_EQ(retried, c.Exit == 0) << r.Err;
    }
}

TEST_F(CliLogger, SetClockToAGivenTimeAndToNow) {
    TSimProcess sim(Scratch, Logger("KB16", {"--pty"}));
    ASSERT_TRUE(sim.Ready());
    TCliResult r = RunCli(Scratch, {"set-clock", sim.Endpoint("PTY"), "--time", "2025-06-01T08:30:00", "--yes"});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    // The logger's clock runs on: a second may have passed before it is read back.
    EXPECT_EQ(r.LastLine().substr(0, 17), "2025-06-01T08:30:") << r.Out;
    r = RunCli(Scratch, {"status", sim.Endpoint("PTY"), "--json"});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    QJsonObject clock = ParseJson(r.Out)["Clock"].toObject();
    EXPECT_EQ(clock["Year"].toInt(), 25);
    EXPECT_EQ(clock["Month"].toInt(), 6);
    EXPECT_EQ(clock["Day"].toInt(), 1);
    EXPECT_EQ(clock["Hour"].toInt(), 8);

    r = RunCli(Scratch, {"set-clock", sim.Endpoint("PTY"), "--yes"});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(r.LastLine().size(), 19u) << r.Out;
}

}  // namespace
