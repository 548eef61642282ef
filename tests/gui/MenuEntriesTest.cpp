// The main menu's entries that open a window of their own or talk to a logger:
// the site files of the File menu (dialog settings, the pages showing the file,
// no file replaced without asking), and against the simulator on a
// pseudo-terminal the one-sector and all-sectors downloads, clearing the sensor
// information and the firmware update, each through the window's worker with
// its questions answered in the window's dialogs.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QMessageBox>
#include <fstream>
#include <set>

#include "GuiFixture.h"
#include "gui/ChartPage.h"
#include "gui/FirmwareWindow.h"
#include "gui/SectorChoiceDialog.h"
#include "gui/SiteFileDialogs.h"
#include "gui/StatusPage.h"
#include "operations/SensorNotepadOperations.h"
#include "sensors/SensorFormat.h"
#include "support/SimLink.h"
#include "tools/vestrel-sim/sim/SimTime.h"
#include "util/HexUtils.h"
#include "util/StringUtils.h"
#include "visit/FirmwareUpdate.h"

namespace fs = std::filesystem;

namespace {

std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

QAction* Entry(TMainWindow& w, const QString& path) {
    for (const TMenuEntryInfo& e : w.MenuEntries())
        if (e.Path == path) return e.Action;
    return nullptr;
}

// Someone at the screen: answers each dialog the worker or the window opens,
// Yes to the questions named, No to any other, OK to messages, and the sector
// choice with `Sector`. Every text shown is kept.
class TUser {
public:
    TUser() {
        FTimer.setInterval(50);
        QObject::connect(&FTimer, &QTimer::timeout, [this] { Answer(); });
        FTimer.start();
    }
    std::set<std::string> YesTo;
    int Sector = 1;
    std::vector<std::string> Shown;
    bool Saw(const std::string& text) const { return std::find(Shown.begin(), Shown.end(), text) != Shown.end(); }
    std::string All() const {
        std::string all;
        for (const std::string& s : Shown) all += s + "\n";
        return all;
    }

private:
    void Answer() {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* sector = qobject_cast<TSectorChoiceDialog*>(modal)) {
            Shown.push_back(sector->windowTitle().toStdString());
            sector->SetSector(Sector);
            sector->accept();
        } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            const std::string text = box->text().toStdString();
            Shown.push_back(text);
            if (QAbstractButton* yes = box->button(QMessageBox::Yes))
                (YesTo.count(text) ? yes : box->button(QMessageBox::No))->click();
            else
                box->accept();
        }
    }
    QTimer FTimer;
};

class MenuEntriesTest : public testing::Test {
protected:
    static void SetUpTestSuite() { EnsureGuiApplication(); }
    // A window with the program's pages; `attended`: questions and messages come
    // up as dialogs (answered by a TUser).
    std::unique_ptr<TMainWindow> Window(bool attended) {
        TMainWindowSetup setup = ScratchSetup(Scratch, edFull);
        setup.Pages = &Pages;
        setup.Unattended = !attended;
        auto w = std::make_unique<TMainWindow>(setup);
        w->show();
        return w;
    }
    void SetUp() override { RegisterStandardPages(Pages); }
    bool RunToEnd(TMainWindow& w, QAction* entry, bool* ok = nullptr) {
        bool finished = false;
        // Taken on the window's thread, after the window's own handling of the end.
        auto c = QObject::connect(&w.Worker(), &TLoggerWorker::OperationFinished, &w,
                                  [&](const QString&, bool good, bool, const QString&, const QString&) {
                                      finished = true;
                                      if (ok) *ok = good;
                                  });
        entry->trigger();
        const bool ended = WaitFor([&] { return finished && !w.Worker().Busy(); }, 180000);
        QObject::disconnect(c);
        return ended;
    }
    TPageRegistry Pages;
    TScratchFolder Scratch;
};

TSimScenario GvLogger(const std::string& notepadHex = "") {
    TSimScenario sc;
    sc.Model = TSimModel::GV;
    SimParseTime("2024-03-10 12:00:00", sc.Clock);
    sc.Days = 2;
    sc.SampleRateSec = 900;
    sc.Sectors = 3;
    sc.UnitNumber = 12;
    sc.Description = "WEIR";
    sc.Notepad = notepadHex;
    return sc;
}

TSimServerOptions OnPtyAndTcp() {
    TSimServerOptions o;
    o.Pty = true;
    o.TcpPort = 0;
    return o;
}

TEST_F(MenuEntriesTest, TheNewlyWiredEntriesAreLiveAndTheMonitorOnesSayWhatTheyLack) {
    auto w = Window(false);
    for (const char* path :
         {"File > Open Site Download", "File > Save Site Download As", "Logger > Upgrade firmware",
          "Sens&ors > Clear sensor information from data logger",
          "Logger > Data recovery > Gen. 2 Logger > Select Sector To download",
          "Logger > Data recovery > Gen. 2 Logger > Download all sectors individually > Automatic",
          "Logger > Data recovery > Gen. 2 Logger > Download all sectors individually > 2048kB Memory",
          "Logger > Data recovery > Gen. 2 Logger > Download all sectors individually > 4096kB Memory"}) {
        SCOPED_TRACE(path);
        QAction* a = Entry(*w, path);
        ASSERT_NE(a, nullptr);
        EXPECT_TRUE(a->isEnabled());
    }
    for (const char* path : {"Logger > Sensors Pulse Powered", "Logger > Sensors Powered Continously"}) {
        QAction* a = Entry(*w, path);
        ASSERT_NE(a, nullptr) << path;
        EXPECT_FALSE(a->isEnabled()) << path;
        EXPECT_TRUE(a->toolTip().contains("monitor page")) << path;
    }
    // The firmware entry opens its window (once, however often it is chosen).
    Entry(*w, "Logger > Upgrade firmware")->trigger();
    Entry(*w, "Logger > Upgrade firmware")->trigger();
    EXPECT_EQ(w->findChildren<TFirmwareWindow*>().size(), 1);
    EXPECT_TRUE(w->findChild<TFirmwareWindow*>()->isVisible());
}

TEST_F(MenuEntriesTest, SiteFilesOpenIntoThePagesAndAreSavedWithoutReplacingUnasked) {
    auto w = Window(false);
    const fs::path project = w->Projects().ActiveProjectPath;
    ASSERT_FALSE(project.empty());
    // A site saved on the monitor page: a KB16's status and a day of data.
    const fs::path site = Scratch / "in" / "weir_north.lsf";
    {
        fs::create_directories(site.parent_path());
        TDecodedLoggerHeader d;
        d.UnitNumber = 12;
        d.UnitDescription = "WEIR NORTH";
        d.IsKB16 = true;
        d.ROMVer40 = true;
        d.SampleRate = {0, 15, 0};
        d.WarmUp = 8;
        d.MaxRAM = 32768;
        d.MemStartPointer = 160;
        d.MemStopPointer = 1000;
        d.AnalogsEnabled = true;
        d.AnalogActive[1] = true;
        TSiteDownload saved;
        EncodeLoggerHeader(d, saved.Logger.StatusLoggerHeader);
        saved.Files.Prn.Name = "north.prn";
        const std::string prn = ReadBytes(fs::path(ORVANE_TEST_DATA) / "viewmodel" / "north.prn");
        saved.Files.Prn.Data.assign(prn.begin(), prn.end());
        saved.ButtonDown = "Monitor";
        saved.SaveFile(site.string());
    }
    TFileDialogSetup asked;
    auto choose = [&](const QStringList& files) {
        return [&asked, files](const TFileDialogSetup& dialogSetup) {
            asked = dialogSetup;
            return files;
        };
    };

    // Open: several files may be chosen, starting in the project's SITE folder.
    EXPECT_EQ(OpenSiteDownloads(*w, choose({QString::fromStdString(site.string())})), 1);
    EXPECT_EQ(asked.Title, "Open a site file");
    EXPECT_EQ(asked.Filter, "Logger Site File (*.lsf)");
    EXPECT_EQ(fs::path(asked.Folder.toStdString()).lexically_normal(), (project / "SITE").lexically_normal());
    EXPECT_TRUE(asked.Multiple);
    EXPECT_FALSE(asked.Save);
    EXPECT_EQ(w->Site().SiteFileName, site.string());
    EXPECT_TRUE(w->windowTitle().endsWith(" - weir_north")) << w->windowTitle().toStdString();
    // The page it was saved on ("Monitor"), its status on the status page, its data charted.
    EXPECT_EQ(w->CurrentPageId(), "SensorFmtTabSheet");
    const TDecodedLoggerHeader header = DecodedLoggerHeader(w->Site().Logger.StatusLoggerHeader);
    auto* status = w->findChild<TStatusPageWidget*>();
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(header.UnitNumber, 12);
    EXPECT_EQ(status->FieldText("Description").trimmed(), "WEIR NORTH");
    auto* chart = w->findChild<TChartPage*>();
    ASSERT_NE(chart, nullptr);
    EXPECT_FALSE(chart->View().MainChart.Series.empty());

    // Save As: the site's own dialog; the caption names the new file.
    const fs::path saved = project / "SITE" / "saved.lsf";
    ASSERT_TRUE(SaveSiteDownloadWithDialog(*w, choose({QString::fromStdString(saved.string())})));
    EXPECT_EQ(asked.Title, "Save a site file");
    EXPECT_EQ(asked.Filter, "Logger Site File (*.lsf)");
    EXPECT_EQ(asked.DefaultSuffix, "lsf");
    EXPECT_TRUE(asked.Save);
    TSiteDownload reread;
    ASSERT_TRUE(reread.LoadFile(saved.string()));
    EXPECT_EQ(reread.Files.Prn.Data, w->Site().Files.Prn.Data);
    EXPECT_EQ(reread.Logger.StatusLoggerHeader, w->Site().Logger.StatusLoggerHeader);
    EXPECT_TRUE(w->windowTitle().endsWith(" - saved")) << w->windowTitle().toStdString();

    // The same name again: the replace question is answered No, the file stays.
    const std::string before = ReadBytes(saved);
    w->Site().ButtonDown = "Notepad";
    EXPECT_FALSE(SaveSiteDownloadWithDialog(*w, choose({QString::fromStdString(saved.string())})));
    EXPECT_EQ(ReadBytes(saved), before);
    // Cancelling the dialog writes nothing.
    EXPECT_FALSE(SaveSiteDownloadWithDialog(*w, choose({})));

    // A damaged site file opens nothing and leaves the open site as it was.
    const fs::path damaged = Scratch / "in" / "damaged.lsf";
    std::ofstream(damaged) << "[Logger]\r\nStatusLoggerHeader=XYZ\r\n";
    const std::string shown = w->Site().SiteFileName;
    EXPECT_EQ(OpenSiteDownloads(*w, choose({QString::fromStdString(damaged.string())})), 0);
    EXPECT_EQ(w->Site().SiteFileName, shown);
    EXPECT_EQ(reread.Files.Prn.Data, w->Site().Files.Prn.Data);
}

TEST_F(MenuEntriesTest, OneSectorAndAllSectorsFromTheRecoveryMenu) {
    TSimServerThread sim(GvLogger(), OnPtyAndTcp());
    auto w = Window(true);
    w->SetAddressText(QString::fromStdString("Weir|G2" + sim.PtyPath()));
    TUser user;
    user.Sector = 2;
    bool ok = false;
    ASSERT_TRUE(RunToEnd(*w, Entry(*w, "Logger > Data recovery > Gen. 2 Logger > Select Sector To download"), &ok));
    EXPECT_TRUE(user.Saw("Select Sector To download"));
    EXPECT_TRUE(ok) << user.All() << w->StatusText().toStdString();
    const fs::path one = w->LastSiteFile().toStdString();
    EXPECT_EQ(one.filename().string().rfind("Site_012_WEIR_Sector_2_", 0), 0u) << one;
    EXPECT_TRUE(fs::is_regular_file(one));
    // The choice is kept for the next time the dialog opens.
    EXPECT_EQ(w->State().PartialMemoryDownloadSector, 2);

    // Automatic: one site per recording sector of the logger (1 and 2 of 3).
    ASSERT_TRUE(RunToEnd(
        *w, Entry(*w, "Logger > Data recovery > Gen. 2 Logger > Download all sectors individually > Automatic")));
    EXPECT_TRUE(user.Saw("Download of all sectors complete")) << user.All();
    std::set<std::string> sectors;
    for (const auto& f : fs::directory_iterator(w->Projects().ActiveProjectPath + "/SITE")) {
        const std::string name = f.path().filename().string();
        for (const char* s : {"_Sector_1_", "_Sector_2_", "_Sector_3_"})
            if (name.find(s) != std::string::npos) sectors.insert(s);
    }
    EXPECT_EQ(sectors, (std::set<std::string>{"_Sector_1_", "_Sector_2_"}));
}

TEST_F(MenuEntriesTest, ClearSensorInformationAsksThenBlanksTheSensorBlocks) {
    TOrmSensorFormat sensors;
    ASSERT_TRUE(sensors.LoadSensorFmtFile(std::string(ORVANE_SOURCE_DIR) + "/data/Samples/defaultGV.sff", ""));
    TNotepadBlock b1{}, b2{}, b3{};
    TStringList sensorStrings;
    ASSERT_EQ(sensors.EncodeTo3Notepads(b1, b2, b3, sensorStrings), npOK);
    TBytes note(512, 0x20);
    const std::string text = "North abutment, cable 3 spliced 2023";
    std::copy(text.begin(), text.end(), note.begin());
    const std::string notepad =
        BinToHex(note.data(), 512) + BinToHex(b1.data(), 512) + BinToHex(b2.data(), 512) + BinToHex(b3.data(), 512);

    struct TCase {
        const char* Name;
        bool Confirm;
    } cases[] = {{"yes", true}, {"no", false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TSimServerThread sim(GvLogger(notepad), OnPtyAndTcp());
        const TBytes before = sim.Logger().Notepad();
        auto w = Window(true);
        w->SetAddressText(QString::fromStdString("Weir|G2" + sim.PtyPath()));
        TUser user;
        if (c.Confirm) user.YesTo = {RemoveSensorsQuestion};
        bool ok = false;
        ASSERT_TRUE(RunToEnd(*w, Entry(*w, "Sens&ors > Clear sensor information from data logger"), &ok));
        EXPECT_TRUE(user.Saw(RemoveSensorsQuestion)) << user.All();
        EXPECT_EQ(ok, c.Confirm) << user.All();
        w.reset();
        sim.Pause();
        const TBytes after = sim.Logger().Notepad();
        ASSERT_EQ(after.size(), before.size());
        // The user's own notepad text (block 0) is never touched.
        EXPECT_TRUE(std::equal(after.begin(), after.begin() + 512, before.begin()));
        if (c.Confirm)
            EXPECT_TRUE(std::all_of(after.begin() + 512, after.end(), [](uint8_t b) { return b == 0x20; }));
        else
            EXPECT_EQ(after, before);
    }
}

TEST_F(MenuEntriesTest, UpgradeFirmwareHandsTheDirectLineToTheProgrammer) {
    const fs::path image = Scratch / "GV_4_21.s19";
    std::ofstream(image) << "S00600004844521B\n";
    struct TCase {
        const char* Name;
        bool Direct;
    } cases[] = {{"direct line", true}, {"network logger", false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TSimServerThread sim(GvLogger(), OnPtyAndTcp());
        auto w = Window(true);
        // The refused network case drops its link at once, not after the closing delay.
        w->Projects().CurrentProject.ComSettings.Socket.CloseConnectionDelay = 0;
        // The programmer in the program folder: it says what it was given.
        const fs::path programmer = Scratch / "program" / "hc08sprg";
        std::ofstream(programmer) << "#!/bin/sh\necho \"$@\"\n";
        fs::permissions(programmer, fs::perms::owner_all);
        const std::string address =
            c.Direct ? "Weir|G2" + sim.PtyPath() : "R127.0.0.1:" + std::to_string(sim.Server().TcpPort());
        w->SelectGenerationEntry(2);
        w->SetAddressText(QString::fromStdString(address));
        TUser user;
        user.YesTo = {FirmwareChangeQuestion};
        Entry(*w, "Logger > Upgrade firmware")->trigger();
        auto* window = w->findChild<TFirmwareWindow*>();
        ASSERT_NE(window, nullptr);
        window->SetFirmwareFile(QString::fromStdString(image.string()));
        bool finished = false, ok = false;
        QObject::connect(&w->Worker(), &TLoggerWorker::OperationFinished, w.get(),
                         [&](const QString&, bool good, bool, const QString&, const QString&) {
                             finished = true;
                             ok = good;
                         });
        ASSERT_TRUE(window->UpdateFirmwareClick());
        ASSERT_TRUE(WaitFor([&] { return finished && !w->Worker().Busy(); }, 180000));
        EXPECT_TRUE(user.Saw(FirmwareChangeQuestion)) << user.All();
        if (c.Direct) {
            EXPECT_TRUE(ok) << user.All();
            EXPECT_TRUE(window->Output().contains(QString::fromStdString(sim.PtyPath() + "! 115200 " + image.string())))
                << window->Output().toStdString();
            EXPECT_EQ(window->Result(), "The firmware was changed");
        } else {
            EXPECT_FALSE(ok);
            EXPECT_TRUE(user.Saw("A direct connection to the data logger is required to upgrade it s firmware."))
                << user.All();
            EXPECT_TRUE(window->Output().isEmpty()) << window->Output().toStdString();
            EXPECT_EQ(window->Result(), "The firmware was not changed");
        }
    }
}

}  // namespace
