// The tidy CSV export of processed data files and site files.

#include <gtest/gtest.h>

#include <string>

#include "support/ScratchFolder.h"
#include "util/FileUtils.h"
#include "viewing/model/TidyExport.h"

namespace {

fs::path Fixture(const char* name) { return fs::path(ORVANE_TEST_DATA) / "viewmodel" / name; }

std::string Export(const fs::path& source, const fs::path& out) {
    std::string error;
    EXPECT_TRUE(WriteTidyCsv(source.string(), out.string(), error)) << error;
    return fs::exists(out) ? ReadFileText(out) : std::string();
}

TEST(TidyExport, DataFilesBecomeOneHeaderRowAndOneRowPerReading) {
    TScratchFolder scratch;
    const struct {
        const char* File;
        std::string Csv;
    } cases[] = {
        // The logger's offset (-05:00) on every time; midnight written as 24:00:00
        // is the next day; NFG is an empty cell; the power interruption adds no
        // row; the parallel column without a sensor name takes its heading.
        {"north.prn",
         "time,Air [C],Ground [mm],PARALLEL [Status]\r\n"
         "1999-12-31T22:00:00-05:00,-1.5000,12.0000,1\r\n"
         "1999-12-31T23:00:00-05:00,,12.5000,1\r\n"
         "2000-01-01T00:00:00-05:00,-0.5000,13.0000,1\r\n"
         "2000-01-01T01:00:00-05:00,0.5000,13.5000,0\r\n"
         "2000-01-01T02:00:00-05:00,1.0000,14.0000,1\r\n"},
        // No offset recorded: bare local times. Any text that is no number (here
        // the project's own not-for-graphing text) is an empty cell; a name
        // holding a comma is quoted; an empty name cell continues the sensor
        // before it; an empty line adds no row.
        {"tidy.prn",
         "time,\"Flow, left [l/s]\",Stage [m],Stage [m]\r\n"
         "2026-03-01T23:45:00,12.5000,0.4000,0.4100\r\n"
         "2026-03-02T00:00:00,,0.4200,0.4300\r\n"
         "2026-03-02T00:30:00,11.0000,,0.4500\r\n"},
        // Snapshot readings keep their x value.
        {"snapshot.prn", "X,Depth [m],Flow [l/s]\r\n1.5,2.25,3\r\n2.5,2.5,4\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        EXPECT_EQ(Export(Fixture(c.File), scratch / "out.csv"), c.Csv);
    }
}

TEST(TidyExport, SiteFileGivesItsPrnWithTheOffsetItRecords) {
    TScratchFolder scratch;
    // The north PRN recorded at +05:30 (code 0x95).
    std::string prn = ReadFileText(Fixture("north.prn"));
    prn.replace(prn.find("01 6B"), 5, "01 95");
    TSiteDownload site;
    site.Files.Prn.Name = "north.prn";
    site.Files.Prn.SetText(prn);
    site.Files.Min.Name = "north.min";
    site.Files.Min.SetText(ReadFileText(Fixture("north.min")));
    const fs::path lsf = scratch / "north.lsf";
    site.SaveFile(lsf.string());

    const std::string csv = Export(lsf, scratch / "site.csv");
    EXPECT_EQ(csv.substr(0, csv.find("\r\n", csv.find("\r\n") + 2) + 2),
              "time,Air [C],Ground [mm],PARALLEL [Status]\r\n"
              "1999-12-31T22:00:00+05:30,-1.5000,12.0000,1\r\n");
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 6);

    // A PRN recorded in UTC.
    prn.replace(prn.find("01 95"), 5, "01 7F");
    site.Files.Prn.SetText(prn);
    site.SaveFile(lsf.string());
    EXPECT_NE(Export(lsf, scratch / "site.csv").find("\r\n2000-01-01T02:00:00Z,1.0000,14.0000,1\r\n"),
              std::string::npos);
}

TEST(TidyExport, RefusalsNameTheFileAndKeepTheOldExport) {
    TScratchFolder scratch;
    const fs::path out = scratch / "kept.csv";
    WriteFileAtomic(out, "old export");
    std::string prn = ReadFileText(Fixture("north.prn"));
    prn.replace(prn.find("\"01/01/00\",\"01:00:00\""), 21, "\"13/01/00\",\"01:00:00\"");
    WriteFileAtomic(scratch / "baddate.prn", prn);
    WriteFileAtomic(scratch / "garbage.lsf", "not a site file");
    const struct {
        fs::path Source;
        std::string Reason;
    } cases[] = {
        {Fixture("truncated.prn"), "truncated.prn: not a processed data file"},
        {scratch / "baddate.prn", "baddate.prn: line 16: "},
        {scratch / "missing.prn", "Cannot read "},
        {scratch / "garbage.lsf", "garbage.lsf"},
        {Fixture("north.csv"), "takes .prn, .min, .max, .avg, .tbz and .lsf files"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Source.string());
        std::string error;
        EXPECT_FALSE(WriteTidyCsv(c.Source.string(), out.string(), error));
        EXPECT_NE(error.find(c.Reason), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        EXPECT_EQ(ReadFileText(out), "old export");
    }
}

}  // namespace
