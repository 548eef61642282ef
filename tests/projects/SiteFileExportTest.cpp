#include <gtest/gtest.h>

#include "projects/SiteFileExport.h"
#include "ScratchFolder.h"
#include "util/FileUtils.h"

TEST(SiteFileExport, WritesMembersIntoTheProjectFolders) {
    TScratchFolder dir;
    TProjectEnvironment env;
    TSiteDownload site;
    site.Files.Raw.SetText("raw");
    site.Files.Csv.SetText("csv");
    site.Files.Min.SetText("min");
    site.Files.Avg.SetText("avg");
    site.Files.Max.Name = "untouched.max";  // empty: not written
    std::vector<fs::path> pdfs;
    TSiteFileExportOptions options;
    options.SavePDFFile = true;
    options.WriteChartPdf = [&](const fs::path& p) { pdfs.push_back(p); };
    options.StartReadingsAtTimeZero = true;
    options.BuildTimeBaseZero = [](const std::string& prn) { return "tbz of [" + prn + "]"; };

    ASSERT_TRUE(SaveFilesFromSiteFile(site, "/somewhere/Site_1.lsf", env, dir.Path(), options));
    // An empty PRN still gives an (empty) file in TXT.
    EXPECT_EQ(ReadFileText(dir / "TXT/Site_1.prn"), "");
    EXPECT_EQ(site.Files.Prn.Name, (dir / "TXT/Site_1.prn").string());
    EXPECT_EQ(ReadFileText(dir / "RAW/Site_1.raw"), "raw");
    EXPECT_EQ(site.Files.Raw.Name, (dir / "RAW/Site_1.raw").string());
    EXPECT_EQ(ReadFileText(dir / "CSV/Site_1.csv"), "csv");
    EXPECT_EQ(ReadFileText(dir / "MIN/Site_1.min"), "min");
    EXPECT_EQ(ReadFileText(dir / "AVG/Site_1.avg"), "avg");
    EXPECT_FALSE(fs::exists(dir / "MAX/Site_1.max"));
    EXPECT_EQ(site.Files.Max.Name, "untouched.max");
    ASSERT_EQ(pdfs.size(), 1u);
    EXPECT_EQ(pdfs[0], dir / "PDF/Site_1.pdf");
    EXPECT_TRUE(fs::is_directory(dir / "PDF"));
    EXPECT_EQ(ReadFileText(dir / "TBZ/Site_1.tbz"), "tbz of []");
    EXPECT_EQ(site.Files.Tbz.Text(), "tbz of []");

    // Options off: no PDF, no TBZ.
    TScratchFolder other;
    TSiteFileExportOptions off;
    off.WriteChartPdf = options.WriteChartPdf;
    off.BuildTimeBaseZero = options.BuildTimeBaseZero;
    ASSERT_TRUE(SaveFilesFromSiteFile(site, "Site_2", env, other.Path(), off));
    EXPECT_EQ(pdfs.size(), 1u);
    EXPECT_FALSE(fs::exists(other / "TBZ"));

    // Without a builder the time-base-zero conversion of the processing layer runs.
    TScratchFolder third;
    TSiteFileExportOptions plain;
    plain.StartReadingsAtTimeZero = true;
    site.Files.Prn.SetText("\"TITLE\"\r\n\"SAMPLE RATE :   00:15:00\"\r\n\"PRECISION   :\",\"1\"\r\n");
    ASSERT_TRUE(SaveFilesFromSiteFile(site, "Site_3", env, third.Path(), plain));
    EXPECT_NE(ReadFileText(third / "TBZ/Site_3.tbz").find("ZEROBASE"), std::string::npos);
}

TEST(SiteFileExport, SingleLoggerEditionWritesPrnAndCsvOnly) {
    TScratchFolder dir;
    TProjectEnvironment env;
    env.Edition = peSingleLogger;
    env.DocumentsFolder = dir / "docs";
    TSiteDownload site;
    site.Files.Prn.SetText("prn");
    site.Files.Raw.SetText("raw");
    ASSERT_TRUE(SaveFilesFromSiteFile(site, "S", env, dir / "project", {}));
    EXPECT_EQ(ReadFileText(dir / "docs/My Logger Data/S.prn"), "prn");
    EXPECT_FALSE(fs::exists(dir / "docs/My Logger Data/S.csv"));
    EXPECT_FALSE(fs::exists(dir / "project"));
}

TEST(SiteFileExport, UnwritableFolderIsReported) {
    TScratchFolder dir;
    dir.Write("TXT", "a file where the folder belongs");
    TSiteDownload site;
    std::string error;
    EXPECT_FALSE(SaveFilesFromSiteFile(site, "S", {}, dir.Path(), {}, &error));
    EXPECT_NE(error.find("S.prn"), std::string::npos) << error;
}

TEST(SiteFileExport, SaveAsAsksBeforeReplacingAndKeepsTheOldFileOnNo) {
    TScratchFolder dir;
    const std::string file = dir.Write("SITE/a.lsf", "old").string();
    TSiteDownload site;
    std::string asked;
    EXPECT_FALSE(SaveSiteDownloadAs(site, file, [&](const std::string& q) {
        asked = q;
        return false;
    }));
    EXPECT_EQ(asked, "The file " + file + " already exists.  Do you want to overwrite the existing file?");
    EXPECT_EQ(ReadFileText(file), "old");
    EXPECT_TRUE(SaveSiteDownloadAs(site, file, [](const std::string&) { return true; }));
    EXPECT_NE(ReadFileText(file).find("[Site File]"), std::string::npos);
    EXPECT_EQ(SiteCaption("Orvane", "Vestrel", file), "Orvane - Vestrel - a");
}
