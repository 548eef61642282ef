// The engineering shortcuts of the main window: each Ctrl+Shift key reaches its
// effect, a page this version lacks is named in the status bar, a page that is
// plugged in is shown, and Ctrl+Shift+W wakes a radio modem on the worker.

#include <gtest/gtest.h>

#include <QDate>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>

#include "GuiFixture.h"
#include "gui/EngineeringShortcuts.h"
#include "gui/FirmwareWindow.h"
#include "support/PtyPeer.h"
#include "tools/vestrel-sim/sim/SimServerThread.h"
#include "tools/vestrel-sim/sim/SimTime.h"

namespace {

// The tests build a real main window on a scratch folder, fire its shortcuts through Press, and
// read the outcome from the status line, the current page id or the visibility of widgets. The
// application object is made once for the suite, while Scratch is new for each test and outlives
// the window declared in the test body. The two radio tests put a simulator or a mute peer behind
// a pseudo terminal, shorten the pauses, and serve the event loop until the signal that ends the
// wake arrives.
class EngineeringShortcutsTest : public testing::Test {
protected:
    static void SetUpTestSuite() { EnsureGuiApplication(); }
    TScratchFolder Scratch;
};

// Presses a key sequence: the window's shortcut bound to it fires.
bool Press(TMainWindow& w, const char* keys) {
    // Emitting the signal directly needs neither keyboard focus nor an active window, which the
    // offscreen platform may not give. The first shortcut with an equal key sequence is fired, and
    // false means that none is bound, so callers assert the result.
    for (QShortcut* s : w.findChildren<QShortcut*>())
        if (s->key() == QKeySequence(keys)) {
            emit s->activated();
            return true;
        }
    return false;
}

// Relies on the window having the shortcuts object among its children, as the pointer is
// dereferenced at once.
TEngineeringShortcuts& Shortcuts(TMainWindow& w) { return *w.findChild<TEngineeringShortcuts*>(); }

TEST_F(EngineeringShortcutsTest, EachKeyReachesItsEffect) {
    TMainWindow w(ScratchSetup(Scratch, edFull));
    w.show();
    // The project made at the first start has no FMT/default.sff and its
    // default format file is "default8Ch.sff", copied from the samples when present.
    const auto defaultFormat = Scratch / "Vestrel" / "FMT" / "default8Ch.sff";
    // Written after the window is built, so the file is there whether or not the first start found
    // a sample to copy.
    Scratch.Write("Vestrel/FMT/default8Ch.sff", "[Format]\r\n");
    struct Case {
        const char* Keys;
        const char* Status;  // contained in the status line ("" not checked)
    };
    // Must stay alive as long as the table below, which keeps only its c_str() pointer.
    const std::string format = "sensor format page is not part of this version yet; " + defaultFormat.string();
    const Case cases[] = {
        {"Ctrl+Shift+D", "Ctrl+Shift+D: the diagnostics window is not part of this version yet"},
        {"Ctrl+Shift+E", "Ctrl+Shift+E: the blank page with the exception test is not part of this version yet"},
        {"Ctrl+Shift+J", "Ctrl+Shift+J: the diagnostic page is not part of this version yet"},
        {"Ctrl+Shift+T", "Ctrl+Shift+T: the memory-block page is not part of this version yet"},
        {"Ctrl+Shift+U", "Ctrl+Shift+U: the site-upload page is not part of this version yet"},
        {"Ctrl+Shift+M", format.c_str()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Keys);
        // Resets the line so that text left by the previous key cannot satisfy the check for this
        // one.
        w.ShowStatusText("Ready");
        ASSERT_TRUE(Press(w, c.Keys));
        EXPECT_TRUE(w.StatusText().contains(c.Status)) << w.StatusText().toStdString();
        // A missing page leaves the page shown as it was.
        EXPECT_EQ(w.CurrentPageId(), "StatusTabSheet");
    }

    // Ctrl+Shift+F: the firmware window of "Upgrade firmware".
    ASSERT_TRUE(Press(w, "Ctrl+Shift+F"));
    QWidget* firmware = w.findChild<TFirmwareWindow*>();
    ASSERT_NE(firmware, nullptr);
    EXPECT_TRUE(firmware->isVisible());
    firmware->close();

    // Ctrl+Shift+A: the "Admin" button.
    EXPECT_FALSE(w.Button("Admin")->isVisible());
    ASSERT_TRUE(Press(w, "Ctrl+Shift+A"));
    EXPECT_TRUE(w.Button("Admin")->isVisible());

    // Ctrl+Shift+S: the test panel, stamped with today's date; again hides it.
    QWidget* panel = Shortcuts(w).TestPanel();
    // The starting state is checked first, otherwise a panel that was visible all along would pass
    // the next check.
    EXPECT_FALSE(panel->isVisible());
    ASSERT_TRUE(Press(w, "Ctrl+Shift+S"));
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(Shortcuts(w).TestPanelDate(), QLocale().toString(QDate::currentDate(), QLocale::ShortFormat));
    ASSERT_TRUE(Press(w, "Ctrl+Shift+S"));
    EXPECT_FALSE(panel->isVisible());
}

TEST_F(EngineeringShortcutsTest, DefaultSensorFormatFallsBackToTheProjectsDefaultSff) {
    TMainWindow w(ScratchSetup(Scratch, edFull));
    // Removed only after the window exists, because its first start may have put the file there.
    // With default.sff absent too, the first press has nothing to fall back to.
    std::filesystem::remove(Scratch / "Vestrel" / "FMT" / "default8Ch.sff");
    ASSERT_TRUE(Press(w, "Ctrl+Shift+M"));
    EXPECT_TRUE(w.StatusText().contains("neither its default sensor format nor FMT/default.sff"))
        << w.StatusText().toStdString();
    // The same window is used again, so the second press passes only if the files are looked up at
    // each press and not remembered from the start.
    Scratch.Write("Vestrel/FMT/default.sff", "[Format]\r\n");
    ASSERT_TRUE(Press(w, "Ctrl+Shift+M"));
    EXPECT_TRUE(w.StatusText().endsWith(QString::fromStdString((Scratch / "Vestrel" / "FMT" / "default.sff").string()) +
                                        " was not loaded"))
        << w.StatusText().toStdString();
}

TEST_F(EngineeringShortcutsTest, APluggedInEngineeringPageIsShown) {
    // Declared before the window, which is given its address, so that it is destroyed after it.
    TPageRegistry pages;
    RegisterStandardPages(pages);
    // Added to the standard pages before the window is built, under the id that the key is
    // expected to look for.
    pages.Register("DiagnosticTabSheet", [](TPageServices&) { return TPagePlug{new QLabel("diagnostics"), {}}; });
    TMainWindowSetup setup = ScratchSetup(Scratch, edFull);
    setup.Pages = &pages;
    TMainWindow w(setup);
    w.ShowStatusText("Ready");
    ASSERT_TRUE(Press(w, "Ctrl+Shift+J"));
    EXPECT_EQ(w.CurrentPageId(), "DiagnosticTabSheet");
    // An untouched line shows that the missing-page message was not given.
    EXPECT_EQ(w.StatusText(), "Ready");
}

TEST_F(EngineeringShortcutsTest, WakesTheRadioModemOnTheWorker) {
    TSimScenario sc;
    sc.Model = TSimModel::GV;
    SimParseTime("2024-03-10 12:00:00", sc.Clock);
    TSimServerOptions options;
    options.Pty = true;
    options.Protocol.RadioModem = true;
    // Started before the window and destroyed after it, so the terminal has its other end for the
    // window's whole life.
    TSimServerThread sim(sc, options);
    TMainWindow w(ScratchSetup(Scratch, edFull));
    TEngineeringShortcuts& shortcuts = Shortcuts(w);
    // Short pauses keep the test quick, while the answer wait stays long enough for a simulator on
    // a busy machine.
    shortcuts.RadioPauseMs = 20;
    shortcuts.RadioAnswerWaitMs = 2000;
    shortcuts.RadioWakeMs = 50;
    // A count, not a flag: the wait below ends only at exactly one, so two signals arriving
    // between checks would run into the time-out.
    int finished = 0;
    bool woken = false;
    QObject::connect(&shortcuts, &TEngineeringShortcuts::WirelessWakeFinished, [&](bool ok) {
        ++finished;
        woken = ok;
    });
    // The terminal path follows the prefix with no separator, so /dev/pts/5 gives
    // "Radio|G2/dev/pts/5".
    w.SetAddressText(QString::fromStdString("Radio|G2" + sim.PtyPath()));
    ASSERT_TRUE(Press(w, "Ctrl+Shift+W"));
    // The window's thread only started it.
    EXPECT_TRUE(w.Worker().Busy());
    ASSERT_TRUE(WaitFor([&] { return finished == 1; }, 30000));
    EXPECT_TRUE(woken) << w.StatusText().toStdString();
    EXPECT_EQ(w.StatusText(), "The wireless modem is awake");
    // The wireless-activity picture runs from the wake.
    EXPECT_TRUE(w.findChild<QTimer*>("WirelessActiveTimer")->isActive());
}

TEST_F(EngineeringShortcutsTest, ASilentRadioModemIsReportedWithItsReason) {
    // Takes in whatever is sent and returns no bytes, so the port opens and accepts data but never
    // answers.
    TPtyPeer silent([](TBytes& pending) {
        pending.clear();
        return TBytes{};
    });
    ASSERT_TRUE(silent.Ok());
    TMainWindow w(ScratchSetup(Scratch, edFull));
    TEngineeringShortcuts& shortcuts = Shortcuts(w);
    shortcuts.RadioPauseMs = 20;
    // No answer can come, so this wait is spent in full and is kept shorter than in the test
    // above.
    shortcuts.RadioAnswerWaitMs = 300;
    shortcuts.RadioWakeMs = 50;
    // Starts as true so that the later check for false proves the signal delivered it.
    bool finished = false, woken = true;
    QObject::connect(&shortcuts, &TEngineeringShortcuts::WirelessWakeFinished, [&](bool ok) {
        finished = true;
        woken = ok;
    });
    w.SetAddressText(QString::fromStdString("Radio|G2" + silent.SlaveName()));
    testing::internal::CaptureStderr();
    ASSERT_TRUE(shortcuts.WakeWirelessModem());
    // The result is kept and asserted only after the capture is closed: a failed ASSERT returns at
    // once, which would leave standard error captured and lose the messages.
    const bool ended = WaitFor([&] { return finished; }, 30000);
    const std::string messages = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(ended);
    EXPECT_FALSE(woken);
    EXPECT_EQ(w.StatusText(), "No response was returned by the remote datalogger.");
    EXPECT_NE(messages.find(WirelessWakeFailedText), std::string::npos) << messages;
    EXPECT_FALSE(w.findChild<QTimer*>("WirelessActiveTimer")->isActive());
}

}  // namespace
