// orvane-cli's text exports: the calibration sheet of a sensor file and the tidy
// CSV of a data file, to standard output or to a file, and their refusals.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "CliProcess.h"
#include "support/QtApplication.h"
#include "projects/SiteDownloadUnit.h"
#include "util/FileUtils.h"

namespace {

// The tests read these files in place and write their own output under Scratch, so the test data
// stays unchanged.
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
    // The text is compared with its tabs and CRLF line ends, so a change in the column layout
    // fails here even if the words stay the same.
    EXPECT_EQ(shown.Out.rfind("Name\tStage\t\r\nEngineering Units\tm\t\r\n", 0), 0u) << shown.Out;
    EXPECT_NE(shown.Out.find("\r\nResistance\t0\t\tAdjustment\t\t\t\t\t\r\n"), std::string::npos);
    // The last row is the last averaged reading, with no line break after it.
    const std::string last = "\r\n\t\t\tPoint 3\t1.25\t\t\t\t";
    // Stops the test before the subtraction below, which would wrap round on shorter output and
    // make substr throw.
    ASSERT_GE(shown.Out.size(), last.size());
    EXPECT_EQ(shown.Out.substr(shown.Out.size() - last.size()), last);

    const fs::path out = Scratch / "sheet.txt";
    TCliResult written = RunCli(Scratch, {"calibration-sheet", sensor, "--out", out.string()});
    ASSERT_EQ(written.ExitCode, 0) << written.Err;
    EXPECT_EQ(written.Out, "");
    // The first run serves as the reference, so both ways out must give the same bytes, including
    // the missing line break at the end.
    EXPECT_EQ(ReadFileText(out), shown.Out);
}

TEST_F(CliExports, TidyCsvOfASiteFileGoesToStandardOutputOrToTheOutFile) {
    // The site file is made here from the PRN fixture, with only that member filled in, and must
    // be saved before the program is run on it.
    TSiteDownload site;
    site.Files.Prn.Name = "north.prn";
    site.Files.Prn.SetText(ReadFileText(Fixture("viewmodel", "north.prn")));
    const fs::path lsf = Scratch / "north.lsf";
    site.SaveFile(lsf.string());
    // The 23:00 row has no Air value: the field stays empty between its commas and the row is
    // kept, so the columns still line up. The rows run hourly across a change of year, each with
    // its offset from UTC.
    const std::string expected =
        "time,Air [C],Ground [mm],PARALLEL [Status]\r\n"
        "1999-12-31T22:00:00-05:00,-1.5000,12.0000,1\r\n"
        "1999-12-31T23:00:00-05:00,,12.5000,1\r\n"
        "2000-01-01T00:00:00-05:00,-0.5000,13.0000,1\r\n"
        "2000-01-01T01:00:00-05:00,0.5000,13.5000,0\r\n"
        "2000-01-01T02:00:00-05:00,1.0000,14.0000,1\r\n";
    TCliResult shown = RunCli(Scratch, {"export", lsf.string(), "--tidy"});
    ASSERT_EQ(shown.ExitCode, 0) << shown.Err;
    EXPECT_EQ(shown.Out, expected);
    const fs::path out = Scratch / "north.csv";
    TCliResult written = RunCli(Scratch, {"export", lsf.string(), "--tidy", "--out=" + out.string()});
    ASSERT_EQ(written.ExitCode, 0) << written.Err;
    EXPECT_EQ(written.Out, "");
    EXPECT_EQ(ReadFileText(out), expected);
}

TEST_F(CliExports, RefusalsSayWhyOnOneLineAndLeaveNoFile) {
    // The folder "none" is never created by the test, so writing there has to fail, and the check
    // at the end can look for the folder as well as the file.
    const fs::path out = Scratch / "none" / "sheet.txt";
    // Status 1 goes with a file that cannot be read, used or written, status 2 with a missing
    // argument or layout. The third row has a sensor file but nowhere to write, so its reason
    // names sheet.txt. The last row leaves out --tidy.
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
        {{"export", Fixture("viewmodel", "truncated.prn").string(), "--tidy", "--out", out.string()},
         1, "truncated.prn: not a processed data file"},
        {{"export", Fixture("viewmodel", "north.prn").string(), "--out", out.string()}, 2,
         "no layout given (--tidy)"},
    };
    for (const auto& c : cases) {
        // One row consists of the command alone, so the trace uses the last word, which exists in
        // each row, and not a second one.
        SCOPED_TRACE(c.Args.back());
        TCliResult r = RunCli(Scratch, c.Args);
        EXPECT_EQ(r.ExitCode, c.Exit) << r.Err;
        EXPECT_EQ(r.Err.rfind("orvane-cli " + c.Args[0] + ": ", 0), 0u) << r.Err;
        EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
        EXPECT_NE(r.Err.find(c.Reason), std::string::npos) << r.Err;
        EXPECT_EQ(r.Out, "");
    }
    // Checked once after the loop, for the three rows that pass this path to --out together.
    EXPECT_FALSE(fs::exists(out.parent_path()));
}

}  // namespace
