// SCANSITE lines through orvane-cli run against vestrel-sim: a scan writes the
// current-readings, CSV, PRN and site files where the line says and starts the
// notification program at each milestone; a site that cannot be reached is
// logged, announced and ends the list.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <regex>
#include <set>
#include <thread>

#include "support/QtApplication.h"
#include "CliProcess.h"
#include "util/FileUtils.h"

namespace {

const std::string QuickLinks = std::string(ORVANE_TEST_DATA) + "/cli/quick-links.ini";

class CliScanSite : public testing::Test {
protected:
    static void SetUpTestSuite() { EnsureQtApplication(); }

    void SetUp() override {
        Project = Scratch / "Dams";
        fs::create_directories(Project);
        fs::copy_file(QuickLinks, Project / "Dams.ini");
        Out = Scratch / "out";
        fs::create_directories(Out);
        // The notification program: one line per start with its three arguments.
        Notifier = Scratch / "notify.sh";
        WriteFileAtomic(Notifier, "#!/bin/sh\nprintf '%s|%s|%s\\n' \"$1\" \"$2\" \"$3\" >> \"" +
                                      (Scratch / "notes.txt").string() + "\"\n");
        ::chmod(Notifier.c_str(), 0755);
    }

    // A SCANSITE line for scanner SCAN1 calling `number`; the files go to Out.
    std::string ScanLine(const std::string& number, const std::string& channelsPadded = "0") const {
        const std::string o = Out.string() + "/";
        return "SCANSITE Dams SCAN1 Weir 3 20261215T0610 " + number + " " + o + "weir.lsf " + o + "weir.csv " +
               o + "weir.prn " + o + "weir-now.prn JPG 640 480 " + o + "weir.jpg 7 " + channelsPadded +
               " 1.5 client.py " + Notifier.string() +
               " start.scp readings.scp complete.scp noconnection.scp scanerror.scp \"Desk Modem\"";
    }

    TCliResult Run(const std::string& list) {
        const fs::path file = Scratch / "scan.cll";
        WriteFileAtomic(file, list);
        return RunCli(Scratch, {"run", file.string(), "--project", Project.string()});
    }

    // The notification starts once `count` have arrived (they run on their own).
    std::multiset<std::string> Notes(size_t count) const {
        std::vector<std::string> lines;
        for (int i = 0; i < 100; ++i) {
            std::string text;
            lines.clear();
            if (TryReadFileText(Scratch / "notes.txt", text)) {
                std::string line;
                for (char c : text)
                    if (c == '\n') lines.push_back(line), line.clear();
                    else line += c;
            }
            if (lines.size() >= count) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return {lines.begin(), lines.end()};
    }

    TScratch Scratch;
    fs::path Project, Out, Notifier;
};

std::vector<std::string> Logger(const std::string& model, std::vector<std::string> more) {
    std::vector<std::string> a = {"--set", "Model=" + model, "--set", "Days=1", "--set", "Rate=900",
                                  "--set", "Unit=12", "--set", "Description=WEIR"};
    a.insert(a.end(), more.begin(), more.end());
    return a;
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (char c : text)
        if (c == '\n') lines.push_back(line), line.clear();
        else if (c != '\r') line += c;
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// The width and height of a JPEG's frame header (SOF0 to SOF2).
[[maybe_unused]] bool JpegSize(const std::string& data, int& width, int& height) {
    if (data.size() < 4 || uint8_t(data[0]) != 0xFF || uint8_t(data[1]) != 0xD8) return false;
    size_t at = 2;
    while (at + 9 < data.size() && uint8_t(data[at]) == 0xFF) {
        const uint8_t marker = uint8_t(data[at + 1]);
        const size_t length = size_t(uint8_t(data[at + 2])) << 8 | uint8_t(data[at + 3]);
        if (marker >= 0xC0 && marker <= 0xC2) {
            height = uint8_t(data[at + 5]) << 8 | uint8_t(data[at + 6]);
            width = uint8_t(data[at + 7]) << 8 | uint8_t(data[at + 8]);
            return true;
        }
        at += 2 + length;
    }
    return false;
}

TEST_F(CliScanSite, ScanWritesTheFilesOfTheLineAndAnnouncesEachMilestone) {
    // Two banks per wake-up: the readings line holds both.
    TSimProcess sim(Scratch, Logger("KB16", {"--set", "Multiplexed=1", "--pty"}));
    ASSERT_TRUE(sim.Ready());
    // Channel 3 padded: one more not-for-graphing column after it.
    TCliResult r = Run(ScanLine("G1" + sim.Endpoint("PTY"), "4") + "\r\n");
    ASSERT_EQ(r.ExitCode, 0) << r.Err;

    // The site file of the visit in the project, then the scanned site file (and
    // the chart image where the chart is built).
    const std::vector<std::string> saved = SplitLines(r.Out);
#ifdef ORVANE_CLI_CHART
    ASSERT_EQ(saved.size(), 3u) << r.Out;
    EXPECT_EQ(saved[2], (Out / "weir.jpg").string());
#else
    ASSERT_EQ(saved.size(), 2u) << r.Out;
#endif
    EXPECT_EQ(fs::path(saved[0]).parent_path(), Project / "SITE");
    EXPECT_EQ(saved[1], (Out / "weir.lsf").string());

    // PRN and CSV hold the download; the scanned site file keeps the RAW data and
    // drops the processed files.
    const std::string prn = ReadFileText(Out / "weir.prn"), csv = ReadFileText(Out / "weir.csv");
    EXPECT_GT(SplitLines(prn).size(), 50u);
    EXPECT_GT(SplitLines(csv).size(), 50u);
    // The scanned site file keeps the RAW data and drops the processed files.
    const fs::path members = Scratch / "members";
    TCliResult x = RunCli(Scratch, {"site", "extract", (Out / "weir.lsf").string(), "--out-dir", members.string()});
    ASSERT_EQ(x.ExitCode, 0) << x.Err;
    std::set<std::string> kinds;
    for (const auto& e : fs::directory_iterator(members)) kinds.insert(e.path().extension().string());
    EXPECT_TRUE(kinds.count(".raw")) << x.Out;
    EXPECT_FALSE(kinds.count(".prn") || kinds.count(".csv")) << x.Out;

    // Current readings: nine empty lines, then the logger clock and the readings.
    const std::string now = ReadFileText(Out / "weir-now.prn");
    std::string nine;
    for (int i = 0; i < 9; ++i) nine += "\r\n";
    ASSERT_EQ(now.substr(0, 18), nine);
    const std::vector<std::string> nowLines = SplitLines(now);
    ASSERT_EQ(nowLines.size(), 10u);
    const std::string readings = nowLines[9];
    EXPECT_TRUE(std::regex_match(readings, std::regex(R"("\d\d/\d\d/\d\d","\d\d:\d\d:\d\d"(,[^,]+)+)")))
        << readings;
    // The columns of a PRN data line (both banks), with the padding column after
    // channel 3.
    const auto fields = [](const std::string& line) {
        std::vector<std::string> f;
        size_t start = 0;
        for (size_t comma; (comma = line.find(',', start)) != std::string::npos; start = comma + 1)
            f.push_back(line.substr(start, comma - start));
        f.push_back(line.substr(start));
        return f;
    };
    const std::vector<std::string> columns = fields(readings);
    const std::vector<std::string> prnColumns = fields(SplitLines(prn).back());
    ASSERT_EQ(columns.size(), prnColumns.size() + 1) << readings << "\n" << SplitLines(prn).back();
    EXPECT_EQ(columns[5], "       NFG");

#ifdef ORVANE_CLI_CHART
    // The chart image: a JPEG of the line's 640 x 480 with the chart drawn in it.
    int width = 0, height = 0;
    const std::string jpeg = ReadFileText(Out / "weir.jpg");
    ASSERT_TRUE(JpegSize(jpeg, width, height)) << jpeg.size() << " bytes";
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    EXPECT_GT(jpeg.size(), 8000u) << "a blank picture";
#else
    // No chart image without the chart, and a line saying so.
    EXPECT_FALSE(fs::exists(Out / "weir.jpg"));
    EXPECT_NE(r.Err.find("weir.jpg"), std::string::npos) << r.Err;
#endif

    EXPECT_EQ(Notes(3), (std::multiset<std::string>{"Dams|SCAN1|start.scp", "Dams|SCAN1|readings.scp",
                                                    "Dams|SCAN1|complete.scp"}));
}

TEST_F(CliScanSite, UnreachableSiteIsLoggedAnnouncedAndEndsTheList) {
    fs::create_directories(Scratch / "Scanner" / "logs");  // the station's default folder
    // Nothing listens on port 1; the second line is never reached.
    TCliResult r = Run(ScanLine("R127.0.0.1:1") + "\r\n" + ScanLine("R127.0.0.1:2") + "\r\n");
    EXPECT_EQ(r.ExitCode, 1) << r.Err;
    EXPECT_NE(r.Err.find("Could not connect to the site."), std::string::npos) << r.Err;
    EXPECT_EQ(r.Out, "");
    EXPECT_TRUE(fs::is_empty(Out));

    const std::string log = ReadFileText(Scratch / "Scanner" / "logs" / "OrvaneSCAN1LogFile.txt");
    EXPECT_NE(log.find(", Dams:Weir, Could not connect to the site."), std::string::npos) << log;

    // The scanner's error announcement and the scan's no-connection one, once each.
    Notes(2);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // nothing more may come
    EXPECT_EQ(Notes(2), (std::multiset<std::string>{"Dams|SCAN1|scanerror.scp", "Dams|SCAN1|noconnection.scp"}));
}

}  // namespace
