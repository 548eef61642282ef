// orvane-cli process, run as a program: output files, exit status, options taken
// from a settings file.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "util/FileUtils.h"
#include "util/StringUtils.h"

namespace fs = std::filesystem;

namespace {

struct TCliRun {
    int Status = -1;
    std::string Err;
};

class CliProcess : public testing::Test {
protected:
    void SetUp() override {
        FDir = fs::temp_directory_path() /
               ("orvane-cli-process-" + std::to_string(::getpid()) + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(FDir);
        fs::create_directories(FDir / "home");
    }
    void TearDown() override { fs::remove_all(FDir); }

    TCliRun Run(const std::string& args) {
        std::string errFile = (FDir / "stderr.txt").string();
        std::string cmd = "ORVANE_HOME='" + (FDir / "home").string() + "' '" +
                          std::string(ORVANE_BIN_DIR) + "/orvane-cli' process " + args +
                          " >/dev/null 2>'" + errFile + "'";
        TCliRun r;
        int raw = std::system(cmd.c_str());
        r.Status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        TryReadFileText(errFile, r.Err);
        return r;
    }
    static fs::path Golden(const std::string& name) {
        return fs::path(ORVANE_TEST_DATA) / "processing" / "golden" / name;
    }
    fs::path FDir;
};

TEST_F(CliProcess, WritesTheTextsOfAGoldenRecording) {
    const fs::path g = Golden("double_accum_strobe4_csv2");
    TCliRun r = Run("'" + (g / "input.raw").string() + "' --out-dir '" + (FDir / "out").string() +
                    "' --name site1 --format '" + (g / "format.sff").string() + "' --settings '" +
                    (g / "case.ini").string() + "' --file-age 2024-03-10T08:00:00");
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(ReadFileText(FDir / "out" / "site1.prn"), ReadFileText(g / "expected.prn"));
    EXPECT_EQ(ReadFileText(FDir / "out" / "site1.csv"), ReadFileText(g / "expected.csv"));
    EXPECT_FALSE(fs::exists(FDir / "out" / "site1.min"));
    EXPECT_FALSE(fs::exists(FDir / "out" / "site1.tbz"));
}

TEST_F(CliProcess, SettingsChooseTheDefaultFormatAndTimeZero) {
    const fs::path g = Golden("single_precision_notgraph");
    // A project folder whose settings name the default 8-channel format.
    fs::create_directories(FDir / "project" / "FMT");
    fs::copy_file(g / "format.sff", FDir / "project" / "FMT" / "default8Ch.sff");
    WriteFileAtomic(FDir / "project" / "project.ini",
                    "[Data Processing]\r\nStart Readings at Time Zero=1\r\n");
    TCliRun r = Run("'" + (g / "input.raw").string() + "' --out-dir '" + (FDir / "out").string() +
                    "' --settings '" + (FDir / "project" / "project.ini").string() +
                    "' --file-age 2024-03-10T08:00:00");
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(ReadFileText(FDir / "out" / "input.prn"), ReadFileText(g / "expected.prn"));
    EXPECT_EQ(ReadFileText(FDir / "out" / "input.tbz"), ReadFileText(g / "expected.tbz"));
}

TEST_F(CliProcess, FailedProcessingStillWritesWhatWasMade) {
    // A recording whose start marker has month 13.
    std::string header(320, '0');
    header.replace(32, 2, "01");  // analogs enabled
    header.replace(54, 2, "01");  // channel 1 active
    WriteFileAtomic(FDir / "bad.raw", header + "\r\n8D81808080FFFF\r\n");
    TCliRun r = Run("'" + (FDir / "bad.raw").string() + "' --out-dir '" +
                    (FDir / "out").string() + "' --file-age 2024-03-10T08:00:00");
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Err.find("Bad start date"), std::string::npos) << r.Err;
    EXPECT_EQ(SplitLines(ReadFileText(FDir / "out" / "bad.prn")).size(), 9u);
}

TEST_F(CliProcess, UsageAndFileErrorsAreOneLine) {
    const std::string raw = "'" + (Golden("strobe1_summaries") / "input.raw").string() + "'";
    const std::string out = " --out-dir '" + (FDir / "out").string() + "'";
    const std::string cases[] = {
        raw,                                             // no --out-dir
        out,                                             // no RAW file
        raw + out + " --bogus",                          // unknown option
        raw + out + " --file-age yesterday",             // bad date
        "'" + (FDir / "none.raw").string() + "'" + out,  // missing RAW file
        raw + out + " --format '" + (FDir / "none.sff").string() + "'",
        raw + out + " --units '" + (FDir / "none.xml").string() + "'",
    };
    for (const std::string& args : cases) {
        TCliRun r = Run(args);
        EXPECT_EQ(r.Status, 2) << args;
        EXPECT_EQ(SplitLines(r.Err).size(), 1u) << args << "\n" << r.Err;
    }
    EXPECT_EQ(Run("--help").Status, 0);
}

}  // namespace
