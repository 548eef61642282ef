/*
 * Edits a logger configuration in a form and moves it to and from files and the logger. FPage is
 * the model and FChoices holds the lists, captions and visibility that suit its logger type; the
 * two must change together before ShowPage draws them. A user's edit runs ReadWidgets, then a rule
 * on FPage where one applies, then ShowPage, which also shows what the rule changed elsewhere.
 * Logger work runs as a job on the worker with copies of the data, and its results return to the
 * GUI thread as queued calls.
 */
#include "SetupPage.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include "DialogPrompt.h"
#include "FillTimeWindow.h"
#include "LoggerWorker.h"
#include "interaction/ApplicationState.h"
#include "interaction/MessageSink.h"
#include "interaction/PromptInterface.h"
#include "logger/records/ConfigurationList.h"
#include "operations/ConfigurationFile.h"
#include "operations/LoggerProgramming.h"
#include "projects/SiteDownloadUnit.h"
#include "util/FileUtils.h"

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Index i here belongs to radio button i and its caption in the constructor, so the orders must
// stay equal.
const TLoggerTypeChoice TypeOrder[4] = {TLoggerTypeChoice::KB16, TLoggerTypeChoice::KB16ExtendedDelay,
                                        TLoggerTypeChoice::GV, TLoggerTypeChoice::GZ};

// QSpinBox forces a value into its range without a message. A model value outside it is therefore
// shown changed and stored that way by the next ReadWidgets: with the range 1 to 255, logger
// number 0 shows as 1 and is then kept as 1.
QSpinBox* Spin(int lo, int hi) {
    auto* s = new QSpinBox;
    s->setRange(lo, hi);
    return s;
}

// Refills a list and selects the current text. An empty text that isn't in the list leaves nothing
// selected, which ReadWidgets reads back as empty, so the model survives the round trip. An
// unknown text is added for this drawing only, because the next call clears the list.
void SetItems(QComboBox* box, const std::vector<std::string>& items, const std::string& current) {
    box->clear();
    for (const auto& i : items) box->addItem(Q(i));
    int at = box->findText(Q(current));
    if (at < 0 && !current.empty()) {
        box->addItem(Q(current));  // a value the list lacks (snapshot) is still shown
        at = box->count() - 1;
    }
    box->setCurrentIndex(at);
}

const TDatStrList ConfigFilter = {};

}  // namespace

// Creates the widgets, connects the edits that have rules, then gives the remaining ones the
// general handler Changed. That last step searches the children of this widget, so it must follow
// the layouts that adopt the controls; a control added after it would not be connected.
TSetupPageWidget::TSetupPageWidget(TPageServices& services, QWidget* parent)
    : QWidget(parent), FServices(services), FPage(NewLoggerConfiguration()) {
    setObjectName("SetupPage");
    auto* top = new QVBoxLayout(this);
    auto* buttons = new QHBoxLayout;
    auto button = [&](const QString& caption, const char* name, std::function<void()> run) {
        auto* b = new QPushButton(caption);
        b->setObjectName(name);
        connect(b, &QPushButton::clicked, this, run);
        buttons->addWidget(b);
    };
    button("New", "NewConfigurationButton", [this] { NewConfiguration(); });
    button("Read From Logger", "SetupReadButton", [this] { ReadFromLoggerClick(); });
    button("P&rogram Logger", "ProgramButton", [this] { ProgramClick(); });
    button("Load Config", "LoadConfigButton", [this] { LoadConfigClick(); });
    button("Save Config", "SaveConfigButton", [this] { SaveConfigClick(); });
    button("Fill time on restart", "FillTimeButton", [this] { FillTimeClick(); });
    buttons->addStretch(1);
    FActive = new QLabel;
    FActive->setObjectName("ActiveConfiguration");
    buttons->addWidget(FActive);
    top->addLayout(buttons);

    auto* grid = new QGridLayout;
    top->addLayout(grid, 1);

    // Logger.
    auto* loggerBox = new QGroupBox("Logger");
    auto* logger = new QFormLayout(loggerBox);
    FNumber = Spin(1, 255);
    FDescription = new QLineEdit;
    // The field cuts longer text, so a longer description from the model is shown with its first
    // 11 characters, and the next ReadWidgets stores the shortened text.
    FDescription->setMaxLength(11);
    logger->addRow("Logger number:", FNumber);
    logger->addRow("Description:", FDescription);
    auto* types = new QHBoxLayout;
    const char* typeCaptions[4] = {"KB16", "KB16 ext. delay", "GV", "GZ"};
    // The group is needed because Double and Single get the same parent box. Radio buttons without
    // a group exclude all their ungrouped siblings, so choosing a precision would otherwise clear
    // the logger type.
    auto* typeGroup = new QButtonGroup(this);
    for (int i = 0; i < 4; ++i) {
        FTypes[i] = new QRadioButton(typeCaptions[i]);
        typeGroup->addButton(FTypes[i]);
        types->addWidget(FTypes[i]);
        // The clicked signal comes only from the user, so ShowPage can check a type button without
        // running the type change.
        connect(FTypes[i], &QRadioButton::clicked, this, [this, i] { TypeClicked(TypeOrder[i]); });
    }
    logger->addRow("Logger type:", types);
    FWarmUp = new QComboBox;
    logger->addRow("Warm-up time:", FWarmUp);
    auto* rate = new QHBoxLayout;
    FHour = Spin(0, 24);
    FMin = Spin(0, 59);
    FSec = Spin(0, 59);
    rate->addWidget(FHour);
    rate->addWidget(new QLabel(":"));
    rate->addWidget(FMin);
    rate->addWidget(new QLabel(":"));
    rate->addWidget(FSec);
    logger->addRow("Sample rate:", rate);
    auto* precision = new QHBoxLayout;
    FDouble = new QRadioButton("Double ");
    FSingle = new QRadioButton("Single ");
    precision->addWidget(FDouble);
    precision->addWidget(FSingle);
    logger->addRow("Precision:", precision);
    grid->addWidget(loggerBox, 0, 0);

    // Recording.
    auto* recordingBox = new QGroupBox("Recording");
    auto* recording = new QFormLayout(recordingBox);
    FRecordingMode = new QComboBox;
    recording->addRow("Recording mode:", FRecordingMode);
    auto* start = new QHBoxLayout;
    const char* startCaptions[3] = {"Now", "After delay", "After exception"};
    for (int i = 0; i < 3; ++i) {
        FStart[i] = new QRadioButton(startCaptions[i]);
        start->addWidget(FStart[i]);
    }
    recording->addRow("Start:", start);
    FStopWhenFull = new QCheckBox("Stop when full");
    FPowerSwitcher = new QCheckBox("Power switcher enabled");
    FBooster = new QCheckBox("Voltage booster enabled");
    FAlert = new QCheckBox("Alert");
    recording->addRow(FStopWhenFull);
    recording->addRow(FPowerSwitcher);
    recording->addRow(FBooster);
    recording->addRow(FAlert);
    const char* summaryCaptions[3] = {"Min of every", "Max of every", "Avg of every"};
    for (int i = 0; i < 3; ++i) {
        auto* row = new QHBoxLayout;
        FSummaryOn[i] = new QCheckBox(summaryCaptions[i]);
        FSummaryCount[i] = Spin(0, 65535);
        FSummaryDelay[i] = Spin(0, 65535);
        row->addWidget(FSummaryOn[i]);
        row->addWidget(FSummaryCount[i]);
        row->addWidget(new QLabel("delay"));
        row->addWidget(FSummaryDelay[i]);
        recording->addRow(row);
        // A click on a check box emits toggled before clicked. Changed has therefore already
        // stored the box and cleared the active file name when this handler applies the rule for
        // the summary.
        connect(FSummaryOn[i], &QCheckBox::clicked, this, [this, i](bool on) {
            ReadWidgets();
            SetSummary(FPage, TSummary(i), on);
            ShowPage();
        });
    }
    grid->addWidget(recordingBox, 1, 0);

    // Exceptions.
    auto* exceptionBox = new QGroupBox("Exception recording");
    auto* exception = new QFormLayout(exceptionBox);
    FExceptionType = new QComboBox;
    exception->addRow("Exception type:", FExceptionType);
    FPosition = Spin(0, 32764);
    FSize = Spin(0, 32764);
    exception->addRow("Position:", FPosition);
    exception->addRow("Window size:", FSize);
    auto* sources = new QHBoxLayout;
    FAnalogExcept = new QCheckBox;
    FParallelExcept = new QCheckBox("Parallel");
    FStrobeExcept = new QCheckBox;
    sources->addWidget(FAnalogExcept);
    sources->addWidget(FParallelExcept);
    sources->addWidget(FStrobeExcept);
    exception->addRow("Sources:", sources);
    auto* exceptionChannels = new QGridLayout;
    for (int n = 1; n <= 25; ++n) {
        FExceptionChannels[n - 1] = new QCheckBox(QString::number(n));
        // Eight to a row: channel 9 starts row 1 and channel 25 stands alone in row 3.
        exceptionChannels->addWidget(FExceptionChannels[n - 1], (n - 1) / 8, (n - 1) % 8);
    }
    exception->addRow("Channels:", exceptionChannels);
    grid->addWidget(exceptionBox, 0, 1);

    // Inputs.
    auto* inputsBox = new QGroupBox("Inputs");
    auto* inputs = new QFormLayout(inputsBox);
    auto* channels = new QGridLayout;
    for (int n = 1; n <= 25; ++n) {
        FChannels[n - 1] = new QCheckBox(QString::number(n));
        FChannels[n - 1]->setObjectName(QString("Channel%1").arg(n));
        // Row 1 is left for the 5 V boxes, so the channels above 8 move down by one. Channel 8 is
        // in row 0, channel 9 in row 2 and channel 25 in row 4, column 0.
        channels->addWidget(FChannels[n - 1], (n - 1) / 8 * (n <= 8 ? 1 : 1) + (n > 8 ? 1 : 0), (n - 1) % 8);
        // The model's channel arrays count from 1 and the widget arrays from 0, so the captured n
        // goes to SetChannel unchanged.
        connect(FChannels[n - 1], &QCheckBox::clicked, this, [this, n](bool on) {
            ReadWidgets();
            SetChannel(FPage, n, on);
            ShowPage();
        });
        if (n <= 8) {
            FFiveVolt[n - 1] = new QCheckBox("5 V");
            channels->addWidget(FFiveVolt[n - 1], 1, n - 1);
        }
    }
    inputs->addRow("Channels:", channels);
    FMultiplexor = new QCheckBox("Multiplexor On");
    connect(FMultiplexor, &QCheckBox::clicked, this, [this](bool on) {
        ReadWidgets();
        SetMultiplexor(FPage, on);
        ShowPage();
    });
    inputs->addRow(FMultiplexor);
    auto* accums = new QHBoxLayout;
    for (int n = 1; n <= 8; ++n) {
        FAccumulators[n - 1] = new QCheckBox(QString::number(n));
        accums->addWidget(FAccumulators[n - 1]);
    }
    inputs->addRow("Accumulators:", accums);
    auto* strobe = new QHBoxLayout;
    FStrobeOn = new QCheckBox("Strobe On");
    FStrobeRange = new QComboBox;
    FStrobeRange->addItems({StrobeRange99, StrobeRange9999, StrobeRangeTotal});
    // Uses activated, which only the user causes, because ShowPage sets this list's text itself.
    connect(FStrobeRange, &QComboBox::activated, this, [this](int) {
        ReadWidgets();
        SetStrobeRange(FPage, FStrobeRange->currentText().toStdString());
        ShowPage();
    });
    strobe->addWidget(FStrobeOn);
    strobe->addWidget(FStrobeRange);
    inputs->addRow(strobe);
    auto* parallels = new QHBoxLayout;
    FParallels = new QCheckBox("Parallels Enabled");
    FParallelMux = new QCheckBox("Parallels Multiplexed");
    parallels->addWidget(FParallels);
    parallels->addWidget(FParallelMux);
    inputs->addRow(parallels);
    grid->addWidget(inputsBox, 1, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);

    // Every other edit goes into the model as it is.
    for (QCheckBox* box : findChildren<QCheckBox*>())
        connect(box, &QCheckBox::toggled, this, [this] { Changed(); });
    // Includes the summary counts and delays and the exception position and size, not just the
    // number and the rate.
    for (QSpinBox* spin : findChildren<QSpinBox*>())
        connect(spin, &QSpinBox::valueChanged, this, [this] { Changed(); });
    // The type buttons are left out because TypeClicked handles them. Switching a choice toggles
    // two buttons, the old and the new one, so Changed runs twice; that does no harm, as it only
    // copies the state again.
    for (QRadioButton* radio : {FDouble, FSingle, FStart[0], FStart[1], FStart[2]})
        connect(radio, &QRadioButton::toggled, this, [this] { Changed(); });
    // The strobe range is missing here on purpose of its own handler above, which applies
    // SetStrobeRange.
    for (QComboBox* combo : {FRecordingMode, FExceptionType, FWarmUp})
        connect(combo, &QComboBox::currentTextChanged, this, [this] { Changed(); });
    // Sent for typing only, not for the setText in ShowPage.
    connect(FDescription, &QLineEdit::textEdited, this, [this] { Changed(); });

    // ShowPage takes the lists and the visible channels from FChoices, so it must be filled before
    // the first drawing.
    FChoices = SetupChoicesOf(FPage.LoggerType);
    ShowPage();
}

// After an edit the form no longer equals the file it was loaded from or saved to, so the file
// name is cleared. The FShowing test keeps a redraw from counting as such an edit.
void TSetupPageWidget::Changed() {
    if (FShowing) return;
    ReadWidgets();
    FPage.ActiveConfiguration.clear();
    ShowPage();
}

// Takes the form into the model before the type changes, so the rules of SetLoggerType work on the
// present values. The choices it returns replace the old ones before the redraw.
void TSetupPageWidget::TypeClicked(TLoggerTypeChoice type) {
    ReadWidgets();
    const TDecodedLoggerHeader* status = nullptr;
    std::optional<uint8_t> code;
    // A header equal to a default one counts as no status read. The warm-up code then stays empty,
    // which SetLoggerType can tell apart from a code of 0.
    if (FServices.Site.Logger.StatusLoggerHeader != TLoggerHeader{})
        code = DecodedLoggerHeader(FServices.Site.Logger.StatusLoggerHeader).WarmUp;
    (void)status;
    FChoices = SetLoggerType(FPage, type, code);
    ShowPage();
}

// Copies the widgets into the model without checks. The logger type and the active file name are
// not read here; they change only through their own operations. Hidden and disabled controls are
// read as well, which works because ShowPage fills those too.
void TSetupPageWidget::ReadWidgets() {
    TSetupPage& p = FPage;
    p.LoggerNumber = FNumber->value();
    p.Description = FDescription->text().toStdString();
    p.StrobeOn = FStrobeOn->isChecked();
    p.StrobeRange = FStrobeRange->currentText().toStdString();
    p.ParallelsEnabled = FParallels->isChecked();
    p.ParallelsMultiplexed = FParallelMux->isChecked();
    p.RecordingMode = FRecordingMode->currentText().toStdString();
    p.StopWhenFull = FStopWhenFull->isChecked();
    // If no start button is checked, the model keeps its former mode.
    for (int i = 0; i < 3; ++i)
        if (FStart[i]->isChecked()) p.StartMode = i;
    p.PowerSwitcherEnabled = FPowerSwitcher->isChecked();
    p.VoltageBoosterEnabled = FBooster->isChecked();
    p.Alert = FAlert->isChecked();
    p.RateHour = FHour->value();
    p.RateMin = FMin->value();
    p.RateSec = FSec->value();
    p.AnalogException = FAnalogExcept->isChecked();
    p.ParallelException = FParallelExcept->isChecked();
    p.StrobeException = FStrobeExcept->isChecked();
    // The three arrays share one order, minimum, maximum, average, which is also that of the
    // captions and of the TSummary values made from the index.
    bool* on[3] = {&p.MinOn, &p.MaxOn, &p.AvgOn};
    int* delay[3] = {&p.MinDelay, &p.MaxDelay, &p.AvgDelay};
    int* count[3] = {&p.MinCount, &p.MaxCount, &p.AvgCount};
    for (int i = 0; i < 3; ++i) {
        *on[i] = FSummaryOn[i]->isChecked();
        *delay[i] = FSummaryDelay[i]->value();
        *count[i] = FSummaryCount[i]->value();
    }
    p.DoublePrecision = FDouble->isChecked();
    p.ExceptionType = FExceptionType->currentText().toStdString();
    p.ExceptionPosition = FPosition->value();
    p.ExceptionSize = FSize->value();
    // The model counts channels from 1 and the widgets from 0, so box 0 belongs to element 1.
    for (int n = 1; n <= 25; ++n) {
        p.ExceptionChannels[n] = FExceptionChannels[n - 1]->isChecked();
        p.Channels[n] = FChannels[n - 1]->isChecked();
    }
    for (int n = 1; n <= 8; ++n) {
        p.FiveVolt[n] = FFiveVolt[n - 1]->isChecked();
        p.Accumulators[n] = FAccumulators[n - 1]->isChecked();
    }
    p.Multiplexor = FMultiplexor->isChecked();
    p.WarmUp = FWarmUp->currentText().toStdString();
}

// Draws the whole model, so one call shows every side effect of a rule. FShowing stops Changed,
// and the blockers silence the children until the function returns. Without them, the first
// control set would trigger ReadWidgets while the later ones still show old values, and those
// would overwrite the model.
void TSetupPageWidget::ShowPage() {
    FShowing = true;
    std::vector<QSignalBlocker> blockers;
    for (QWidget* w : findChildren<QWidget*>()) blockers.emplace_back(w);
    const TSetupPage& p = FPage;
    FNumber->setValue(p.LoggerNumber);
    // Typing runs through here on each key, and setText would move the cursor to the end, so the
    // text is set only when it differs.
    if (FDescription->text().toStdString() != p.Description) FDescription->setText(Q(p.Description));
    // Qt refuses to uncheck the checked button of an exclusive group, but checking the new one
    // clears it, so the order of the calls doesn't matter.
    for (int i = 0; i < 4; ++i) FTypes[i]->setChecked(p.LoggerType == TypeOrder[i]);
    // The lists depend on the logger type and are built again each time, with the model's text
    // then selected.
    SetItems(FRecordingMode, FChoices.RecordingModes, p.RecordingMode);
    SetItems(FExceptionType, FChoices.ExceptionTypes, p.ExceptionType);
    SetItems(FWarmUp, FChoices.WarmUps, p.WarmUp);
    FStrobeOn->setChecked(p.StrobeOn);
    FStrobeRange->setCurrentText(Q(p.StrobeRange));
    FStrobeRange->setEnabled(p.StrobeOn);
    FParallels->setChecked(p.ParallelsEnabled);
    FParallelMux->setChecked(p.ParallelsMultiplexed);
    FParallelMux->setEnabled(p.ParallelsEnabled);
    FStopWhenFull->setChecked(p.StopWhenFull);
    for (int i = 0; i < 3; ++i) FStart[i]->setChecked(p.StartMode == i);
    FPowerSwitcher->setChecked(p.PowerSwitcherEnabled);
    FBooster->setChecked(p.VoltageBoosterEnabled);
    FAlert->setChecked(p.Alert);
    FHour->setValue(p.RateHour);
    FMin->setValue(p.RateMin);
    FSec->setValue(p.RateSec);
    FAnalogExcept->setText(Q(FChoices.AnalogExceptionCaption));
    FStrobeExcept->setText(Q(FChoices.StrobeExceptionCaption));
    FAnalogExcept->setChecked(p.AnalogException);
    FParallelExcept->setChecked(p.ParallelException);
    FStrobeExcept->setChecked(p.StrobeException);
    const bool on[3] = {p.MinOn, p.MaxOn, p.AvgOn};
    const int delay[3] = {p.MinDelay, p.MaxDelay, p.AvgDelay};
    const int count[3] = {p.MinCount, p.MaxCount, p.AvgCount};
    // A summary that is off keeps its count and delay on view but not editable, so switching it on
    // again finds the numbers still there.
    for (int i = 0; i < 3; ++i) {
        FSummaryOn[i]->setChecked(on[i]);
        FSummaryDelay[i]->setValue(delay[i]);
        FSummaryCount[i]->setValue(count[i]);
        FSummaryDelay[i]->setEnabled(on[i]);
        FSummaryCount[i]->setEnabled(on[i]);
    }
    FDouble->setChecked(p.DoublePrecision);
    FSingle->setChecked(!p.DoublePrecision);
    FPosition->setValue(p.ExceptionPosition);
    FSize->setValue(p.ExceptionSize);
    // KB16 boards show channels 1-16 (9-16 the multiplexer's bank), GV 11, GZ 25.
    const int panels = FChoices.MultiplexorShown ? 16 : FChoices.ChannelPanels;
    for (int n = 1; n <= 25; ++n) {
        FExceptionChannels[n - 1]->setChecked(p.ExceptionChannels[n]);
        // Uses ChannelPanels rather than the 16 of the multiplexed boards, so on those the
        // exception boxes end at the board's own panels. A hidden box still carries its model
        // value and gives it back in ReadWidgets.
        FExceptionChannels[n - 1]->setVisible(n <= FChoices.ChannelPanels);
        FChannels[n - 1]->setChecked(p.Channels[n]);
        FChannels[n - 1]->setVisible(n <= panels);
        // Channels 1 to 8 can always be edited. On a board with a multiplexor, channel 12 is
        // enabled only while it is on; on a board without one, channel 12 is enabled whenever it
        // is visible.
        FChannels[n - 1]->setEnabled(n <= 8 || !FChoices.MultiplexorShown || p.Multiplexor);
    }
    for (int n = 1; n <= 8; ++n) {
        FFiveVolt[n - 1]->setChecked(p.FiveVolt[n]);
        FFiveVolt[n - 1]->setVisible(FChoices.VoltageRangesShown);
        FAccumulators[n - 1]->setChecked(p.Accumulators[n]);
    }
    FMultiplexor->setChecked(p.Multiplexor);
    FMultiplexor->setVisible(FChoices.MultiplexorShown);
    FActive->setText(p.ActiveConfiguration.empty() ? QString() : "Active configuration: " + Q(p.ActiveConfiguration));
    FShowing = false;
}

// Resets everything but the logger type, without reading the widgets, so the present edits are
// dropped. The warm-up text must be set again for the type, since the default configuration may
// belong to another one.
void TSetupPageWidget::NewConfiguration() {
    const TLoggerTypeChoice type = FPage.LoggerType;
    FPage = NewLoggerConfiguration();
    FPage.LoggerType = type;
    FPage.WarmUp = WarmUpTextOf(type, 0);
    FChoices = SetupChoicesOf(type);
    ShowPage();
}

// Fills the model from a decoded header and takes the choices from the type that came with it. The
// messages follow the redraw, so the user reads them with the new values already on the page.
void TSetupPageWidget::LoadHeader(const TDecodedLoggerHeader& header) {
    TStatusMessages messages;
    LoadHeaderToSetupPage(header, FPage, messages, "Please contact your dealer for support.");
    FChoices = SetupChoicesOf(FPage.LoggerType);
    ShowPage();
    ShowStatusMessages(messages, FServices.Messages);
}

// Gives an empty path when no project is active; the file dialogs get that as their starting
// folder.
std::string TSetupPageWidget::DatFolder() const {
    if (FServices.State.ActiveProjectPath.empty()) return {};
    return (std::filesystem::path(FServices.State.ActiveProjectPath) / "DAT").string();
}

// A file that can't be read leaves the page untouched, because the header is decoded into a local
// first.
bool TSetupPageWidget::LoadConfigFile(const std::string& path) {
    TDecodedLoggerHeader header;
    std::string error;
    if (!LoadConfigurationFile(path, header, error)) {
        // A missing file is reported by that text alone, other errors with the path in front, as
        // in "a.dat: error". The comparison needs the exact wording LoadConfigurationFile gives.
        FServices.Messages.DisplayError(error == "File not found" ? error : path + ": " + error);
        return false;
    }
    LoadHeader(header);
    // Set after LoadHeader, which fills the model; the second ShowPage is what brings the name
    // onto the page.
    FPage.ActiveConfiguration = ExtractFileName(path);
    ShowPage();
    return true;
}

// Messages from the conversion are shown but don't stop the saving. Only a failed write does, and
// then the active file name stays as it was.
bool TSetupPageWidget::SaveConfigFile(const std::string& path) {
    ReadWidgets();
    TStatusMessages messages;
    const TDatStrList list = ConfigurationListOf(FPage, messages);
    // Taken again after the conversion, which works on FPage itself, so the choices match the type
    // it ends with.
    FChoices = SetupChoicesOf(FPage.LoggerType);
    ShowStatusMessages(messages, FServices.Messages);
    std::string error;
    if (!SaveConfigurationFile(path, list, error)) {
        FServices.Messages.DisplayError(error);
        return false;
    }
    FPage.ActiveConfiguration = ExtractFileName(path);
    ShowPage();
    return true;
}

// Returns false both for a cancelled dialog and for a file that couldn't be loaded.
bool TSetupPageWidget::LoadConfigClick() {
    TFileNameRequest r;
    r.Caption = "Choose a file to send to the datalogger";
    r.Filter = "Datalogger Configuration Files (*.dat)";
    r.InitialFolder = DatFolder();
    r.DefaultName = "storage.dat";
    const auto file = FServices.Prompt.AskOpenFileName(r);
    return file && LoadConfigFile(*file);
}

bool TSetupPageWidget::SaveConfigClick() {
    TFileNameRequest r;
    r.Caption = "Save dat file as";
    r.Filter = "Datalogger Configuration Files (*.dat)|*.dat";
    r.InitialFolder = DatFolder();
    r.DefaultName = "my.dat";
    auto file = FServices.Prompt.AskSaveFileName(r);
    if (!file) return false;
    // A name typed without an extension gets one: "site" becomes "site.dat", while "site.txt" is
    // left alone.
    if (ExtractFileExt(*file).empty()) *file += ".dat";
    return SaveConfigFile(*file);
}

// Only timed recording has a fill time that can be calculated here; with another mode the user
// gets an explanation instead of the window.
void TSetupPageWidget::FillTimeClick() {
    ReadWidgets();
    if (FPage.RecordingMode != RecordingTimed) {
        FServices.Messages.DisplayInfo(ExceptionModeFillTimeText);
        return;
    }
    TStatusMessages messages;
    // The conversion gets a copy, so nothing it adjusts shows up in the form. Its messages are not
    // displayed.
    TSetupPage page = FPage;
    const TDecodedLoggerHeader header = SetupPageToHeader(page, messages);
    // Made on first use and kept for later calls. This widget is its parent and so deletes it.
    if (!FFillTime) FFillTime = new TFillTimeWindow(this);
    // StatusHeader is an optional callback; without it the window gets a null status.
    FFillTime->ShowFor(header, StatusHeader ? StatusHeader() : nullptr);
    FFillTime->exec();
}

// Returns whether the job was accepted, not whether programming worked. Success is reported later
// through OnProgrammed.
bool TSetupPageWidget::ProgramClick() {
    if (!FServices.Request || FServices.Worker.Busy()) return false;
    ReadWidgets();
    QPointer<TSetupPageWidget> self(this);
    // The job owns this copy, so the user can go on editing the form without changing what is
    // being written, and the worker never reads FPage.
    TSetupPage page = FPage;
    return FServices.Worker.RunOnLink("Programming logger", FServices.Request(), [self, page](TSiteVisitController& visit) mutable {
        const TSiteVisitContext& c = visit.Context();
        TLoggerProgramming programming({c.Logger, c.Prompt, c.Messages, visit.ShouldRetryOnComError, {}});
        // The programming code runs on the worker, while QApplication calls belong on the GUI
        // thread.
        programming.Beep = [] { RunOnGuiThread([] { QApplication::beep(); }); };
        // Called back on the worker during programming. When the visit's update fails, it returns
        // false and OnProgrammed is not called.
        programming.UpdateConfig = [&visit, self](int from, int to) {
            if (!visit.UpdateConfig(from, to)) return false;
            // Header and clock are copied here on the worker, so the queued call doesn't read the
            // site's data while the job may be changing it.
            const TLoggerHeader header = visit.Context().Site.Logger.StatusLoggerHeader;
            const TKB16DateTime clock = visit.Context().Site.Logger.ClockData;
            // The call is addressed to qApp, which outlives this page; whether the page still
            // exists is tested when the call runs on the GUI thread.
            QMetaObject::invokeMethod(
                qApp,
                [self, header, clock] {
                    if (self && self->OnProgrammed) self->OnProgrammed(ProgrammingHeaderOf(header), clock);
                },
                Qt::QueuedConnection);
            return true;
        };
        return programming.ProgramDataLogger(page, 0, 50, true);
    });
}

// Like ProgramClick, returns only whether the job was accepted. The page changes later, when
// LoadHeader runs on the GUI thread; after a read error it isn't touched.
bool TSetupPageWidget::ReadFromLoggerClick() {
    if (!FServices.Request || FServices.Worker.Busy()) return false;
    QPointer<TSetupPageWidget> self(this);
    return FServices.Worker.RunOnLink("Reading configuration", FServices.Request(), [self](TSiteVisitController& visit) {
        TLoggerHeader header{};
        const TSiteVisitContext& c = visit.Context();
        if (c.Logger.OrmReadLoggerHeader(header) != crOK) {
            c.Messages.DisplayComError("There was an error trying read the data logger header.");
            return false;
        }
        // The list kept as the site's configuration file "TemporaryDatFile.dat".
        uint8_t number = 0;
        TDatStrList list;
        std::string description;
        OrmExtractDatFile(header, number, list, description);
        std::string text;
        // Every line gets its own line end, the last one too: two lines a and b become
        // "a\r\nb\r\n", and an empty list gives an empty text.
        for (const auto& line : list) text += line + "\r\n";
        c.Site.Files.Dat.Name = "TemporaryDatFile.dat";
        c.Site.Files.Dat.SetText(text);
        // The header travels by value because the job's local is gone by the time the GUI thread
        // runs this call.
        QMetaObject::invokeMethod(
            qApp,
            [self, header] {
                if (self) self->LoadHeader(ProgrammingHeaderOf(header));
            },
            Qt::QueuedConnection);
        return true;
    });
}
