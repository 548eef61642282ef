// The Status and Setup pages in the window: a header's texts on the Status
// page, the programming page loaded from it, and the one page plug the window
// shows under its id.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QTabWidget>

#include "GuiFixture.h"
#include "gui/SetupPage.h"
#include "gui/StatusPage.h"
#include "operations/ExtendedDelay.h"
#include "util/DateTimeUtils.h"
#include "util/FileUtils.h"

namespace {

// Drives a real main window through its page widgets and checks what they show, store and return.
// Each test registers the standard pages, builds a window on its own scratch folder and finds
// widgets by type or object name. Status figures come from a header that is encoded to raw bytes
// and decoded again, then handed to the status page, which also feeds the programming page. The
// application object must exist before any widget, so the suite set-up creates it once.
class StatusPageTest : public testing::Test {
protected:
    static void SetUpTestSuite() { EnsureGuiApplication(); }
    TScratchFolder Scratch;
};

TDecodedLoggerHeader Header() {
    TDecodedLoggerHeader d;
    d.UnitNumber = 12;
    d.UnitDescription = "WEIR NORTH";
    d.IsKB16 = true;
    d.ROMVer40 = true;
    d.StopOnMemFull = true;
    d.SampleRate = {0, 15, 0};
    d.MaxRAM = 32768;
    d.MemStartPointer = 160;
    d.MemStopPointer = 16208;
    // 100 / 127 * 11.34 is 8.929, which the status page rounds to "8.93 Volts".
    d.MainBatteryVolt = 100 / 127.0 * 11.34;
    // Channels count from 1 here: 1 to 3 are on, so 4 is the first one off.
    for (int n = 1; n <= 3; ++n) d.AnalogActive[n] = true;
    d.AnalogsEnabled = true;
    // Zeroed first, so no byte of the header is left indeterminate.
    TLoggerHeader bytes{};
    EncodeLoggerHeader(d, bytes);
    return DecodedLoggerHeader(bytes);
}

TEST_F(StatusPageTest, ShowsAHeadersTextsAndLoadsTheSetupPage) {
    // The window setup keeps a pointer to this registry, so it is declared before the window and
    // destroyed after it.
    TPageRegistry pages;
    RegisterStandardPages(pages);
    TMainWindowSetup setup = ScratchSetup(Scratch, edFull);
    setup.Pages = &pages;
    TMainWindow w(setup);
    w.show();
    auto* status = w.findChild<TStatusPageWidget*>();
    auto* programming = w.findChild<TSetupPageWidget*>();
    ASSERT_TRUE(status && programming);
    EXPECT_EQ(status->FieldText("SiteNumber").toStdString(), "???");

    const TDateTime now = Now();
    status->ShowRead(Header(), MakeKB16DateTime(now), false);
    // Texts are compared exactly, including the trailing space in the firmware text. StopOnMemFull
    // set gives a wrap-around of "Disabled", and 32768 bytes show as "32K".
    const struct {
        const char* Field;
        const char* Text;
    } shown[] = {
        {"SiteNumber", "12"},
        {"Description", "WEIR NORTH"},
        {"Firmware", "Gen. 1 Ver. >= 4.0 "},
        {"SampleRate", "00:15:00"},
        {"MemorySize", "32K"},
        {"Free", "16048"},
        {"WrapAround", "Disabled"},
        {"MainBattery", "8.93 Volts (GOOD)"},
        {"RecordingMode", "TIMED"},
    };
    for (const auto& s : shown) EXPECT_EQ(status->FieldText(s.Field).toStdString(), s.Text) << s.Field;
    auto* light = w.findChild<QLabel*>("Channel3Light");
    auto* dark = w.findChild<QLabel*>("Channel4Light");
    ASSERT_TRUE(light && dark);
    // Only a difference between the lights is required, so the colours themselves may change.
    EXPECT_NE(light->styleSheet(), dark->styleSheet());

    // The programming page shows the same header.
    EXPECT_EQ(programming->Page().LoggerNumber, 12);
    EXPECT_EQ(programming->Page().Description, "WEIR NORTH");
    EXPECT_EQ(programming->Page().LoggerType, TLoggerTypeChoice::KB16);
    EXPECT_EQ(programming->Page().RateMin, 15);
    EXPECT_TRUE(programming->Page().Channels[3]);
    EXPECT_FALSE(programming->Page().Channels[4]);
}

TEST_F(StatusPageTest, SetupPageSavesWhatItLoads) {
    TPageRegistry pages;
    RegisterStandardPages(pages);
    TMainWindowSetup setup = ScratchSetup(Scratch, edFull);
    setup.Pages = &pages;
    TMainWindow w(setup);
    auto* programming = w.findChild<TSetupPageWidget*>();
    ASSERT_TRUE(programming);
    const std::string dat = std::string(ORVANE_TEST_DATA) + "/operations/kb16-8-single-15min.dat";
    ASSERT_TRUE(programming->LoadConfigFile(dat));
    // The configuration is known by its file name alone, without the folder.
    EXPECT_EQ(programming->Page().ActiveConfiguration, "kb16-8-single-15min.dat");
    auto* channel = w.findChild<QCheckBox*>("Channel8");
    ASSERT_TRUE(channel);
    EXPECT_TRUE(channel->isChecked());
    const std::string saved = (Scratch / "saved.dat").string();
    ASSERT_TRUE(programming->SaveConfigFile(saved));
    // Compared before the click below, while the page still holds exactly what was loaded.
    EXPECT_EQ(ReadFileText(saved), ReadFileText(dat));
    // click() emits the clicked signal as a user's press does, which setChecked() would not.
    channel->click();  // an edit clears the active configuration
    EXPECT_FALSE(programming->Page().Channels[8]);
    EXPECT_EQ(programming->Page().ActiveConfiguration, "");
}

}  // namespace

namespace {

// The extended-delay box is stored for the active project the moment it is
// clicked, and a window opened later shows it again.
TEST_F(StatusPageTest, ExtendedDelayBoxIsKeptForTheProject) {
    TPageRegistry pages;
    RegisterStandardPages(pages);
    TMainWindowSetup setup = ScratchSetup(Scratch, edFull);
    setup.Pages = &pages;
    {
        // This window is destroyed at the end of the block, so the second one can learn the box's
        // state only from what was stored.
        TMainWindow w(setup);
        w.show();
        w.ShowPage("StatusTabSheet");
        auto* box = w.findChild<QCheckBox*>("ExtendedDelay");
        ASSERT_NE(box, nullptr);
        EXPECT_FALSE(box->isChecked());
        box->click();
        EXPECT_TRUE(box->isChecked());
    }
    TMainWindow again(setup);
    again.show();
    again.ShowPage("StatusTabSheet");
    EXPECT_TRUE(again.findChild<QCheckBox*>("ExtendedDelay")->isChecked());
    // Reads the stored value directly, proving it is filed under the active project and not just
    // shown.
    EXPECT_TRUE(ReadExtendedDelay(setup.Env.ProgramFolder, again.Projects().ActiveProject));
}

// Before a status read there is nothing to calculate from; after a timed
// logger's read the fill-time window opens with the status's figures.
TEST_F(StatusPageTest, FillTimeButtonNeedsAStatusRead) {
    TPageRegistry pages;
    RegisterStandardPages(pages);
    TMainWindowSetup setup = ScratchSetup(Scratch, edFull);
    setup.Pages = &pages;
    TMainWindow w(setup);
    w.show();
    auto* status = w.findChild<TStatusPageWidget*>();
    ASSERT_NE(status, nullptr);
    EXPECT_FALSE(status->FillTimeClick());
    status->ShowRead(Header(), MakeKB16DateTime(Now()), false);
    QString shown;
    // Queued before the click because the title must be captured while FillTimeClick is still
    // running: nothing else turns the event loop before the check on it.
    QTimer::singleShot(0, [&] {
        // The list also holds hidden windows, hence the visibility test; the class is matched by
        // name.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && top->inherits("TFillTimeWindow")) {
                shown = top->windowTitle();
                top->close();
            }
    });
    EXPECT_TRUE(status->FillTimeClick());
    EXPECT_FALSE(shown.isEmpty());
}

}  // namespace
