// What every orvane-cli command owes a script: a failure is one line with the
// system's reason and a non-zero status and leaves no project folder and no empty
// file; help and version on standard output with status 0; "--opt=value" and
// "--"; a logger of the other generation than the address asked for is
// downloaded with a warning instead of failing on its notepad; the start loads
// neither the window libraries nor mail.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

#include "CliProcess.h"
#include "support/QtApplication.h"

namespace {

// googletest builds a new fixture object for each test, so tests do not share a Scratch member,
// while EnsureQtApplication runs once, before the first test of the suite.
class CliConventions : public testing::Test {
protected:
    static void SetUpTestSuite() { EnsureQtApplication(); }
    TScratch Scratch;
};

// The settings come first and the words in `more` are appended after them, so a caller adds only
// what differs: where the simulator is reached, or the file it writes.
std::vector<std::string> Logger(const std::string& model, std::vector<std::string> more) {
    std::vector<std::string> a = {"--set", "Model=" + model, "--set", "Days=1", "--set", "Rate=900",
                                  "--set", "Sectors=3", "--set", "Unit=7",  "--set", "Description=DAM"};
    a.insert(a.end(), more.begin(), more.end());
    return a;
}

// A pseudo-terminal nobody answers on: the logger is switched off.
class TDeadPort {
public:
    // FPath is set only when opening, granting and unlocking all succeed, so an empty Path() is
    // the one sign of failure and the test must check it first. O_NOCTTY keeps the terminal from
    // becoming the controlling terminal of the test process.
    TDeadPort() {
        FMaster = posix_openpt(O_RDWR | O_NOCTTY);
        if (FMaster >= 0 && grantpt(FMaster) == 0 && unlockpt(FMaster) == 0) FPath = ptsname(FMaster);
    }
    // The master end stays open for the object's whole life. Once it is closed the other end is
    // hung up, which is a different failure from a line that stays silent, so the object must
    // outlive each run that uses its path.
    ~TDeadPort() {
        if (FMaster >= 0) close(FMaster);
    }
    const std::string& Path() const { return FPath; }

private:
    int FMaster = -1;
    std::string FPath;
};

// std::count returns a signed number; the cast lets the result be compared with unsigned literals
// such as 1u.
size_t Count(const std::string& text, char c) { return size_t(std::count(text.begin(), text.end(), c)); }

// Every empty file under `folder`, the program folder left out.
std::vector<fs::path> EmptyFilesUnder(const fs::path& folder) {
    std::vector<fs::path> empty;
    // With an error code the iterator does not throw: a folder that cannot be opened yields the
    // end iterator, and the result is then an empty list.
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        // This matches an entry called "home" at any depth. Recursion has to be switched off
        // before the loop's increment, which `continue` still runs, or the walk would go down into
        // the folder.
        if (it->path().filename() == "home") {
            it.disable_recursion_pending();
            continue;
        }
        // When file_size fails it returns the largest possible value, not 0, so a file whose size
        // cannot be read is not reported as empty.
        if (it->is_regular_file() && fs::file_size(it->path(), ec) == 0) empty.push_back(it->path());
    }
    return empty;
}

// Text that is not a JSON object gives an empty object here, so a bad reply shows up as failed
// expectations on its keys and not as a parse error.
QJsonObject ParseJson(const std::string& text) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
}

TEST_F(CliConventions, EachFailureIsOneLineWithItsReasonAndLeavesNothingBehind) {
    // Declared outside the loop so that the port stays open, and silent, while the cases run.
    TDeadPort dead;
    ASSERT_FALSE(dead.Path().empty());
    const fs::path project = Scratch / "Never";
    const std::string p = project.string();
    // Quick time-outs for the dead port.
    const fs::path settings = Scratch / "quick.ini";
    {
        // The file has content, so EmptyFilesUnder does not report it when it searches the same
        // scratch folder after each case.
        std::FILE* f = std::fopen(settings.c_str(), "w");
        std::fputs("[Direct Communications]\nGlobal COM TimeOut=1\nMax XOR Retries=1\n", f);
        std::fclose(f);
    }
    // In these rows status 2 goes with a command line or an input that cannot be used, and status
    // 1 with a port, host or modem that could not be reached or a logger that did not answer.
    // Reason is only a part of the expected line. Each row needs at least two words, because the
    // trace below reads Args[1].
    const struct {
        std::vector<std::string> Args;
        int Exit;
        std::string Reason;
    } cases[] = {
        {{"download", dead.Path(), "--project", p, "--settings", settings.string()}, 1,
         "There was an error trying read the data logger header."},
        {{"download", "/dev/ttyNoSuchDevice", "--project", p}, 1,
         "Could not open /dev/ttyNoSuchDevice. No such file or directory"},
        {{"download", "Dam|R127.0.0.1:1", "--project", p}, 1, "Could not open Dam|R127.0.0.1:1. Connection refused"},
        {{"status", "Rno-such-host.invalid:4001", "--json"}, 1, "Host not found"},
        {{"download", "COM3", "--project", p, "--bogus"}, 2, "unknown option --bogus"},
        {{"download", "COM3", "--project=" + p, "--gen=3"}, 2, "--gen is 1 or 2, not 3"},
        {{"run", (Scratch / "nonexist.cll").string(), "--project", p}, 2, "No such file or directory"},
        {{"cmt", "/dev/ttyNoSuchDevice", "--out", (Scratch / "x.cmt").string()}, 1, "No such file or directory"},
        {{"download", "5551234", "--project", p}, 1, "No modems were found"},
        {{"site", "info"}, 2, "no site file given"},
        {{"project", "pack", "dir", "--bogus"}, 2, "unknown option --bogus"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.Args;
        // "--quiet" goes into the copy, in front of the command, so c.Args[0] is still the
        // command's name for the prefix check below.
        args.insert(args.begin(), "--quiet");
        SCOPED_TRACE(c.Args[0] + " " + c.Args[1]);
        TCliResult r = RunCli(Scratch, args);
        EXPECT_EQ(r.ExitCode, c.Exit) << r.Err;
        EXPECT_EQ(Count(r.Err, '\n'), 1u) << r.Err;
        // rfind with position 0 can match only at the very start, so this is a "starts with" test.
        // For the first row the line must begin with "orvane-cli download: ".
        EXPECT_EQ(r.Err.rfind("orvane-cli " + c.Args[0] + ": ", 0), 0u) << r.Err;
        EXPECT_NE(r.Err.find(c.Reason), std::string::npos) << r.Err;
        EXPECT_EQ(r.Err.find("result "), std::string::npos) << r.Err;
        EXPECT_EQ(r.Err.find("TAPI"), std::string::npos) << r.Err;
        EXPECT_EQ(r.Out, "");
        // The rows that name a project share this one path, so a folder left by one case also
        // fails the cases after it; the first failing trace is the one to look at.
        EXPECT_FALSE(fs::exists(project)) << r.Err;
        // This also covers x.cmt of the cmt row: an output file created before the device is
        // opened, and then left empty, would be listed here.
        EXPECT_EQ(EmptyFilesUnder(Scratch.Path()), std::vector<fs::path>{});
    }
}

TEST_F(CliConventions, HelpAndVersionOnStandardOutput) {
    TCliResult version = RunCli(Scratch, {"--version"});
    EXPECT_EQ(version.ExitCode, 0);
    EXPECT_EQ(version.Out.rfind("orvane-cli ", 0), 0u) << version.Out;
    EXPECT_EQ(version.Err, "");
    for (const char* command : {"raw-info", "site", "project", "process", "status", "read-sensors", "write-sensors",
                                "calibration-sheet", "export",
                                "set-clock", "download", "cmt", "run"}) {
        // Thirteen commands with two spellings each make 26 runs of the program; a new command has
        // to be added to the list above to be covered.
        for (const char* help : {"--help", "-h"}) {
            SCOPED_TRACE(std::string(command) + " " + help);
            TCliResult r = RunCli(Scratch, {command, help});
            EXPECT_EQ(r.ExitCode, 0) << r.Err;
            EXPECT_NE(r.Out.find(std::string("orvane-cli ") + command), std::string::npos) << r.Out;
            EXPECT_EQ(r.Err, "");
        }
    }
    // Every command with --json says what its object holds.
    for (const char* command : {"download", "process", "run", "status", "site"}) {
        TCliResult r = RunCli(Scratch, {command, "--help"});
        EXPECT_NE(r.Out.find("--json"), std::string::npos) << command;
    }
    TCliResult unknown = RunCli(Scratch, {"--bogus"});
    EXPECT_EQ(unknown.ExitCode, 2);
    // With no command to name, the prefix is plain "orvane-cli:". The whole text is compared, so a
    // change in wording or an extra line fails the test.
    EXPECT_EQ(unknown.Err, "orvane-cli: unknown option --bogus (see orvane-cli --help)\n");
}

TEST_F(CliConventions, TheStartLoadsNeitherTheWindowLibrariesNorMail) {
    // The loader lists every library the program starts with instead of running it.
    const TCliResult r = RunProgram(Scratch, fs::path(ORVANE_BIN_DIR) / "orvane-cli", {"--version"},
                                    {"LD_TRACE_LOADED_OBJECTS=1"});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    // A check on the method itself: if the loader printed no list, the searches below would find
    // nothing and pass without proving anything.
    ASSERT_NE(r.Out.find("libQt6Core.so"), std::string::npos) << r.Out;
    // The list also holds libraries pulled in by other libraries, so an indirect dependency fails
    // here too. A library opened later, while the program runs, would not appear in it.
    for (const char* library : {"libQt6Widgets", "libQt6Gui", "libQt6PrintSupport", "libQCustomPlot", "libcurl"})
        EXPECT_EQ(r.Out.find(library), std::string::npos) << library << " is loaded at the start:\n" << r.Out;
}

TEST_F(CliConventions, OptionValuesAfterAnEqualsSignAndWordsAfterADoubleDash) {
    const fs::path raw = Scratch / "-odd.raw";
    QProcess writer;
    QStringList args;
    for (const std::string& a : Logger("GZ", {"--write-raw", raw.string()})) args << QString::fromStdString(a);
    writer.start(QString(ORVANE_BIN_DIR) + "/vestrel-sim", args);
    // With --write-raw the simulator has to end by itself, unlike the --pty runs, where it stays
    // up to be called. The wait also returns false if the program could not be started or takes
    // over 30 seconds.
    ASSERT_TRUE(writer.waitForFinished(30000));
    ASSERT_TRUE(fs::is_regular_file(raw));
    // "--" lets a file name start with "-"; "--out-dir=DIR" is "--out-dir DIR".
    TCliResult r = RunCli(Scratch, {"process", "--out-dir=" + (Scratch / "out").string(), "--json", "--", raw.string()});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    const QJsonObject o = ParseJson(r.Out);
    EXPECT_EQ(o["Status"].toString(), "processed");
    ASSERT_FALSE(o["Files"].toArray().isEmpty()) << r.Out;
    // The output takes the input's base name and a new extension: "-odd.raw" becomes "-odd.prn" in
    // the folder given by --out-dir.
    EXPECT_EQ(o["Files"].toArray()[0].toString().toStdString(), (Scratch / "out" / "-odd.prn").string());
    // A flag takes no value.
    TCliResult flag = RunCli(Scratch, {"status", "COM3", "--json=yes"});
    EXPECT_EQ(flag.ExitCode, 2);
    EXPECT_NE(flag.Err.find("--json takes no value"), std::string::npos) << flag.Err;
}

// The address asks for one generation, the logger's header shows the other: one
// warning line, and the visit goes on as the logger's generation (its notepad is
// read the right way and lands in the site file).
TEST_F(CliConventions, ALoggerOfTheOtherGenerationIsDownloadedWithAWarning) {
    // Each row pairs a model with the prefix of the wrong generation: KB16 is generation 1 and is
    // asked for as G2, GV is generation 2 and is asked for as G1.
    const struct {
        std::string Model, Prefix, Note;
    } cases[] = {
        {"KB16", "G2", "The logger is a KB16 (generation 1), not generation 2 as the address asked"},
        {"GV", "G1", "The logger is a GV (generation 2), not generation 1 as the address asked"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Model);
        // One simulator per case, alive until the end of the iteration and so for the whole
        // download.
        TSimProcess sim(Scratch, Logger(c.Model, {"--pty"}));
        ASSERT_TRUE(sim.Ready());
        const fs::path project = Scratch / ("Other" + c.Model);
        // The address is built as name, bar, generation prefix and port, so the first case begins
        // with "Dam|G2". The warning is expected on standard error in spite of --quiet.
        TCliResult r = RunCli(Scratch, {"--quiet", "download", "Dam|" + c.Prefix + sim.Endpoint("PTY"), "--project",
                                        project.string(), "--json"});
        ASSERT_EQ(r.ExitCode, 0) << r.Err;
        EXPECT_EQ(r.Err.find("notepad"), std::string::npos) << r.Err;
        EXPECT_NE(r.Err.find("orvane-cli download: warning: " + c.Note), std::string::npos) << r.Err;
        // The closing summary lists it again.
        EXPECT_NE(r.Err.find("done with 1 warning:\n  warning: " + c.Note), std::string::npos) << r.Err;
        const QJsonObject o = ParseJson(r.Out);
        EXPECT_EQ(o["Status"].toString(), "downloaded");
        EXPECT_EQ(o["Error"].toString(), "");
        // Standard error shows the warning twice, when it arises and in the summary, but the JSON
        // must hold it once.
        ASSERT_EQ(o["Warnings"].toArray().size(), 1);
        const std::string site = o["SiteFile"].toString().toStdString();
        ASSERT_TRUE(fs::is_regular_file(site)) << r.Out;
        TCliResult info = RunCli(Scratch, {"site", "info", site});
        ASSERT_EQ(info.ExitCode, 0) << info.Err;
        // A missing Members, Pad or Size reads as 0 and fails the comparison, so this proves both
        // that the notepad is in the site file and that it has at least 512 as its size.
        EXPECT_GE(ParseJson(info.Out)["Members"].toObject()["Pad"].toObject()["Size"].toInt(), 512) << info.Out;
    }
}

}  // namespace
