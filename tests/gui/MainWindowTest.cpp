// The main window without a logger: the title and layout of each edition, the
// navigation rule of the button column, and the main menu (captions as the
// program shows them; every entry either does something or says what it lacks).

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QShortcut>

#include "GuiFixture.h"

namespace {

// Builds main windows on scratch folders and checks them from outside, through captions,
// visibility, the current page id and the state kept in the site. Buttons are pressed with click
// and menu entries with trigger, so the window's own handlers do the work. The menu is checked
// twice over: against the window's own list of entries, and by walking the actual menu bar. One
// test registers a small page of its own to see a disabled entry become live.
class MainWindowTest : public testing::Test {
protected:
    static void SetUpTestSuite() { EnsureGuiApplication(); }
    TScratchFolder Scratch;
};

// Gives the captions in menu bar order and with their ampersands, so an expected list must match
// in both, as in "Pro&ject".
QStringList VisibleMenus(TMainWindow& w) {
    QStringList menus;
    for (QAction* a : w.menuBar()->actions())
        if (a->isVisible()) menus << a->text();
    return menus;
}

TEST_F(MainWindowTest, EachEditionStartsWithItsTitlePageAndMenus) {
    struct Case {
        TEdition Edition;
        const char* Title;
        const char* Page;
        QStringList Menus;
        bool LoggerButtons;
    };
    const Case cases[] = {
        {edFull, "Orvane 4", "StatusTabSheet",
         {"File", "Pro&ject", "Logger", "Notepad", "Sens&ors", "Da&ta", "Remot&e", "Help"}, true},
        {edViewer, "Lumora 4", "ChartTabSheet", {"File", "Help"}, false},
        {edSingleLogger, "Sentrel 4", "SentrelTabSheet", {"File", "Help"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Title);
        // Each edition gets a fresh folder, declared before the window so that the window is
        // destroyed first.
        TScratchFolder scratch;
        TMainWindow w(ScratchSetup(scratch, c.Edition));
        // Qt reports a child widget as visible only when its parents are shown too, so without
        // this the DownloadButton check would see false for every edition.
        w.show();
        // Only the start is compared, because the full edition adds the project name, as in
        // "Orvane 4 - Vestrel".
        EXPECT_TRUE(w.windowTitle().startsWith(c.Title)) << w.windowTitle().toStdString();
        EXPECT_EQ(w.CurrentPageId().toStdString(), c.Page);
        EXPECT_EQ(VisibleMenus(w), c.Menus);
        EXPECT_EQ(w.findChild<QPushButton*>("DownloadButton")->isVisible(), c.LoggerButtons);
    }
    // The full edition names the project opened at start-up; the single-logger
    // edition talks to second-generation loggers.
    {
        TMainWindow w(ScratchSetup(Scratch, edFull));
        EXPECT_EQ(w.windowTitle(), "Orvane 4 - Vestrel");
        EXPECT_TRUE(w.Button("Setu&p")->isChecked());
    }
    TScratchFolder single;
    TMainWindow sentrel(ScratchSetup(single, edSingleLogger));
    EXPECT_EQ(sentrel.SelectedGeneration(), 2);
    EXPECT_TRUE(std::filesystem::is_directory(single / "Documents" / "My Logger Data"));
}

TEST_F(MainWindowTest, NavigationPressesOneButtonAndShowsItsPage) {
    TMainWindow w(ScratchSetup(Scratch, edFull));
    w.show();
    QPushButton* sensors = w.Button("&Sensors");
    // The second click lands on a button that is already pressed. A plain checkable button would
    // be released by it; here it has to stay down with its page showing.
    for (int i = 0; i < 2; ++i) sensors->click();
    EXPECT_TRUE(sensors->isChecked());
    EXPECT_TRUE(sensors->font().bold());
    // The pressed button loses the ampersand from its caption and gets it back when another is
    // pressed. Button() still finds it by the full caption, as the "&Data" lookup below shows
    // while the text reads "Data".
    EXPECT_EQ(sensors->text(), "Sensors");
    EXPECT_EQ(w.CurrentPageId(), "SensorFmtTabSheet");
    // The site keeps its own word for the pressed button, which can differ from the caption:
    // "Monitor" for Sensors and "Config" for Setup.
    EXPECT_EQ(w.Site().ButtonDown, "Monitor");

    w.Button("&Data")->click();
    EXPECT_FALSE(sensors->isChecked());
    EXPECT_FALSE(sensors->font().bold());
    EXPECT_EQ(sensors->text(), "&Sensors");
    EXPECT_EQ(w.Button("&Data")->text(), "Data");
    // This caption contains "&Data" as well and must stay whole while the navigation button drops
    // its ampersand.
    EXPECT_EQ(w.findChild<QPushButton*>("RetrieveButton")->text(), "Retrieve &Data From Logger");
    EXPECT_EQ(w.CurrentPageId(), "ChartTabSheet");
    EXPECT_EQ(w.Site().ButtonDown, "Data");

    // "More (&...)" shows the four extra buttons and stays pressed while they show.
    QPushButton* more = w.Button("More (&...)");
    EXPECT_FALSE(w.Button("&Calibrate")->isVisible());
    more->click();
    for (const char* b : {"&Remote", "&Calibrate", "&Units", "De&vices"}) EXPECT_TRUE(w.Button(b)->isVisible()) << b;
    EXPECT_TRUE(more->isChecked());
    more->click();
    for (const char* b : {"&Remote", "&Calibrate", "&Units", "De&vices"}) EXPECT_FALSE(w.Button(b)->isVisible()) << b;
    EXPECT_FALSE(more->isChecked());
    EXPECT_FALSE(w.Button("&Options")->isVisible());
    EXPECT_FALSE(w.Button("Admin")->isVisible());
    // The engineering shortcut Ctrl+Shift+A shows "Admin".
    auto* admin = w.findChild<QShortcut*>("AdminShortcut");
    ASSERT_NE(admin, nullptr);
    EXPECT_EQ(admin->key(), QKeySequence("Ctrl+Shift+A"));
    // Emitting the signal runs the handler without a key press, so the result does not depend on
    // which window has the focus.
    emit admin->activated();
    EXPECT_TRUE(w.Button("Admin")->isVisible());

    w.Button("Setu&p")->click();
    EXPECT_EQ(w.Button("Setu&p")->text(), "Setup");
    EXPECT_EQ(w.Site().ButtonDown, "Config");
}

TEST_F(MainWindowTest, EveryMenuEntryIsWiredOrSaysWhatItLacks) {
    TMainWindow w(ScratchSetup(Scratch, edFull));
    ASSERT_FALSE(w.MenuEntries().empty());
    for (const TMenuEntryInfo& e : w.MenuEntries()) {
        SCOPED_TRACE(e.Path.toStdString());
        // An entry is either enabled and wired or disabled and unwired; a mixed state fails in
        // both branches.
        if (e.Action->isEnabled()) {
            EXPECT_TRUE(e.Wired);
        } else {
            EXPECT_FALSE(e.Wired);
            EXPECT_FALSE(e.Action->toolTip().isEmpty());
            // Not Qt's default tooltip (the caption itself): a reason.
            EXPECT_NE(e.Action->toolTip(), QString(e.Action->text()).remove('&'));
        }
    }
    // Every leaf action of the menu bar is one of the listed entries.
    std::function<int(QMenu*)> leaves = [&](QMenu* m) {
        int n = 0;
        for (QAction* a : m->actions())
            if (a->menu()) n += a->menu()->actions().isEmpty() ? 1 : leaves(a->menu());
            else if (!a->isSeparator()) ++n;
        return n;
    };
    int count = 0;
    for (QAction* a : w.menuBar()->actions()) count += leaves(a->menu());
    // Compares totals only, so an action added to the menu bar without a listed entry, or the
    // reverse, shows up here; the paths are checked separately below.
    EXPECT_EQ(size_t(count), w.MenuEntries().size());

    // Captions exactly as the program names them, deepest entries included.
    QStringList paths;
    for (const auto& e : w.MenuEntries()) paths << e.Path;
    for (const char* p : {
             "File > New Site Download", "File > Reopen", "File > Exit", "Pro&ject > Open Folder",
             "Logger > Sensors Powered Continously", "Logger > Find data logger > Deep Search",
             "Logger > Data recovery > Gen. 1 Logger > 64k  complete memory transfer No Header",
             "Logger > Data recovery > Gen. 2 Logger > Complete memory transfer of all sectors individually > "
             "4096kB Memory",
             "Logger > Data recovery > Gen. 2 Logger > Select Sector To download",
             "Sens&ors > Clear sensor information from data logger", "Remot&e > Phone > Call Logger",
             "Remot&e > Phone > Hang Up", "Help > Getting Started Guide", "Help > About"})
        EXPECT_TRUE(paths.contains(p)) << p;

    // An entry that needs a page becomes live once the page is registered.
    TPageRegistry pages;
    int cleared = 0;
    pages.Register("ChartTabSheet", [&](TPageServices&) {
        return TPagePlug{new QWidget, {{"Clear", [&] { ++cleared; }}}};
    });
    TScratchFolder other;
    TMainWindowSetup setup = ScratchSetup(other, edFull);
    setup.Pages = &pages;
    TMainWindow withChart(setup);
    for (const auto& e : withChart.MenuEntries()) {
        if (e.Path == "Da&ta > New Graph") {
            ASSERT_TRUE(e.Action->isEnabled());
            e.Action->trigger();
        }
        // The page registered here supplies "Clear" and nothing else, so this entry stays disabled
        // although its page exists.
        if (e.Path == "Da&ta > Open Data") EXPECT_FALSE(e.Action->isEnabled());
    }
    // One trigger must run the page's handler exactly once and also bring that page to the front.
    EXPECT_EQ(cleared, 1);
    EXPECT_EQ(withChart.CurrentPageId(), "ChartTabSheet");
}

TEST_F(MainWindowTest, CallLoggerOpensTheMoreGroupFirst) {
    TMainWindow w(ScratchSetup(Scratch, edFull));
    w.show();
    w.SetAddressText("");  // nothing to call: the connect itself fails
    for (const auto& e : w.MenuEntries())
        if (e.Path == "Remot&e > Phone > Call Logger") e.Action->trigger();
    EXPECT_TRUE(w.Button("More (&...)")->isChecked());
    EXPECT_TRUE(w.findChild<QPushButton*>("ConnectButton")->isVisible());
    EXPECT_TRUE(w.findChild<QPushButton*>("DisconnectButton")->isVisible());
    // The connect goes on in the worker after the trigger returns, so the test waits for it to end
    // before the window is destroyed.
    EXPECT_TRUE(WaitFor([&] { return !w.Worker().Busy(); }, 30000));
}

}  // namespace
