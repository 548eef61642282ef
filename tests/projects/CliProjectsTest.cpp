#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>

#include <fstream>
#include <random>

#include "ScratchFolder.h"
#include "support/InterruptedRun.h"
#include "util/FileUtils.h"
#include "util/IniFile.h"

namespace {

const std::string kCli = ORVANE_BIN_DIR "/orvane-cli";
const std::string kData = ORVANE_TEST_DATA "/projects/";

struct TRun {
    int Status = -1;
    std::string Out, Err;
};

// Runs orvane-cli with `args` (already quoted) and an optional environment prefix.
TRun Cli(const std::string& args, const TScratchFolder& dir, const std::string& env = "") {
    const std::string err = (dir / "stderr.txt").string();
    const std::string cmd = env + " '" + kCli + "' " + args + " 2>'" + err + "'";
    TRun r;
    FILE* p = ::popen(cmd.c_str(), "r");
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.Out.append(buf, n);
    const int status = ::pclose(p);
    r.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    TryReadFileText(err, r.Err);
    return r;
}

std::string Q(const fs::path& p) { return "'" + p.string() + "'"; }

}  // namespace

class CliProjects : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(kCli)) GTEST_SKIP() << "orvane-cli is not built";
    }
};

TEST_F(CliProjects, SiteInfoAndExtract) {
    TScratchFolder dir;
    TRun r = Cli("site info " + Q(kData + "every_member.lsf"), dir);
    ASSERT_EQ(r.Status, 0) << r.Err;
    for (const char* part :
         {"\"version\":2", "\"button_down\":\"Monitor\"", "\"graph_file_type\":\"MIN\"",
          "\"raw\":{\"name\":\"C:\\\\proj\\\\RAW\\\\Site_007.raw\",\"size\":768}",
          "\"max\":{\"name\":\"\",\"size\":0}", "\"clock\":\"18010506", "\"second_monitor_header\":\"ABAB"})
        EXPECT_NE(r.Out.find(part), std::string::npos) << part << "\n" << r.Out;
    EXPECT_EQ(r.Out.find('\n'), r.Out.size() - 1);  // one JSON object on one line

    r = Cli("site extract " + Q(kData + "every_member.lsf") + " --out-dir " + Q(dir / "out"), dir);
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(ReadFileBytes(dir / "out/Site_007.raw").size(), 768u);
    EXPECT_EQ(ReadFileText(dir / "out/Site_007.min"), "min");
    EXPECT_EQ(ReadFileText(dir / "out/Bridge.dat"), "1\r\n2\r\n3\r\n");
    EXPECT_FALSE(fs::exists(dir / "out/every_member.sen"));  // empty members are skipped

    // Failures: non-zero with one line on standard error.
    const fs::path broken = dir.Write("broken.lsf", "[RAW File]\r\nFile=XYZ\r\n");
    for (const std::string& args : {"site info " + Q(broken), "site info " + Q(dir / "none.lsf"),
                                    std::string("site info"), std::string("site frobnicate x")}) {
        r = Cli(args, dir);
        EXPECT_NE(r.Status, 0) << args;
        EXPECT_FALSE(r.Err.empty()) << args;
        EXPECT_EQ(r.Err.find('\n'), r.Err.size() - 1) << args << ": " << r.Err;
    }
}

TEST_F(CliProjects, PackThenUnpackRegistersAndActivates) {
    TScratchFolder dir;
    dir.Write("Creek/Creek.ini", "[Direct Communications]\r\nBaud Rate=9600\r\n");
    dir.Write("Creek/RAW/a.raw", "raw data");
    TRun r = Cli("project pack " + Q(dir / "Creek") + " --out " + Q(dir / "Creek.ppf"), dir);
    ASSERT_EQ(r.Status, 0) << r.Err;

    const std::string env = "ORVANE_HOME=" + Q(dir / "home") + " HOME=" + Q(dir.Path()) +
                            " TMPDIR=" + Q(dir.Path());
    r = Cli("project unpack " + Q(dir / "Creek.ppf") + " --into " + Q(dir / "Copy") + " --name Brook",
            dir, env);
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(ReadFileText(dir / "Copy/RAW/a.raw"), "raw data");
    EXPECT_TRUE(fs::is_directory(dir / "Copy/SITE"));
    const TIniFile ini((dir / "home/projects.ini").string());
    EXPECT_EQ(ini.ReadString("Brook", "Path", ""), (dir / "Copy").string());
    EXPECT_EQ(ini.ReadString("Current Active Project", "Name", ""), "Brook");

    // A hostile archive is refused and nothing lands outside.
    fs::create_directories(dir / "Evil/in");
    r = Cli("project unpack " + Q(kData + "hostile_dotdot.ppf") + " --into " + Q(dir / "Evil/in"), dir, env);
    EXPECT_NE(r.Status, 0);
    EXPECT_NE(r.Err.find("outside"), std::string::npos) << r.Err;
    EXPECT_FALSE(fs::exists(dir / "Evil/escaped.txt"));
    EXPECT_EQ(TIniFile((dir / "home/projects.ini").string()).ReadString("hostile_dotdot", "Path", ""), "");

    r = Cli("project pack " + Q(dir / "Missing") + " --out " + Q(dir / "m.ppf"), dir);
    EXPECT_NE(r.Status, 0);
    EXPECT_NE(r.Err.find("does not exist"), std::string::npos) << r.Err;
}

TEST_F(CliProjects, CtrlCWhilePackingLeavesNoArchiveAndNoTemporary) {
    TScratchFolder dir;
    // Data that does not compress: packing takes a while.
    std::mt19937 random(7);
    for (int f = 0; f < 24; ++f) {
        fs::create_directories(dir / "Big/RAW");
        std::ofstream out(dir / ("Big/RAW/site" + std::to_string(f) + ".raw"), std::ios::binary);
        std::string block(1 << 20, '\0');
        for (char& c : block) c = char(random());
        out << block;
    }
    fs::create_directories(dir / "out");
    const TInterruptedRun r = RunAndInterruptWhen(
        {kCli, "project", "pack", (dir / "Big").string(), "--out", (dir / "out/Big.ppf").string()},
        {"ORVANE_HOME=" + (dir / "home").string()}, [&] { return !fs::is_empty(dir / "out"); });
    ASSERT_TRUE(r.Interrupted) << "the archive was never started";
    ASSERT_TRUE(WIFEXITED(r.Status)) << "ended by signal " << (WIFSIGNALED(r.Status) ? WTERMSIG(r.Status) : 0);
    if (WEXITSTATUS(r.Status) == 130) {
        EXPECT_TRUE(fs::is_empty(dir / "out"));
    } else {
        // Done before the signal came: the archive and nothing else.
        EXPECT_EQ(WEXITSTATUS(r.Status), 0);
        EXPECT_EQ(std::distance(fs::directory_iterator(dir / "out"), fs::directory_iterator()), 1);
    }
}
