// Filing the results of a RAW file into a project's folders.

#include <gtest/gtest.h>

#include <filesystem>

#include "processing/ProcessRawIntoProject.h"
#include "settings/ProjectOptions.h"
#include "sensors/SensorFormat.h"
#include "sensors/UnitsUnit.h"
#include "support/RawBuilder.h"
#include "util/FileUtils.h"
#include "util/StringUtils.h"

namespace fs = std::filesystem;

namespace {

// Runs ProcessRAWFile on small recordings and checks what ends up on disk in a throwaway project
// tree. SetUp builds the tree and a volts-only sensor format, WriteRaw puts a recording in the
// root, and Run files its results, which the tests compare with the texts returned in the result.
// The PRN path lies outside the project, so a file placed by that path can be told from one placed
// by project folder. TearDown removes the whole tree.
class ProcessIntoProject : public testing::Test {
protected:
    void SetUp() override {
        // The process id and test name keep runs in parallel apart; the removal below clears what
        // an earlier run with the same name may have left.
        FRoot = fs::temp_directory_path() /
                ("orvane-processing-" + std::to_string(::getpid()) + "-" +
                 testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(FRoot);
        FProject = FRoot / "Project";
        // CSV and TBZ are left out on purpose: the tests check that they are created when needed,
        // and that TBZ stays absent otherwise.
        for (const char* sub : {"MIN", "MAX", "AVG", "TXT"}) fs::create_directories(FProject / sub);
        fs::create_directories(FRoot / "elsewhere");
        for (size_t c = 1; c < FFormat.Channel.size(); ++c) FFormat.Channel[c].coef[1] = 1;
    }
    void TearDown() override { fs::remove_all(FRoot); }

    // A one-channel recording; with a minimum record when `withMinimum`.
    std::string WriteRaw(bool withMinimum) {
        TDecodedLoggerHeader h = MakeTestLoggerHeader(TTestLoggerType::KB16);
        h.AnalogsEnabled = true;
        h.AnalogActive[1] = true;
        // The header flag and the summary marker below go together. The marker claims just the
        // next record, so the last Record is ordinary data again.
        h.Minimum = withMinimum;
        TRawBuilder raw(h);
        TRawRecordValues v;
        v.AnalogVolts[1] = 1.0;
        raw.StartMarker(2024, 3, 5, 10, 0, 0, false).Record(v).Record(v);
        if (withMinimum) raw.SummaryMarker(rbMinimumMarker, 3, 5, 10, 0, 0).Record(v);
        raw.Record(v).EndMark();
        fs::path path = FRoot / "download.raw";
        raw.WriteFile(path);
        return path.string();
    }

    // The file date, 10 March 2024, falls after the 5 March recording, so the year search has no
    // reason to move it back.
    bool Run(const std::string& raw, TProcessRawFileResult& result) {
        return ProcessRAWFile(raw, (FRoot / "elsewhere" / "site1.prn").string(), FProject,
                              FFormat, FUnits, FOptions, result,
                              DateTimeToFileDate(EncodeDate(2024, 3, 10)));
    }

    fs::path FRoot, FProject;
    TOrmSensorFormat FFormat;
    TUnits FUnits;
    TProjectOptions FOptions;
};

TEST_F(ProcessIntoProject, FilesEachTextInItsFolder) {
    FOptions.StartReadingsAtTimeZero = true;
    TProcessRawFileResult r;
    ASSERT_TRUE(Run(WriteRaw(true), r)) << (r.Errors.empty() ? "" : r.Errors[0]);
    EXPECT_TRUE(r.Errors.empty());
    EXPECT_EQ(ReadFileText(FRoot / "elsewhere" / "site1.prn"), r.Data.Prn);
    // The CSV folder is made when missing, wherever the PRN file went.
    EXPECT_EQ(ReadFileText(FProject / "CSV" / "site1.csv"), r.Data.Csv);
    EXPECT_EQ(ReadFileText(FProject / "MIN" / "site1.min"), r.Data.Min);
    EXPECT_EQ(ReadFileText(FProject / "TBZ" / "site1.tbz"), r.Data.Tbz);
    // The header turns on the minimum only, so the existing MAX and AVG folders must stay without
    // a file.
    EXPECT_FALSE(fs::exists(FProject / "MAX" / "site1.max"));
    EXPECT_FALSE(fs::exists(FProject / "AVG" / "site1.avg"));
    EXPECT_EQ(r.GraphFileType, "TBZ");
    EXPECT_NE(r.Data.Tbz.find("\"PRECISION   :\",\"ZEROBASE\""), std::string::npos);
}

TEST_F(ProcessIntoProject, NoTimeZeroNoSummariesNoSideFiles) {
    TProcessRawFileResult r;
    ASSERT_TRUE(Run(WriteRaw(false), r));
    EXPECT_EQ(r.GraphFileType, "PRN");
    EXPECT_FALSE(fs::exists(FProject / "TBZ"));
    // SetUp made this folder, so the check is that not even an empty file was written.
    EXPECT_TRUE(fs::is_empty(FProject / "MIN"));
    EXPECT_EQ(r.Data.Min, "");
    EXPECT_EQ(r.Data.Tbz, "");
}

TEST_F(ProcessIntoProject, MissingFilesAndFolders) {
    TProcessRawFileResult r;
    std::string missing = (FRoot / "none.raw").string();
    EXPECT_FALSE(Run(missing, r));
    ASSERT_EQ(r.Errors.size(), 1u);
    EXPECT_EQ(r.Errors[0], missing + " does not exist");

    // The MIN folder belongs to the project: without it the filing stops, and no
    // file of this run replaces one of an earlier run (a PRN and a CSV always
    // come from the same run) or leaves a temporary behind.
    const fs::path prn = FRoot / "elsewhere" / "site1.prn";
    WriteFileAtomic(prn, std::string("earlier run"));
    fs::remove_all(FProject / "MIN");
    EXPECT_FALSE(Run(WriteRaw(true), r));
    EXPECT_FALSE(r.Errors.empty());
    EXPECT_TRUE(r.Written.empty());
    EXPECT_EQ(ReadFileText(prn), "earlier run");
    // Counting the entries catches a leftover temporary whatever its name; the one entry is the
    // old PRN.
    EXPECT_EQ(std::distance(fs::directory_iterator(prn.parent_path()), fs::directory_iterator()), 1);
    EXPECT_FALSE(fs::exists(FProject / "CSV" / "site1.csv"));
}

// A processing error is reported in Errors, yet Run returns true because the filing itself worked.
// The nine lines are the PRN header without data.
TEST_F(ProcessIntoProject, ProcessorFailureStillFilesWhatWasMade) {
    TDecodedLoggerHeader h = MakeTestLoggerHeader(TTestLoggerType::KB16);
    h.AnalogsEnabled = true;
    h.AnalogActive[1] = true;
    TRawBuilder raw(h);
    raw.Stamp({13, 1, 0, 0, 0}).EndMark();  // month 13
    raw.WriteFile(FRoot / "bad.raw");
    TProcessRawFileResult r;
    EXPECT_TRUE(Run((FRoot / "bad.raw").string(), r));
    ASSERT_EQ(r.Errors.size(), 1u);
    EXPECT_EQ(r.Errors[0], "Bad start date");
    EXPECT_EQ(SplitLines(ReadFileText(FRoot / "elsewhere" / "site1.prn")).size(), 9u);
}

}  // namespace
