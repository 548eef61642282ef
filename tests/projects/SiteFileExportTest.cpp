/*
 * Checks how the files inside a site download are written out to a project's folders, and how the
 * download itself is saved under a chosen name. SaveFilesFromSiteFile takes the base name from the
 * site file, writes each filled member into the folder of its type and records the new paths in
 * the object. The RAW file is written apart from the rest, which succeed or fail together.
 * Callbacks stand in for chart drawing, time-base conversion and the overwrite question, so the
 * tests see what is asked of them.
 */
#include <gtest/gtest.h>

#include "projects/SiteFileExport.h"
#include "support/ScratchFolder.h"
#include "util/FileUtils.h"

TEST(SiteFileExport, WritesMembersIntoTheProjectFolders) {
    TScratchFolder dir;
    TProjectEnvironment env;
    TSiteDownload site;
    site.Files.Prn.SetText("prn");
    site.Files.Raw.SetText("raw");
    site.Files.Csv.SetText("csv");
    site.Files.Min.SetText("min");
    site.Files.Avg.SetText("avg");
    site.Files.Max.Name = "untouched.max";  // empty: not written
    std::vector<fs::path> pdfs;
    TSiteFileExportOptions options;
    options.SavePDFFile = true;
    // Records the path it is handed, which is a temporary in the PDF folder and not Site_1.pdf;
    // the callback must really create that file, since it is renamed afterwards.
    options.WriteChartPdf = [&](const fs::path& p) {
        pdfs.push_back(p);
        WriteFileAtomic(p, std::string("%PDF"));
    };
    options.StartReadingsAtTimeZero = true;
    // The brackets show that the builder receives the PRN text itself, not a path: "prn" comes
    // back as "tbz of [prn]".
    options.BuildTimeBaseZero = [](const std::string& prn) { return "tbz of [" + prn + "]"; };

    ASSERT_TRUE(SaveFilesFromSiteFile(site, "/somewhere/Site_1.lsf", env, dir.Path(), options));
    EXPECT_EQ(ReadFileText(dir / "TXT/Site_1.prn"), "prn");
    EXPECT_EQ(site.Files.Prn.Name, (dir / "TXT/Site_1.prn").string());
    EXPECT_EQ(ReadFileText(dir / "RAW/Site_1.raw"), "raw");
    EXPECT_EQ(site.Files.Raw.Name, (dir / "RAW/Site_1.raw").string());
    EXPECT_EQ(ReadFileText(dir / "CSV/Site_1.csv"), "csv");
    EXPECT_EQ(ReadFileText(dir / "MIN/Site_1.min"), "min");
    EXPECT_EQ(ReadFileText(dir / "AVG/Site_1.avg"), "avg");
    EXPECT_FALSE(fs::exists(dir / "MAX/Site_1.max"));
    EXPECT_EQ(site.Files.Max.Name, "untouched.max");
    ASSERT_EQ(pdfs.size(), 1u);
    // The chart is drawn into a temporary of the same type, renamed with the rest.
    EXPECT_EQ(pdfs[0].parent_path(), dir / "PDF");
    EXPECT_EQ(pdfs[0].extension(), ".pdf");
    EXPECT_EQ(ReadFileText(dir / "PDF/Site_1.pdf"), "%PDF");
    EXPECT_TRUE(fs::is_directory(dir / "PDF"));
    EXPECT_EQ(ReadFileText(dir / "TBZ/Site_1.tbz"), "tbz of [prn]");
    EXPECT_EQ(site.Files.Tbz.Text(), "tbz of [prn]");

    // Options off: no PDF, no TBZ.
    TScratchFolder other;
    TSiteFileExportOptions off;
    // Both callbacks are set but their switches are off. The copied chart callback still appends
    // to the same pdfs list, so a size that stays at 1 proves it was not called. The site also
    // holds TBZ text from the first save, and that alone must not produce a TBZ folder.
    off.WriteChartPdf = options.WriteChartPdf;
    off.BuildTimeBaseZero = options.BuildTimeBaseZero;
    ASSERT_TRUE(SaveFilesFromSiteFile(site, "Site_2", env, other.Path(), off));
    EXPECT_EQ(pdfs.size(), 1u);
    EXPECT_FALSE(fs::exists(other / "TBZ"));

    // A download cut short before any whole record has an empty PRN: no empty PRN or
    // TBZ file is left for it, the RAW is kept.
    TScratchFolder cut;
    TSiteDownload partial;
    partial.Files.Raw.SetText("raw");
    // Uses the options with the time-base conversion switched on, so it is the empty PRN that
    // keeps the TBZ from being made.
    ASSERT_TRUE(SaveFilesFromSiteFile(partial, "Site_4", env, cut.Path(), options));
    EXPECT_EQ(ReadFileText(cut / "RAW/Site_4.raw"), "raw");
    EXPECT_FALSE(fs::exists(cut / "TXT/Site_4.prn"));
    EXPECT_FALSE(fs::exists(cut / "TBZ/Site_4.tbz"));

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
    // Csv is left empty, so no CSV may appear. The output goes under the documents folder, and the
    // project folder passed in must not even be created.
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
    // A plain file named TXT makes it impossible to create the folder, which fails the save
    // whatever rights the user running the test has.
    dir.Write("TXT", "a file where the folder belongs");
    TSiteDownload site;
    site.Files.Prn.SetText("prn");
    std::string error;
    EXPECT_FALSE(SaveFilesFromSiteFile(site, "S", {}, dir.Path(), {}, &error));
    EXPECT_NE(error.find("S.prn"), std::string::npos) << error;
}

TEST(SiteFileExport, TheRawFileIsKeptAndTheOtherFilesGoTogetherWhenOneFails) {
    // The PRN's folder, or the CSV's, is taken by a file.
    for (const char* blocked : {"TXT", "CSV"}) {
        SCOPED_TRACE(blocked);
        TScratchFolder dir;
        // The earlier PRN matters in the CSV case: its folder is writable, yet the new PRN must
        // not replace it because the CSV of the same save fails. In the TXT case it goes away with
        // its folder.
        dir.Write("TXT/S.prn", "earlier prn");
        if (std::string(blocked) == "TXT") {
            fs::remove_all(dir / "TXT");
            dir.Write("TXT", "a file where the folder belongs");
        } else {
            dir.Write("CSV", "a file where the folder belongs");
        }
        TSiteDownload site;
        site.Files.Raw.SetText("the logger's memory");
        site.Files.Prn.SetText("new prn");
        site.Files.Csv.SetText("new csv");
        std::string error;
        EXPECT_FALSE(SaveFilesFromSiteFile(site, "S", {}, dir.Path(), {}, &error));
        const fs::path raw = dir / "RAW" / "S.raw";
        EXPECT_EQ(ReadFileText(raw), "the logger's memory");
        EXPECT_NE(error.find("the download is kept in the RAW file " + raw.string()), std::string::npos) << error;
        // No file of this save but the RAW file, and no temporary.
        if (std::string(blocked) == "CSV") EXPECT_EQ(ReadFileText(dir / "TXT" / "S.prn"), "earlier prn");
        size_t files = 0;
        // Adds 1 for each regular file, so a forgotten temporary would raise the total even if its
        // name were unknown to the test.
        for (const auto& e : fs::recursive_directory_iterator(dir.Path())) files += e.is_regular_file();
        // The RAW file, the blocking file and, with the TXT folder kept, the earlier PRN.
        EXPECT_EQ(files, std::string(blocked) == "TXT" ? 2u : 3u);
    }
}

TEST(SiteFileExport, SaveAsAsksBeforeReplacingAndKeepsTheOldFileOnNo) {
    TScratchFolder dir;
    const std::string file = dir.Write("SITE/a.lsf", "old").string();
    TSiteDownload site;
    std::string asked;
    // Answering false must make the save return false and leave the old content; answering true
    // below replaces it. The question is compared in full, including the two spaces after the
    // first sentence.
    EXPECT_FALSE(SaveSiteDownloadAs(site, file, [&](const std::string& q) {
        asked = q;
        return false;
    }));
    EXPECT_EQ(asked, "The file " + file + " already exists.  Do you want to overwrite the existing file?");
    EXPECT_EQ(ReadFileText(file), "old");
    EXPECT_TRUE(SaveSiteDownloadAs(site, file, [](const std::string&) { return true; }));
    EXPECT_NE(ReadFileText(file).find("[Site File]"), std::string::npos);
    // The caption shows the file without folder or extension: SITE/a.lsf becomes "a".
    EXPECT_EQ(SiteCaption("Orvane", "Vestrel", file), "Orvane - Vestrel - a");
}
