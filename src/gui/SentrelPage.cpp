/*
 * Puts the common tasks of one logger on a single page, largely as a front for other pages. Site
 * number, description and sample rate are mirrored with the setup page: edits are written there at
 * once, and a timer reads them back each second, with FFilling stopping the two directions from
 * echoing. Readings are copied from the status page's model, and many buttons run actions that
 * other pages offer through the main window. Restarting and writing the sensor format run as jobs
 * on the shared logger worker. The Advanced fields collect in FFormat until Set sends them.
 */
#include "SentrelPage.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>
#include <limits>

#include "LoggerWorker.h"
#include "MainWindow.h"
#include "SetupPage.h"
#include "StatusPage.h"
#include "interaction/MessageSink.h"
#include "operations/LoggerCommandOperations.h"
#include "operations/SensorNotepadOperations.h"
#include "sensors/SensorFormatTexts.h"

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

QString NotYet(const QString& what) { return "Needs the " + what + ", which this version does not have yet"; }

// The box has no parent yet; it gets one when its layout is installed on a widget. The same holds
// for the other fields built without a parent.
QSpinBox* Spin(int low, int high, const QString& name) {
    auto* s = new QSpinBox;
    s->setRange(low, high);
    s->setObjectName(name);
    return s;
}

// A number typed into a location field; NaN when it is none.
double NumberOrNaN(const QString& text) {
    bool ok = false;
    // The C locale keeps the decimal point the same whatever language the computer is set to.
    // Empty text fails to parse and so gives NaN.
    const double v = QLocale::c().toDouble(text.trimmed(), &ok);
    return ok ? v : std::numeric_limits<double>::quiet_NaN();
}

QFormLayout* Form(QGroupBox* box) {
    auto* form = new QFormLayout(box);
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    return form;
}

// Lets an operation work with the logger, prompt and messages of the visit that is running; the
// last two members stay at their defaults. It is meant to be called inside a job, where such a
// visit exists.
TLoggerOperationContext OperationContext(TSiteVisitController& visit) {
    const TSiteVisitContext& c = visit.Context();
    return TLoggerOperationContext{c.Logger, c.Prompt, c.Messages, {}, {}};
}

}  // namespace

// The setup and status pages are looked up once, here, so they must already be in the window when
// this page is built. If one is absent its pointer stays null, and the methods that use it check
// for that.
TSentrelPage::TSentrelPage(TPageServices& services, TMainWindow* window)
    : FServices(services),
      FWindow(window),
      FSetup(services.Window->findChild<TSetupPageWidget*>()),
      FStatus(services.Window->findChild<TStatusPageWidget*>()) {
    setObjectName("SentrelPage");
    auto* top = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    top->addLayout(grid);

    // ---- Logger ------------------------------------------------------------------
    auto* logger = new QGroupBox("Logger");
    auto* loggerForm = Form(logger);
    FSiteNumber = Spin(1, 255, "SentrelSiteNumber");
    FDescription = new QLineEdit("default");
    FDescription->setObjectName("SentrelDescription");
    FDescription->setMaxLength(11);
    auto* rate = new QHBoxLayout;
    const char* rateNames[] = {"SentrelRateHour", "SentrelRateMinute", "SentrelRateSecond"};
    // Hours go up to 24, so a rate of one day can be set as 24 h 0 m 0 s.
    const int rateHigh[] = {24, 59, 59};
    for (int i = 0; i < 3; ++i) {
        FRate[i] = Spin(0, rateHigh[i], rateNames[i]);
        rate->addWidget(FRate[i]);
        rate->addWidget(new QLabel(i == 0 ? "h" : i == 1 ? "m" : "s"));
    }
    rate->addStretch(1);
    FDescription->setMinimumWidth(140);
    loggerForm->addRow("Site #:", FSiteNumber);
    loggerForm->addRow("Description:", FDescription);
    loggerForm->addRow("Sample Rate:", rate);
    auto* program = new QPushButton("Program");
    program->setObjectName("SentrelProgramButton");
    loggerForm->addRow("", program);
    if (FSetup) connect(program, &QPushButton::clicked, this, [this] { ProgramClick(); });
    else {
        program->setEnabled(false);
        program->setToolTip(NotYet("logger programming page"));
    }
    // QSpinBox::valueChanged also fires when code sets the value, which is why
    // CopyToProgrammingPage checks FFilling. QLineEdit::textEdited fires for the user's typing
    // alone.
    connect(FSiteNumber, &QSpinBox::valueChanged, this, [this] { CopyToProgrammingPage(); });
    connect(FDescription, &QLineEdit::textEdited, this, [this] { CopyToProgrammingPage(); });
    for (QSpinBox* s : FRate) connect(s, &QSpinBox::valueChanged, this, [this] { CopyToProgrammingPage(); });
    grid->addWidget(logger, 0, 0);

    // ---- Clock ---------------------------------------------------------------------
    auto* clock = new QGroupBox("Clock");
    auto* clockForm = Form(clock);
    clockForm->addRow("Time:", Field("LoggerTime"));
    clockForm->addRow("Date:", Field("LoggerDate"));
    clockForm->addRow("", PageButton("Set Clock", "StatusTabSheet", "SetClock", "set clock window"));
    grid->addWidget(clock, 0, 1);

    // ---- Memory --------------------------------------------------------------------
    auto* memory = new QGroupBox("Memory");
    auto* memoryForm = Form(memory);
    FPercentGauge = new QProgressBar;
    FPercentGauge->setObjectName("SentrelPercentGauge");
    FPercentGauge->setRange(0, 100);
    // The percentage stands in the label beside the bar, so the bar shows no text of its own.
    FPercentGauge->setTextVisible(false);
    FPercentGauge->setFixedHeight(14);
    auto* percent = new QHBoxLayout;
    FPercentGauge->setMinimumWidth(220);
    percent->addWidget(FPercentGauge, 1);
    percent->addWidget(Field("PercentFull"));
    memoryForm->addRow("% full:", percent);
    memoryForm->addRow("Date full:", Field("DateFull"));
    auto* restart = new QPushButton("Restart");
    restart->setObjectName("SentrelRestartButton");
    restart->setToolTip("Restarts the logger, then downloads it");
    connect(restart, &QPushButton::clicked, this, [this] { RestartClick(); });
    memoryForm->addRow("", restart);
    grid->addWidget(memory, 1, 0);

    // ---- Strobe ----------------------------------------------------------------------
    auto* strobe = new QGroupBox("Strobe");
    auto* strobeForm = Form(strobe);
    strobeForm->addRow("Strobe Counts:", Field("StrobeCounts"));
    // Field has to run first, as on the line above, because it puts the label into FFields;
    // looking up a missing name would give a null pointer.
    FFields["StrobeCounts"]->setToolTip(NotYet("monitor page (live readings)"));
    strobeForm->addRow("", PageButton("Set", "StatusTabSheet", "PresetStrobe", "strobe preset window"));
    grid->addWidget(strobe, 1, 1);
    grid->setColumnStretch(2, 1);

    // ---- Advanced ------------------------------------------------------------------------
    FAdvancedButton = new QPushButton("Advanced");
    FAdvancedButton->setObjectName("SentrelAdvancedButton");
    FAdvancedButton->setCheckable(true);
    connect(FAdvancedButton, &QPushButton::toggled, this, [this](bool on) { SetAdvancedShown(on); });
    auto* advancedRow = new QHBoxLayout;
    advancedRow->addWidget(FAdvancedButton);
    advancedRow->addStretch(1);
    top->addLayout(advancedRow);

    FAdvanced = new QGroupBox("Advanced");
    FAdvanced->setObjectName("SentrelAdvanced");
    auto* advanced = new QGridLayout(FAdvanced);
    auto* location = new QGroupBox("Location");
    auto* locationForm = Form(location);
    FLat = new QLineEdit;
    FLong = new QLineEdit;
    FElev = new QLineEdit;
    FLat->setObjectName("SentrelLat");
    FLong->setObjectName("SentrelLong");
    FElev->setObjectName("SentrelElev");
    locationForm->addRow("Lat:", FLat);
    locationForm->addRow("Long:", FLong);
    locationForm->addRow("Elev:", FElev);
    advanced->addWidget(location, 0, 0);

    auto* offset = new QGroupBox("Clock is set to");
    auto* offsetForm = Form(offset);
    FOffsetCode = Spin(0, 256, "SentrelOffsetCode");
    // Set before the signals are connected further down, so the starting value does not count as
    // an edit.
    FOffsetCode->setValue(NoUTCOffset);
    FOffsetText = new QLineEdit;
    FOffsetText->setObjectName("SentrelOffsetText");
    // The mask takes an optional sign or digit, then two digits on each side of the colon, as in
    // +05:30.
    FOffsetText->setInputMask("#99:99");
    FOffsetText->setMaximumWidth(80);
    auto* offsetRow = new QHBoxLayout;
    offsetRow->addWidget(FOffsetCode);
    offsetRow->addWidget(FOffsetText);
    offsetForm->addRow("UTC offset:", offsetRow);
    auto* fromComputer = new QPushButton("Get offset from computer");
    fromComputer->setObjectName("SentrelOffsetFromComputer");
    connect(fromComputer, &QPushButton::clicked, this, [this] { OffsetFromComputerClick(); });
    offsetForm->addRow("", fromComputer);
    advanced->addWidget(offset, 0, 1);

    auto* battery = new QGroupBox("Battery");
    auto* batteryForm = Form(battery);
    batteryForm->addRow("Voltage:", Field("Voltage"));
    FExpiry = new QLineEdit;
    FExpiry->setObjectName("SentrelBatteryExpiry");
    // In an input mask 9 requires a digit and 0 merely permits one, so the part after the slash
    // may stay incomplete.
    FExpiry->setInputMask("99/00");
    batteryForm->addRow("Expiry (MM/DD):", FExpiry);
    FWarnExpired = new QCheckBox("Warn when expired");
    FWarnExpired->setObjectName("SentrelWarnExpired");
    batteryForm->addRow("", FWarnExpired);
    advanced->addWidget(battery, 1, 0);

    auto* unit = new QGroupBox("Unit info");
    auto* unitForm = Form(unit);
    FSerial = new QLineEdit;
    FSerial->setObjectName("SentrelSerial");
    FCalibrated = new QLineEdit;
    FCalibrated->setObjectName("SentrelCalibrated");
    FCalibrated->setInputMask("99/99");
    FCalExpires = new QCheckBox("Expires");
    FCalExpires->setObjectName("SentrelCalExpires");
    unitForm->addRow("S/N:", FSerial);
    unitForm->addRow("Calibrated On  (MM/YY):", FCalibrated);
    unitForm->addRow("", FCalExpires);
    advanced->addWidget(unit, 1, 1);

    auto* set = new QPushButton("Set");
    set->setObjectName("SentrelAdvancedSet");
    set->setToolTip("Writes the sensor format into the logger's notepad");
    connect(set, &QPushButton::clicked, this, [this] { AdvancedSetClick(); });
    advanced->addWidget(set, 2, 0, 1, 2, Qt::AlignLeft);
    advanced->setColumnStretch(2, 1);
    top->addWidget(FAdvanced);
    FAdvanced->hide();

    // Connected after the fields are built, so that filling them in above does not run
    // FormatEdited.
    for (QLineEdit* e : {FLat, FLong, FElev, FExpiry, FSerial, FCalibrated})
        connect(e, &QLineEdit::textEdited, this, [this] { FormatEdited(); });
    for (QCheckBox* c : {FWarnExpired, FCalExpires}) connect(c, &QCheckBox::toggled, this, [this] { FormatEdited(); });
    // The code and the text are two views of one offset, and a change to either sets the other.
    // FormatEdited reads the code, so both handlers bring it up to date before calling.
    connect(FOffsetCode, &QSpinBox::valueChanged, this, [this](int code) {
        if (FFilling) return;
        const QSignalBlocker block(FOffsetText);
        FOffsetText->setText(Q(GetUTCOffsetStringFromValue(code)));
        FormatEdited();
    });
    connect(FOffsetText, &QLineEdit::textEdited, this, [this](const QString& text) {
        // Without the blocker, setting the code would fire its valueChanged handler, which
        // rewrites the text while the user is still typing it.
        const QSignalBlocker block(FOffsetCode);
        FOffsetCode->setValue(GetUTCOffsetValueFromTextString(text.toStdString()));
        FormatEdited();
    });

    // ---- Logger Data and Current Readings --------------------------------------------
    auto buttons = [&](const QString& title, bool readings) {
        // One builder serves both rows; `readings` picks the set of buttons. The click handlers
        // capture `this` and not the lambda's local variables, because they run long after the
        // constructor has returned.
        auto* box = new QGroupBox(title);
        auto* row = new QHBoxLayout(box);
        const QString chart = "chart page (charts, opening and saving data)";
        const QString monitor = "monitor page (live readings)";
        if (!readings) {
            auto* clear = new QPushButton("Clear");
            clear->setObjectName("SentrelDataClear");
            // This button is not made by PageButton because it also empties the site's Prn and Raw
            // files. It is disabled without a main window or the chart page's action, so the
            // handler can use FWindow unchecked.
            const bool chartPage = FWindow && FWindow->HasPageAction("ChartTabSheet", "Clear");
            clear->setEnabled(chartPage);
            if (!chartPage) clear->setToolTip(NotYet(chart));
            connect(clear, &QPushButton::clicked, this, [this] {
                FWindow->RunPageAction("ChartTabSheet", "Clear");
                FServices.Site.Files.Prn.Clear();
                FServices.Site.Files.Raw.Clear();
            });
            row->addWidget(clear);
            row->addWidget(PageButton("Open", "ChartTabSheet", "Open", chart));
            row->addWidget(PageButton("Save", "ChartTabSheet", "Save", chart));
            row->addWidget(PageButton("Open in spreadsheet", "ChartTabSheet", "Spreadsheet", "chart export to a spreadsheet"));
            row->addWidget(PageButton("Print", "ChartTabSheet", "Print", "chart printing"));
            row->addWidget(PageButton("Copy", "ChartTabSheet", "Copy", "chart copy to the clipboard"));
            row->addWidget(PageButton("Update", "SensorFmtTabSheet", "DownloadMonitoring", monitor));
        } else {
            row->addWidget(PageButton("Clear", "SensorFmtTabSheet", "ClearReadings", monitor));
            auto* open = new QPushButton("Open");
            open->setObjectName("SentrelReadingsOpen");
            connect(open, &QPushButton::clicked, this, [this] {
                const QString folder = Q(FServices.Projects.Environment().MyLoggerDataFolder().string());
                // Cancelling gives an empty list, so nothing is loaded. Several chosen files are
                // loaded one after another.
                const QStringList files = QFileDialog::getOpenFileNames(
                    FServices.Window, "Open", folder,
                    "Processed Data File (*.prn);;Comma Separated Values (*.csv);;All files (*)");
                for (const QString& f : files)
                    if (FWindow) FWindow->LoadVestrelFile(f.toStdString(), "");
            });
            row->addWidget(open);
            // The action name is the caption with a prefix, spaces included: "Open in spreadsheet"
            // asks for "ReadingsOpen in spreadsheet". Changing a caption therefore changes which
            // action is looked up.
            for (const char* caption : {"Save", "Open in spreadsheet", "Print", "Copy"})
                row->addWidget(PageButton(caption, "SensorFmtTabSheet", std::string("Readings") + caption, monitor));
            row->addWidget(PageButton("Update", "SensorFmtTabSheet", "Monitoring", monitor));
        }
        row->addStretch(1);
        return box;
    };
    top->addWidget(buttons("Logger Data", false));
    top->addWidget(buttons("Current Readings", true));
    top->addStretch(1);

    // The page polls for changes made elsewhere instead of being told of them. The timer is a
    // child of the page and ends with it.
    FRefresh = new QTimer(this);
    FRefresh->setInterval(1000);
    connect(FRefresh, &QTimer::timeout, this, [this] { Refresh(); });
    FRefresh->start();
    TakeFromProgrammingPage();
    // Fills the page now, so that it does not wait a second for the first timer tick.
    Refresh();
}

QLabel* TSentrelPage::Field(const QString& name) {
    auto* label = new QLabel("???");
    label->setObjectName("Sentrel" + name);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    FFields[name] = label;
    return label;
}

// Uses find because indexing would insert an entry for an unknown name, which a const method
// cannot do; such a name gives an empty string.
QString TSentrelPage::FieldText(const QString& name) const {
    auto it = FFields.find(name);
    return it == FFields.end() ? QString() : it->second->text();
}

// Makes a button that runs an action of another page. Whether that action exists is asked once,
// here, so the other page must have offered it before this one is built; otherwise the button
// stays disabled and its tooltip names what is needed.
QPushButton* TSentrelPage::PageButton(const QString& caption, const QString& pageId, const std::string& action,
                                      const QString& what) {
    auto* b = new QPushButton(caption);
    b->setObjectName(QString("Sentrel_%1_%2").arg(pageId, QString::fromStdString(action)));
    if (FWindow && FWindow->HasPageAction(pageId, action)) {
        // The page and action names are captured by value, as the click comes after this method
        // has returned.
        connect(b, &QPushButton::clicked, this, [this, pageId, action] { FWindow->RunPageAction(pageId, action); });
    } else {
        b->setEnabled(false);
        b->setToolTip(NotYet(what));
    }
    return b;
}

// Writes the five mirrored fields into the setup page's model and has that page redraw itself. The
// FFilling check matters while TakeFromProgrammingPage runs: its first setValue would otherwise
// call this method and write the old description and rates over the ones about to be read.
void TSentrelPage::CopyToProgrammingPage() {
    if (FFilling || !FSetup) return;
    TSetupPage& p = FSetup->EditPage();
    p.LoggerNumber = FSiteNumber->value();
    p.Description = FDescription->text().toStdString();
    p.RateHour = FRate[0]->value();
    p.RateMin = FRate[1]->value();
    p.RateSec = FRate[2]->value();
    FSetup->ShowPage();
}

void TSentrelPage::TakeFromProgrammingPage() {
    if (!FSetup) return;
    // Not while the user types into one of the fields.
    QWidget* focus = QApplication::focusWidget();
    // The test covers whatever child has the focus, so a button clicked on this page holds the
    // update back too, until the focus moves elsewhere.
    if (focus && isAncestorOf(focus)) return;
    const TSetupPage& p = FSetup->Page();
    FFilling = true;
    FSiteNumber->setValue(p.LoggerNumber);
    // Setting the text drops the selection and the undo history, so it is done only when the
    // description differs and not on each tick.
    if (FDescription->text().toStdString() != p.Description) FDescription->setText(Q(p.Description));
    FRate[0]->setValue(p.RateHour);
    FRate[1]->setValue(p.RateMin);
    FRate[2]->setValue(p.RateSec);
    // Must be reset on the way out, or later edits would no longer reach the setup page or
    // FFormat.
    FFilling = false;
}

// Runs on each timer tick, and directly when a caller cannot wait for one. The clock texts are
// copied in any case, while memory, fill date and voltage wait until a status has been read and
// keep their last text until then.
void TSentrelPage::Refresh() {
    TakeFromProgrammingPage();
    if (!FStatus) return;
    const TStatusPage& p = FStatus->Model().Page();
    FFields["LoggerTime"]->setText(Q(p.LoggerTimeText));
    FFields["LoggerDate"]->setText(Q(p.LoggerDateText));
    if (!p.StatusRead) return;
    FPercentGauge->setValue(p.Memory.Percent);
    FFields["PercentFull"]->setText(Q(p.Memory.PercentLabel));
    FFields["DateFull"]->setText(Q(p.Fill.FillDateText));
    FFields["Voltage"]->setText(Q(p.MainBattery.PageText));
}

// Rebuilds the format from all the Advanced fields, whichever of them changed, so one handler
// serves them all. Location text that is no number is stored as NaN.
void TSentrelPage::FormatEdited() {
    if (FFilling) return;
    FFormat.Latitude = NumberOrNaN(FLat->text());
    FFormat.Longitude = NumberOrNaN(FLong->text());
    FFormat.Elevation = NumberOrNaN(FElev->text());
    FFormat.UTCTimeOffset = GetUTCOffsetStringFromValue(FOffsetCode->value());
    // With no offset chosen the format holds an empty string, in place of the text that the
    // conversion gives for that code.
    if (FOffsetCode->value() == NoUTCOffset) FFormat.UTCTimeOffset.clear();
    FFormat.MainBatteryExpiry = FilterMonthYearString(FExpiry->text().toStdString());
    FFormat.MainBatteryExpires = FWarnExpired->isChecked();
    FFormat.LoggerSerialNumber = FSerial->text().trimmed().toStdString();
    // The calibration date only when it is a month and a year.
    const std::string calibrated = FCalibrated->text().toStdString();
    // While the date is incomplete or no valid month and year, the format keeps the date it had
    // before.
    if (TwoDigitMonthYearIsOk(calibrated) && !FilterMonthYearString(calibrated).empty())
        FFormat.CalibrationDate = FilterMonthYearString(calibrated);
    FFormat.CalibrationExpires = FCalExpires->isChecked();
}

void TSentrelPage::OffsetFromComputerClick() {
    const int seconds = QDateTime::currentDateTime().offsetFromUtc();
    // One step is a quarter of an hour, 900 seconds, and 127 stands for no difference from UTC.
    // Two hours ahead gives 127 + 7200 / 900 = 135, five hours behind gives 127 - 20 = 107. The
    // offset is the one in force now, summer time included. Setting the code also updates the text
    // and the format through its valueChanged handler.
    FOffsetCode->setValue(127 + seconds / 900);
}

// Serves both the button and callers in code. The button is brought into step with its signals
// blocked, so that its toggled signal does not call back in here.
void TSentrelPage::SetAdvancedShown(bool shown) {
    FAdvanced->setVisible(shown);
    const QSignalBlocker block(FAdvancedButton);
    FAdvancedButton->setChecked(shown);
}

// Asks whether the group would show if the page did, so the answer is right even while another
// page is in front; isVisible would say no then.
bool TSentrelPage::AdvancedShown() const { return FAdvanced->isVisibleTo(this); }

// Without a setup page this returns false and programs nothing.
bool TSentrelPage::ProgramClick() { return FSetup && FSetup->ProgramClick(); }

// Starts a job that restarts the logger, clears the chart and downloads the site. It returns false
// at once when no request can be made or the worker is busy; otherwise the result is whether the
// job was taken on.
bool TSentrelPage::RestartClick() {
    if (!FServices.Request || FServices.Worker.Busy()) return false;
    // The page may be destroyed while the job runs. A QPointer becomes null in that case, where a
    // plain `this` would be left dangling.
    QPointer<TSentrelPage> self(this);
    return FServices.Worker.RunOnLink("Restarting the logger", FServices.Request(), [self](TSiteVisitController& visit) {
        TLoggerCommandOperations ops(OperationContext(visit));
        // A failed restart ends the job here, before the chart is cleared, so the data on display
        // stays.
        if (!ops.RestartDatalogger()) return false;
        // The window starts afresh with the restarted logger's data.
        QMetaObject::invokeMethod(
            qApp,
            [self] {
                // Queued to the application object, this runs in its event loop, so the job itself
                // does not touch widgets. The page is checked at that point because it may have
                // gone in the meantime.
                if (self && self->FWindow) self->FWindow->RunPageAction("ChartTabSheet", "Clear");
            },
            Qt::QueuedConnection);
        // The header read earlier describes the logger before its restart, so it is emptied ahead
        // of the download.
        visit.Context().Site.Logger.StatusLoggerHeader = {};
        return visit.DownloadSiteFromLogger(20, 80);
    });
}

bool TSentrelPage::AdvancedSetClick() {
    if (!FServices.Request || FServices.Worker.Busy()) return false;
    // Values that code put into the line edits send no textEdited signal, so the fields are read
    // once more before writing.
    FormatEdited();
    // The job gets its own copy, so edits made while it runs do not change what is being written.
    TOrmSensorFormat format = FFormat;
    return FServices.Worker.RunOnLink("Writing the sensor format", FServices.Request(),
                                      [format](TSiteVisitController& visit) mutable {
                                          TSensorNotepadOperations sensors(OperationContext(visit), format);
                                          return sensors.WriteSensorsToNotepad(0, 100, true);
                                      });
}

TPagePlug MakeSentrelPagePlug(TPageServices& services) {
    // When the window is no TMainWindow the cast gives null, and the page then builds with its
    // page buttons disabled.
    auto* window = dynamic_cast<TMainWindow*>(services.Window);
    auto* page = new TSentrelPage(services, window);
    TPagePlug plug;
    plug.Widget = page;
    // The actions hold a plain pointer to the page, so they must not be run once the widget has
    // been destroyed.
    plug.Actions["Program"] = [page] { page->ProgramClick(); };
    plug.Actions["Restart"] = [page] { page->RestartClick(); };
    return plug;
}

// Draws the page with its Advanced part open. The caller's `showRead` must put a status into the
// status page first, because Refresh copies from there. Without a Sentrel page in the window no
// picture is made.
void DrawSentrelPage(TMainWindow& window, const std::function<void(QWidget&, const std::string&)>& save,
                     const std::function<void()>& showRead) {
    auto* page = window.findChild<TSentrelPage*>();
    if (!page) return;
    window.ShowPage("SentrelTabSheet");
    showRead();
    // Called directly so that the picture shows the new reading without waiting for the timer.
    page->Refresh();
    page->SetAdvancedShown(true);
    save(window, "sentrel-page-advanced");
    // Closes the Advanced part again, so the window goes back to the caller with that part hidden.
    page->SetAdvancedShown(false);
}
