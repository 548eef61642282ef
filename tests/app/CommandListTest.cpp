// Command lists: parsing every command form, loading ".cll" files into the queue
// and checking lines that would fail.

#include <gtest/gtest.h>

#include <string>

#include "interaction/CommandHistory.h"
#include "interaction/CommandLineParser.h"
#include "app/CommandListFile.h"
#include "interaction/CommandQueue.h"
#include "util/FileUtils.h"
#include "util/StringUtils.h"

namespace {

// Joins the test data folder, which the build sets in ORVANE_TEST_DATA, with a file of its
// automation folder. The tests parse these command lists line by line, load them whole into a
// queue with a history, or only check them. They name lines by index, so inserting or removing a
// line in a fixture shifts the expected values here.
std::string Fixture(const char* name) { return std::string(ORVANE_TEST_DATA) + "/automation/" + name; }

// The clock is a fraction of a day: 0.25 of 24 hours is six o'clock. With the time fixed, history
// lines can be compared as whole strings.
TCommandHistory FixedHistory() {
    return TCommandHistory([] { return 0.25; });  // 06:00:00
}

// Blank lines keep their place, so index i is line i + 1 of the file.
std::vector<std::string> FixtureLines(const char* name) {
    return SplitLines(ReadFileText(Fixture(name)));
}

}  // namespace

// Indexes 5 and 6 of the fixture are blank, and 2 to 4 are the SCANSITE lines of the next test.
TEST(CommandLineParser, EveryCommandOfTheFixture) {
    std::vector<std::string> lines = FixtureLines("all_commands.cll");
    // The tests below index up to 14, so a shorter fixture must stop here and not read past the
    // end.
    ASSERT_EQ(lines.size(), 15u);

    // PROJECT: the command word is compared in upper case, the name exactly.
    for (auto [index, name] : {std::pair{0, "Alpha"}, std::pair{1, "alpha"}}) {
        TParsedCommandLine p = ParseCommandLine(lines[index]);
        // Stops before Actions[0] is read from an empty list, and shows that no second command
        // matched the line.
        ASSERT_EQ(p.Actions.size(), 1u) << lines[index];
        EXPECT_EQ(p.Actions[0].Kind, ckProject);
        EXPECT_EQ(p.Actions[0].ProjectName, name);
        EXPECT_EQ(p.FirstError(), "");
    }

    // DOWNLOAD: generation 2 only for exactly "GEN2" (another third word is refused,
    // below); a quoted address keeps its blanks.
    struct {
        size_t Index;
        // Address, baud rate and generation, compared as one value.
        TDownloadCommand Expected;
    } downloads[] = {
        {7, {"COM3", 4800, 1}},
        {8, {"COM3", 115200, 2}},
        {10, {"/dev/serial/by-id/usb-Vestrel Logger-if00", 9600, 2}},
        {11, {"", 9600, 1}},
    };
    // A line without a third word gets generation 1, and an empty address is accepted as it
    // stands.
    for (const auto& d : downloads) {
        TParsedCommandLine p = ParseCommandLine(lines[d.Index]);
        ASSERT_EQ(p.Actions.size(), 1u) << lines[d.Index];
        EXPECT_EQ(p.Actions[0].Kind, ckDownload);
        EXPECT_EQ(p.Actions[0].Error, "") << lines[d.Index];
        EXPECT_EQ(p.Actions[0].Download, d.Expected) << lines[d.Index];
    }

    // The word is compared in its exact case, and the message quotes it as it was written.
    EXPECT_EQ(ParseCommandLine(lines[9]).FirstError(), "DOWNLOAD: 'gen2' is no generation word (GEN1 or GEN2)");

    TParsedCommandLine gen = ParseCommandLine(lines[12]);
    ASSERT_EQ(gen.Actions.size(), 1u);
    EXPECT_EQ(gen.Actions[0].Kind, ckGen);
    EXPECT_EQ(gen.Actions[0].Generation, 2);

    TParsedCommandLine set1 = ParseCommandLine(lines[13]);
    ASSERT_EQ(set1.Actions.size(), 1u);
    // Without a baud rate the field stays unset, so "no rate given" differs from every number.
    EXPECT_EQ(set1.Actions[0].Set, (TSetCommand{"COM1", std::nullopt}));
    TParsedCommandLine set2 = ParseCommandLine(lines[14]);
    ASSERT_EQ(set2.Actions.size(), 1u);
    // The double quotes around the address are dropped, and its colon and port stay part of the
    // text.
    EXPECT_EQ(set2.Actions[0].Set, (TSetCommand{"R10.0.0.5:2300", 19200}));
}

TEST(CommandLineParser, ScanSiteWithTwentyFiveToTwentySevenArguments) {
    std::vector<std::string> lines = FixtureLines("all_commands.cll");
    // These 24 values are the same in the three lines. The modem name makes 25, the smallest count
    // allowed, and Top and Left bring it to 26 and 27.
    TScanSiteArguments expected;
    expected.ProjectName = "Proj1";
    expected.ScannerName = "SCAN1";
    expected.SiteName = "SiteA";
    expected.RetriesLeft = "3";
    expected.RequestTimeStamp = "2026-12-15T06:00";
    expected.PhoneNumber = "5551234";
    expected.SiteFileName = "/data/siteA.lsf";
    expected.CSVFileName = "/data/siteA.csv";
    expected.PRNFileName = "/data/siteA.prn";
    expected.PRNNowFileName = "/data/siteA_now.prn";
    expected.ImageType = "JPG";
    expected.ImageWidth = 640;
    expected.ImageHeight = 480;
    expected.ImageFileName = "/data/siteA.jpg";
    expected.ChannelsEnabled = 5;
    expected.ChannelsPadded = 255;
    expected.DaysOfDataToShow = 2.5;
    expected.ScannerClientScript = "client.py";
    expected.UpdateWebsiteScript = "/opt/notify/update";
    expected.StartScanWinScpScript = "start.txt";
    expected.CurrentReadingsWinScpScript = "now.txt";
    expected.ScanCompleteWinScpScript = "done.txt";
    expected.NoConnectionWinScpScript = "noconn.txt";
    expected.ScanErrorWinScpScript = "err.txt";

    struct {
        size_t Index;
        std::string Modem;
        // Left can only be given after Top, because arguments are told apart by position alone.
        std::optional<int32_t> Top, Left;
    } cases[] = {
        {2, "US Robotics 56K Modem", std::nullopt, std::nullopt},
        {3, "Modem1", 100, std::nullopt},
        {4, "Modem1", 100, 200},
    };
    for (const auto& c : cases) {
        TParsedCommandLine p = ParseCommandLine(lines[c.Index]);
        ASSERT_EQ(p.Actions.size(), 1u) << lines[c.Index];
        ASSERT_EQ(p.Actions[0].Kind, ckScanSite);
        // Checked before the values, so that a refused line shows its error text and not a long
        // struct mismatch.
        ASSERT_EQ(p.Actions[0].Error, "") << lines[c.Index];
        TScanSiteArguments want = expected;
        want.ModemName = c.Modem;
        want.Top = c.Top;
        want.Left = c.Left;
        // Comparing the whole struct catches an argument that slipped into its neighbour's field.
        EXPECT_EQ(p.Actions[0].ScanSite, want) << lines[c.Index];
    }
    // A trailing blank does not count as a window position.
    TParsedCommandLine trailing = ParseCommandLine(lines[3] + " ");
    EXPECT_EQ(trailing.FirstError(), "");
    EXPECT_EQ(trailing.Actions[0].ScanSite.Top, 100);
}

TEST(CommandLineParser, OneLineCanMatchSeveralCommandsInFixedOrder) {
    // "SETPROJECT" holds both PROJECT and SET; SCANSITE counts anywhere in the line.
    TParsedCommandLine p = ParseCommandLine("SETPROJECT Alpha");
    // Both commands read the same argument: PROJECT takes "Alpha" as a name and SET takes it as an
    // address. PROJECT comes first in the list, and the queue runs actions in that order.
    ASSERT_EQ(p.Actions.size(), 2u);
    EXPECT_EQ(p.Actions[0].Kind, ckProject);
    EXPECT_EQ(p.Actions[0].ProjectName, "Alpha");
    EXPECT_EQ(p.Actions[1].Kind, ckSet);
    EXPECT_EQ(p.Actions[1].Set.Address, "Alpha");

    // An unknown line gives an empty action list and no error of its own, so a caller has to look
    // at both.
    EXPECT_TRUE(ParseCommandLine("HELLO world").Actions.empty());
    EXPECT_TRUE(ParseCommandLine("scansite lower case is no scan").Actions.empty());
    TParsedCommandLine s = ParseCommandLine("XYZ SCANSITE");
    ASSERT_EQ(s.Actions.size(), 1u);
    EXPECT_EQ(s.Actions[0].Kind, ckScanSite);
    // The word is recognised behind other text, but the line has no arguments, so the action is
    // kept with an error instead of being dropped.
    EXPECT_NE(s.Actions[0].Error, "");
}

TEST(CommandLineParser, ArgumentsFollowThePreviousArgumentNotAnEarlierCopyOfIt) {
    // An address whose text also occurs in the command word must not be read twice.
    TParsedCommandLine p = ParseCommandLine("DOWNLOAD D 4800 GEN2");
    ASSERT_EQ(p.FirstError(), "");
    // "D" is also the first letter of DOWNLOAD. A search from the start of the line would find
    // that letter and then take the wrong text as the baud rate.
    EXPECT_EQ(p.Actions[0].Download, (TDownloadCommand{"D", 4800, 2}));
    // Two blanks in a row leave an empty address.
    TParsedCommandLine e = ParseCommandLine("DOWNLOAD  4800");
    ASSERT_EQ(e.FirstError(), "");
    // The second blank ends an empty argument, so 4800 is still read as the baud rate and not as
    // the address.
    EXPECT_EQ(e.Actions[0].Download, (TDownloadCommand{"", 4800, 1}));
    // Shell characters are plain text.
    TParsedCommandLine q = ParseCommandLine("SET \"a;b $(x) 'c'\" 9600");
    ASSERT_EQ(q.FirstError(), "");
    // Only the outer double quotes go; the single quotes inside stay in the address.
    EXPECT_EQ(q.Actions[0].Set, (TSetCommand{"a;b $(x) 'c'", 9600}));
}

TEST(CommandLineParser, BadLinesGiveClearErrorsAndAreKept) {
    std::vector<std::string> lines = FixtureLines("bad_lines.cll");
    struct {
        size_t Index;
        const char* ErrorPart;
    } cases[] = {
        {0, "DOWNLOAD: needs an address and a baud rate"},
        {1, "baud rate: 'fast' is not a valid integer value"},
        {2, "logger generation 3 is neither 1 nor 2"},
        {3, "generation: 'two' is not a valid integer value"},
        {4, "SET: needs an address"},
        {5, "missing closing double quote"},
        {6, "PROJECT: no project name"},
        {7, "SCANSITE: needs 25 to 27 arguments, found 3"},
        {8, "SCANSITE: needs 25 to 27 arguments, found 28"},
        {9, "ImageWidth: 'wide' is not a valid integer value"},
        {10, "modem name: missing closing double quote"},
    };
    for (const auto& c : cases) {
        std::string error = ParseCommandLine(lines[c.Index]).FirstError();
        // Only a part of the message is compared, which leaves the text around it free to change.
        EXPECT_NE(error.find(c.ErrorPart), std::string::npos)
            << lines[c.Index] << " gave: " << error;
    }

    // The check names every failing line; loading still queues every line.
    std::vector<TCommandListProblem> problems =
        CheckCommandListText(ReadFileText(Fixture("bad_lines.cll")));
    // The eleven lines above and the HELLO line make twelve problems. The file has 13 lines, so
    // one of them passes.
    ASSERT_EQ(problems.size(), 12u);
    EXPECT_EQ(problems[11].LineNumber, 12u);
    EXPECT_EQ(problems[11].Message,
              "'HELLO' is not a command (PROJECT, SCANSITE, DOWNLOAD, GEN or SET)");
    TCommandQueue queue;
    TCommandHistory history = FixedHistory();
    TCommandListLoad load = LoadCommandListFile(Fixture("bad_lines.cll"), queue, history);
    EXPECT_EQ(load.LinesAdded, 13u);
    // Loading doesn't filter by the parser's result. A bad line stays in the queue and is reported
    // when its turn comes.
    EXPECT_EQ(queue.Lines(), lines);
}

TEST(CommandListFile, QueuesNonBlankLinesAndRecordsThem) {
    TCommandQueue queue;
    queue.Append("GEN 1");  // already queued lines stay in front
    TCommandHistory history = FixedHistory();
    // Counts the callback, which runs once for each queued line: 13 times for a file of 15 lines,
    // as the two blank ones don't call it.
    int pumps = 0;
    TCommandListLoad load =
        LoadCommandListFile(Fixture("all_commands.cll"), queue, history, [&] { ++pumps; });
    EXPECT_TRUE(load.StartTimer);
    EXPECT_EQ(load.LinesAdded, 13u);
    EXPECT_EQ(pumps, 13);
    // The line queued beforehand and the 13 from the file.
    ASSERT_EQ(queue.Count(), 14u);
    EXPECT_EQ(queue[0], "GEN 1");
    EXPECT_EQ(queue[1], "PROJECT Alpha");
    EXPECT_EQ(queue[6], "DOWNLOAD COM3 4800");  // the blank lines were skipped
    EXPECT_EQ(queue[13], "SET \"R10.0.0.5:2300\" 19200");

    // Every line (blank ones too) is recorded, then the whole queue.
    const std::vector<std::string>& h = history.Lines();
    // 15 entries for the lines of the file, then 14 for the queue as it stands after loading.
    ASSERT_EQ(h.size(), 15u + 14u);
    EXPECT_EQ(h[0], "06:00:00 LoadVestrelFile() is adding PROJECT Alpha to the CommandStringList.");
    // The blank line leaves an empty text between two blanks, so the double blank here is
    // expected.
    EXPECT_EQ(h[5], "06:00:00 LoadVestrelFile() is adding  to the CommandStringList.");
    EXPECT_EQ(h[15], "06:00:00 CommandStringList[0]=GEN 1");
    EXPECT_EQ(h[28], "06:00:00 CommandStringList[13]=SET \"R10.0.0.5:2300\" 19200");
}

TEST(CommandListFile, BlankFirstLineOrEmptyFileQueuesNothing) {
    // In the third text a valid command follows a blank first line, and it isn't queued either:
    // the first line alone decides.
    for (const char* text : {"", "\r\n", "   \r\nPROJECT Alpha\r\n"}) {
        TCommandQueue queue;
        TCommandHistory history = FixedHistory();
        TCommandListLoad load = LoadCommandListText(text, queue, history);
        EXPECT_FALSE(load.StartTimer) << '"' << text << '"';
        EXPECT_EQ(queue.Count(), 0u);
        // The load gives up before it records anything.
        EXPECT_TRUE(history.Lines().empty());
    }
    TCommandQueue queue;
    TCommandHistory history = FixedHistory();
    EXPECT_FALSE(LoadCommandListFile(Fixture("first_line_blank.cll"), queue, history).StartTimer);
    // The check does report this file, although loading it only returns without starting the
    // timer.
    EXPECT_EQ(CheckCommandListText(ReadFileText(Fixture("first_line_blank.cll"))).size(), 1u);
    // A file that can't be read throws, which keeps it apart from one that has nothing to queue.
    EXPECT_THROW(LoadCommandListFile(Fixture("no_such_file.cll"), queue, history),
                 std::runtime_error);
}
