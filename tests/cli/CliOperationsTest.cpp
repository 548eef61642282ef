// orvane-cli's logger operations against vestrel-sim on a pseudo-terminal, one
// test per command: restart, aux-power, notepad, admin-notepad, sensors clear,
// ports --search, and the registered projects.

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include "CliProcess.h"
#include "support/QtApplication.h"
#include "util/FileUtils.h"

namespace {

class CliOperations : public testing::Test {
protected:
    static void SetUpTestSuite() { EnsureQtApplication(); }
    TScratch Scratch;

    // A GV logger with two days of recordings on a pseudo-terminal.
    std::string StartLogger(std::unique_ptr<TSimProcess>& sim, const std::string& model = "GV") {
        sim = std::make_unique<TSimProcess>(
            Scratch, std::vector<std::string>{"--set", "Model=" + model, "--set", "Days=2", "--set", "Rate=600",
                                              "--set", "Sectors=3", "--pty"});
        EXPECT_TRUE(sim->Ready());
        return (model == "KB16" ? "G1" : "G2") + sim->Endpoint("PTY");
    }
    QJsonObject Status(const std::string& address) {
        TCliResult r = RunCli(Scratch, {"status", address, "--json"});
        EXPECT_EQ(r.ExitCode, 0) << r.Err;
        return QJsonDocument::fromJson(QByteArray::fromStdString(r.Out)).object();
    }
};

TEST_F(CliOperations, RestartNeedsYes) {
    std::unique_ptr<TSimProcess> sim;
    const std::string address = StartLogger(sim);
    const int recorded = Status(address)["MemStopPointer"].toInt();
    TCliResult r = RunCli(Scratch, {"restart", address});
    EXPECT_EQ(r.ExitCode, 2);
    EXPECT_NE(r.Err.find("reinitializes the logger's memory: add --yes"), std::string::npos) << r.Err;
    EXPECT_EQ(Status(address)["MemStopPointer"].toInt(), recorded);  // nothing was sent

    r = RunCli(Scratch, {"restart", address, "--yes"});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_NE(r.Err.find("Restarting logger"), std::string::npos) << r.Err;
    EXPECT_LT(Status(address)["MemStopPointer"].toInt(), recorded);
}

TEST_F(CliOperations, AuxPowerOnAndOff) {
    std::unique_ptr<TSimProcess> sim;
    const std::string address = StartLogger(sim);
    TCliResult r = RunCli(Scratch, {"aux-power", "on", address});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_NE(r.Err.find("Powering the sensors continuously uses more power."), std::string::npos) << r.Err;
    EXPECT_TRUE(Status(address)["AUXOn"].toBool());
    r = RunCli(Scratch, {"aux-power", "off", address});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_FALSE(Status(address)["AUXOn"].toBool());
    r = RunCli(Scratch, {"aux-power", "half", address});
    EXPECT_EQ(r.ExitCode, 2);
    EXPECT_NE(r.Err.find("on or off, not half"), std::string::npos) << r.Err;
}

TEST_F(CliOperations, NotepadWriteReadClear) {
    std::unique_ptr<TSimProcess> sim;
    const std::string address = StartLogger(sim, "KB16");
    const fs::path text = Scratch / "pad.txt";
    WriteFileAtomic(text, std::string("Site 4, north bank\r\nchecked 2024"));
    TCliResult r = RunCli(Scratch, {"notepad", "write", address, "--file", text.string()});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    r = RunCli(Scratch, {"notepad", "read", address});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(r.Out, "Site 4, north bank\r\nchecked 2024\n");

    r = RunCli(Scratch, {"notepad", "clear", address});
    EXPECT_EQ(r.ExitCode, 2);
    EXPECT_NE(r.Err.find("add --yes"), std::string::npos) << r.Err;
    r = RunCli(Scratch, {"notepad", "clear", address, "--yes"});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    const fs::path out = Scratch / "read.txt";
    r = RunCli(Scratch, {"notepad", "read", address, "--out", out.string()});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(ReadFileText(out), "");

    r = RunCli(Scratch, {"notepad", "write", address, "--text", "a", "--file", text.string()});
    EXPECT_EQ(r.ExitCode, 2);
    EXPECT_NE(r.Err.find("either --text or --file"), std::string::npos) << r.Err;
}

TEST_F(CliOperations, AdminNotepadAndItsLogAreSeparate) {
    std::unique_ptr<TSimProcess> sim;
    const std::string address = StartLogger(sim);
    const std::string longText(150, 'x');  // more than two blocks
    ASSERT_EQ(RunCli(Scratch, {"admin-notepad", "write", address, "--text", "serviced " + longText}).ExitCode, 0);
    ASSERT_EQ(RunCli(Scratch, {"admin-notepad", "write", address, "--log", "--text", "battery swapped"}).ExitCode, 0);
    TCliResult r = RunCli(Scratch, {"admin-notepad", "read", address});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(r.Out, "serviced " + longText + "\n");
    r = RunCli(Scratch, {"admin-notepad", "read", address, "--log"});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(r.Out, "battery swapped\n");
}

TEST_F(CliOperations, SensorsClearRemovesTheSensorInformation) {
    std::unique_ptr<TSimProcess> sim;
    const std::string address = StartLogger(sim);
    const std::string format = std::string(ORVANE_TEST_DATA) + "/cli/two-sensors.sff";
    ASSERT_EQ(RunCli(Scratch, {"write-sensors", address, "--format", format}).ExitCode, 0);
    const fs::path out = Scratch / "back.sff";
    ASSERT_EQ(RunCli(Scratch, {"read-sensors", address, "--out", out.string()}).ExitCode, 0);
    TCliResult r = RunCli(Scratch, {"sensors", "clear", address});
    EXPECT_EQ(r.ExitCode, 2);
    EXPECT_NE(r.Err.find("add --yes"), std::string::npos) << r.Err;
    r = RunCli(Scratch, {"sensors", "clear", address, "--yes"});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_NE(r.Err.find("Clearing seonsors"), std::string::npos) << r.Err;
    r = RunCli(Scratch, {"read-sensors", address, "--out", (Scratch / "none.sff").string()});
    EXPECT_EQ(r.ExitCode, 2);
    EXPECT_NE(r.Err.find("The data logger notepad does not contain sensor information."), std::string::npos) << r.Err;
    EXPECT_FALSE(fs::exists(Scratch / "none.sff"));
}

TEST_F(CliOperations, PortSearchFindsTheLogger) {
    std::unique_ptr<TSimProcess> sim;
    StartLogger(sim);
    const std::string pty = sim->Endpoint("PTY");
    TCliResult r = RunCli(Scratch, {"ports", "--search", "--port", "/dev/pts/no-such", "--port", pty, "--timeout", "3"});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_NE(r.Out.find("found " + pty + "\n"), std::string::npos) << r.Out;
    sim->Stop();
    r = RunCli(Scratch, {"ports", "--search", "--port", "/dev/pts/no-such", "--timeout", "1"});
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_NE(r.Err.find("no logger answered"), std::string::npos) << r.Err;
    EXPECT_EQ(RunCli(Scratch, {"ports", "--port", pty}).ExitCode, 2);  // --port is for --search
}

TEST_F(CliOperations, ProjectsAreListedCreatedActivatedAndRemoved) {
    const std::string a = (Scratch / "Alpha").string(), b = (Scratch / "Beta").string();
    ASSERT_EQ(RunCli(Scratch, {"project", "create", "Alpha", a}).ExitCode, 0);
    TCliResult r = RunCli(Scratch, {"project", "create", "Beta", b});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_TRUE(fs::is_directory(b));
    r = RunCli(Scratch, {"project", "list"});
    EXPECT_NE(r.Out.find("Alpha\t" + a + "\n"), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("*Beta\t" + b + "\n"), std::string::npos) << r.Out;
    ASSERT_EQ(RunCli(Scratch, {"project", "activate", "Alpha"}).ExitCode, 0);
    r = RunCli(Scratch, {"project", "list"});
    EXPECT_NE(r.Out.find("*Alpha\t"), std::string::npos) << r.Out;
    ASSERT_EQ(RunCli(Scratch, {"project", "remove", "Beta"}).ExitCode, 0);
    r = RunCli(Scratch, {"project", "list"});
    EXPECT_EQ(r.Out.find("Beta"), std::string::npos) << r.Out;
    EXPECT_TRUE(fs::is_directory(b));  // its files stay
    r = RunCli(Scratch, {"project", "activate", "Gamma"});
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_NE(r.Err.find("no project Gamma"), std::string::npos) << r.Err;
}

TEST_F(CliOperations, EveryCommandHasHelp) {
    for (const char* command : {"restart", "aux-power", "notepad", "admin-notepad", "sensors", "ports", "project"}) {
        TCliResult r = RunCli(Scratch, {command, "--help"});
        EXPECT_EQ(r.ExitCode, 0) << command;
        EXPECT_NE(r.Out.find(std::string("orvane-cli ") + command), std::string::npos) << r.Out;
    }
}

}  // namespace
