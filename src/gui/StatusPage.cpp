/*
 * Shows the logger's status and joins it to the programming page in one tab sheet. A header and
 * clock arrive through ShowRead, from a live read, a finished programming run or a site file; the
 * model turns them into texts and colours, and Refresh copies these into labels looked up by name.
 * Two timers run beside this: one advances the clock fields each second, the other alternates
 * battery warnings with the readings. Reads run as a job given to the logger worker, and their
 * results are posted back to the application's thread before any widget is touched.
 */
#include "StatusPage.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QPointer>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "FillTimeWindow.h"
#include "LoggerWorker.h"
#include "PresetWindows.h"
#include "operations/ExtendedDelay.h"
#include "SetupPage.h"
#include "interaction/PromptInterface.h"
#include "operations/LoggerCommandOperations.h"
#include "interaction/MessageSink.h"
#include "projects/SiteDownloadUnit.h"
#include "util/DateTimeUtils.h"

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The colour after the switch is reached only for a value outside the four cases.
const char* ColourName(TGaugeColour c) {
    switch (c) {
        case TGaugeColour::Green: return "#1a9c2a";
        case TGaugeColour::Yellow: return "#d8b400";
        case TGaugeColour::Red: return "#d01010";
        case TGaugeColour::Highlight: return "#1e50b4";
    }
    return "black";
}

// QProgressBar ignores a value outside its range, so the bar would then keep its earlier length
// but still take the new colour.
void SetGauge(QProgressBar* bar, int value, TGaugeColour colour) {
    bar->setValue(value);
    bar->setStyleSheet(QString("QProgressBar::chunk { background: %1; }").arg(ColourName(colour)));
}

QString LightStyle(bool on) {
    return on ? "background:#20c030; color:white; border:1px solid #106010; border-radius:3px;"
              : "background:#d0d0d0; color:#606060; border:1px solid #a0a0a0; border-radius:3px;";
}

}  // namespace

TStatusPageWidget::TStatusPageWidget(TPageServices& services, QWidget* parent)
    : QWidget(parent), FServices(services) {
    setObjectName("StatusPage");
    auto* top = new QVBoxLayout(this);
    auto* buttons = new QHBoxLayout;
    FReadButton = new QPushButton("Read From Logger");
    FReadButton->setObjectName("ReadFromLoggerButton");
    connect(FReadButton, &QPushButton::clicked, this, [this] { ReadFromLogger(); });
    buttons->addWidget(FReadButton);
    auto* fillTime = new QPushButton("Calculate fill time based on restart");
    fillTime->setObjectName("StatusFillTimeButton");
    connect(fillTime, &QPushButton::clicked, this, [this] { FillTimeClick(); });
    buttons->addWidget(fillTime);
    buttons->addStretch(1);
    top->addLayout(buttons);

    auto* grid = new QGridLayout;
    top->addLayout(grid, 1);
    // Puts a titled box into the grid and returns the form inside it, to which the rows are then
    // added.
    auto group = [&](const QString& title, int row, int column, int rowSpan = 1) {
        auto* box = new QGroupBox(title);
        auto* form = new QFormLayout(box);
        form->setLabelAlignment(Qt::AlignRight);
        grid->addWidget(box, row, column, rowSpan, 1);
        return form;
    };
    auto add = [&](QFormLayout* form, const QString& caption, const QString& name) {
        form->addRow(caption, Field(name));
    };

    QFormLayout* logger = group("Logger", 0, 0);
    add(logger, "Site number:", "SiteNumber");
    add(logger, "Description:", "Description");
    add(logger, "Firmware:", "Firmware");
    add(logger, "Sample rate:", "SampleRate");
    add(logger, "Warm-up time:", "WarmUp");
    add(logger, "Precision:", "Precision");
    add(logger, "Start mode:", "StartMode");
    add(logger, "Recording mode:", "RecordingMode");
    add(logger, "Strobe exception:", "StrobeException");
    add(logger, "Sensor power:", "SensorPower");
    FExtendedDelay = new QCheckBox("Extended delay mode enabled");
    FExtendedDelay->setObjectName("ExtendedDelay");
    logger->addRow("", FExtendedDelay);
    // Uses clicked, not toggled: clicked isn't emitted by setChecked, so showing a project's
    // stored choice or putting the box back after a failure doesn't write the setting again.
    connect(FExtendedDelay, &QCheckBox::clicked, this, [this](bool on) { SetExtendedDelay(on); });

    QFormLayout* clock = group("Clock", 1, 0);
    add(clock, "Logger time:", "LoggerTime");
    add(clock, "Logger date:", "LoggerDate");
    add(clock, "Next recording:", "NextRecording");
    add(clock, "Computer time:", "ComputerTime");
    add(clock, "Computer date:", "ComputerDate");
    add(clock, "", "ClockSync");
    // Needs the row added just above, as the label enters FFields only when Field creates it.
    FFields["ClockSync"]->setWordWrap(true);

    QFormLayout* memory = group("Memory", 0, 1);
    add(memory, "Memory size:", "MemorySize");
    add(memory, "Memory full:", "MemoryFull");
    add(memory, "Wrap-around:", "WrapAround");
    add(memory, "Start / stop pointer:", "Pointers");
    add(memory, "Start / current sector:", "Sectors");
    add(memory, "Free bytes:", "Free");
    add(memory, "Last recording:", "LastRecording");
    add(memory, "Time to fill:", "TimeToFill");
    add(memory, "Full on:", "FillDate");
    auto* gauges = new QHBoxLayout;
    // The three bars form one wide gauge: Refresh gives them all the same percentage and colour.
    for (int i = 0; i < 3; ++i) {
        FMemoryGauges[i] = new QProgressBar;
        FMemoryGauges[i]->setRange(0, 100);
        FMemoryGauges[i]->setTextVisible(false);
        FMemoryGauges[i]->setFixedHeight(12);
        gauges->addWidget(FMemoryGauges[i]);
    }
    memory->addRow("Used:", gauges);
    add(memory, "", "MemoryPercent");

    QFormLayout* batteries = group("Batteries", 1, 1);
    FMainGauge = new QProgressBar;
    FMainGauge->setRange(0, 127);
    FMainGauge->setTextVisible(false);
    FMainGauge->setFixedHeight(12);
    batteries->addRow("Main:", FMainGauge);
    add(batteries, "", "MainBattery");
    FAuxGauge = new QProgressBar;
    FAuxGauge->setRange(0, 127);
    FAuxGauge->setTextVisible(false);
    FAuxGauge->setFixedHeight(12);
    batteries->addRow("Auxiliary:", FAuxGauge);
    add(batteries, "", "AuxBattery");

    auto* inputsBox = new QGroupBox("Inputs");
    auto* inputs = new QVBoxLayout(inputsBox);
    auto* lights = new QGridLayout;
    for (int n = 1; n <= 25; ++n) {
        auto* light = new QLabel(QString::number(n));
        light->setObjectName(QString("Channel%1Light").arg(n));
        light->setAlignment(Qt::AlignCenter);
        light->setFixedSize(26, 20);
        light->setStyleSheet(LightStyle(false));
        // Eight lights to a row, on even grid rows only: 1 to 8 on row 0, 9 to 16 on row 2, 17 to
        // 24 on row 4 and 25 alone on row 6. Channel 10 gives 9 / 8 * 2 = 2 and 9 % 8 = 1. Row 1
        // is left for the voltage ranges of the first eight channels.
        lights->addWidget(light, (n - 1) / 8 * 2, (n - 1) % 8);
        FLights[n - 1] = light;
        if (n <= 8) {
            FRanges[n - 1] = new QLabel;
            FRanges[n - 1]->setAlignment(Qt::AlignCenter);
            lights->addWidget(FRanges[n - 1], 1, n - 1);
        }
    }
    inputs->addLayout(lights);
    auto* form = new QFormLayout;
    auto* accums = new QHBoxLayout;
    for (int n = 1; n <= 8; ++n) {
        FAccums[n - 1] = new QLabel(QString("A%1").arg(n));
        accums->addWidget(FAccums[n - 1]);
    }
    form->addRow("Accumulators:", accums);
    form->addRow("Multiplexer:", Field("Multiplexer"));
    form->addRow("Parallels:", Field("Parallels"));
    form->addRow("Parallel multiplexer:", Field("ParallelMux"));
    form->addRow("Strobe:", Field("Strobe"));
    form->addRow("Strobe count range:", Field("StrobeRange"));
    form->addRow("Strobe multiplier:", Field("StrobeMultiplier"));
    inputs->addLayout(form);
    inputs->addStretch(1);
    // Spans both grid rows, beside the four smaller groups.
    grid->addWidget(inputsBox, 0, 2, 2, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 1);

    FLoggerTimer = new QTimer(this);
    FLoggerTimer->setInterval(1000);
    // Only the clock fields are rewritten on a tick; the rest of the page changes only with a new
    // header.
    connect(FLoggerTimer, &QTimer::timeout, this, [this] {
        FModel.Tick(Now());
        RefreshClock();
    });
    FLoggerTimer->start();
    FBatteryTimer = new QTimer(this);
    FBatteryTimer->setInterval(2000);
    connect(FBatteryTimer, &QTimer::timeout, this, [this] { Blink(); });
    FBatteryTimer->start();
    // Gives the model the current time before the first Refresh, instead of waiting a second for
    // the timer. Refresh must come after all the rows, since it looks up every label it sets.
    FModel.Tick(Now());
    Refresh();
}

// Creates a label and registers it under its name, which is also its object name. Names must be
// unique, because a second label with the same name would take over the entry and the first would
// no longer be updated. Refresh and Blink use the same strings with operator[], which gives a null
// pointer for a name that was never registered.
QLabel* TStatusPageWidget::Field(const QString& name) {
    auto* label = new QLabel(NotReadText);
    label->setObjectName(name);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    FFields[name] = label;
    return label;
}

// Uses find, so an unknown name gives an empty string and adds no entry to the map.
QString TStatusPageWidget::FieldText(const QString& name) const {
    auto it = FFields.find(name);
    return it == FFields.end() ? QString() : it->second->text();
}

// Entry point for every new header. The widgets are refreshed before the messages are shown, so
// the user sees the new values behind them. OnHeaderShown comes last and, in the tab sheet, loads
// the same header into the programming page.
void TStatusPageWidget::ShowRead(const TDecodedLoggerHeader& header, const TKB16DateTime& clock, bool live) {
    if (live) FModel.ShowLiveRead(header, clock, Now());
    else FModel.ShowSavedFile(header, clock, Now());
    Refresh();
    ShowStatusMessages(FModel.TakeMessages(), FServices.Messages);
    if (OnHeaderShown) OnHeaderShown(header);
}

// The setting is read at each show and not once in the constructor, because the active project can
// differ from the last time the page was visible.
void TStatusPageWidget::showEvent(QShowEvent* event) {
    // Each project keeps its own choice.
    FExtendedDelay->setChecked(
        ReadExtendedDelay(FServices.Projects.Environment().ProgramFolder, FServices.Projects.ActiveProject));
    QWidget::showEvent(event);
}

bool TStatusPageWidget::FillTimeClick() {
    // An empty list means the request is accepted. The code below depends on that, as it
    // dereferences StatusHeader without a further test.
    const TStatusMessages refused = FModel.FillTimeRequest();
    if (!refused.empty()) {
        ShowStatusMessages(refused, FServices.Messages);
        return false;
    }
    // The window takes its data from the status read, not from the programming page.
    const TDecodedLoggerHeader header = *FModel.StatusHeader();
    // The window works on the copy made above. exec runs its own event loop, in which a finished
    // read could replace the model's header while the window is open.
    TFillTimeWindow window(FServices.Window);
    window.ShowFor(header, &header);
    window.exec();
    return true;
}

bool TStatusPageWidget::ExtendedDelay() const { return FExtendedDelay->isChecked(); }

void TStatusPageWidget::SetExtendedDelay(bool on) {
    std::string error;
    if (!WriteExtendedDelay(FServices.Projects.Environment().ProgramFolder, FServices.Projects.ActiveProject, on,
                            error)) {
        FServices.Messages.DisplayError("The extended delay setting could not be saved: " + error);
        // The click has already changed the box, so a failed save turns it back to match the
        // stored setting.
        FExtendedDelay->setChecked(!on);
        return;
    }
    // Has no effect after a click, but brings the box into line when the method is called from
    // code.
    FExtendedDelay->setChecked(on);
    if (on) FServices.Messages.DisplayWarning(ExtendedDelayWarning);
}

// Starts a status read and returns false at once when no request source is set or the worker is
// busy. A true result doesn't mean that the page has changed: the values appear when the event
// loop runs the posted call.
bool TStatusPageWidget::ReadFromLogger() {
    if (!FServices.Request || FServices.Worker.Busy()) return false;
    // The page may be destroyed before the posted call runs. The QPointer then becomes null and
    // the result is dropped.
    QPointer<TStatusPageWidget> self(this);
    return FServices.Worker.RunOnLink("Reading status", FServices.Request(), [self](TSiteVisitController& visit) {
        // A failed read posts nothing, so the page keeps what it showed before.
        if (!visit.UpdateConfig(0, 100)) return false;
        // Header and clock are copied here, so the posted call carries its own values and doesn't
        // reach back into the visit.
        const TLoggerHeader header = visit.Context().Site.Logger.StatusLoggerHeader;
        const TKB16DateTime clock = visit.Context().Site.Logger.ClockData;
        // With qApp as the context object the lambda runs on the application's thread, the only
        // one where widgets may be used.
        QMetaObject::invokeMethod(
            qApp,
            [self, header, clock] {
                if (self) self->ShowRead(ProgrammingHeaderOf(header), clock, true);
            },
            Qt::QueuedConnection);
        return true;
    });
}

void TStatusPageWidget::RefreshClock() {
    const TStatusPage& p = FModel.Page();
    FFields["LoggerTime"]->setText(Q(p.LoggerTimeText));
    FFields["LoggerDate"]->setText(Q(p.LoggerDateText));
    FFields["NextRecording"]->setText(Q(p.NextRecText));
    FFields["ComputerTime"]->setText(Q(p.ComputerTimeText));
    FFields["ComputerDate"]->setText(Q(p.ComputerDateText));
}

// Copies the whole page model into the widgets in two parts: fields that are set in any case, then
// those that need a status read.
void TStatusPageWidget::Refresh() {
    const TStatusPage& p = FModel.Page();
    RefreshClock();
    auto set = [&](const char* name, const std::string& text) { FFields[name]->setText(Q(text)); };
    set("SiteNumber", p.SiteNumberText);
    set("Description", p.DescriptionText);
    set("Firmware", p.FirmwareText);
    set("SampleRate", p.SampleRateText);
    set("WarmUp", p.WarmUpText);
    set("Precision", p.PrecisionText);
    set("StartMode", p.StartModeText);
    set("RecordingMode", p.RecordingModeText);
    set("StrobeException", p.StrobeExceptionText);
    set("SensorPower", p.SensorPowerText);
    // An empty style sheet removes the red left by an earlier header.
    FFields["SensorPower"]->setStyleSheet(p.SensorPowerBlinks ? "color:white; background:#d01010;" : "");
    set("ClockSync", p.Clock.SyncText);
    FFields["ClockSync"]->setStyleSheet(QString("color:%1;").arg(ColourName(p.Clock.SyncColour)));
    FFields["LoggerDate"]->setStyleSheet(p.StatusRead && p.Clock.LoggerDateRed ? "color:#d01010;" : "");
    // Without a status read the update ends here. Fields that came out empty get the placeholder,
    // and the memory, battery and input widgets aren't touched.
    if (!p.StatusRead) {
        for (auto& [name, label] : FFields)
            if (label->text().isEmpty()) label->setText(NotReadText);
        return;
    }
    const TMemoryStatus& m = p.Memory;
    set("MemorySize", m.SizeText);
    set("MemoryFull", m.MemoryFullText);
    set("WrapAround", m.WrapAroundText);
    set("Pointers", std::to_string(m.StartPointer) + " / " + std::to_string(m.StopPointer));
    set("Sectors", std::to_string(m.StartSector) + " / " + std::to_string(m.CurrentSector));
    set("Free", m.FreeText);
    set("MemoryPercent", m.PercentLabel + "   (" + m.PieFreeText + ", " + m.PieUsedText + ")");
    for (QProgressBar* g : FMemoryGauges) SetGauge(g, m.Percent, m.GaugeColour);
    set("LastRecording", p.LastRecordingText);
    set("TimeToFill", p.Fill.TimeToFillText);
    set("FillDate", p.Fill.FillDateText + " " + p.Fill.FillTimeText);

    SetGauge(FMainGauge, p.MainBattery.Gauge, p.MainBattery.Colour);
    SetGauge(FAuxGauge, p.AuxBattery.Gauge, p.AuxBattery.Colour);
    set("MainBattery", p.MainBattery.PageText);
    set("AuxBattery", p.AuxBattery.PageText);
    // Gauge and text are hidden together; the row's caption isn't changed here.
    FAuxGauge->setVisible(p.AuxBatteryVisible);
    FFields["AuxBattery"]->setVisible(p.AuxBatteryVisible);
    // The readings were just written as plain text, so the blink starts again from its normal
    // phase. The next timer tick flips it and shows a due warning first.
    FBlinkPhase = false;
    FFields["MainBattery"]->setStyleSheet("");
    FFields["AuxBattery"]->setStyleSheet("");

    for (int n = 1; n <= 25; ++n) {
        // The model's arrays are indexed by channel number from 1, the widget arrays from 0. With
        // ChannelPanels at 8, lights 9 to 25 are hidden.
        FLights[n - 1]->setVisible(n <= p.ChannelPanels);
        FLights[n - 1]->setStyleSheet(LightStyle(p.ChannelLights[n]));
    }
    for (int n = 1; n <= 8; ++n) {
        FRanges[n - 1]->setVisible(p.VoltageRangesVisible);
        FRanges[n - 1]->setText(Q(p.VoltageRangeTexts[n]));
        FAccums[n - 1]->setEnabled(p.AccumLabelsEnabled[n]);
    }
    set("Multiplexer", p.MultiplexerText);
    set("Parallels", p.ParallelsText);
    set("ParallelMux", p.ParallelMuxText);
    set("Strobe", p.StrobeText);
    set("StrobeRange", p.StrobeRangeText);
    set("StrobeMultiplier", p.StrobeMultiplierText);
}

// Each call flips the phase. A battery whose reading blinks shows the warning in one phase and its
// reading in the other, so with a two-second timer a full cycle takes four seconds. A battery that
// doesn't blink gets its reading in both phases.
void TStatusPageWidget::Blink() {
    const TStatusPage& p = FModel.Page();
    // Keeps the placeholders in the battery fields until a status has been read.
    if (!p.StatusRead) return;
    FBlinkPhase = !FBlinkPhase;
    auto blink = [&](const char* name, const TBatteryReading& r, const char* warning) {
        QLabel* label = FFields[name];
        const bool warn = r.Blinks && FBlinkPhase;
        label->setText(Q(warn ? std::string(warning) : r.PageText));
        label->setStyleSheet(warn ? "color:#d01010; font-weight:bold;" : "");
    };
    blink("MainBattery", p.MainBattery, MainBatteryWarningText);
    blink("AuxBattery", p.AuxBattery, AuxBatteryWarningText);
}

// Builds both pages and connects them through callbacks, so neither needs to know the other.
// Headers shown on the status page go to the setup page, and the header read after programming
// comes back through ShowRead as a live read. The actions keep references to services, which must
// therefore outlive the returned plug.
TPagePlug MakeStatusTabSheet(TPageServices& services) {
    auto* tabs = new QTabWidget;
    tabs->setObjectName("StatusTabs");
    auto* status = new TStatusPageWidget(services);
    auto* setup = new TSetupPageWidget(services);
    tabs->addTab(status, "Status");
    tabs->addTab(setup, "Setup");
    status->OnHeaderShown = [setup](const TDecodedLoggerHeader& h) { setup->LoadHeader(h); };
    // Asks the status model on each call, so the setup page gets the current header and not one
    // from when the tabs were built.
    setup->StatusHeader = [status] { return status->Model().StatusHeader(); };
    setup->OnProgrammed = [status](const TDecodedLoggerHeader& h, const TKB16DateTime& c) {
        status->ShowRead(h, c, true);
    };
    TPagePlug plug;
    plug.Widget = tabs;
    // A site file opened in the window: its status header and clock as saved.
    plug.Actions["ShowSite"] = [&services, tabs, status] {
        const TSiteDownload& site = services.Site;
        // The tab is brought to the front first, so messages from ShowRead appear over the page
        // they concern.
        tabs->setCurrentWidget(status);
        status->ShowRead(DecodedLoggerHeader(site.Logger.StatusLoggerHeader), site.Logger.ClockData, false);
    };
    plug.Actions["NewConfiguration"] = [tabs, setup] {
        tabs->setCurrentWidget(setup);
        setup->NewConfiguration();
    };
    // The Setup tab stays in front even when the dialog is cancelled, as the result isn't used.
    plug.Actions["OpenConfiguration"] = [tabs, setup] {
        tabs->setCurrentWidget(setup);
        setup->LoadConfigClick();
    };
    plug.Actions["SaveConfiguration"] = [tabs, setup] {
        tabs->setCurrentWidget(setup);
        setup->SaveConfigClick();
    };
    // The preset windows, made once and reused.
    auto* clock = new TSetClockWindow(services, services.Window);
    auto* accumulators = new TAccumPresetWindow(services, services.Window);
    // Takes the clock window by reference, so that window must be created first and live at least
    // as long.
    auto* sendDat = new TSendDatWindow(services, *clock, services.Window);
    plug.Actions["SetClock"] = [&services, clock] {
        TQuestion q;
        q.Kind = qkConfirmRisk;
        q.Text = RestartQuestion;
        // The clock window opens only after a yes to the restart question.
        if (services.Prompt.AskYesNo(q)) clock->Open(false);
    };
    plug.Actions["PresetAccumulators"] = [accumulators] { accumulators->Open(); };
    plug.Actions["PresetStrobe"] = [&services] { PresetStrobeClick(services); };
    plug.Actions["Jumpstart"] = [sendDat] { sendDat->exec(); };
    return plug;
}
