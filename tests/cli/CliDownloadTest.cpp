// Whole site visits through orvane-cli against vestrel-sim: a download into a new
// project writes the site file and its member files and names the site file on
// the last line; a second download backloads; a telephone number is dialled
// through the simulated modem; a command list runs unattended; Ctrl-C leaves
// nothing half-written.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "support/QtApplication.h"
#include "CliProcess.h"
#include "util/FileUtils.h"

namespace {

const std::string QuickLinks = std::string(ORVANE_TEST_DATA) + "/cli/quick-links.ini";

class CliDownload : public testing::Test {
protected:
    static void SetUpTestSuite() { EnsureQtApplication(); }
    TScratch Scratch;
};

std::vector<std::string> Logger(const std::string& model, std::vector<std::string> more) {
    std::vector<std::string> a = {"--set", "Model=" + model, "--set", "Days=2", "--set", "Rate=900",
                                  "--set", "Sectors=3", "--set", "Unit=12", "--set", "Description=WEIR"};
    a.insert(a.end(), more.begin(), more.end());
    return a;
}

std::vector<fs::path> FilesIn(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
        if (e.is_regular_file()) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

size_t Lines(const fs::path& file) {
    const std::string text = ReadFileText(file);
    return size_t(std::count(text.begin(), text.end(), '\n'));
}

// The project's settings file, made before the first download.
void UseSettings(const fs::path& project, const std::string& settings) {
    fs::create_directories(project);
    fs::copy_file(settings, project / (project.filename().string() + ".ini"));
}

TEST_F(CliDownload, SiteFileAndMemberFilesOfAGvAndAKb16Logger) {
    for (const std::string model : {"GV", "KB16"}) {
        SCOPED_TRACE(model);
        TSimProcess sim(Scratch, Logger(model, {"--pty"}));
        ASSERT_TRUE(sim.Ready());
        const fs::path project = Scratch / ("Weir" + model);
        const std::string gen = model == "KB16" ? "G1" : "G2";
        TCliResult r = RunCli(Scratch, {"download", "Weir|" + gen + sim.Endpoint("PTY"), "--project", project.string()});
        ASSERT_EQ(r.ExitCode, 0) << r.Err;
        const fs::path site = r.LastLine();
        EXPECT_TRUE(site.is_absolute()) << site;
        EXPECT_EQ(site.parent_path(), project / "SITE");
        EXPECT_EQ(site.filename().string().rfind("Site_012_WEIR_", 0), 0u) << site;
        EXPECT_EQ(site.extension(), ".lsf");
        EXPECT_TRUE(fs::is_regular_file(site));
        EXPECT_TRUE(fs::is_regular_file(project / (project.filename().string() + ".ini")));
        const std::string base = site.stem().string();
        for (const char* member : {"TXT/.prn", "CSV/.csv", "RAW/.raw"}) {
            const std::string m = member;
            const fs::path file = project / m.substr(0, 3) / (base + m.substr(4));
            ASSERT_TRUE(fs::is_regular_file(file)) << file;
            // Two days at 15 minutes: about 190 records.
            EXPECT_GT(Lines(file), m == "RAW/.raw" ? 10u : 150u) << file;
        }
        // Progress went to standard error, nothing but the path to standard output.
        EXPECT_NE(r.Err.find("Downloading site"), std::string::npos);
        EXPECT_EQ(r.Out, site.string() + "\n");
    }
}

TEST_F(CliDownload, SecondDownloadBackloadsOnlyTheNewData) {
    // One record a second, so that the second visit finds new records.
    TSimProcess sim(Scratch, Logger("GV", {"--set", "Rate=00:00:01", "--set", "Days=0.02", "--set", "Double=1", "--pty"}));
    ASSERT_TRUE(sim.Ready());
    const fs::path project = Scratch / "Backload";
    UseSettings(project, QuickLinks);
    const std::vector<std::string> args = {"download", "G2" + sim.Endpoint("PTY"), "--project", project.string()};
    TCliResult first = RunCli(Scratch, args);
    ASSERT_EQ(first.ExitCode, 0) << first.Err;
    EXPECT_EQ(first.Err.find("Backloading logger"), std::string::npos) << first.Err;
    std::this_thread::sleep_for(std::chrono::milliseconds(3000));  // at least one more record
    TCliResult second = RunCli(Scratch, args);
    ASSERT_EQ(second.ExitCode, 0) << second.Err;
    EXPECT_NE(second.Err.find("Backloading logger"), std::string::npos) << second.Err;
    // The taken default name gets the first suffix letter.
    const fs::path a = first.LastLine(), b = second.LastLine();
    EXPECT_EQ(b.stem().string(), a.stem().string() + "A");
    const fs::path rawA = project / "RAW" / (a.stem().string() + ".raw");
    const fs::path rawB = project / "RAW" / (b.stem().string() + ".raw");
    EXPECT_NE(ReadFileText(rawB), ReadFileText(rawA)) << "no new data";
    // The earlier data is kept in front of the new: every complete data line of
    // the first download (not its header line, not its last partly filled line
    // and closing line) comes back unchanged.
    const auto lines = [](const fs::path& file) {
        std::vector<std::string> out;
        std::string text = ReadFileText(file), line;
        for (char c : text) {
            if (c == '\n') out.push_back(line), line.clear();
            else if (c != '\r') line += c;
        }
        return out;
    };
    const std::vector<std::string> linesA = lines(rawA), linesB = lines(rawB);
    ASSERT_GT(linesA.size(), 4u);
    ASSERT_GE(linesB.size(), linesA.size());
    size_t differing = 0;
    for (size_t i = 1; i + 2 < linesA.size(); ++i) differing += linesA[i] != linesB[i];
    EXPECT_EQ(differing, 0u) << "of " << linesA.size() << " lines";
}

// Every file under `folder` whose name starts with a dot: a temporary left behind.
std::vector<fs::path> HiddenFilesUnder(const fs::path& folder) {
    std::vector<fs::path> hidden;
    if (!fs::exists(folder)) return hidden;  // nothing was saved, so no folder was made
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.path().filename().string().rfind('.', 0) == 0) hidden.push_back(e.path());
    return hidden;
}

TEST_F(CliDownload, ADiskTooFullForThePrnStillKeepsTheRawFile) {
    TSimProcess sim(Scratch, Logger("GV", {"--pty"}));
    ASSERT_TRUE(sim.Ready());
    const fs::path project = Scratch / "Full";
    const std::vector<std::string> args = {"download", "G2" + sim.Endpoint("PTY"), "--project", project.string()};
    // A first visit fills the program folder and the project with their files.
    ASSERT_EQ(RunCli(Scratch, args).ExitCode, 0);
    // The second visit's RAW file (about 2 kB) fits, its PRN (about 13 kB) does not.
    TCliResult r = RunCliWithFileSizeLimit(Scratch, args, 8000);
    EXPECT_EQ(r.ExitCode, 1) << r.Err;
    EXPECT_EQ(r.Out, "");
    const std::vector<fs::path> raws = FilesIn(project / "RAW");
    ASSERT_EQ(raws.size(), 2u) << r.Err;
    // The whole memory, as the first visit read it (or a record more).
    EXPECT_GE(Lines(raws[1]), Lines(raws[0]));
    EXPECT_GT(Lines(raws[1]), 10u);
    EXPECT_NE(r.Err.find("File too large; the download is kept in the RAW file " + raws[1].string()),
              std::string::npos) << r.Err;
    // Nothing else of the second visit, and no temporaries.
    for (const char* folder : {"TXT", "CSV", "SITE"}) EXPECT_EQ(FilesIn(project / folder).size(), 1u) << folder;
    EXPECT_EQ(HiddenFilesUnder(project), std::vector<fs::path>{});
}

TEST_F(CliDownload, TelephoneNumberDialledThroughTheModem) {
    TSimProcess sim(Scratch, Logger("KB16", {"--modem", "--connect-delay-ms", "100", "--guard-ms", "200"}));
    ASSERT_TRUE(sim.Ready());
    const fs::path project = Scratch / "Dialled";
    TCliResult r = RunCli(Scratch, {"download", "Far away|5551234", "--gen", "1", "--modem", sim.Endpoint("MODEM"),
                                    "--project", project.string(), "--settings", QuickLinks});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_TRUE(fs::is_regular_file(r.LastLine()));

    // A device of modems.ini by name.
    WriteFileAtomic(Scratch / "home" / "modems.ini",
                    "[Desk Modem]\r\nPort=" + sim.Endpoint("MODEM") + "\r\nInit=ATZ\r\n");
    r = RunCli(Scratch, {"status", "5551234", "--json", "--modem", "Desk Modem", "--settings", QuickLinks});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_NE(r.Out.find("\"UnitNumber\":12"), std::string::npos);
}

TEST_F(CliDownload, CtrlCWhileTheModemDialsEndsTheCall) {
    // The far end would answer only after a minute.
    TSimProcess sim(Scratch, Logger("KB16", {"--modem", "--connect-delay-ms", "60000", "--guard-ms", "200"}));
    ASSERT_TRUE(sim.Ready());
    const auto start = std::chrono::steady_clock::now();
    TCliResult r = RunCliInterrupted(Scratch, {"status", "5551234", "--json", "--gen", "1", "--modem", sim.Endpoint("MODEM"),
                                               "--settings", QuickLinks}, 1000);
    EXPECT_EQ(r.ExitCode, 130) << r.Err;
    EXPECT_NE(r.Err.find("cancelled"), std::string::npos) << r.Err;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
}

TEST_F(CliDownload, CommandListRunsUnattended) {
    TSimProcess sim(Scratch, Logger("KB16", {"--pty", "--tcp", "0"}));
    ASSERT_TRUE(sim.Ready());
    const fs::path project = Scratch / "Queue";
    UseSettings(project, QuickLinks);
    const fs::path list = Scratch / "visit.cll";
    WriteFileAtomic(list, "DOWNLOAD \"Weir one|G1" + sim.Endpoint("PTY") + "\" 9600\r\n"
                          "\r\n"
                          "DOWNLOAD G1R" + sim.Endpoint("TCP") + " 9600\r\n"
                          "DOWNLOAD COM3 fast\r\n"
                          "GEN 1\r\n"
                          "SET " + sim.Endpoint("PTY") + "\r\n"
                          "DOWNLOAD \"\" 9600\r\n"
                          "DOWNLOAD G1" + sim.Endpoint("PTY") + " 9600 fast\r\n"
                          "PROJECT Other\r\n"
                          "DOWNLOAD G1" + sim.Endpoint("PTY") + " 9600\r\n");
    // A second registered project: PROJECT names it exactly.
    const fs::path other = Scratch / "Other";
    WriteFileAtomic(Scratch / "home" / "projects.ini", "[Other]\r\nName=Other\r\nPath=" + other.string() + "\r\n");
    TCliResult r = RunCli(Scratch, {"run", list.string(), "--project", project.string()});
    // The lines with a baud rate that is no number and with a third word that is no
    // generation fail, named by their line numbers; the rest goes on.
    EXPECT_EQ(r.ExitCode, 1) << r.Err;
    EXPECT_NE(r.Err.find("line 4: DOWNLOAD COM3 fast: "), std::string::npos) << r.Err;
    EXPECT_NE(r.Err.find("line 8: DOWNLOAD G1" + sim.Endpoint("PTY") + " 9600 fast: DOWNLOAD: 'fast' is no "
                         "generation word (GEN1 or GEN2)"),
              std::string::npos) << r.Err;
    std::vector<std::string> sites;
    std::string line;
    for (char c : r.Out) {
        if (c != '\n') line += c;
        else sites.push_back(line), line.clear();
    }
    ASSERT_EQ(sites.size(), 4u) << r.Out << r.Err;
    for (const auto& s : sites) EXPECT_TRUE(fs::is_regular_file(s)) << s;
    EXPECT_EQ(FilesIn(project / "SITE").size(), 3u);
    EXPECT_EQ(fs::path(sites[3]).parent_path(), other / "SITE");

    // A PROJECT naming no registered project ends the list there: the download
    // after it was meant for that project and must not land in the current one.
    WriteFileAtomic(list, "GEN 1\r\nPROJECT other\r\nDOWNLOAD G1" + sim.Endpoint("PTY") + " 9600\r\n");
    r = RunCli(Scratch, {"run", list.string(), "--project", project.string()});
    EXPECT_EQ(r.ExitCode, 1) << r.Err;
    EXPECT_EQ(r.Out, "");
    EXPECT_NE(r.Err.find("line 2: PROJECT other: PROJECT: no project named \"other\" is registered"),
              std::string::npos) << r.Err;
    EXPECT_EQ(FilesIn(project / "SITE").size(), 3u);
}

TEST_F(CliDownload, CtrlCLeavesNoHalfWrittenFiles) {
    // Real line timing: a week of minute records takes many seconds at 9600 baud.
    TSimProcess sim(Scratch, Logger("GV", {"--set", "Rate=60", "--set", "Days=7", "--baud", "9600", "--pty"}));
    ASSERT_TRUE(sim.Ready());
    const fs::path project = Scratch / "Cancelled";
    TCliResult r = RunCliInterrupted(
        Scratch, {"download", "G2" + sim.Endpoint("PTY"), "--baud", "9600", "--project", project.string()}, 1500);
    EXPECT_EQ(r.ExitCode, 130) << r.Err;
    EXPECT_NE(r.Err.find("cancelled"), std::string::npos) << r.Err;
    EXPECT_EQ(r.Out, "");
    // Nor a notepad file read before the cancel, nor a temporary.
    for (const char* folder : {"SITE", "TXT", "CSV", "RAW", "NOTE"})
        EXPECT_TRUE(FilesIn(project / folder).empty()) << folder;
    EXPECT_EQ(HiddenFilesUnder(project), std::vector<fs::path>{});
}

TEST_F(CliDownload, HelpAndArgumentErrors) {
    for (const char* command : {"download", "run", "cmt"}) {
        TCliResult r = RunCli(Scratch, {command, "--help"});
        EXPECT_EQ(r.ExitCode, 0) << command;
        EXPECT_NE(r.Out.find(std::string("orvane-cli ") + command), std::string::npos) << r.Out;
    }
    const struct {
        std::vector<std::string> Args;
        std::string Message;
    } cases[] = {
        {{"download", "COM3"}, "--project is required"},
        {{"download", "--project", "p"}, "no logger address"},
        {{"run", "--project", "p"}, "no command list"},
        {{"run", "/no/such.cll", "--project", "p"}, "/no/such.cll"},
        {{"cmt", "COM3", "--out", "x.cmt", "--size", "12k"}, "--size"},
        {{"download", "COM3", "--project", "p", "--units", "/no/Units.xml"}, "/no/Units.xml"},
        {{"download", "", "--project", "p"}, "no logger address"},
        // A generation prefix with nothing after it is no telephone number.
        {{"download", "Site|G2", "--project", "p"}, "\"Site|G2\" names no logger after \"G2\""},
        {{"download", "G1", "--project", "p"}, "\"G1\" names no logger after \"G1\""},
    };
    for (const auto& c : cases) {
        TCliResult r = RunCli(Scratch, c.Args);
        EXPECT_EQ(r.ExitCode, 2) << c.Args[1];
        EXPECT_NE(r.Err.find(c.Message), std::string::npos) << r.Err;
        EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
    }
}

}  // namespace
