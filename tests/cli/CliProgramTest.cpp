// orvane-cli program against vestrel-sim on a pseudo-terminal: a configuration
// file written and read back, the refusals that write nothing, and the logger's
// configuration saved.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "CliProcess.h"
#include "support/QtApplication.h"
#include "util/FileUtils.h"
#include "util/StringUtils.h"

namespace {

const std::string Settings = std::string(ORVANE_TEST_DATA) + "/cli/quick-links.ini";
const std::string Dat = std::string(ORVANE_TEST_DATA) + "/operations/kb16-8-single-15min.dat";

// Scratch belongs to the fixture and a simulator to the test body, so the child is stopped before
// its working folder is removed. Each test gets a new fixture and with it an empty scratch folder.
class CliProgram : public testing::Test {
protected:
    static void SetUpTestSuite() { EnsureQtApplication(); }
    TScratch Scratch;

    // A KB16 recording channels 1 and 2 every ten minutes.
    std::vector<std::string> Logger() {
        // These settings differ from those the sample file brings, so a write shows: 600 seconds
        // is 10 minutes against the file's 15, and two channels are on against all eight.
        return {"--set", "Model=KB16", "--set", "Days=1",        "--set", "Rate=600",
                "--set", "Unit=7",     "--set", "Description=OLD NAME", "--set", "Channels=1,2", "--pty"};
    }
    // Asks the logger again through a separate orvane-cli run. A failed run is recorded without
    // stopping the test, and output that does not parse gives an empty object, whose numbers read
    // as 0 and flags as false.
    QJsonObject Status(const std::string& address) {
        TCliResult r = RunCli(Scratch, {"status", address, "--settings", Settings, "--json"});
        EXPECT_EQ(r.ExitCode, 0) << r.Err;
        return QJsonDocument::fromJson(QByteArray::fromStdString(r.Out)).object();
    }
    // The sample configuration with line `position` replaced.
    std::string DatWith(const std::string& name, int position, const std::string& value) {
        std::vector<std::string> lines = SplitLines(ReadFileText(Dat));
        // `position` counts from zero, so 3 is the fourth line. at() throws if the sample has
        // fewer lines, so the test fails instead of using an unchanged file.
        lines.at(size_t(position)) = value;
        std::string text;
        for (const auto& l : lines) text += l + "\r\n";
        const std::string path = (Scratch / name).string();
        WriteFileAtomic(path, text);
        return path;
    }
};

TEST_F(CliProgram, WritesTheFileKeepsTheLoggersNameAndReadsItBack) {
    TSimProcess sim(Scratch, Logger());
    ASSERT_TRUE(sim.Ready());
    const std::string address = sim.Endpoint("PTY");
    // Without --unit and --description the logger has to keep its own 7 and "OLD NAME", although
    // the rest of the configuration is replaced. The second run passes both options and expects
    // them to win.
    TCliResult r = RunCli(Scratch, {"program", address, "--config", Dat, "--settings", Settings, "--yes"});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_NE(r.Out.find("Sample rate: 00:15:00"), std::string::npos) << r.Out;  // the status read back
    QJsonObject o = Status(address);
    EXPECT_EQ(o["UnitNumber"].toInt(), 7);
    EXPECT_EQ(o["UnitDescription"].toString().trimmed(), "OLD NAME");
    EXPECT_EQ(o["SampleRate"].toObject()["Min"].toInt(), 15);
    QJsonArray active = o["AnalogActive"].toArray();
    for (int n = 0; n < 8; ++n) EXPECT_TRUE(active[n].toBool()) << n;

    r = RunCli(Scratch, {"program", address, "--config", Dat, "--unit", "12", "--description", "WEIR",
                         "--settings", Settings, "--yes"});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    o = Status(address);
    EXPECT_EQ(o["UnitNumber"].toInt(), 12);
    EXPECT_EQ(o["UnitDescription"].toString().trimmed(), "WEIR");

    // The configuration saved again is the file written.
    const std::string saved = (Scratch / "saved.dat").string();
    r = RunCli(Scratch, {"program", address, "--save", saved, "--settings", Settings});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    // The whole text is compared, so any setting lost or altered on its way through the logger
    // fails here.
    EXPECT_EQ(ReadFileText(saved), ReadFileText(Dat));
}

TEST_F(CliProgram, RefusalsWriteNothing) {
    TSimProcess sim(Scratch, Logger());
    ASSERT_TRUE(sim.Ready());
    const std::string address = sim.Endpoint("PTY");
    // The zero rate and missing file cases pass --yes, so their refusal cannot come from its
    // absence. The case without inputs leaves it out, and the message about the inputs has to
    // appear even so.
    const struct {
        const char* Name;
        std::string File;
        bool Yes;
        int Exit;
        std::string Says;
    } cases[] = {
        {"no --yes", Dat, false, 2, "programming restarts the logger's memory: add --yes to go ahead"},
        {"rate 00:00:00", DatWith("zero-rate.dat", 3, "0"), true, 1,
         "The sample rate is not valid please enter a valid sample rate and try again"},
        {"no inputs", DatWith("no-inputs.dat", 11, "0"), false, 2,
         "None of the datalogger's inputs are enabled"},
        {"missing file", (Scratch / "none.dat").string(), true, 1, "File not found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<std::string> args = {"program", address, "--config", c.File, "--settings", Settings};
        if (c.Yes) args.push_back("--yes");
        TCliResult r = RunCli(Scratch, args);
        EXPECT_EQ(r.ExitCode, c.Exit) << r.Err;
        EXPECT_NE(r.Err.find(c.Says), std::string::npos) << r.Err;
        QJsonObject o = Status(address);
        // Both values are still those of Logger(): 10 minutes, and channel 3 (index 2) off. The
        // sample file would change both. The cases share one simulator, so a write by one would
        // also show in those after it.
        EXPECT_EQ(o["SampleRate"].toObject()["Min"].toInt(), 10);
        EXPECT_FALSE(o["AnalogActive"].toArray()[2].toBool());
    }
}

}  // namespace
