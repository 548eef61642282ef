/*
 * Lets the user calibrate sensors against live readings, either one point at a time for a single
 * sensor or for a whole group described by a format file. Both jobs go to the worker as a function
 * that holds shared or copied data and a guarded pointer to the dialog, and posts its results back
 * through the application's event loop, where the widgets are updated. FRunning and FStop are
 * shared by the two jobs, so one runs at a time and one stop request serves either. A voltage
 * point is written to the sensor file at once, while a group result replaces FFormat when the run
 * succeeds and is then offered for saving.
 */
#include "CalibrateSensorDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "MainWindow.h"
#include "operations/SetValueWizard.h"
#include "util/NumberText.h"
#include "util/StringUtils.h"
#include "visit/SiteVisitController.h"

namespace fs = std::filesystem;

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The format files of the project's FMT folder, sorted.
QStringList FormatFiles(const fs::path& project) {
    QStringList names;
    std::error_code ec;
    // With ec given, a missing FMT folder yields an empty list instead of an exception.
    for (const auto& entry : fs::directory_iterator(project / "FMT", ec))
        if (entry.is_regular_file() && SameText(entry.path().extension().string(), ".sff"))
            names << Q(entry.path().filename().string());
    names.sort(Qt::CaseInsensitive);
    return names;
}

TLoggerOperationContext ContextOf(TSiteVisitController& visit) {
    return {visit.Context().Logger, visit.Context().Prompt, visit.Context().Messages, {}, {}};
}

}  // namespace

// The worker and the request function may be null: the dialog then opens and shows files, but both
// start methods refuse. The message sink is kept by reference and has to outlive the dialog.
TCalibrateSensorDialog::TCalibrateSensorDialog(const fs::path& projectFolder, TLoggerWorker* worker,
                                               std::function<TWorkerRequest()> request, TMessageSink& messages,
                                               QWidget* parent)
    : QDialog(parent), FProject(projectFolder), FWorker(worker), FRequest(std::move(request)), FMessages(messages) {
    setObjectName("CalibrateSensorForm");
    setWindowTitle("Calibrate Sensor");
    auto* top = new QHBoxLayout(this);

    // ---- live voltage ----
    auto* live = new QGroupBox("Voltage readings for new points", this);
    auto* liveLayout = new QVBoxLayout(live);
    auto* choice = new QFormLayout;
    FSensors = new QComboBox(live);
    FSensors->setObjectName("SensorList");
    FSensors->setMinimumWidth(160);
    for (const std::string& name : TSetValueWizard::SensorNames(FProject)) FSensors->addItem(Q(name));
    choice->addRow("Sensor:", FSensors);
    FChannel = new QSpinBox(live);
    FChannel->setObjectName("SensorChannel");
    FChannel->setRange(1, 24);
    choice->addRow("Channel the sensor is on", FChannel);
    liveLayout->addLayout(choice);
    FEnabled = new QCheckBox("Enabled (Take voltage readings from datalogger)", live);
    FEnabled->setObjectName("TakeVoltageReadings");
    liveLayout->addWidget(FEnabled);
    auto* gaugeRow = new QHBoxLayout;
    FGauge = new QProgressBar(live);
    FGauge->setObjectName("VoltageGauge");
    FGauge->setOrientation(Qt::Vertical);
    FGauge->setTextVisible(false);
    // The scale is in millivolts; ShowVoltage replaces this starting range with the one that comes
    // with each reading.
    FGauge->setRange(0, 2500);
    FGauge->setMinimumHeight(140);
    gaugeRow->addWidget(FGauge);
    auto* readout = new QVBoxLayout;
    FVoltage = new QLabel("-.-----", live);
    FVoltage->setObjectName("LiveVoltage");
    FVoltage->setStyleSheet("font-size:16pt; font-weight:bold;");
    readout->addWidget(FVoltage);
    readout->addWidget(new QLabel("Volts", live));
    readout->addStretch();
    auto* valueRow = new QHBoxLayout;
    valueRow->addWidget(new QLabel("Value:", live));
    FValue = new QLineEdit(live);
    FValue->setObjectName("PointValue");
    valueRow->addWidget(FValue);
    readout->addLayout(valueRow);
    FLoadPair = new QPushButton("Load voltage unit pairs into table", live);
    FLoadPair->setObjectName("LoadVoltageUnitPair");
    readout->addWidget(FLoadPair);
    gaugeRow->addLayout(readout, 1);
    liveLayout->addLayout(gaugeRow);
    FPoints = new QListWidget(live);
    FPoints->setObjectName("VoltageUnitPairs");
    liveLayout->addWidget(FPoints, 1);
    top->addWidget(live);

    // ---- group calibration ----
    auto* group = new QGroupBox("Sensor group calibration", this);
    auto* groupLayout = new QVBoxLayout(group);
    auto* fields = new QFormLayout;
    FFormats = new QComboBox(group);
    FFormats->setObjectName("FormatList");
    FFormats->addItems(FormatFiles(FProject));
    fields->addRow("Sensor format:", FFormats);
    FGroup = new QLineEdit(group);
    FGroup->setObjectName("GroupName");
    fields->addRow("Group name:", FGroup);
    FReference = new QLineEdit(group);
    FReference->setObjectName("CalibrationReference");
    fields->addRow("Reference value:", FReference);
    auto* pages = new QHBoxLayout;
    FFirstPage = new QRadioButton("Channels 1-24", group);
    FFirstPage->setObjectName("FirstPage");
    FFirstPage->setChecked(true);
    auto* second = new QRadioButton("Channels 1-25", group);
    second->setObjectName("SecondPage");
    pages->addWidget(FFirstPage);
    pages->addWidget(second);
    fields->addRow("Sensors:", pages);
    groupLayout->addLayout(fields);
    auto* calRow = new QHBoxLayout;
    FCal = new QPushButton("Cal", group);
    FCal->setObjectName("GroupCal");
    calRow->addWidget(FCal);
    FRounds = new QProgressBar(group);
    FRounds->setObjectName("CalibrationRounds");
    // One step per read, the discarded ones included, because ShowRead sets the bar to the read's
    // number.
    FRounds->setRange(0, GroupCalibrationDiscardedReads + GroupCalibrationRounds);
    FRounds->setValue(0);
    FRounds->setFormat("%v of %m reads");
    calRow->addWidget(FRounds, 1);
    groupLayout->addLayout(calRow);
    FTable = new QTableWidget(FormatChannels, 3, group);
    FTable->setObjectName("GroupReadings");
    FTable->setHorizontalHeaderLabels({"Sensor", "Current reading", "Readings"});
    FTable->horizontalHeader()->setStretchLastSection(true);
    FTable->verticalHeader()->setDefaultSectionSize(20);
    FTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FTable->setMinimumWidth(340);
    // Every cell gets its item here, since LoadFormat, StartCalibration and ShowRead call
    // item()->setText without testing for null. Channels count from 1 and rows from 0, so channel
    // 1 is in row 0.
    for (int c = 1; c <= FormatChannels; ++c) {
        FTable->setVerticalHeaderItem(c - 1, new QTableWidgetItem(QString::number(c)));
        for (int col = 0; col < 3; ++col) FTable->setItem(c - 1, col, new QTableWidgetItem);
    }
    groupLayout->addWidget(FTable, 1);
    top->addWidget(group, 1);

    // Connected after both lists are filled, so filling them loads nothing; the first entries are
    // loaded by the direct calls below.
    connect(FSensors, &QComboBox::currentIndexChanged, this, [this] { SensorChosen(); });
    connect(FFormats, &QComboBox::currentIndexChanged, this, [this] { FormatChosen(); });
    connect(FEnabled, &QCheckBox::toggled, this, [this](bool on) {
        // When the start is refused the box is cleared again, which fires toggled(false);
        // StopVoltages then finds no stop source and does nothing.
        if (on && !FRunning && !StartVoltages()) FEnabled->setChecked(false);
        if (!on) StopVoltages();
    });
    connect(FLoadPair, &QPushButton::clicked, this, [this] { LoadVoltageUnitPair(); });
    connect(FCal, &QPushButton::clicked, this, [this] { StartCalibration(); });
    SensorChosen();
    FormatChosen();
    EnableButtons();
}

// The worker's function may outlive the dialog: it shares ownership of the stop source and tests
// its guarded pointer before each call back.
TCalibrateSensorDialog::~TCalibrateSensorDialog() { StopVoltages(); }

// ---- live voltage ----------------------------------------------------------------

void TCalibrateSensorDialog::SensorChosen() {
    // The old sensor is dropped before the new file is opened. If opening fails FSensorFile stays
    // empty, and LoadVoltageUnitPair then has nothing to write to.
    FPoints->clear();
    FSensorFile.clear();
    FSensor = TOrmSensor();
    if (FSensors->currentIndex() < 0) return;
    const fs::path file = TSetValueWizard::SensorFile(FProject, FSensors->currentText().toStdString());
    std::string error;
    if (!FSensor.OpenFile(file.string(), &error)) {
        FMessages.DisplayError(error);
        return;
    }
    FSensorFile = file;
    // A channel outside 1 to 24 in the file leaves the spin box as it was.
    if (FSensor.Channel >= 1 && FSensor.Channel <= 24) FChannel->setValue(FSensor.Channel);
    // Listing ends at the first slot that lacks its voltage or its value: with slots 0 and 1
    // filled and 2 open, two lines appear, whatever slot 3 holds.
    for (int i = 0; i <= MaxPoints && FSensor.xfilled[i] && FSensor.sfilled[i]; ++i)
        FPoints->addItem(Q(FloatToStrFixed(FSensor.x[i], 15, 5) + " V  =  " + FloatToStr(FSensor.s[i])));
}

bool TCalibrateSensorDialog::StartVoltages() {
    if (FRunning) return true;
    if (!FWorker || !FRequest || FWorker->Busy()) return false;
    // Shared between the dialog, which requests the stop, and the worker's function, which looks
    // for it, so neither depends on the other's lifetime.
    auto stop = std::make_shared<std::stop_source>();
    QPointer<TCalibrateSensorDialog> self(this);
    // Read here, before the job is handed over, so the worker's function needs no widget.
    const int channel = FChannel->value();
    const bool started = FWorker->RunOnLink(
        "Getting reading from datalogger", FRequest(),
        [self, stop, channel](TSiteVisitController& visit) {
            TLoggerOperationContext context = ContextOf(visit);
            const TCalibrationRunResult r =
                RunLiveVoltages(context, channel, stop->get_token(), [self, stop](const TLiveVoltage& v) {
                    // Posted to qApp and not to the dialog, which may be gone by the time the call
                    // is delivered; self is tested at delivery, in the event loop.
                    QMetaObject::invokeMethod(
                        qApp, [self, v] { if (self) self->ShowVoltage(v); }, Qt::QueuedConnection);
                    return !stop->stop_requested();
                });
            QMetaObject::invokeMethod(qApp, [self] { if (self) self->Ended(); }, Qt::QueuedConnection);
            // A cancelled run also returns true, so that stopping it does not count as a failure.
            return r.Ok() || r.Cancelled();
        },
        false);
    if (!started) return false;
    // Set once the worker has accepted the job; a refused start leaves the dialog idle with its
    // controls enabled.
    FStop = stop;
    FRunning = true;
    EnableButtons();
    return true;
}

// Asks for the stop without waiting. FRunning stays true until Ended or CalibrationEnded arrives.
// FStop belongs to whichever job is running, so this ends a group calibration too.
void TCalibrateSensorDialog::StopVoltages() {
    if (FStop) FStop->request_stop();
}

void TCalibrateSensorDialog::ShowVoltage(const TLiveVoltage& v) {
    if (!v.Shown) return;  // a header of the other bank: the last voltage stays
    // Kept as the voltage that LoadVoltageUnitPair pairs with the typed value.
    FLast = v;
    FVoltage->setText(Q(v.Text));
    FGauge->setRange(0, v.GaugeFullScale);
    // 1.20391 V becomes 1203 after the cast. The clamp matters because QProgressBar ignores a
    // value outside its range, which would leave the gauge at an old reading.
    FGauge->setValue(std::clamp(int(v.Volts * 1000), 0, v.GaugeFullScale));
    FGauge->setEnabled(!v.Inactive);
    EnableButtons();
}

// Adds the last shown voltage and the typed value as a point and saves the sensor file straight
// away. Returns false without a message when no voltage has been shown yet or no sensor is loaded.
bool TCalibrateSensorDialog::LoadVoltageUnitPair() {
    double value = 0;
    if (!TryStrToFloat(FValue->text().toStdString(), value)) {
        FMessages.DisplayError("\"" + FValue->text().toStdString() + "\" is not a valid floating point value");
        return false;
    }
    if (!FLast.Shown || FSensorFile.empty()) return false;
    if (!AddLivePoint(FSensor, FLast.Volts, value)) {
        FMessages.DisplayError("Every calibration point of the sensor is taken.");
        return false;
    }
    std::string error;
    if (!FSensor.SaveFile(FSensorFile.string(), &error)) {
        FMessages.DisplayError(error);
        // The point is already in FSensor but not in the file; reloading brings the sensor and the
        // list back to what is on disk.
        SensorChosen();
        return false;
    }
    FPoints->addItem(Q(FLast.Text + " V  =  " + FloatToStr(value)));
    return true;
}

// Reached by every end of a live run, whether stopped by the user or by itself, so the box has to
// be cleared here as well.
void TCalibrateSensorDialog::Ended() {
    FRunning = false;
    FStop.reset();
    // Keeps the clearing of the box from calling StopVoltages through its toggled signal.
    const QSignalBlocker block(FEnabled);
    FEnabled->setChecked(false);
    EnableButtons();
}

// ---- group calibration -----------------------------------------------------------

void TCalibrateSensorDialog::FormatChosen() {
    if (FFormats->currentIndex() < 0) return;
    LoadFormat(FProject / "FMT" / FFormats->currentText().toStdString());
}

bool TCalibrateSensorDialog::LoadFormat(const fs::path& file) {
    // Loaded into a local first, so a file that fails to load leaves FFormat, the fields and the
    // table as they were.
    TOrmSensorFormat format;
    std::string error;
    if (!format.LoadSensorFmtFile(file.string(), (FProject / "SEN").string(), &error)) {
        FMessages.DisplayError(error);
        return false;
    }
    FFormat = format;
    const TGroupCalibrationInfo info = GroupCalibrationInfoOf(FFormat);
    FGroup->setText(Q(info.GroupName));
    FReference->setText(Q(FFormat.SensorGroupCalibrationPointValue));
    for (int c = 1; c <= FormatChannels; ++c) {
        // The readings beside the names belong to the previous format and are emptied with it.
        FTable->item(c - 1, 0)->setText(Q(FFormat.Channel[c].Name));
        FTable->item(c - 1, 1)->setText(QString());
        FTable->item(c - 1, 2)->setText(QString());
    }
    FRounds->setValue(0);
    return true;
}

// Checks the entries, then hands the run to the worker. Returns false without a message when a job
// is running or the worker is missing or busy; a bad group name or reference is reported.
bool TCalibrateSensorDialog::StartCalibration() {
    if (FRunning || !FWorker || !FRequest || FWorker->Busy()) return false;
    // The format supplies the starting values; the group name, the reference and the choice of
    // channels are then taken from the dialog's fields.
    TGroupCalibrationInfo info = GroupCalibrationInfoOf(FFormat);
    info.GroupName = Trim(FGroup->text().toStdString());
    info.FirstPage = FFirstPage->isChecked();
    if (info.GroupName.empty()) {
        FMessages.DisplayError("Enter the name of the sensor group first.");
        return false;
    }
    if (!TryStrToFloat(Trim(FReference->text().toStdString()), info.Reference)) {
        FMessages.DisplayError("\"" + FReference->text().toStdString() + "\" is not a valid floating point value");
        return false;
    }
    for (int c = 1; c <= FormatChannels; ++c) {
        FTable->item(c - 1, 1)->setText(QString());
        FTable->item(c - 1, 2)->setText(QString());
    }
    FRounds->setValue(0);
    // The run works on its own copy, so FFormat keeps the old calibration if the run fails or is
    // cancelled, and the dialog can read it meanwhile.
    auto working = std::make_shared<TOrmSensorFormat>(FFormat);
    auto stop = std::make_shared<std::stop_source>();
    QPointer<TCalibrateSensorDialog> self(this);
    const fs::path project = FProject;
    const bool started = FWorker->RunOnLink(
        "Group calibration", FRequest(),
        [self, stop, working, info, project](TSiteVisitController& visit) {
            TGroupCalibrationRun run(ContextOf(visit), *working, visit.Context().Units);
            run.OnRead = [self](const TGroupCalibrationRead& read) {
                // The readings are copied out before posting, because the run may have changed the
                // format again by the time ShowRead is called.
                std::vector<std::pair<int, double>> values;
                for (int c : read.Channels) values.emplace_back(c, read.Format->Channel[size_t(c)].SetValueCurrentReading);
                QMetaObject::invokeMethod(
                    qApp, [self, n = read.Read, round = read.Round, values] {
                        if (self) self->ShowRead(n, round, values);
                    },
                    Qt::QueuedConnection);
            };
            const TCalibrationRunResult r = run.Run(info, project, stop->get_token());
            // The working copy travels back with the result; the shared pointer keeps it alive
            // after the worker's function has returned.
            QMetaObject::invokeMethod(
                qApp,
                [self, ok = r.Ok(), working, written = run.Written] {
                    if (self) self->CalibrationEnded(ok, working, written);
                },
                Qt::QueuedConnection);
            return r.Ok() || r.Cancelled();
        });
    if (!started) return false;
    FStop = stop;
    FRunning = true;
    EnableButtons();
    return true;
}

// Shows one read: the bar takes its number and the channels it covered get their new values. A
// round of zero or less marks a read that updates the current values but is not counted.
void TCalibrateSensorDialog::ShowRead(int read, int round, const std::vector<std::pair<int, double>>& values) {
    FRounds->setValue(read);
    for (const auto& [channel, value] : values)
        if (channel >= 1 && channel <= FormatChannels)
            FTable->item(channel - 1, 1)->setText(Q(FloatToStrFixed(value, 10, 4)));
    if (round <= 0) return;
    // GroupCalibrationRoundTakes decides which channels a round counts for. The count goes up
    // every second round: rounds 1 and 2 give 1, rounds 3 and 4 give 2, round 5 gives 3.
    for (int c = 1; c <= FormatChannels; ++c)
        if (GroupCalibrationRoundTakes(round, c, FFirstPage->isChecked()))
            FTable->item(c - 1, 2)->setText(QString::number((round + 1) / 2));
}

void TCalibrateSensorDialog::CalibrationEnded(bool ok, std::shared_ptr<TOrmSensorFormat> calibrated,
                                              TGroupCalibrationResult written) {
    FRunning = false;
    FStop.reset();
    EnableButtons();
    // A failed or cancelled run ends here, with FFormat untouched and nothing saved.
    if (!ok) return;
    // Taken over before saving, so the calibration stays in the dialog even when the file dialog
    // is cancelled, and the next run starts from it.
    FFormat = *calibrated;
    for (int c = 1; c <= FormatChannels; ++c) FTable->item(c - 1, 0)->setText(Q(FFormat.Channel[c].Name));
    (void)written;
    SaveCalibratedFormat(FormatFileAnswer);
}

// Writes FFormat to chosenFile, or asks for a name when that is empty. Cancelling the file dialog
// returns false without a message.
bool TCalibrateSensorDialog::SaveCalibratedFormat(const QString& chosenFile) {
    QString file = chosenFile;
    if (file.isEmpty()) {
        const fs::path proposed = DefaultGroupFormatFile(FProject, FFormat.SensorGroupName);
        std::error_code ec;
        // Made before the file dialog opens so that it can start in that folder. The error code
        // keeps a failure from throwing.
        fs::create_directories(proposed.parent_path(), ec);
        QFileDialog dialog(this, "Save sensor format file as");
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix("sff");
        dialog.setNameFilter("Orvane Sensor Format Files (*.sff)");
        dialog.setDirectory(Q(proposed.parent_path().string()));
        dialog.selectFile(Q(proposed.filename().string()));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
        file = dialog.selectedFiles().front();
    }
    std::string error;
    std::error_code ec;
    const fs::path target = file.toStdString();
    // A bare file name has no parent folder to create. The result in ec is not looked at; the save
    // that follows reports its own error.
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
    if (!FFormat.SaveSensorFmtFile(target.string(), &error)) {
        FMessages.DisplayError(error);
        return false;
    }
    return true;
}

// Has to be called after each change of FRunning or FLast. Sensor, channel and format are locked
// during a job, while the pair button stays usable, since points are meant to be taken as voltages
// come in.
void TCalibrateSensorDialog::EnableButtons() {
    FCal->setEnabled(!FRunning && FFormats->count() > 0);
    FFormats->setEnabled(!FRunning);
    FSensors->setEnabled(!FRunning);
    FChannel->setEnabled(!FRunning);
    FLoadPair->setEnabled(FLast.Shown && !FSensorFile.empty());
}

// Accepting, rejecting and closing the window pass through here, so the job is asked to stop as
// soon as the dialog closes and not just when it is destroyed.
void TCalibrateSensorDialog::done(int result) {
    StopVoltages();
    QDialog::done(result);
}

void ShowCalibrateSensor(TMainWindow& window) {
    // The request function refers to the window, which is also the dialog's parent; the dialog is
    // local and ends with this call.
    TCalibrateSensorDialog dialog(window.Projects().ActiveProjectPath, &window.Worker(),
                                  [&window] { return window.WorkerRequest(); }, window.Messages(), &window);
    dialog.exec();
}

// Builds a dialog filled with example readings through the same methods a real run uses. Without a
// worker or a request function no job can start from it.
std::unique_ptr<TCalibrateSensorDialog> SampleCalibrateSensor(TMainWindow& window) {
    auto dialog = std::make_unique<TCalibrateSensorDialog>(window.Projects().ActiveProjectPath, nullptr, nullptr,
                                                           window.Messages(), &window);
    TLiveVoltage v;
    v.Shown = true;
    v.Volts = 1.20391;
    v.Text = "1.20391";
    dialog->ShowVoltage(v);
    dialog->findChild<QLineEdit*>("PointValue")->setText("12.5");
    dialog->findChild<QLineEdit*>("CalibrationReference")->setText("20");
    // Two sets of four channels, 1 to 4 and 9 to 12; for c = 2 they hold 20.126 for channel 2 and
    // 19.842 for channel 10.
    std::vector<std::pair<int, double>> bank1, bank2;
    for (int c = 1; c <= 4; ++c) {
        bank1.emplace_back(c, 20.1 + c * 0.013);
        bank2.emplace_back(c + 8, 19.8 + c * 0.021);
    }
    // Odd reads show the first set and even reads the second. Rounds go from -1 to 7, so reads 1
    // and 2 are not counted, and a channel taken in round 7 shows 4 readings.
    for (int read = 1; read <= 9; ++read) dialog->ShowRead(read, read - 2, read % 2 ? bank1 : bank2);
    dialog->show();
    dialog->adjustSize();
    return dialog;
}
