// orvane-cli's text exports: the calibration sheet of a sensor file and the tidy
// CSV of a data file, to standard output or to a file, and their refusals.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "CliProcess.h"
#include "support/QtApplication.h"
#include "util/FileUtils.h"

namespace {

fs::path Fixture(const char* folder, const char* name) {
    return fs::path(ORVANE_TEST_DATA) / folder / name;
}

class CliExports : public testing::Test {
protected:
    static void SetUpTestSuite() { EnsureQtApplication(); }
    TScratch Scratch;
};

TEST_F(CliExports, CalibrationSheetGoesToStandardOutputOrToTheOutFileByteForByte) {
    const std::string sensor = Fixture("viewmodel", "cal_adjusted.sen").string();
    TCliResult shown = RunCli(Scratch, {"calibration-sheet", sensor});
    ASSERT_EQ(shown.ExitCode, 0) << shown.Err;
    EXPECT_EQ(shown.Err, "");
    EXPECT_EQ(shown.Out.rfind("Name\tStage\t\r\nEngineering Units\tm\t\r\n", 0), 0u) << shown.Out;
    EXPECT_NE(shown.Out.find("\r\nResistance\t0\t\tAdjustment\t\t\t\t\t\r\n"), std::string::npos);
    // The last row is the last averaged reading, with no line break after it.
    const std::string last = "\r\n\t\t\tPoint 3\t1.25\t\t\t\t";
    ASSERT_GE(shown.Out.size(), last.size());
    EXPECT_EQ(shown.Out.substr(shown.Out.size() - last.size()), last);

    const fs::path out = Scratch / "sheet.txt";
    TCliResult written = RunCli(Scratch, {"calibration-sheet", sensor, "--out", out.string()});
    ASSERT_EQ(written.ExitCode, 0) << written.Err;
    EXPECT_EQ(written.Out, "");
    EXPECT_EQ(ReadFileText(out), shown.Out);
}

TEST_F(CliExports, RefusalsSayWhyOnOneLineAndLeaveNoFile) {
    const fs::path out = Scratch / "none" / "sheet.txt";
    const struct {
        std::vector<std::string> Args;
        int Exit;
        std::string Reason;
    } cases[] = {
        {{"calibration-sheet", (Scratch / "missing.sen").string()}, 1, "missing.sen: no such file"},
        {{"calibration-sheet", Fixture("sensors", "BadOrder.sen").string()}, 1, "'two'"},
        {{"calibration-sheet", Fixture("viewmodel", "cal_plain.sen").string(), "--out", out.string()},
         1, "sheet.txt"},
        {{"calibration-sheet"}, 2, "no sensor file given"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Args.back());
        TCliResult r = RunCli(Scratch, c.Args);
        EXPECT_EQ(r.ExitCode, c.Exit) << r.Err;
        EXPECT_EQ(r.Err.rfind("orvane-cli " + c.Args[0] + ": ", 0), 0u) << r.Err;
        EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
        EXPECT_NE(r.Err.find(c.Reason), std::string::npos) << r.Err;
        EXPECT_EQ(r.Out, "");
    }
    EXPECT_FALSE(fs::exists(out.parent_path()));
}

}  // namespace
