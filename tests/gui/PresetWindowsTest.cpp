// The preset windows in the main window: the Logger menu's entries open them,
// the accumulator window refuses a value the logger cannot hold, and the
// fill-time window of the Setup page.

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "GuiFixture.h"
#include "gui/FillTimeWindow.h"
#include "gui/LoggerWorker.h"
#include "gui/PresetWindows.h"
#include "gui/SetupPage.h"
#include "operations/PresetOperations.h"
#include "operations/SetupPageModel.h"

namespace {

// Opens the preset windows as children of a main window that has the standard pages registered,
// and checks them without a logger. The accumulator test types bad text and expects a refusal
// before the worker gets anything to do. The fill-time test needs no link either: it turns a setup
// page into a logger header and hands that to a window of its own.
class PresetWindowsTest : public testing::Test {
protected:
    static void SetUpTestSuite() { EnsureGuiApplication(); }
    TScratchFolder Scratch;
};

TEST_F(PresetWindowsTest, LoggerMenuEntriesAreWired) {
    TPageRegistry pages;
    RegisterStandardPages(pages);
    TMainWindowSetup setup = ScratchSetup(Scratch, edFull);
    setup.Pages = &pages;
    TMainWindow w(setup);
    std::map<QString, bool> enabled;
    for (const TMenuEntryInfo& e : w.MenuEntries()) enabled[e.Path] = e.Action->isEnabled();
    for (const char* path : {"Logger > Set Clock", "Logger > Set Strobe", "Logger > Set Accumulator",
                             "Logger > Program Logger"}) {
        // The path is looked up with count first, because operator[] would add a missing path as
        // false and make it look like a disabled entry.
        ASSERT_TRUE(enabled.count(path)) << path;
        EXPECT_TRUE(enabled[path]) << path;
    }
    // No entry has been triggered at this point, so these windows exist from the construction of
    // the main window.
    EXPECT_NE(w.findChild<TSetClockWindow*>(), nullptr);
    EXPECT_NE(w.findChild<TSendDatWindow*>(), nullptr);
}

TEST_F(PresetWindowsTest, AccumulatorValueOutOfRangeIsRefused) {
    TPageRegistry pages;
    RegisterStandardPages(pages);
    TMainWindowSetup setup = ScratchSetup(Scratch, edFull);
    setup.Pages = &pages;
    TMainWindow w(setup);
    auto* window = w.findChild<TAccumPresetWindow*>();
    ASSERT_NE(window, nullptr);
    for (const char* text : {"150", "-1", "12x"}) {
        SCOPED_TRACE(text);
        const uint8_t values[5] = {1, 2, 3, 4, 5};
        // Puts five good values back on every pass, so the text set in Accumulator2 is the only
        // thing that can cause the refusal.
        window->ShowValues(values);
        auto* edit = window->findChild<QLineEdit*>("Accumulator2");
        ASSERT_NE(edit, nullptr);
        edit->setText(text);
        // The warning text is expected for the two whole numbers; for "12x" the test asks only
        // that Accept refuses.
        if (std::string(text) != "12x")
            EXPECT_EQ(window->findChild<QLabel*>("AccumulatorWarning")->text(), AccumulatorRangeText);
        EXPECT_FALSE(window->Accept());
        EXPECT_FALSE(w.Worker().Busy());  // nothing sent
    }
}

TEST_F(PresetWindowsTest, FillTimeOfTheSetupPage) {
    TPageRegistry pages;
    RegisterStandardPages(pages);
    TMainWindowSetup setup = ScratchSetup(Scratch, edFull);
    setup.Pages = &pages;
    TMainWindow w(setup);
    auto* programming = w.findChild<TSetupPageWidget*>();
    ASSERT_NE(programming, nullptr);
    EXPECT_NE(programming->findChild<QPushButton*>("FillTimeButton"), nullptr);

    TSetupPage page = NewLoggerConfiguration();
    SetLoggerType(page, TLoggerTypeChoice::KB16);
    page.RateHour = 0;
    page.RateMin = 15;
    page.DoublePrecision = false;
    // Channels are numbered from 1 here, so the loop turns on 1 to 8.
    for (int n = 1; n <= 8; ++n) page.Channels[n] = true;
    TStatusMessages messages;
    const TDecodedLoggerHeader header = SetupPageToHeader(page, messages);
    TFillTimeWindow fill;
    fill.ShowFor(header, nullptr);
    // The time comes to 3,518,866 seconds, about 3909.85 intervals of 900 seconds, so it is not
    // rounded to whole readings.
    EXPECT_EQ(fill.Text("FillTime"), "40 Days 17 Hours 27 Min. 46 Sec.");
    int checked = 0;
    for (auto* b : fill.findChildren<QRadioButton*>()) {
        if (b->isChecked()) {
            ++checked;
            EXPECT_EQ(b->text(), "32kB");
        }
        if (b->text() == "2048kB") {
            EXPECT_FALSE(b->isEnabled());
        }
    }
    // Without this count the loop would also pass if no memory size were checked.
    EXPECT_EQ(checked, 1);
}

}  // namespace
