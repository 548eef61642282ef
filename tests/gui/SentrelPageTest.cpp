// The single-logger page: its logger fields are copied into the programming
// page, it shows the status page's model after a read, its "Advanced" group
// edits the current sensor format through the same text filters as the sensor
// format page, and its buttons run the operations of the other pages or say
// which page they need.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <cmath>

#include "GuiFixture.h"
#include "gui/SentrelPage.h"
#include "gui/SetupPage.h"
#include "gui/StatusPage.h"
#include "logger/records/LoggerHeader.h"
#include "util/Clock.h"
#include "util/DateTimeUtils.h"

namespace {

class SentrelPageTest : public testing::Test {
protected:
    static void SetUpTestSuite() { EnsureGuiApplication(); }
    void SetUp() override {
        Pages.emplace();
        RegisterStandardPages(*Pages);
        TMainWindowSetup setup = ScratchSetup(Scratch, edSingleLogger);
        setup.Pages = &*Pages;
        Window.emplace(setup);
        Window->show();
        Page = Window->findChild<TSentrelPage*>();
        Setup = Window->findChild<TSetupPageWidget*>();
        Status = Window->findChild<TStatusPageWidget*>();
    }
    TScratchFolder Scratch;
    std::optional<TPageRegistry> Pages;
    std::optional<TMainWindow> Window;
    TSentrelPage* Page = nullptr;
    TSetupPageWidget* Setup = nullptr;
    TStatusPageWidget* Status = nullptr;
};

// Text typed into a field: the field as the mask leaves it, then the edit signal.
void Type(QLineEdit* e, const QString& text) {
    e->setText(text);
    emit e->textEdited(e->text());
}

TDecodedLoggerHeader GvHeader() {
    TDecodedLoggerHeader d;
    d.UnitNumber = 77;
    d.UnitDescription = "CULVERT";
    d.IsKB16 = true;
    d.ROMVer40 = true;
    d.StopOnMemFull = true;
    d.SampleRate = {0, 30, 0};
    d.MaxRAM = 32768;
    d.MemStartPointer = 160;
    d.MemStopPointer = 8160;
    d.MainBatteryVolt = 8.9;
    d.AnalogsEnabled = true;
    d.AnalogActive[1] = true;
    TLoggerHeader bytes{};
    EncodeLoggerHeader(d, bytes);
    return DecodedLoggerHeader(bytes);
}

TEST_F(SentrelPageTest, TheSingleLoggerEditionShowsThePageInsteadOfAPlaceholder) {
    ASSERT_NE(Page, nullptr);
    EXPECT_EQ(Window->CurrentPageId(), "SentrelTabSheet");
    EXPECT_TRUE(Page->isVisible());
    EXPECT_EQ(Page->Description()->text(), "default");
    EXPECT_EQ(Page->SiteNumber()->minimum(), 1);
    EXPECT_EQ(Page->SiteNumber()->maximum(), 255);
    EXPECT_EQ(Page->RateHour()->maximum(), 24);
    EXPECT_EQ(Page->RateMinute()->maximum(), 59);
}

TEST_F(SentrelPageTest, LoggerFieldsAreCopiedIntoTheProgrammingPage) {
    ASSERT_NE(Setup, nullptr);
    Page->SiteNumber()->setValue(42);
    Type(Page->Description(), "WEIR NORTH");
    Page->RateHour()->setValue(0);
    Page->RateMinute()->setValue(15);
    Page->RateSecond()->setValue(30);
    const TSetupPage& p = Setup->Page();
    EXPECT_EQ(p.LoggerNumber, 42);
    EXPECT_EQ(p.Description, "WEIR NORTH");
    EXPECT_EQ(p.RateHour, 0);
    EXPECT_EQ(p.RateMin, 15);
    EXPECT_EQ(p.RateSec, 30);
}

TEST_F(SentrelPageTest, AStatusReadShowsOnThePage) {
    ASSERT_NE(Status, nullptr);
    EXPECT_EQ(Page->FieldText("PercentFull"), "???");
    const TDateTime now = Now();
    Status->ShowRead(GvHeader(), MakeKB16DateTime(now, now + 1.0 / 48), true);
    Page->Refresh();
    const TStatusPage& s = Status->Model().Page();
    EXPECT_EQ(Page->FieldText("PercentFull").toStdString(), s.Memory.PercentLabel);
    EXPECT_EQ(Page->FieldText("DateFull").toStdString(), s.Fill.FillDateText);
    EXPECT_EQ(Page->FieldText("Voltage").toStdString(), s.MainBattery.PageText);
    EXPECT_EQ(Page->FieldText("LoggerTime").toStdString(), s.LoggerTimeText);
    // The read went into the programming page, and from there into this page.
    EXPECT_EQ(Page->SiteNumber()->value(), 77);
    EXPECT_EQ(Page->Description()->text(), "CULVERT");
    EXPECT_EQ(Page->RateMinute()->value(), 30);
}

TEST_F(SentrelPageTest, AdvancedFieldsEditTheCurrentSensorFormat) {
    auto* advanced = Page->findChild<QPushButton*>("SentrelAdvancedButton");
    EXPECT_FALSE(Page->AdvancedShown());
    advanced->click();
    EXPECT_TRUE(Page->AdvancedShown());
    EXPECT_TRUE(advanced->isChecked());

    auto type = [&](const char* name, const char* text) { Type(Page->findChild<QLineEdit*>(name), text); };
    struct Case {
        const char* Field;
        const char* Typed;
        std::function<void(const TOrmSensorFormat&)> Check;
    };
    const Case cases[] = {
        {"SentrelLat", "61.25", [](const TOrmSensorFormat& f) { EXPECT_DOUBLE_EQ(f.Latitude, 61.25); }},
        {"SentrelLong", "-149.9", [](const TOrmSensorFormat& f) { EXPECT_DOUBLE_EQ(f.Longitude, -149.9); }},
        {"SentrelElev", "high", [](const TOrmSensorFormat& f) { EXPECT_TRUE(std::isnan(f.Elevation)); }},
        {"SentrelBatteryExpiry", "0527", [](const TOrmSensorFormat& f) { EXPECT_EQ(f.MainBatteryExpiry, "05/27"); }},
        // No thirteenth month: the filter leaves the expiry empty.
        {"SentrelBatteryExpiry", "1327", [](const TOrmSensorFormat& f) { EXPECT_EQ(f.MainBatteryExpiry, ""); }},
        {"SentrelSerial", " 20417 ", [](const TOrmSensorFormat& f) { EXPECT_EQ(f.LoggerSerialNumber, "20417"); }},
        {"SentrelCalibrated", "0326", [](const TOrmSensorFormat& f) { EXPECT_EQ(f.CalibrationDate, "03/26"); }},
        // Not a month and year: the date taken before stays.
        {"SentrelCalibrated", "1426", [](const TOrmSensorFormat& f) { EXPECT_EQ(f.CalibrationDate, "03/26"); }},
        {"SentrelOffsetText", "-0500", [](const TOrmSensorFormat& f) { EXPECT_EQ(f.UTCTimeOffset, "-05:00"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Field) + " " + c.Typed);
        type(c.Field, c.Typed);
        c.Check(Page->Format());
    }
    EXPECT_EQ(Page->findChild<QSpinBox*>("SentrelOffsetCode")->value(), 107);
    // The number sets the text.
    Page->findChild<QSpinBox*>("SentrelOffsetCode")->setValue(149);
    EXPECT_EQ(Page->findChild<QLineEdit*>("SentrelOffsetText")->text(), "+05:30");
    EXPECT_EQ(Page->Format().UTCTimeOffset, "+05:30");

    advanced->click();
    EXPECT_FALSE(Page->AdvancedShown());
    EXPECT_FALSE(advanced->isChecked());
}

TEST_F(SentrelPageTest, ButtonsRunTheOtherPagesOperationsOrNameWhatIsMissing) {
    // The chart page is there: its open and save run; the monitor page is not.
    auto* open = Page->findChild<QPushButton*>("Sentrel_ChartTabSheet_Open");
    ASSERT_NE(open, nullptr);
    EXPECT_TRUE(open->isEnabled());
    auto* update = Page->findChild<QPushButton*>("Sentrel_SensorFmtTabSheet_Monitoring");
    ASSERT_NE(update, nullptr);
    EXPECT_FALSE(update->isEnabled());
    EXPECT_TRUE(update->toolTip().contains("monitor page")) << update->toolTip().toStdString();
    EXPECT_TRUE(Page->findChild<QPushButton*>("Sentrel_StatusTabSheet_SetClock")->isEnabled());
    EXPECT_TRUE(Page->findChild<QPushButton*>("Sentrel_StatusTabSheet_PresetStrobe")->isEnabled());
}

TEST_F(SentrelPageTest, RestartAndSetRunOnTheWorker) {
    // No logger at the address: each operation starts on the worker, and ends
    // without the logger (the restart question is answered no unattended).
    Window->SetAddressText(QString::fromStdString((Scratch / "no-such-port").string()));
    // The worker's waits for a port that never opens run in simulated time.
    TSimulatedTime time;
    struct Case {
        const char* Title;
        std::function<bool()> Click;
    };
    const Case cases[] = {
        {"Restarting the logger", [this] { return Page->RestartClick(); }},
        {"Writing the sensor format", [this] { return Page->AdvancedSetClick(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Title);
        QString started;
        bool finished = false;
        auto a = QObject::connect(&Window->Worker(), &TLoggerWorker::OperationStarted,
                                  [&](const QString& title) { started = title; });
        auto b = QObject::connect(&Window->Worker(), &TLoggerWorker::OperationFinished,
                                  [&](const QString&, bool, bool, const QString&, const QString&) { finished = true; });
        testing::internal::CaptureStderr();
        ASSERT_TRUE(c.Click());
        const bool ended = WaitFor([&] { return finished; }, 30000);
        testing::internal::GetCapturedStderr();
        QObject::disconnect(a);
        QObject::disconnect(b);
        ASSERT_TRUE(ended);
        EXPECT_EQ(started, c.Title);
    }
}

}  // namespace
