// The window's start-up plan: a command list run through the window's queue
// against the simulator, every file type opened through LoadVestrelFile, the
// Reopen menu, macro lines over the local "Macros" channel, and a second start
// of the program handing its files to the running one.

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QProcess>
#include <fstream>

#include "GuiFixture.h"
#include "app/FileDispatch.h"
#include "gui/FileLoader.h"
#include "gui/MacroChannel.h"
#include "gui/WindowCommandQueue.h"
#include "support/SimLink.h"
#include "tools/vestrel-sim/sim/SimTime.h"

namespace fs = std::filesystem;

namespace {

void WriteText(const fs::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary);
    out << text;
}

fs::path Fixture(const std::string& relative) { return fs::path(ORVANE_TEST_DATA) / relative; }

class StartupPlanTest : public testing::Test {
protected:
    static void SetUpTestSuite() { EnsureGuiApplication(); }
    void SetUp() override {
        // Each test gets a macros channel of its own.
        fs::create_directories(Scratch / "run");
        qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString((Scratch / "run").string()));
    }
    // A copy of a fixture in the scratch folder (loads add to the Reopen menu).
    std::string Copy(const std::string& relative, const std::string& name = "") {
        const fs::path to = Scratch / "in" / (name.empty() ? Fixture(relative).filename().string() : name);
        fs::create_directories(to.parent_path());
        fs::copy_file(Fixture(relative), to, fs::copy_options::overwrite_existing);
        return to.string();
    }
    TScratchFolder Scratch;
};

TEST_F(StartupPlanTest, CommandListDownloadsThroughTheWindowQueue) {
    TSimScenario sc;
    sc.Model = TSimModel::GV;
    SimParseTime("2024-03-10 12:00:00", sc.Clock);
    sc.Days = 2;
    sc.SampleRateSec = 900;
    sc.Sectors = 3;
    sc.UnitNumber = 12;
    sc.Description = "WEIR";
    TSimServerOptions o;
    o.Pty = true;
    TSimServerThread sim(sc, o);

    TMainWindowSetup setup = ScratchSetup(Scratch, edFull);
    setup.CommandIntervalMs = 50;
    TMainWindow w(setup);
    w.show();
    const fs::path list = Scratch / "visit.cll";
    WriteText(list, "GEN 1\r\n\r\nDOWNLOAD \"Weir|" + sim.PtyPath() + "\" 115200 GEN2\r\n");
    ASSERT_TRUE(w.LoadVestrelFile(list.string(), ""));
    EXPECT_EQ(w.State().CommandStringList.Count(), 2u);
    EXPECT_TRUE(w.CommandQueue().Running());

    ASSERT_TRUE(WaitFor([&] { return !w.CommandQueue().Running(); }, 120000));
    ASSERT_EQ(w.CommandQueue().SiteFiles().size(), 1u) << w.StatusText().toStdString();
    const fs::path site = w.CommandQueue().SiteFiles()[0];
    EXPECT_EQ(site.parent_path(), Scratch / "Vestrel" / "SITE");
    EXPECT_EQ(site.filename().string().rfind("Site_012_WEIR_", 0), 0u) << site;
    EXPECT_TRUE(fs::is_regular_file(site));
    // The DOWNLOAD line chose generation 2 and the address it named.
    EXPECT_EQ(w.SelectedGeneration(), 2);
    EXPECT_EQ(w.AddressText().toStdString(), "Weir|" + sim.PtyPath());
    EXPECT_TRUE(w.DownloadIndicator().startsWith(":DL"));
    EXPECT_TRUE(w.State().CommandStringList.Empty());
    EXPECT_FALSE(w.State().ProcessingCommand);
}

TEST_F(StartupPlanTest, AFailingLineDoesNotStopTheQueue) {
    TMainWindowSetup setup = ScratchSetup(Scratch, edFull);
    setup.CommandIntervalMs = 20;
    TMainWindow w(setup);
    const fs::path list = Scratch / "list.cll";
    WriteText(list, "DOWNLOAD COM3 fast\nSET COM2 9600\n");
    ASSERT_TRUE(w.LoadVestrelFile(list.string(), ""));
    ASSERT_TRUE(WaitFor([&] { return !w.CommandQueue().Running(); }, 10000));
    EXPECT_EQ(w.AddressText(), "COM2");
    EXPECT_EQ(w.Projects().CurrentProject.ComSettings.Direct.BaudRate, 9600);
}

TEST_F(StartupPlanTest, EachFileTypeGoesWhereItBelongs) {
    TMainWindow w(ScratchSetup(Scratch, edFull));
    TSiteDownload& site = w.Site();
    struct TCase {
        std::string Fixture;
        TFileAction Action;
        std::string GraphType;                    // "" for files that are no chart data
        std::function<const TSiteDownloadFile*()> Member;  // where the bytes went
    };
    const TCase cases[] = {
        {"viewmodel/north.prn", faChartDataFile, "PRN", [&] { return &site.Files.Prn; }},
        {"viewmodel/north.min", faChartDataFile, "MIN", [&] { return &site.Files.Min; }},
        {"viewmodel/north.csv", faChartDataFile, "CSV", [&] { return &site.Files.Csv; }},
        {"viewmodel/north.tbz", faChartDataFile, "TBZ", [&] { return &site.Files.Tbz; }},
        {"processing_raw/kv4.dat", faLoadProgramming, "", [&] { return &site.Files.Dat; }},
        {"sensors/OldStrobe.sff", faLoadSensorFormat, "", [&] { return &site.Files.Fmt; }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Fixture);
        const std::string file = Copy(c.Fixture);
        ASSERT_TRUE(w.LoadVestrelFile(file, ""));
        EXPECT_EQ(w.Files().LastAction(), c.Action);
        if (!c.GraphType.empty()) EXPECT_EQ(w.Files().GraphFileType(), c.GraphType);
        EXPECT_EQ(c.Member()->Name, file);
        EXPECT_EQ(c.Member()->Data, ReadFileBytes(file));
        EXPECT_EQ(w.Files().RecentFiles().Paths().front(), file);
    }
    EXPECT_EQ(w.State().ActiveFormatFile, Scratch / "in" / "OldStrobe.sff");

    // A sensor file and a site file are read by their own layers.
    const std::string sensor = (Scratch / "program" / "Samples" / "VOLTAGE.sen").string();
    ASSERT_TRUE(w.LoadVestrelFile(sensor, ""));
    EXPECT_EQ(w.Files().LastAction(), faLoadSensor);
    EXPECT_EQ(site.Files.Sen.Name, sensor);
    ASSERT_TRUE(w.LoadVestrelFile(Copy("projects/every_member.lsf"), ""));
    EXPECT_EQ(w.Files().LastAction(), faLoadSiteFile);
    EXPECT_TRUE(w.State().ClockDataFromSavedFile);

    // A RAW file is processed into the project's text folder.
    const std::string raw = Copy("processing_raw/kb16_two_channels.raw");
    ASSERT_TRUE(w.LoadVestrelFile(raw, ""));
    EXPECT_EQ(w.Files().LastAction(), faProcessRaw);
    EXPECT_EQ(fs::path(w.Files().LastProcessedFile()), Scratch / "Vestrel" / "TXT" / "kb16_two_channels.prn");
    EXPECT_TRUE(fs::is_regular_file(Scratch / "Vestrel" / "TXT" / "kb16_two_channels.prn"));

    // A command list fills the queue and starts its timer; one whose first line
    // is blank adds nothing.
    ASSERT_TRUE(w.LoadVestrelFile(Copy("automation/first_line_blank.cll"), ""));
    EXPECT_TRUE(w.State().CommandStringList.Empty());
    EXPECT_FALSE(w.CommandQueue().Running());
    ASSERT_TRUE(w.LoadVestrelFile(Copy("automation/all_commands.cll"), ""));
    EXPECT_FALSE(w.State().CommandStringList.Empty());
    EXPECT_TRUE(w.CommandQueue().Running());
    w.CommandQueue().Stop();

    // Bad input: a missing file is no load; a malformed format is refused with
    // its reason and leaves the format shown before.
    EXPECT_FALSE(w.LoadVestrelFile((Scratch / "missing.prn").string(), ""));
    EXPECT_FALSE(w.LoadVestrelFile(Copy("sensors/BadNumber.sff"), ""));
    EXPECT_EQ(w.State().ActiveFormatFile, Scratch / "in" / "OldStrobe.sff");
}

TEST_F(StartupPlanTest, TheViewerOnlyOpensChartFiles) {
    TMainWindow w(ScratchSetup(Scratch, edViewer));
    const std::string raw = Copy("processing_raw/kb16_two_channels.raw");
    ASSERT_TRUE(w.LoadVestrelFile(raw, ""));
    EXPECT_EQ(w.Files().LastAction(), faNothing);
    EXPECT_FALSE(fs::exists(Scratch / "Vestrel" / "TXT" / "kb16_two_channels.prn"));
    ASSERT_TRUE(w.LoadVestrelFile(Copy("viewmodel/north.prn"), ""));
    EXPECT_EQ(w.Files().GraphFileType(), "PRN");
}

TEST_F(StartupPlanTest, TheReopenMenuKeepsEachFileOnceNewestFirst) {
    TMainWindow w(ScratchSetup(Scratch, edFull));
    const std::string a = Copy("viewmodel/north.prn"), b = Copy("viewmodel/north.csv");
    ASSERT_TRUE(w.LoadVestrelFile(a, ""));
    ASSERT_TRUE(w.LoadVestrelFile(b, ""));
    ASSERT_TRUE(w.LoadVestrelFile(a, ""));
    QMenu* reopen = nullptr;
    for (const TMenuEntryInfo& e : w.MenuEntries())
        if (e.Path == "File > Reopen") reopen = e.Action->menu();
    ASSERT_NE(reopen, nullptr);
    EXPECT_TRUE(reopen->menuAction()->isEnabled());
    ASSERT_EQ(reopen->actions().size(), 2);
    EXPECT_EQ(reopen->actions()[0]->text().toStdString(), "&1 " + a);
    EXPECT_EQ(reopen->actions()[1]->text().toStdString(), "&2 " + b);
    // Choosing an entry loads its file again (and moves it to the top).
    reopen->actions()[1]->trigger();
    EXPECT_EQ(w.Files().RecentFiles().Paths().front(), b);
    EXPECT_EQ(w.Files().GraphFileType(), "CSV");
}

TEST_F(StartupPlanTest, AMacroLineOverTheLocalChannelReachesTheQueue) {
    TMainWindow w(ScratchSetup(Scratch, edFull));
    QString error;
    ASSERT_TRUE(w.ListenForMacros(&error)) << error.toStdString();
    const std::string list = Copy("automation/all_commands.cll");
    const std::string prn = Copy("viewmodel/north.prn");
    ASSERT_TRUE(TMacroChannel::Send(edFull, {"[Open(\"" + list + "\")][Open(\"" + prn + "\")]"}, &error))
        << error.toStdString();
    ASSERT_TRUE(WaitFor([&] { return !w.State().CommandStringList.Empty(); }, 10000));
    w.CommandQueue().Stop();
    // Two macros in one batch: each file with its own prefix, history code 8.
    EXPECT_EQ(w.Files().RecentFiles().Paths().front(), prn);
    bool recorded = false;
    for (const std::string& line : w.State().CommandHistory.Lines())
        if (line.find(LoadHistoryText(8, prn, "north-")) != std::string::npos) recorded = true;
    EXPECT_TRUE(recorded);

    // A second window of the same edition cannot take the channel; another
    // edition has its own.
    TMainWindow second(ScratchSetup(Scratch, edFull));
    EXPECT_FALSE(second.ListenForMacros(&error));
    EXPECT_NE(error.toStdString().find("another copy"), std::string::npos) << error.toStdString();
    TMainWindow viewer(ScratchSetup(Scratch, edViewer));
    EXPECT_TRUE(viewer.ListenForMacros(&error)) << error.toStdString();
}

TEST_F(StartupPlanTest, ASecondStartHandsItsFilesToTheRunningProgram) {
    TMainWindow w(ScratchSetup(Scratch, edFull));
    ASSERT_TRUE(w.ListenForMacros());
    const std::string prn = Copy("viewmodel/north.prn");
    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("ORVANE_HOME", QString::fromStdString((Scratch / "second-home").string()));
    second.setProcessEnvironment(env);
    second.setWorkingDirectory(QString::fromStdString((Scratch / "in").string()));
    // A name relative to the second start's folder reaches the running one whole.
    second.start(QString(ORVANE_BIN_DIR) + "/orvane", {"north.prn"});
    ASSERT_TRUE(second.waitForStarted(10000));
    ASSERT_TRUE(WaitFor([&] { return second.state() == QProcess::NotRunning; }, 30000));
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    ASSERT_TRUE(WaitFor([&] { return !w.Files().RecentFiles().Paths().empty(); }, 10000));
    EXPECT_EQ(w.Files().RecentFiles().Paths().front(), prn);
    // Nothing of the second start's own was made: it handed over and ended.
    EXPECT_FALSE(fs::exists(Scratch / "second-home" / "projects.ini"));

    // orvane --macro sends one line; with nobody listening it says so.
    QProcess macro;
    macro.setProcessEnvironment(env);
    macro.start(QString(ORVANE_BIN_DIR) + "/orvane", {"--macro", "[Open(\"/nowhere/x.prn\")]"});
    ASSERT_TRUE(WaitFor([&] { return macro.state() == QProcess::NotRunning; }, 30000));
    EXPECT_EQ(macro.exitCode(), 0);
    QProcess lonely;
    QProcessEnvironment other = env;
    other.insert("XDG_RUNTIME_DIR", QString::fromStdString((Scratch / "in").string()));
    lonely.setProcessEnvironment(other);
    lonely.start(QString(ORVANE_BIN_DIR) + "/orvane", {"--macro", "[Open(\"/nowhere/x.prn\")]"});
    ASSERT_TRUE(WaitFor([&] { return lonely.state() == QProcess::NotRunning; }, 30000));
    EXPECT_EQ(lonely.exitCode(), 1);
    EXPECT_TRUE(lonely.readAllStandardError().contains("no running Orvane 4 takes macros"));
}

}  // namespace
