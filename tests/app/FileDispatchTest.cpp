// Opening files by type, the start-up command line, macro batches and the
// recent-files list.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/Edition.h"
#include "app/FileDispatch.h"
#include "app/MacroLines.h"
#include "app/StartupCommandLine.h"
#include "util/FileUtils.h"

namespace fs = std::filesystem;

namespace {
// Stands for "exists and is a chart file" without touching the disk.
bool ChartByName(const std::string& f) { return IsChartFileName(f); }
}  // namespace

TEST(FileDispatch, ActionByExtensionAndEdition) {
    struct {
        const char* File;
        // The action in the full edition, and next to it the one in the viewer. The viewer opens
        // chart data, packed projects, site files and chart files, and does nothing with the other
        // types.
        TFileAction Full;
        TFileAction Viewer;
        // The extension in upper case for chart data and for "dcf"; empty for the other types.
        const char* GraphType;
        // Only minimum, maximum and average files add a suffix, as in "MIN-" for "A.Min".
        const char* Suffix;
    } cases[] = {
        {"a.prn", faChartDataFile, faChartDataFile, "PRN", ""},
        {"dir.x/A.Min", faChartDataFile, faChartDataFile, "MIN", "MIN-"},
        {"a.MAX", faChartDataFile, faChartDataFile, "MAX", "MAX-"},
        {"a.avg", faChartDataFile, faChartDataFile, "AVG", "AVG-"},
        {"a.tbz", faChartDataFile, faChartDataFile, "TBZ", ""},
        {"a.csv", faChartDataFile, faChartDataFile, "CSV", ""},
        {"a.ppf", faUnpackProject, faUnpackProject, "", ""},
        {"a.lsf", faLoadSiteFile, faLoadSiteFile, "", ""},
        {"a.dcf", faLoadChartFile, faLoadChartFile, "DCF", ""},
        {"a.raw", faProcessRaw, faNothing, "", ""},
        {"a.CMT", faProcessRaw, faNothing, "", ""},
        {"a.sen", faLoadSensor, faNothing, "", ""},
        {"a.fmt", faLoadSensorFormat, faNothing, "", ""},
        {"a.sff", faLoadSensorFormat, faNothing, "", ""},
        {"a.dat", faLoadProgramming, faNothing, "", ""},
        {"a.cll", faQueueCommandList, faNothing, "", ""},
        {"a.txt", faNothing, faNothing, "", ""},
        {"noextension", faNothing, faNothing, "", ""},
    };
    for (const auto& c : cases) {
        // The second argument chooses the viewer. The dot in "dir.x/A.Min" belongs to a folder and
        // must not be taken for the extension.
        TFileDispatch full = DispatchVestrelFile(c.File, false);
        EXPECT_EQ(full.Action, c.Full) << c.File;
        EXPECT_EQ(full.GraphFileType, c.GraphType) << c.File;
        EXPECT_EQ(full.SeriesPrefixSuffix, c.Suffix) << c.File;
        EXPECT_EQ(DispatchVestrelFile(c.File, true).Action, c.Viewer) << c.File;
    }
}

TEST(FileDispatch, ChartFileTestNeedsAnExistingFile) {
    // The process id keeps test runs that overlap from sharing a folder.
    fs::path dir = fs::temp_directory_path() / ("orvane-dispatch-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // Mixed case on purpose: the extension has to match in either case.
    WriteFileAtomic(dir / "site.RaW", "x");
    WriteFileAtomic(dir / "notes.sen", "x");
    EXPECT_TRUE(FileIsGraph((dir / "site.RaW").string()));
    EXPECT_TRUE(FileIsGraphOrRAW((dir / "site.RaW").string()));
    // This file exists but has the wrong type; the next one has a chart type but doesn't exist.
    // Both conditions are needed.
    EXPECT_FALSE(FileIsGraph((dir / "notes.sen").string()));
    EXPECT_FALSE(FileIsGraph((dir / "missing.prn").string()));
    fs::remove_all(dir);

    // The name ends at the first dot, not at the extension: "North.Lake.ppf" gives "North".
    EXPECT_EQ(PackedProjectTargetOf("/home/u/North.Lake.ppf", "/home/u/1log/").ProjectName, "North");
    EXPECT_EQ(PackedProjectTargetOf("/home/u/North.Lake.ppf", "/home/u/1log/").Folder, "/home/u/1log/North");
    // The folder and the extension are replaced, and the blank in the name is kept.
    EXPECT_EQ(ProcessedPrnFileName("/p/TXT/", "/data/site 1.raw"), "/p/TXT/site 1.prn");
    EXPECT_EQ(PrnReplaceQuestion("/p/TXT/a.prn"),
              "The file /p/TXT/a.prn already exists.  Would you like to replace the existing file?");
    EXPECT_EQ(LoadHistoryText(3, "/d/a.prn", "a-"), "-3-LoadVestrelFile(/d/a.prn,a-)");
}

TEST(FileDispatch, RecentFilesKeepEachPathOnceNewestFirst) {
    TRecentFiles recent;
    recent.Add("/d/a.prn");
    recent.Add("/d/b prn.prn");
    recent.Add("/d/c.lsf");
    // Adding a known path again moves it to the front and doesn't list it twice, so three captions
    // remain in the order a, c, b.
    recent.Add("/d/a.prn");
    EXPECT_EQ(recent.Captions(),
              (std::vector<std::string>{"&1 /d/a.prn", "&2 /d/c.lsf", "&3 /d/b prn.prn"}));
    // Only the number and the first blank are cut off; a later blank belongs to the path.
    EXPECT_EQ(TRecentFiles::PathOfCaption("&3 /d/b prn.prn"), "/d/b prn.prn");
}

TEST(StartupCommandLine, EditionFromPathAndFirstArgument) {
    struct {
        const char* Path;
        std::vector<std::string> Args;
        TEdition Edition;
        // The icon is decided apart from the edition: "/lumora3" gives the viewer edition without
        // the viewer icon, while "/lumora2" gives both.
        bool Icon;
    } cases[] = {
        {"/opt/orvane/bin/lumora", {"/sentrel"}, edViewer, true},
        {"/opt/orvane/bin/orvane", {"/lumora3"}, edViewer, false},
        {"/opt/orvane/bin/orvane", {"/lumora2"}, edViewer, true},
        {"/opt/orvane/bin/orvane", {"a.prn", "/lumora"}, edFull, false},
        {"/opt/orvane/bin/sentrel", {}, edSingleLogger, false},
        {"/opt/orvane/bin/orvane", {"/sentrel4"}, edSingleLogger, false},
        {"/opt/orvane/bin/orvane", {"/Lumora"}, edFull, false},
        {"/opt/orvane/bin/Lumora", {}, edViewer, true},
        {"/opt/orvane/bin/LUMORA", {}, edFull, false},  // the path test is case-sensitive
    };
    // The program path wins over the argument in the first case. Only the first argument counts,
    // so "/lumora" after "a.prn" changes nothing, and its case matters.
    for (const auto& c : cases) {
        EXPECT_EQ(DecideEdition(c.Path, c.Args), c.Edition) << c.Path;
        EXPECT_EQ(UsesViewerIcon(c.Path, c.Args), c.Icon) << c.Path;
    }
    EXPECT_STREQ(EditionMarkerName(edSingleLogger), "VestrelSentrel");
    // Of the four parts of the version, the last is dropped.
    EXPECT_EQ(SplashVersionText("4.3.12.7"), "4.3.12");
}

TEST(StartupCommandLine, FilesAndPrefixes) {
    // One chart file: empty prefix. Several: only the first chart file carries its
    // prefix and clears the chart; the rest load with an empty prefix.
    TCommandLinePlan one = PlanCommandLine({"/d/a.prn"}, ChartByName);
    ASSERT_EQ(one.Loads.size(), 1u);
    EXPECT_EQ(one.Loads[0].Prefix, "");
    // The code tells the history which path opened the file: 3 for a single file here, 4 when
    // there are several.
    EXPECT_EQ(one.Loads[0].HistoryCode, 3);
    EXPECT_TRUE(one.Loads[0].ClearChartFirst);

    // The sensor file isn't a chart file, so it gets no prefix and doesn't count as the first
    // chart; "a.prn" does.
    TCommandLinePlan two = PlanCommandLine({"/d/x.sen", "/d/a.prn", "/d/b.prn"}, ChartByName);
    ASSERT_EQ(two.Loads.size(), 3u);
    EXPECT_EQ(two.Loads[0].HistoryCode, 4);
    EXPECT_EQ(two.Loads[1].Prefix, "a-");
    EXPECT_TRUE(two.Loads[1].ClearChartFirst);
    EXPECT_EQ(two.Loads[2].Prefix, "");
    EXPECT_EQ(two.Loads[2].HistoryCode, 4);
    // Clearing again here would remove the chart data that "a.prn" has just brought in.
    EXPECT_FALSE(two.Loads[2].ClearChartFirst);

    // "/sentrel" is itself offered as a file; "/lumora3" falls to the same path.
    TCommandLinePlan sentrel = PlanCommandLine({"/sentrel"}, ChartByName);
    ASSERT_EQ(sentrel.Loads.size(), 1u);
    EXPECT_EQ(sentrel.Loads[0].FileName, "/sentrel");

    // "/lumora": every further file, prefixes unless there is just one.
    TCommandLinePlan viewer = PlanCommandLine({"/lumora", "/d/a.prn", "/d/b.min"}, ChartByName);
    // The switch itself isn't loaded, unlike "/sentrel" above.
    ASSERT_EQ(viewer.Loads.size(), 2u);
    EXPECT_EQ(viewer.Loads[0].Prefix, "a-");
    EXPECT_TRUE(viewer.Loads[0].ClearChartFirst);
    // Here the second file keeps its own prefix, where a start without the switch leaves it empty.
    EXPECT_EQ(viewer.Loads[1].Prefix, "b-");
    EXPECT_FALSE(viewer.Loads[1].ClearChartFirst);
    EXPECT_EQ(viewer.Loads[1].HistoryCode, 1);
    // A single file needs no prefix to tell its series apart.
    EXPECT_EQ(PlanCommandLine({"/lumora", "/d/a.prn"}, ChartByName).Loads[0].Prefix, "");
}

TEST(StartupCommandLine, ImageExportAndProjectLoader) {
    TCommandLinePlan few = PlanCommandLine({"/i", "/d/a.prn", "JPG"}, ChartByName);
    EXPECT_EQ(few.Mode, cmImageExport);
    EXPECT_EQ(few.Error, NotEnoughParametersText);
    // The file is still planned for loading although the export can't run for lack of parameters.
    ASSERT_EQ(few.Loads.size(), 1u);
    EXPECT_EQ(few.Loads[0].HistoryCode, 2);

    // The switch and the file may change places, but the four values after them keep their order.
    for (auto args : {std::vector<std::string>{"/i", "/d/a.prn", "jpg", "640", "480", "/d/a.jpg"},
                      std::vector<std::string>{"/d/a.prn", "/i", "jpg", "640", "480", "/d/a.jpg"}}) {
        TCommandLinePlan p = PlanCommandLine(args, ChartByName);
        EXPECT_EQ(p.Error, "");
        EXPECT_EQ(p.Loads[0].FileName, "/d/a.prn");
        // The type is turned into upper case, so "jpg" and "JPG" are the same.
        EXPECT_EQ(p.Image.ImageType, "JPG");
        EXPECT_EQ(p.Image.Width, 640);
        EXPECT_EQ(p.Image.Height, 480);
        EXPECT_EQ(p.Image.OutputFile, "/d/a.jpg");
    }
    // PNG isn't one of the accepted image types. BMP in the next check is, so there the error
    // comes from the width.
    EXPECT_EQ(PlanCommandLine({"/i", "a.prn", "PNG", "640", "480", "o"}, ChartByName).Error,
              UnrecognizedImageTypeUsageText);
    EXPECT_NE(PlanCommandLine({"/i", "a.prn", "BMP", "wide", "480", "o"}, ChartByName).Error, "");

    fs::path dir = fs::temp_directory_path() / ("orvane-ppf-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    TCommandLinePlan none = PlanCommandLine({"/loadprojects", dir.string()});
    EXPECT_EQ(none.Mode, cmLoadProjects);
    // An existing folder without packed projects gives an empty name, so there is nothing to load
    // from.
    EXPECT_EQ(none.ProjectsFolder, "");
    WriteFileAtomic(dir / "North.PPF", "x");
    // One packed project is enough, with its extension in either case. The folder comes back with
    // a slash at its end.
    EXPECT_EQ(PlanCommandLine({"/loadprojects", dir.string()}).ProjectsFolder, dir.string() + "/");
    fs::remove_all(dir);
}

TEST(MacroLines, SplitAndOpenBatch) {
    std::vector<std::string> macros =
        SplitMacroLines({"[Open(\"/d/a.prn\")][Open(\"/d/b.prn\")]", "  [Run(\"x\")]  "});
    // One line is cut into its bracketed macros, and blanks outside the brackets are trimmed.
    EXPECT_EQ(macros, (std::vector<std::string>{"[Open(\"/d/a.prn\")]", "[Open(\"/d/b.prn\")]",
                                                "[Run(\"x\")]"}));
    std::vector<TMacroOpen> opens = PlanMacroBatch(macros, ChartByName);
    // The Run macro opens nothing, so three macros give two files.
    ASSERT_EQ(opens.size(), 2u);
    EXPECT_EQ(opens[0].FileName, "/d/a.prn");
    EXPECT_EQ(opens[0].Prefix, "a-");
    // A batch of several files is recorded with 8, a single file with 9.
    EXPECT_EQ(opens[0].HistoryCode, 8);
    EXPECT_TRUE(opens[0].ClearChartFirst);
    // As with "/lumora", each chart file has its prefix and only the first clears the chart.
    EXPECT_EQ(opens[1].Prefix, "b-");
    EXPECT_FALSE(opens[1].ClearChartFirst);

    std::vector<TMacroOpen> single = PlanMacroBatch({"[Open(\"/d/my file.lsf\")]"}, ChartByName);
    ASSERT_EQ(single.size(), 1u);
    EXPECT_EQ(single[0].FileName, "/d/my file.lsf");
    EXPECT_EQ(single[0].Prefix, "");
    EXPECT_EQ(single[0].HistoryCode, 9);
    // Case-sensitive macro name; a macro without two quotes opens nothing.
    EXPECT_TRUE(PlanMacroBatch({"[open(\"/d/a.prn\")]", "[Open(\"/d/a.prn)]"}, ChartByName).empty());
}

// A second start hands its files over as Open macros that the running program
// reads back into the same files.
TEST(OpenMacrosLineTest, CarriesFilesTheMacroPlanReadsBack) {
    // The third name holds a double quote. The quotes mark where a name ends in a macro, so it
    // can't be carried and is left out.
    const std::string line = OpenMacrosLine({"/data/a site.prn", "/data/b.csv", "/data/bad\"name.prn"});
    EXPECT_EQ(line, "[Open(\"/data/a site.prn\")][Open(\"/data/b.csv\")]");
    // This test accepts each name as a chart file, so the files needn't exist.
    const auto plan = PlanMacroBatch(SplitMacroLines({line}), [](const std::string&) { return true; });
    ASSERT_EQ(plan.size(), 2u);
    EXPECT_EQ(plan[0].FileName, "/data/a site.prn");
    EXPECT_EQ(plan[1].FileName, "/data/b.csv");
    // No files give an empty line, without brackets.
    EXPECT_EQ(OpenMacrosLine({}), "");
}
