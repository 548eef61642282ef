// Opening files into the data view, and the text handed to the spreadsheet.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "sensors/SensorFormat.h"
#include "settings/ProjectOptions.h"
#include "support/ScratchFolder.h"
#include "util/FileUtils.h"
#include "viewing/model/ChartOpening.h"
#include "viewing/model/SpreadsheetExport.h"

namespace {

// Opens data files into a view and a site download, by path or from text already read, and then
// picks and converts the text meant for a spreadsheet. Opening fills both objects together: the
// view gets the series and title, the site the file texts, the unit lists and the axes. The export
// tests start from the site alone, where GraphFileType decides which member is used. Files are
// written to a scratch folder, and the temporary-name test replaces the disk with a predicate.
std::string Fixture(const char* name) {
    return ReadFileText(fs::path(ORVANE_TEST_DATA) / "viewmodel" / name);
}

std::vector<std::string> Titles(const TChartModel& chart) {
    std::vector<std::string> out;
    for (const TChartSeries& s : chart.Series) out.push_back(s.Title);
    return out;
}

TEST(ChartOpening, SiteFileShowsItsPrnThenTheCompanionsWithTheirPrefixes) {
    TScratchFolder scratch;
    TSiteDownload written;
    written.Files.Prn.Name = "north.prn";
    written.Files.Prn.SetText(Fixture("north.prn"));
    written.Files.Min.Name = "north.min";
    written.Files.Min.SetText(Fixture("north.min"));
    const std::string file = (scratch / "north.lsf").string();
    written.SaveFile(file);

    TDataViewModel view;
    TSiteDownload site;
    TChartViewOptions options;
    options.UseMultipleVerticalAxes = false;  // the project's choice: PRN on one axis
    const TChartOpenResult r = OpenFileIntoChart(file, view, site, options);
    ASSERT_TRUE(r.Ok) << r.ErrorMessage;
    EXPECT_TRUE(r.UseMultipleVerticalAxes) << "the companions always use one axis per unit";
    // The names keep the padding of their cells, and the prefix goes in front of it, so the sensor
    // called "-" becomes "MIN--". The series title below drops the padding before adding the unit.
    EXPECT_EQ(site.ChartSeriesControls.SensorNames,
              (std::vector<std::string>{"Air     ", "Ground  ", "-       ", "MIN-Air     ",
                                        "MIN-Ground  ", "MIN--       "}));
    EXPECT_EQ(view.MainChart.Title, "1234 North          ");  // the name cell as the file has it
    EXPECT_EQ(Titles(view.MainChart)[3], "MIN-Air (C)");
}

TEST(ChartOpening, ANewViewLeavesNothingOfThePreviousOne) {
    TScratchFolder scratch;
    TDataViewModel view;
    TSiteDownload site;
    TChartViewOptions options;
    ASSERT_TRUE(OpenFileIntoChart(scratch.Write("north.prn", Fixture("north.prn")).string(), view,
                                  site, options).Ok);
    // C, mm and Status give one axis each. Without this check, the search for a leftover mm axis
    // below could pass for lack of one to begin with.
    ASSERT_EQ(site.ChartAxes.size(), 3u);
    const TChartOpenResult r =
        OpenFileIntoChart(scratch.Write("snap.prn", Fixture("snapshot.prn")).string(), view, site, options);
    ASSERT_TRUE(r.Ok) << r.ErrorMessage;
    for (const TSiteDownloadAxis& a : site.ChartAxes) EXPECT_NE(a.EngUnit, "mm");
    EXPECT_EQ(site.ChartSeriesControls.SensorNames.size(), view.MainChart.Series.size());
    // Loading into a chart that has a title merges the site names, so North would still be there
    // if the old title had not been cleared first.
    EXPECT_EQ(view.MainChart.Title.find("North"), std::string::npos);
}

TEST(ChartOpening, MinFileGetsItsPrefixAndMember) {
    TDataViewModel view;
    TSiteDownload site;
    const TChartOpenResult r = ShowChartDataFile(view, site, "MIN", "north.min", Fixture("north.min"),
                                                 "north-", TChartViewOptions());
    ASSERT_TRUE(r.Ok);
    EXPECT_EQ(site.GraphFileType, "MIN");
    EXPECT_EQ(site.Files.Min.Name, "north.min");
    // The caller's prefix comes first, then the one for the file type, then the padded name.
    EXPECT_EQ(site.ChartSeriesControls.SensorNames[0], "north-MIN-Air     ");
}

TEST(ChartOpening, BadFilesGiveOneLineAndKeepTheSiteDownload) {
    TScratchFolder scratch;
    TDataViewModel view;
    TSiteDownload site;
    // One site goes through the whole list of bad files, so this text is lost if a failing open
    // clears or replaces the site before it knows the file is good.
    site.Files.Raw.SetText("raw bytes");
    struct TCase {
        std::string File;
        const char* Reason;
    } cases[] = {
        {(scratch / "missing.prn").string(), "Cannot read"},
        {scratch.Write("notes.txt", "x").string(), "the chart opens"},
        {scratch.Write("bad.lsf", "not a site file\r\n").string(), "bad.lsf"},
        {scratch.Write("empty.lsf", "").string(), "empty.lsf"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.File);
        const TChartOpenResult r = OpenFileIntoChart(c.File, view, site, TChartViewOptions());
        EXPECT_FALSE(r.Ok);
        EXPECT_NE(r.ErrorMessage.find(c.Reason), std::string::npos) << r.ErrorMessage;
        EXPECT_EQ(site.Files.Raw.Text(), "raw bytes");
    }
}

TEST(SpreadsheetExport, SourceFollowsTheViewsFileType) {
    TSiteDownloadFiles f;
    f.Prn.SetText("prn");
    f.Min.SetText("min");
    f.Csv.SetText("csv");
    EXPECT_EQ(SpreadsheetSource(f, "PRN").Text(), "prn");
    // A chart file has no table of its own to export here, so its view falls back to the PRN, as
    // do an empty member and an empty type.
    EXPECT_EQ(SpreadsheetSource(f, "DCF").Text(), "prn");
    EXPECT_EQ(SpreadsheetSource(f, "MIN").Text(), "min");
    EXPECT_EQ(SpreadsheetSource(f, "MAX").Text(), "prn");  // empty member: the PRN
    EXPECT_EQ(SpreadsheetSource(f, "CSV").Text(), "csv");
    EXPECT_EQ(SpreadsheetSource(f, "").Text(), "prn");
}

TEST(SpreadsheetExport, CsvViewIsHandedOnUnconvertedAndPrnGetsTheProjectLayout) {
    TSiteDownload site;
    site.Files.Prn.SetText(Fixture("north.prn"));
    // The text could not pass for a PRN, so an attempt to convert it would show as an error or as
    // changed output.
    site.Files.Csv.SetText("not,even,a,prn\r\n");
    TProjectOptions options;
    TOrmSensorFormat format;
    std::string text, error;
    site.GraphFileType = "CSV";
    ASSERT_TRUE(SpreadsheetCsvText(site, options, format, text, error)) << error;
    EXPECT_EQ(text, "not,even,a,prn\r\n");

    site.GraphFileType = "PRN";
    ASSERT_TRUE(SpreadsheetCsvText(site, options, format, text, error)) << error;
    // The date 12/31/99 must come out in the ISO form, and the next check makes sure that the
    // logger's form is gone.
    EXPECT_NE(text.find("1999-12-31"), std::string::npos) << text;
    EXPECT_EQ(text.find("12/31/99"), std::string::npos);
}

TEST(SpreadsheetExport, TemporaryNameTakesTheFirstFreeLetters) {
    const fs::path tmp = "/tmp/x";
    std::set<std::string> taken = {"TemporaryCSVFileForExcel.csv", "TemporaryCSVFileForExcelA.csv"};
    // The set is captured by reference, so names added later count as taken in the next call. Only
    // the file name is compared, not the folder.
    auto exists = [&](const fs::path& p) { return taken.count(p.filename().string()) != 0; };
    EXPECT_EQ(TemporaryCsvFileName(tmp, exists), "/tmp/x/TemporaryCSVFileForExcelB.csv");
    // With the plain name and A to Z in use, the search moves on to two letters. Inserting A a
    // second time changes nothing in a set.
    for (char a = 'A'; a <= 'Z'; ++a) taken.insert(std::string("TemporaryCSVFileForExcel") + a + ".csv");
    EXPECT_EQ(TemporaryCsvFileName(tmp, exists), "/tmp/x/TemporaryCSVFileForExcelAA.csv");
    // The search is finite: when no name is free it gives an empty string, which callers must tell
    // apart from a path.
    EXPECT_EQ(TemporaryCsvFileName(tmp, [](const fs::path&) { return true; }), "");
}

}  // namespace
