// The memory transfers and partial downloads of orvane-cli against vestrel-sim:
// every sector into dump files packed into one archive, the recovery dump as a
// RAW file, the data-only download and the download of one sector. Each names
// the file it wrote on the last line of standard output.

#include <gtest/gtest.h>

#include <algorithm>

#include "support/QtApplication.h"
#include "CliProcess.h"
#include "util/FileUtils.h"

namespace {

// The transfer tests start a simulator with GvLogger's settings, wait until it is ready and pass
// its PTY endpoint, with G2 in front, to RunCli along with a project folder inside Scratch. The
// path on the last output line leads them to the written files, which Lines and AllHex then help
// to check for name, folder and form. The two tests of help and options start no simulator and
// judge the program by its exit code and texts alone.
class CliTransfers : public testing::Test {
protected:
    // Runs once before the suite's first test, whereas gtest builds a new fixture, and with it a
    // new Scratch, for every test.
    static void SetUpTestSuite() { EnsureQtApplication(); }
    TScratch Scratch;
};

// A second-generation logger with three sectors and two days of records.
std::vector<std::string> GvLogger() {
    // Settings go in as pairs of --set and Key=Value, so a value may stand on the line after its
    // --set. A rate of 900 seconds over two days makes 2 * 86400 / 900 = 192 sampling times. The
    // three sectors are numbered 0 to 2, which the tests below count on.
    return {"--set", "Model=GV", "--set", "Days=2",    "--set", "Rate=900",        "--set",
            "Sectors=3", "--set", "Unit=12", "--set", "Description=WEIR", "--pty"};
}

// A line end may be LF or CRLF. Blank lines in the middle are kept, but a final line end adds no
// empty line: "AB\r\n\nC" gives "AB", "" and "C".
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t from = 0;
    while (from < text.size()) {
        size_t end = text.find('\n', from);
        // A last line without a line end runs to the end of the text. With npos left in place,
        // from = end + 1 would wrap to 0 and the loop would start over without end.
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(from, end - from);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        from = end + 1;
    }
    return lines;
}

// Lower-case digits fail. An empty line passes, since all_of holds for an empty range, so the
// sector test also asks for the length.
bool AllHex(const std::string& line) {
    return std::all_of(line.begin(), line.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); });
}

TEST_F(CliTransfers, AllSectorsIntoDumpFilesAndOneArchive) {
    TSimProcess sim(Scratch, GvLogger());
    ASSERT_TRUE(sim.Ready());
    const fs::path project = Scratch / "Weir";
    const TCliResult r =
        RunCli(Scratch, {"cmt", "G2" + sim.Endpoint("PTY"), "--all-sectors", "--project", project.string()});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    const fs::path archive = r.LastLine();
    EXPECT_EQ(archive.parent_path(), project / "CMT");
    const std::string name = archive.filename().string();
    // "_All_Sectors.zip" is 16 characters long. A longer name has something in front of it and
    // keeps the unsigned size() - 16 from wrapping.
    ASSERT_GT(name.size(), 16u);
    EXPECT_EQ(name.substr(name.size() - 16), "_All_Sectors.zip") << name;
    // The dumps share the archive's stem: X_All_Sectors.zip stands beside X_Sector_1.cmt and
    // X_Sector_2.cmt.
    const std::string base = (project / "CMT" / name.substr(0, name.size() - 16)).string();
    const std::string zip = ReadFileText(archive);
    EXPECT_EQ(zip.substr(0, 2), "PK");
    // Sectors 1 and 2 of three; sector 0 is not transferred.
    for (int s : {1, 2}) {
        const fs::path dump = base + "_Sector_" + std::to_string(s) + ".cmt";
        ASSERT_TRUE(fs::is_regular_file(dump)) << dump;
        const std::vector<std::string> lines = Lines(ReadFileText(dump));
        // The sector up to its MaxRAM (0xF800 with data, the whole 64 KB when blank),
        // 64 bytes a line and nothing after the last.
        EXPECT_GE(lines.size(), 0xF800u / 64) << dump;
        // 64 bytes at two hex digits each make 128 characters. A sector with data has at least
        // 63488 / 64 = 992 such lines, a blank one 65536 / 64 = 1024.
        EXPECT_TRUE(std::all_of(lines.begin(), lines.end(),
                                [](const std::string& l) { return l.size() == 128 && AllHex(l); }));
        // A zip archive stores its entry names uncompressed, so a plain text search finds them.
        EXPECT_NE(zip.find(dump.filename().string()), std::string::npos) << dump;
    }
    EXPECT_FALSE(fs::exists(base + "_Sector_0.cmt"));
    EXPECT_FALSE(fs::exists(base + "_Sector_3.cmt"));
    EXPECT_NE(r.Err.find("Complete memory transfers complete"), std::string::npos) << r.Err;
}

TEST_F(CliTransfers, RecoveryDumpBecomesARawFileOfTheProject) {
    TSimProcess sim(Scratch, GvLogger());
    ASSERT_TRUE(sim.Ready());
    const fs::path project = Scratch / "Weir";
    // Both rounds use the same simulator and project, so the second meets the file the first one
    // left.
    for (const char* suffix : {"", "A"}) {  // a second one takes the next suffix
        const TCliResult r =
            RunCli(Scratch, {"cmt", "G2" + sim.Endpoint("PTY"), "--recovery", "--project", project.string()});
        ASSERT_EQ(r.ExitCode, 0) << r.Err;
        const fs::path raw = r.LastLine();
        EXPECT_EQ(raw.parent_path(), project / "RAW");
        const std::string name = raw.filename().string();
        EXPECT_EQ(name.rfind("Site_001_Recovery_", 0), 0u) << name;
        // The tail compared grows with the suffix: the last 4 characters must be ".raw" in the
        // first round, the last 5 "A.raw" in the second.
        EXPECT_EQ(name.substr(name.size() - 4 - std::string(suffix).size()), std::string(suffix) + ".raw");
        const std::vector<std::string> lines = Lines(ReadFileText(raw));
        ASSERT_GT(lines.size(), 100u);
        EXPECT_TRUE(AllHex(lines[0]));
    }
}

TEST_F(CliTransfers, DataOnlyAndOneSectorDownloads) {
    TSimProcess sim(Scratch, GvLogger());
    ASSERT_TRUE(sim.Ready());
    const fs::path project = Scratch / "Weir";
    const std::string address = "G2" + sim.Endpoint("PTY");

    TCliResult r = RunCli(Scratch, {"download", address, "--data-only", "--project", project.string()});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    const fs::path raw = r.LastLine();
    EXPECT_EQ(raw.parent_path(), project / "RAW");
    // The stem ties the two outputs together: the RAW file and the .prn in TXT must differ only in
    // folder and extension.
    const std::string stem = raw.stem().string();
    ASSERT_GT(stem.size(), 5u);
    EXPECT_EQ(stem.substr(stem.size() - 5), "_DATA") << stem;
    EXPECT_GT(Lines(ReadFileText(raw)).size(), 10u);
    EXPECT_TRUE(fs::is_regular_file(project / "TXT" / (stem + ".prn")));
    // No site file: the data only.
    EXPECT_TRUE(!fs::exists(project / "SITE") || fs::is_empty(project / "SITE"));

    // With --json the result is looked for in the output text instead of being taken as a path
    // from the last line.
    r = RunCli(Scratch, {"download", address, "--sector", "1", "--project", project.string(), "--json"});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_NE(r.Out.find("\"Status\":\"downloaded\""), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("_Sector_1_"), std::string::npos) << r.Out;
}

TEST_F(CliTransfers, HelpAndArgumentErrors) {
    for (const char* option : {"--all-sectors", "--recovery"}) {
        const TCliResult r = RunCli(Scratch, {"cmt", "--help"});
        EXPECT_NE(r.Out.find(option), std::string::npos) << option;
    }
    for (const char* option : {"--data-only", "--sector N"}) {
        const TCliResult r = RunCli(Scratch, {"download", "--help"});
        EXPECT_NE(r.Out.find(option), std::string::npos) << option;
    }
    // COM3 is just a name here, as the arguments must be refused whatever is attached. The sector
    // cases cover zero, text that is not a number, and 256.
    const struct {
        std::vector<std::string> Args;
        std::string Message;
    } cases[] = {
        {{"cmt", "COM3", "--all-sectors"}, "--project is required with --all-sectors"},
        {{"cmt", "COM3", "--recovery"}, "--project is required with --recovery"},
        {{"cmt", "COM3", "--recovery", "--all-sectors", "--project", "p"}, "exclude each other"},
        {{"cmt", "COM3", "--all-sectors", "--project", "p", "--out", "x.cmt"}, "--out does not go with"},
        {{"cmt", "COM3", "--all-sectors", "--project", "p", "--size", "64k"}, "automatic, 2048k or 4096k"},
        {{"cmt", "COM3", "--recovery", "--project", "p", "--size", "64k"}, "--size does not go with"},
        {{"download", "COM3", "--project", "p", "--sector", "0"}, "--sector: 0 is no sector number"},
        {{"download", "COM3", "--project", "p", "--sector", "x1"}, "--sector: x1"},
        {{"download", "COM3", "--project", "p", "--sector", "256"}, "--sector: 256"},
    };
    for (const auto& c : cases) {
        const TCliResult r = RunCli(Scratch, c.Args);
        EXPECT_EQ(r.ExitCode, 2) << c.Message;
        EXPECT_NE(r.Err.find(c.Message), std::string::npos) << r.Err;
        // A single line end means the message is one line, with no usage text after it.
        EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
    }
}

// --answers is the program's own option: it may stand before or after the command.
TEST_F(CliTransfers, AnswersOption) {
    // The first form gives a wrong value as a separate argument, the second an empty value after
    // the equals sign. Both must end in the same message.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--answers", "maybe", "cmt", "--help"},
          std::vector<std::string>{"cmt", "--answers=", "--help"}}) {
        const TCliResult r = RunCli(Scratch, args);
        EXPECT_EQ(r.ExitCode, 2) << r.Err;
        EXPECT_NE(r.Err.find("--answers takes yes, no or default"), std::string::npos) << r.Err;
    }
    // Each accepted value is tried in both forms. Asking for the help needs no port, so exit code
    // 0 depends on the option alone.
    for (const char* value : {"yes", "no", "default"}) {
        const TCliResult r = RunCli(Scratch, {"--answers", value, "cmt", "--help"});
        EXPECT_EQ(r.ExitCode, 0) << r.Err;
        EXPECT_EQ(RunCli(Scratch, {"cmt", std::string("--answers=") + value, "--help"}).ExitCode, 0);
    }
    EXPECT_NE(RunCli(Scratch, {"--help"}).Out.find("--answers yes|no|default"), std::string::npos);
}

}  // namespace
