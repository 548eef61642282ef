/*
 * Shows a sensor calibration wizard as a dialog and feeds it live logger readings. The wizard
 * object holds the state: TakeEdits copies the two typed texts into it, an operation changes it,
 * and ShowWizard draws it back, so a redraw without TakeEdits first replaces what the user typed.
 * Readings come from a job on the logger worker, which posts each header to the GUI thread, where
 * ShowHeader passes it to the wizard. FShowing marks changes made by the code, so that the signal
 * handlers ignore them. A shared stop source ends the job.
 */
#include "SetValueWizardDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <exception>

#include "MainWindow.h"
#include "operations/WizardLiveReadings.h"
#include "visit/SiteVisitController.h"

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

const char* const PulsedText = "PULSED";
const char* const SensorsOnText = "Sen. ON";

}  // namespace

// Builds the widgets first and connects the signals afterwards, so filling the channel list here
// reaches no handler. The worker and the request function may be null; StartReadings then refuses,
// and the rest of the window still works.
TSetValueWizardDialog::TSetValueWizardDialog(TWizardKind kind, TLoggerWorker* worker,
                                             std::function<TWorkerRequest()> request, TMessageSink& messages,
                                             QWidget* parent)
    : QDialog(parent), FWizard(kind), FWorker(worker), FRequest(std::move(request)), FMessages(messages) {
    const TWizardLayout& layout = FWizard.Layout();
    setObjectName(kind == wkInvertAndSetValue ? "LevelWizardForm" : "SetValueWizardForm");
    setWindowTitle(layout.Title);
    auto* top = new QVBoxLayout(this);

    auto* choice = new QHBoxLayout;
    choice->addWidget(new QLabel("Sensor:", this));
    FSensors = new QComboBox(this);
    FSensors->setObjectName("SensorList");
    FSensors->setMinimumWidth(180);
    choice->addWidget(FSensors, 1);
    choice->addWidget(new QLabel("on channel:", this));
    FChannels = new QComboBox(this);
    FChannels->setObjectName("ChannelList");
    // Item index i stands for channel i + 1; the handler below and ShowWizard convert with the
    // same offset of one.
    for (int n = 1; n <= layout.ChannelCount; ++n) FChannels->addItem(QString::number(n));
    choice->addWidget(FChannels);
    top->addLayout(choice);

    FGetReading = new QCheckBox("Get reading from datalogger", this);
    FGetReading->setObjectName("GetReading");
    top->addWidget(FGetReading);

    auto* middle = new QHBoxLayout;
    auto* gaugeColumn = new QVBoxLayout;
    FGauge = new QProgressBar(this);
    FGauge->setObjectName("VoltageGauge");
    FGauge->setOrientation(Qt::Vertical);
    FGauge->setTextVisible(false);
    // A starting range only: ShowHeader sets the range again from each reading it draws.
    FGauge->setRange(0, 2500);
    FGauge->setValue(0);
    FGauge->setMinimumHeight(160);
    auto* gaugeRow = new QHBoxLayout;
    gaugeRow->addWidget(new QLabel(layout.GaugeLabel, this), 0, Qt::AlignBottom);
    gaugeRow->addWidget(FGauge);
    gaugeColumn->addLayout(gaugeRow);
    FDisabled = new QLabel("Ch Disabled", this);
    FDisabled->setObjectName("ChDisabled");
    FDisabled->setStyleSheet("color:#d01010; font-weight:bold;");
    FDisabled->hide();
    gaugeColumn->addWidget(FDisabled);
    FAux = new QLabel(PulsedText, this);
    FAux->setObjectName("AuxStatus");
    FAux->setAlignment(Qt::AlignCenter);
    FAux->setMinimumWidth(70);
    gaugeColumn->addWidget(FAux);
    middle->addLayout(gaugeColumn);

    auto* edits = new QGridLayout;
    FReading = new QLineEdit("0", this);
    FReading->setObjectName("CurrentSensorReading");
    FValue = new QLineEdit("0", this);
    FValue->setObjectName("ValueToSet");
    FReadingUnit = new QLabel(this);
    FValueUnit = new QLabel(this);
    edits->addWidget(new QLabel("Current sensor reading", this), 0, 0);
    edits->addWidget(FReading, 0, 1);
    edits->addWidget(FReadingUnit, 0, 2);
    edits->addWidget(new QLabel("Value to set", this), 1, 0);
    edits->addWidget(FValue, 1, 1);
    edits->addWidget(FValueUnit, 1, 2);
    FAverage = new QCheckBox("Average Readings", this);
    FAverage->setObjectName("AverageReadings");
    edits->addWidget(FAverage, 2, 0, 1, 3);
    FList = new QListWidget(this);
    FList->setObjectName("ReadingsList");
    FClear = new QPushButton("Clear", this);
    FClear->setObjectName("ClearReadings");
    edits->addWidget(FList, 3, 0, 1, 2);
    edits->addWidget(FClear, 3, 2, Qt::AlignTop);
    edits->setRowStretch(3, 1);
    middle->addLayout(edits, 1);
    top->addLayout(middle, 1);

    auto* buttons = new QHBoxLayout;
    FGenerate = new QPushButton("Generate New Sensor File", this);
    FGenerate->setObjectName("GenerateNewSensorFile");
    auto* close = new QPushButton("Close", this);
    buttons->addStretch();
    buttons->addWidget(FGenerate);
    buttons->addWidget(close);
    top->addLayout(buttons);

    // While it runs, the timer flips the label between red and plain every 500 ms, so one full
    // blink takes a second. The style sheet itself is the state, which is why the text must match
    // exactly.
    FAuxTimer = new QTimer(this);
    FAuxTimer->setInterval(500);
    connect(FAuxTimer, &QTimer::timeout, this, [this] {
        static const QString red = "color:white; background:#d01010;";
        FAux->setStyleSheet(FAux->styleSheet() == red ? QString() : red);
    });
    // The activated signal comes only from a choice by the user, so refilling the list in Activate
    // doesn't load a sensor again.
    connect(FSensors, &QComboBox::activated, this, [this](int i) { SensorChosen(i); });
    // This signal also fires when ShowWizard sets the index, hence the FShowing test. Choosing
    // index 2 stores channel 3.
    connect(FChannels, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (!FShowing) FWizard.DefaultChannel = i + 1;
    });
    // Ticking starts the job and unticking asks it to stop. If the start is refused, the tick is
    // taken back under FShowing, so that this second toggle isn't handled as a stop.
    connect(FGetReading, &QCheckBox::toggled, this, [this](bool on) {
        if (FShowing) return;
        if (on) {
            if (!StartReadings()) {
                FShowing = true;
                FGetReading->setChecked(false);
                FShowing = false;
            }
        } else {
            StopReadings();
        }
    });
    connect(FAverage, &QCheckBox::toggled, this, [this](bool on) { SetAverageReadings(on); });
    // The edits are taken first because ShowWizard writes both texts back from the wizard.
    connect(FClear, &QPushButton::clicked, this, [this] {
        TakeEdits();
        FWizard.ClearReadings();
        ShowWizard();
    });
    connect(FGenerate, &QPushButton::clicked, this, [this] { GenerateNewSensorFile(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // Makes the first draw: with no sensor loaded yet, it hides the readings list and its Clear
    // button.
    SetAverageReadings(false);
}

// Asks the job to stop but doesn't wait for it. The job owns a share of the stop source and
// reaches the dialog only through a QPointer, which is null by the time a late event runs.
TSetValueWizardDialog::~TSetValueWizardDialog() { StopReadings(); }

// The channel is clamped to the layout's range, so 0 becomes 1 and a number above ChannelCount
// becomes the last channel. When the wizard refuses the sensor, the error is shown and the widgets
// stay as they were.
bool TSetValueWizardDialog::Activate(const std::filesystem::path& projectFolder, const std::string& sensor,
                                     int channel) {
    std::string error;
    if (!FWizard.Activate(projectFolder, sensor, std::clamp(channel, 1, FWizard.Layout().ChannelCount), error)) {
        FMessages.DisplayError(error);
        return false;
    }
    FShowing = true;
    FSensors->clear();
    for (const std::string& name : TSetValueWizard::SensorNames(projectFolder)) FSensors->addItem(Q(name));
    FSensors->setCurrentText(Q(sensor));
    FShowing = false;
    ShowWizard();
    return true;
}

// Draws the wizard's state into the widgets. FShowing is held throughout because setCurrentIndex
// and setChecked emit the signals that would otherwise write back into the wizard halfway through
// the drawing.
void TSetValueWizardDialog::ShowWizard() {
    FShowing = true;
    FChannels->setCurrentIndex(FWizard.DefaultChannel - 1);
    FReading->setText(Q(FWizard.CurrentReadingText));
    FValue->setText(Q(FWizard.ValueToSetText));
    FReadingUnit->setText(Q(FWizard.UnitLabel()));
    FValueUnit->setText(Q(FWizard.UnitLabel()));
    FAverage->setChecked(FWizard.AverageReadings);
    FList->setVisible(FWizard.AverageReadings);
    FClear->setVisible(FWizard.AverageReadings);
    FList->clear();
    for (const std::string& r : FWizard.Readings) FList->addItem(Q(r));
    FList->scrollToBottom();
    FShowing = false;
}

// Stores the raw texts without checking them; GenerateNewSensorFile is where a text that isn't a
// number gets reported.
void TSetValueWizardDialog::TakeEdits() {
    FWizard.CurrentReadingText = FReading->text().toStdString();
    FWizard.ValueToSetText = FValue->text().toStdString();
}

// Returns during a redraw, because ShowWizard's own setChecked arrives here through the toggled
// signal.
void TSetValueWizardDialog::SetAverageReadings(bool on) {
    if (FShowing) return;
    TakeEdits();
    FWizard.AverageReadings = on;
    ShowWizard();
}

// The list was filled when the project was activated, so the file is looked up again now; if it
// has gone, the wizard keeps its present sensor. The name is a copy, since Activate clears the
// list it came from.
void TSetValueWizardDialog::SensorChosen(int index) {
    if (index < 0) return;
    const std::string name = FSensors->itemText(index).toStdString();
    const std::filesystem::path file = TSetValueWizard::SensorFile(FWizard.ActiveProjectPath, name);
    if (!std::filesystem::is_regular_file(file)) {
        FMessages.DisplayError(CouldNotFindSensorText(file));
        return;
    }
    // The chosen sensor becomes the working copy.
    Activate(FWizard.ActiveProjectPath, name, FWizard.DefaultChannel);
}

// Runs on the GUI thread for one header. TakeEdits comes before Tick so that the wizard works with
// what is typed now, and the closing ShowWizard doesn't undo it.
void TSetValueWizardDialog::ShowHeader(const TKB16DecodedPrimaryHeader& header) {
    TakeEdits();
    const TWizardReading r = FWizard.Tick(header);
    if (r.AuxOn) {
        // Starting an active timer restarts its interval, so headers arriving faster than every
        // 500 ms would keep it from ever firing.
        if (!FAuxTimer->isActive()) FAuxTimer->start();
        FAux->setText(SensorsOnText);
    } else {
        FAuxTimer->stop();
        FAux->setText(PulsedText);
        // The timer may have stopped in its red half, so the colour is removed explicitly.
        FAux->setStyleSheet(QString());
    }
    // A header from another bank says nothing about the chosen channel: only the label above is
    // updated, while the gauge, the edits and the disabled mark keep their last state.
    if (!r.SameBank) return;
    FDisabled->setVisible(r.ChannelDisabled);
    if (r.ChannelDisabled) return;
    FGauge->setRange(0, r.GaugeMax);
    // A position outside the range is held at its end, because QProgressBar ignores a value it
    // can't show. With a maximum of 2500, a position of 2600 is drawn as 2500.
    FGauge->setValue(std::clamp(r.GaugePosition, 0, r.GaugeMax));
    FGauge->setToolTip(QString::number(r.Volts, 'f', 4) + " V");
    ShowWizard();
}

// Returns true when the job is running or was accepted, not when a reading has arrived. It refuses
// without a worker or request function, or while the worker is busy.
bool TSetValueWizardDialog::StartReadings() {
    if (FRunning) return true;
    if (!FWorker || !FRequest || FWorker->Busy()) return false;
    // Shared by the dialog and the job, so either may go first without leaving the other a
    // dangling source.
    auto stop = std::make_shared<std::stop_source>();
    QPointer<TSetValueWizardDialog> self(this);
    const bool started = FWorker->RunOnLink(
        "Getting reading from datalogger", FRequest(),
        [self, stop](TSiteVisitController& visit) {
            // This part runs on the worker thread. It must not touch widgets, so each header is
            // copied into an event for the GUI thread, and the QPointer is tested only there.
            // Returning false from the callback ends the loop once a stop is requested.
            const int r = RunWizardReadings(visit.Context().Logger, stop->get_token(),
                                            [self, stop](const TKB16DecodedPrimaryHeader& h) {
                                                QMetaObject::invokeMethod(
                                                    qApp, [self, h] { if (self) self->ShowHeader(h); },
                                                    Qt::QueuedConnection);
                                                return !stop->stop_requested();
                                            });
            // Stopping by the user comes back as crCancelled and is no error to report.
            if (r != crOK && r != crCancelled) visit.Context().Messages.DisplayComError(WizardReadingFailedText);
            // Posted after the last header, so the GUI thread handles the end after all readings,
            // even after a failure.
            QMetaObject::invokeMethod(qApp, [self] { if (self) self->ReadingsEnded(); }, Qt::QueuedConnection);
            return r == crOK;
        },
        false);
    if (!started) return false;
    // Setting these after the start is in time even for a job that ends at once, since
    // ReadingsEnded waits in this thread's event queue.
    FStop = stop;
    FRunning = true;
    return true;
}

// Only requests the stop. FRunning stays true until ReadingsEnded arrives.
void TSetValueWizardDialog::StopReadings() {
    if (FStop) FStop->request_stop();
}

// Unticks the box under FShowing, whether the user stopped the readings or the link failed.
void TSetValueWizardDialog::ReadingsEnded() {
    FRunning = false;
    FStop.reset();
    FShowing = true;
    FGetReading->setChecked(false);
    FShowing = false;
    ClearGauge();
}

void TSetValueWizardDialog::ClearGauge() {
    FAuxTimer->stop();
    FAux->setText(PulsedText);
    FAux->setStyleSheet(QString());
    FDisabled->hide();
}

// Building the sensor once as a trial makes a bad number show up before the user is asked for a
// file name; its result is dropped. Returns false for a bad number, a cancelled dialog or a failed
// write, and only the cancel shows no message.
bool TSetValueWizardDialog::GenerateNewSensorFile(const QString& chosenFile) {
    TakeEdits();
    // The edits are numbers before anything is asked.
    try {
        (void)FWizard.NewSensor();
    } catch (const std::exception& e) {
        FMessages.DisplayError(e.what());
        return false;
    }
    QString file = chosenFile;
    if (file.isEmpty()) {
        QFileDialog dialog(this, "Save new sensor file as");
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix("sen");
        dialog.setNameFilters({"Datalogger Configuration Files (*.sen)",
                               "Excel Compatible Comma Seperated Variable Files (*.csv)"});
        dialog.setDirectory(Q(FWizard.ProposedFileName().parent_path().string()));
        dialog.selectFile(Q(FWizard.ProposedFileName().filename().string()));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
        file = dialog.selectedFiles().front();
    }
    std::string error;
    if (!FWizard.GenerateNewSensorFile(file.toStdString(), error)) {
        FMessages.DisplayError(error);
        return false;
    }
    return true;
}

// QDialog sends accept, reject and the window's close button through here, so this one override
// covers every way of closing.
void TSetValueWizardDialog::done(int result) {
    StopReadings();
    QDialog::done(result);
}

// The request is passed as a function, so every start of readings asks the window for a fresh one.
void ShowSetValueWizard(TMainWindow& window, TWizardKind kind) {
    const std::filesystem::path project = window.Projects().ActiveProjectPath;
    const auto names = TSetValueWizard::SensorNames(project);
    if (names.empty()) {
        window.Messages().DisplayError("There are no sensor files in " +
                                       (project / "SEN").string());
        return;
    }
    TSetValueWizardDialog dialog(kind, &window.Worker(), [&window] { return window.WorkerRequest(); },
                                 window.Messages(), &window);
    if (!dialog.Activate(project, names.front(), 1)) return;
    dialog.exec();
}

// Without a worker this dialog can't start live readings; the headers below are handed to
// ShowHeader directly.
std::unique_ptr<TSetValueWizardDialog> SampleSetValueWizard(TMainWindow& window, TWizardKind kind) {
    const std::filesystem::path project = window.Projects().ActiveProjectPath;
    const auto names = TSetValueWizard::SensorNames(project);
    if (names.empty()) return nullptr;
    auto dialog = std::make_unique<TSetValueWizardDialog>(kind, nullptr, nullptr, window.Messages(), &window);
    if (!dialog->Activate(project, names.front(), 3)) return nullptr;
    dialog->SetAverageReadings(true);
    // The text reaches the wizard with the TakeEdits at the start of the first ShowHeader, so it
    // must be set before the loop.
    dialog->findChild<QLineEdit*>("ValueToSet")->setText("12.5");
    TKB16DecodedPrimaryHeader header;
    header.AnalogActive[3] = true;
    for (double volts : {1.2031, 1.2047, 1.2039}) {
        header.AnalogReading[3] = volts;
        dialog->ShowHeader(header);
    }
    dialog->show();
    dialog->adjustSize();
    return dialog;
}
