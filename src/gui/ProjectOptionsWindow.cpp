/*
 * Builds the tabs of the options dialog from small factory methods that bind each control to a
 * field of FModel. A factory connects the control's change signal to a write into the field and
 * adds a loader to FLoaders that copies the field back to the control. LoadControls runs the
 * loaders with FLoading set, which stops the signals they cause from writing to the model.
 * Use-default boxes go through a setter of the model and then reload the window, so whatever the
 * setter changed becomes visible. Nothing is saved before OkClick.
 */
#include "ProjectOptionsWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "MainWindow.h"
#include "settings/ProjectOptionsChecks.h"

namespace {

// The result starts the controls' object names, so the names follow the kind and not the tab's
// caption: the "Network" tab holds "Socket1DefaultPort". ckPacket leaves the switch for the last
// return, which also gives a value outside the enum a name.
const char* KindName(TConnectionKind kind) {
    switch (kind) {
    case ckDirect: return "Direct";
    case ckModem: return "Modem";
    case ckSocket: return "Socket";
    case ckPacket: break;
    }
    return "Packet";
}

// A tab's page that scrolls when the screen is smaller than the window.
QWidget* Scrolled(QWidget* page) {
    auto* scroll = new QScrollArea;
    scroll->setWidget(page);
    // Lets the page grow to fill the tab; without it the page would stay at its own size in a
    // larger window.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    return scroll;
}

// The widgets get no parent here. They receive one when the row is set on a widget, as InWidget
// does, or added to a layout that already belongs to one, so the returned row must be installed
// somewhere.
QHBoxLayout* Row(std::initializer_list<QWidget*> widgets) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    for (QWidget* w : widgets) row->addWidget(w);
    row->addStretch(1);
    return row;
}

// Setting the layout makes the new widget the parent of the widgets in it, so a whole row can be
// passed, enabled or disabled as one widget.
QWidget* InWidget(QLayout* layout) {
    auto* w = new QWidget;
    w->setLayout(layout);
    return w;
}

}  // namespace

// The model is made before any tab, because the tabs keep references and pointers to its fields.
// FModel must therefore not be replaced while the window lives: loaders, signal handlers and
// FGoverned would all refer to the old object.
TProjectOptionsWindow::TProjectOptionsWindow(TMainWindow& window)
    : QDialog(&window),
      FWindow(window),
      FModel(std::make_unique<TProjectOptionsModel>(window.Projects().CurrentProject,
                                                    window.Projects().Environment().ProgramFolder)) {
    setObjectName("ProjectOptionsForm");
    setWindowTitle("Project Options");
    auto* layout = new QVBoxLayout(this);
    FTabs = new QTabWidget(this);
    FTabs->setObjectName("ProjectOptionsTabs");
    FTabs->addTab(Scrolled(ConnectionTab(ckDirect)), "&Direct");
    FTabs->addTab(Scrolled(ConnectionTab(ckModem)), "&Modem");
    FTabs->addTab(Scrolled(ConnectionTab(ckSocket)), "&Network");
    FTabs->addTab(Scrolled(ConnectionTab(ckPacket)), "&Packets");
    // The letter after "&" is the tab's shortcut. It differs from tab to tab, which is why this
    // one uses "r": "P" already belongs to "&Packets".
    FTabs->addTab(Scrolled(DataProcessingTab()), "Data P&rocessing");
    FTabs->addTab(Scrolled(ChartsTab()), "C&harts and CSV");
    FTabs->addTab(Scrolled(AudioTab()), "&Audio");
    layout->addWidget(FTabs, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName("OptionsButtons");
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { OkClick(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // Has to follow the tabs, since only controls whose loaders are registered by now are filled
    // and have their enabled state set.
    LoadControls();
    resize(1000, 640);
}

// Defined where TProjectOptionsModel is a complete type, which deleting it through a
// std::unique_ptr requires.
TProjectOptionsWindow::~TProjectOptionsWindow() = default;

// Copies the model to the controls, never the other way. Setting a control emits its change
// signal, and the handlers see FLoading and leave the model alone.
void TProjectOptionsWindow::LoadControls() {
    FLoading = true;
    for (const auto& load : FLoaders) load();
    // A governed widget is enabled exactly when its use-default flag is false. The flag is read
    // from the model and not from the check box, so the result does not depend on the order of the
    // loaders.
    for (const TGoverned& g : FGoverned)
        for (QWidget* w : g.Widgets) w->setEnabled(!*g.UseDefault);
    FLoading = false;
}

// Called after a change that may have altered other fields too, so the whole window is loaded and
// not just one control. The test keeps a load from starting another one inside itself.
void TProjectOptionsWindow::Changed() {
    if (!FLoading) LoadControls();
}

bool TProjectOptionsWindow::OkClick() {
    // The edits reach the project only through this call. Cancel goes straight to QDialog::reject
    // and so never gets here.
    const bool saved = SaveProjectOptions(FWindow.Projects(), *FModel);
    FWindow.ProjectActivated();
    accept();
    return saved;
}

// ---- controls bound to the model --------------------------------------------------------

QSpinBox* TProjectOptionsWindow::IntBox(int32_t& field, int min, int max, const QString& name) {
    auto* box = new QSpinBox;
    box->setObjectName(name);
    // Done before the signal is connected. A new spin box holds 0, so a range such as 300 to
    // 921600 moves it to 300 and emits valueChanged, which would otherwise overwrite the field.
    box->setRange(min, max);
    box->setMinimumWidth(90);
    // A value outside the range is shown at the nearest limit, but the field keeps it until the
    // user changes the box: with the range 1 to 365, a stored 0 shows as 1 and stays 0 in the
    // model.
    FLoaders.push_back([box, &field] { box->setValue(field); });
    connect(box, qOverload<int>(&QSpinBox::valueChanged), this, [this, &field](int v) {
        if (!FLoading) field = v;
    });
    return box;
}

QCheckBox* TProjectOptionsWindow::Check(const QString& caption, bool& field, const QString& name) {
    auto* box = new QCheckBox(caption);
    box->setObjectName(name);
    FLoaders.push_back([box, &field] { box->setChecked(field); });
    connect(box, &QCheckBox::toggled, this, [this, &field](bool on) {
        if (!FLoading) field = on;
    });
    return box;
}

QLineEdit* TProjectOptionsWindow::TextBox(std::string& field, const QString& name) {
    auto* edit = new QLineEdit;
    edit->setObjectName(name);
    FLoaders.push_back([edit, &field] {
        // Text that already matches is left alone, because setText would move the cursor to the
        // end and drop the undo history on every reload.
        if (edit->text().toStdString() != field) edit->setText(QString::fromStdString(field));
    });
    connect(edit, &QLineEdit::textChanged, this, [this, &field](const QString& t) {
        if (!FLoading) field = t.toStdString();
    });
    return edit;
}

// Returns the widget that holds both the edit and its "..." button. Disabling it disables both, so
// callers can pass it to UseDefault as one governed widget.
QWidget* TProjectOptionsWindow::FileField(std::string& field, const QString& name, const QString& filter) {
    QLineEdit* edit = TextBox(field, name);
    edit->setMinimumWidth(360);
    auto* browse = new QToolButton;
    browse->setText("...");
    browse->setToolTip("Choose the file");
    connect(browse, &QToolButton::clicked, this, [this, edit, filter] {
        // The dialog opens in the folder of the current file: for "C:/Data/site.sff" that is
        // "C:/Data".
        const QString start = QFileInfo(edit->text()).absolutePath();
        const QString file = QFileDialog::getOpenFileName(this, "Choose a file", start, filter);
        // An empty name means the dialog was cancelled, and the old text stays. Otherwise setText
        // emits textChanged, and the handler from TextBox stores the name in the model.
        if (!file.isEmpty()) edit->setText(file);
    });
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(edit, 1);
    row->addWidget(browse);
    QWidget* w = InWidget(row);
    return w;
}

// Ties a check box to a flag and to the widgets that are only editable while the flag is off. The
// governed widgets must exist before the call, so callers create them first and place them in the
// layout afterwards.
QCheckBox* TProjectOptionsWindow::UseDefault(const QString& caption, bool& field, std::function<void(bool)> set,
                                             std::vector<QWidget*> governed, const QString& name) {
    auto* box = new QCheckBox(caption);
    box->setObjectName(name);
    FLoaders.push_back([box, &field] { box->setChecked(field); });
    // Unlike Check, this handler does not write the field itself. The setter has to update the
    // flag, because the reload that follows sets the box from the field and would undo the click
    // if the flag were unchanged.
    connect(box, &QCheckBox::toggled, this, [this, set](bool on) {
        if (FLoading) return;
        set(on);
        Changed();
    });
    // Keeps the address of the flag and not its value, so each load sees the current state.
    FGoverned.push_back({&field, std::move(governed)});
    return box;
}

// ---- connection tabs ------------------------------------------------------------------

QWidget* TProjectOptionsWindow::ConnectionTab(TConnectionKind kind) {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    TDefaultLoggerGeneration& g = FModel->Com.DefaultLoggerGeneration;
    // Picks the field of this connection kind as a reference, so the loader and the handler below
    // both work on the model and not on a copy.
    int32_t& generation = kind == ckDirect ? g.Direct : kind == ckModem ? g.Modem : kind == ckSocket ? g.Socket : g.Packet;
    auto* choice = new QComboBox;
    choice->setObjectName(QString(KindName(kind)) + "DefaultGeneration");
    // The items are added before the signal is connected: the first item added to an empty combo
    // box becomes current and emits currentIndexChanged, which would store generation 1 in the
    // model.
    choice->addItems({"Gen. 1 Logger", "Gen. 2 Logger"});
    // Index 0 stands for generation 1 and index 1 for generation 2. Any stored value other than 2
    // is shown as "Gen. 1 Logger" without being changed in the model.
    FLoaders.push_back([choice, &generation] { choice->setCurrentIndex(generation == 2 ? 1 : 0); });
    connect(choice, qOverload<int>(&QComboBox::currentIndexChanged), this, [this, &generation](int i) {
        if (!FLoading) generation = i == 1 ? 2 : 1;
    });
    auto* top = new QFormLayout;
    top->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    choice->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    top->addRow("Logger generation used by default:", choice);
    if (kind == ckModem)
        top->addRow("Phone book:", FileField(FModel->Options.DefaultPhoneBook, "DefaultPhoneBook",
                                             "Phone Book Files (*.ini);;All Files (*)"));
    if (kind == ckPacket)
        top->addRow(Check("Use packets over TCP/IP for network loggers", FModel->Options.UsePacketsOverTCPIP,
                          "UsePacketsOverTCPIP"));
    layout->addLayout(top);
    // The two generations stand side by side, and each group is bound to its own settings, so
    // editing one column does not write to the other's controls directly.
    auto* columns = new QHBoxLayout;
    columns->addWidget(ConnectionGroup(kind, 1));
    columns->addWidget(ConnectionGroup(kind, 2));
    layout->addLayout(columns);
    layout->addStretch(1);
    return page;
}

// Builds the settings of one kind and generation: first the rows only this kind has, then the
// timing rows shared by the four kinds. The id prefix, such as "Modem2", keeps object names
// distinct between the groups, so a control added here needs it as well.
QGroupBox* TProjectOptionsWindow::ConnectionGroup(TConnectionKind kind, int generation) {
    const QString id = QString(KindName(kind)) + QString::number(generation);
    auto* group = new QGroupBox(generation == 2 ? "Gen. 2 Logger" : "Gen. 1 Logger");
    group->setObjectName(id + "Group");
    auto* form = new QFormLayout(group);
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    TCommunicationSettings& s = FModel->Connection(kind, generation);
    // Index into the model's text arrays: generation 1 uses element 0 and generation 2 uses
    // element 1.
    const int i = generation - 1;
    TAllCommunicationSettings& com = FModel->Com;

    if (kind == ckDirect) {
        auto* port = new QComboBox;
        port->setObjectName(id + "ComPort");
        port->setEditable(true);
        // Comparing at position 0 makes this a test for the prefix, so "COM3" is listed and "LPT1"
        // is not. The box is editable, so another name can still be typed.
        for (const std::string& p : FWindow.Projects().AvailableComPorts)
            if (p.rfind("COM", 0) == 0) port->addItem(QString::fromStdString(p));
        FLoaders.push_back([this, port, i] {
            const QString text = QString::fromStdString(FModel->ComPortText[size_t(i)]);
            // A stored port that is not available at the moment, say "COM12", is added to the list
            // so that it can be picked again. An empty text just clears the edit field and adds no
            // blank entry.
            if (port->findText(text) < 0 && !text.isEmpty()) port->addItem(text);
            port->setCurrentText(text);
        });
        connect(port, &QComboBox::currentTextChanged, this, [this, i](const QString& t) {
            if (!FLoading) FModel->ComPortText[size_t(i)] = t.toStdString();
        });
        auto* baud = new QComboBox;
        baud->setObjectName(id + "BaudRate");
        baud->setEditable(true);
        for (int32_t rate : ValidDirectBaudRates) baud->addItem(QString::number(rate));
        FLoaders.push_back([this, baud, i] {
            const QString text = QString::fromStdString(FModel->DirectBaudText[size_t(i)]);
            // Typing here causes a reload, which runs this loader while the user is still in the
            // field. Skipping an equal text keeps the cursor where it is.
            if (baud->currentText() != text) baud->setCurrentText(text);
        });
        connect(baud, &QComboBox::currentTextChanged, this, [this, generation](const QString& t) {
            if (FLoading) return;
            // Runs for partial input as well, since the signal comes with each change of the text.
            // The model gets the raw text, and the reload then shows anything else the setter
            // changed.
            FModel->SetDirectBaudText(generation, t.toStdString());
            Changed();
        });
        form->addRow("COM port:", port);
        form->addRow("Baud rate:", baud);
    } else if (kind == ckModem) {
        TModemCommunicationSettings& m = generation == 2 ? com.Gen2Modem : com.Modem;
        auto* device = new QComboBox;
        device->setObjectName(id + "Device");
        device->setMinimumContentsLength(18);
        // The blank entry lets the user choose no device and gives an empty stored name something
        // to match.
        device->addItem("");
        for (const TTelephonyDevice& d : FWindow.Projects().TelephonyDevices)
            device->addItem(QString::fromStdString(d.Name));
        FLoaders.push_back([device, &m] {
            const QString name = QString::fromStdString(m.SelectedModem);
            // This box is not editable, so setCurrentText can only select an entry that exists. A
            // stored device that is not installed is added first; otherwise the box would go on
            // showing a different one.
            if (device->findText(name) < 0) device->addItem(name);
            device->setCurrentText(name);
        });
        connect(device, &QComboBox::currentTextChanged, this, [this, &m](const QString& t) {
            if (!FLoading) m.SelectedModem = t.toStdString();
        });
        form->addRow("Dial-up device:", device);
        form->addRow("Baud rate:", IntBox(m.BaudRate, 300, 921600, id + "BaudRate"));
        form->addRow("Dialing retries:", IntBox(m.DialingRetries, 0, 99, id + "DialingRetries"));
        form->addRow("Seconds between retries:", IntBox(m.TimeBetweenDialingRetries, 0, 3600, id + "RetryDelay"));
    } else {
        // Network and packet connections have the same port and delay fields in different
        // structures. The references below pick the right structure once, so the rows can be built
        // by the same code for both.
        const bool socket = kind == ckSocket;
        TSocketCommunicationSettings& so = generation == 2 ? com.Gen2Socket : com.Socket;
        TPacketCommunicationSettings& pa = generation == 2 ? com.Gen2Packet : com.Packet;
        int32_t& port = socket ? so.DefaultPort : pa.DefaultPort;
        form->addRow("Default TCP port:", IntBox(port, 1, 65535, id + "DefaultPort"));
        form->addRow("Baud rate:", IntBox(s.BaudRate, 300, 921600, id + "BaudRate"));
        bool& useOpen = socket ? so.UseDefaultOpenConnectionDelay : pa.UseDefaultOpenConnectionDelay;
        int32_t& open = socket ? so.OpenConnectionDelay : pa.OpenConnectionDelay;
        bool& useClose = socket ? so.UseDefaultCloseConnectionDelay : pa.UseDefaultCloseConnectionDelay;
        int32_t& close = socket ? so.CloseConnectionDelay : pa.CloseConnectionDelay;
        // Made before the rows, because each delay box is needed twice: in the list its "Default"
        // box governs and as a visible widget beside that box.
        QSpinBox* openBox = IntBox(open, 0, 600, id + "OpenDelay");
        QSpinBox* closeBox = IntBox(close, 0, 600, id + "CloseDelay");
        form->addRow("Open connection delay:",
                     InWidget(Row({UseDefault("Default", useOpen,
                                              [this, kind, generation](bool on) {
                                                  FModel->SetUseDefaultOpenConnectionDelay(kind, generation, on);
                                              },
                                              {openBox}, id + "UseDefaultOpenDelay"),
                                   openBox})));
        form->addRow("Close connection delay:",
                     InWidget(Row({UseDefault("Default", useClose,
                                              [this, kind, generation](bool on) {
                                                  FModel->SetUseDefaultCloseConnectionDelay(kind, generation, on);
                                              },
                                              {closeBox}, id + "UseDefaultCloseDelay"),
                                   closeBox})));
        // Only network connections have the keep-active settings. The "Default" box governs the
        // period alone; unticking "Keep the connection active" does not disable it.
        if (socket) {
            form->addRow(Check("Keep the connection active", so.KeepConnectionActive, id + "KeepActive"));
            QSpinBox* period = IntBox(so.KeepConnectionActivePeriod, 1, 3600, id + "KeepActivePeriod");
            form->addRow("Keep-active period:",
                         InWidget(Row({UseDefault("Default", so.UseDefaultKeepConnectionActivePeriod,
                                                  [this, generation](bool on) {
                                                      FModel->SetUseDefaultKeepConnectionActivePeriod(generation, on);
                                                  },
                                                  {period}, id + "UseDefaultKeepActivePeriod"),
                                       period})));
        }
    }

    // The timing of the exchange; the use-default box governs it.
    QSpinBox* retries = IntBox(s.RetriesOnErrors, 0, 99, id + "Retries");
    // The units differ from row to row: the time-out is in seconds, while the latency and the
    // inter-character delay are in milliseconds. The limit of 60000 for the latency is thus one
    // minute, and 600 here is ten minutes.
    QSpinBox* timeOut = IntBox(s.TimeOut, 0, 600, id + "TimeOut");
    QSpinBox* latency = IntBox(s.MaximumLatency, 0, 60000, id + "Latency");
    QSpinBox* interChar = IntBox(s.InterCharacterDelay, 0, 10000, id + "InterCharacterDelay");
    QSpinBox* block = IntBox(s.DownloadBlockSize, 1, 65536, id + "BlockSize");
    QCheckBox* waitSend = Check("Wait for * before sending", s.WaitForStarToSend, id + "WaitForStar");
    QCheckBox* waitClock = Check("Wait for * before setting the clock", s.WaitForStarToSendSetClock,
                                 id + "WaitForStarSetClock");
    QCheckBox* waitEnd = Check("Wait for the trailing *", s.WaitForStartAtEnd, id + "WaitForTrailingStar");
    // These five are disabled by "Use default timeouts" for every kind. A direct group stops here,
    // so its other three controls stay editable while the box is ticked; the other kinds govern
    // all eight.
    std::vector<QWidget*> governed = {retries, timeOut, latency, block, waitClock};
    if (kind != ckDirect) {
        // A direct connection's box leaves these as they are.
        governed.push_back(interChar);
        governed.push_back(waitSend);
        governed.push_back(waitEnd);
    }
    // Placed above the rows it governs although it is made after them: the order of the addRow
    // calls decides the layout, not the order of creation.
    form->addRow(UseDefault("Use default timeouts", s.UseDefaultTimeOuts,
                            [this, kind, generation](bool on) { FModel->SetUseDefaultTimeOuts(kind, generation, on); },
                            governed, id + "UseDefaultTimeOuts"));
    form->addRow("Retries on errors:", retries);
    form->addRow("Time-out (seconds):", timeOut);
    form->addRow("Maximum latency (ms):", latency);
    form->addRow("Inter-character delay (ms):", interChar);
    form->addRow("Download block size (bytes):", block);
    form->addRow(waitSend);
    form->addRow(waitClock);
    form->addRow(waitEnd);
    return group;
}

// ---- options tabs ----------------------------------------------------------------------

QWidget* TProjectOptionsWindow::DataProcessingTab() {
    // The controls bind to the fields behind this reference, which belong to FModel, so they
    // remain valid after this method returns.
    TProjectOptions& o = FModel->Options;
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* files = new QGroupBox("Files");
    auto* filesForm = new QFormLayout(files);
    const QString formats = "Sensor Format Files (*.sff);;All Files (*)";
    filesForm->addRow("Format file, 8-channel loggers:", FileField(o.DefaultFormatFile, "DefaultFormatFile", formats));
    filesForm->addRow("Format file, 16-channel loggers:",
                      FileField(o.DefaultMultiplexedFormatFile, "DefaultMultiplexedFormatFile", formats));
    filesForm->addRow("Format file, GZ loggers:", FileField(o.DefaultGZFormatFile, "DefaultGZFormatFile", formats));
    filesForm->addRow("Format file, GV loggers:", FileField(o.DefaultGVFormatFile, "DefaultGVFormatFile", formats));
    filesForm->addRow("Custom unit library:", FileField(o.DefaultCustomUnitsLibraryFile, "CustomUnitsFile",
                                                        "Unit Libraries (*.xml);;All Files (*)"));
    layout->addWidget(files);

    auto* columns = new QHBoxLayout;
    auto* processing = new QGroupBox("Processing");
    auto* p = new QVBoxLayout(processing);
    p->addWidget(Check("Do not process the first reading of multiplexed loggers", o.SkipFirstLineIfMultiplexed,
                       "SkipFirstLineIfMultiplexed"));
    p->addWidget(Check("Also write a CSV file", o.CreateCSVFileForExcel, "CreateCSVFileForExcel"));
    p->addWidget(Check("Total strobe counts daily", o.TotalStrobeDaily, "TotalStrobeDaily"));
    p->addWidget(Check("Ask for the year of the last recording", o.PromptForLastYear, "PromptForLastYear"));
    p->addWidget(Check("Start readings at time zero", o.StartReadingsAtTimeZero, "StartReadingsAtTimeZero"));
    p->addWidget(Check("Ask for the PRN file name", o.PromptForPrnFileNameWhenProcessing,
                       "PromptForPrnFileNameWhenProcessing"));
    p->addWidget(Check("Warn about PRN file name conflicts", o.WarnAboutPrnFileNameConflicts,
                       "WarnAboutPrnFileNameConflicts"));
    p->addWidget(Check("Warn about sensors that are not graphed", o.WarnAboutNotGraphedSensor,
                       "WarnAboutNotGraphedSensor"));
    p->addWidget(Check("Remove bad multiplexer bank readings", o.RemoveBadMUXBanks, "RemoveBadMUXBanks"));
    p->addWidget(Check("Warn about removing bad multiplexer bank readings", o.WarnAboutRemovingBadMUXBanks,
                       "WarnAboutRemovingBadMUXBanks"));
    // Kept in a variable because it is passed both as the widget that "Default" governs and as the
    // last widget of the row.
    QLineEdit* nfg = TextBox(o.NotForGraphingValue, "NotForGraphingValue");
    nfg->setMaximumWidth(120);
    // The row goes in as a nested layout, without InWidget, since a box layout accepts layouts
    // directly and gives the widgets their parent.
    p->addLayout(Row({new QLabel("Not-for-graphing text:"),
                      UseDefault("Default", o.UseDefaultNotForGraphingValue,
                                 [this](bool on) { FModel->SetUseDefaultNotForGraphingValue(on); }, {nfg},
                                 "UseDefaultNotForGraphingValue"),
                      nfg}));
    p->addStretch(1);
    columns->addWidget(processing);

    // The two smaller groups share the right-hand column. The stretch at its end takes the spare
    // height, so they stay at the top at their natural size.
    auto* right = new QVBoxLayout;
    auto* visits = new QGroupBox("Site visits and messages");
    auto* v = new QVBoxLayout(visits);
    v->addWidget(Check("Download the notepad with the site file", o.DownloadNotepadWithSiteFile,
                       "DownloadNotepadWithSiteFile"));
    v->addWidget(Check("Download only new data and append it", o.BackLoadDataLogger, "BackLoadDataLogger"));
    v->addWidget(Check("Suppress all messages", o.SuppressAllMessages, "SuppressAllMessages"));
    v->addWidget(Check("Enable logging", o.EnableLogging, "EnableLogging"));
    right->addWidget(visits);
    auto* thaw = new QGroupBox("Spring thaw");
    auto* t = new QFormLayout(thaw);
    // Bound to its flag only: the two day counts below stay editable when it is off.
    t->addRow(Check("Estimate spring thaw", o.EstimateSpringThaw, "EstimateSpringThaw"));
    t->addRow("Days of data used:", IntBox(o.DaysOfDataForSpringThaw, 1, 365, "DaysOfDataForSpringThaw"));
    t->addRow("Days extrapolated:", IntBox(o.DaysOfSpringThawExtrapolated, 1, 365, "DaysOfSpringThawExtrapolated"));
    right->addWidget(thaw);
    right->addStretch(1);
    columns->addLayout(right);
    layout->addLayout(columns);
    layout->addStretch(1);
    return page;
}

QWidget* TProjectOptionsWindow::ChartsTab() {
    TProjectOptions& o = FModel->Options;
    auto* page = new QWidget;
    auto* columns = new QHBoxLayout(page);
    auto* charts = new QGroupBox("Charts");
    auto* c = new QFormLayout(charts);
    QSpinBox* width = IntBox(o.LineWidth, 1, 20, "LineWidth");
    c->addRow("Line width:", InWidget(Row({UseDefault("Default", o.UseDefaultLineWidth,
                                                      [this](bool on) { FModel->SetUseDefaultLineWidth(on); },
                                                      {width}, "UseDefaultLineWidth"),
                                           width})));
    c->addRow(Check("Save a PDF file of the chart", o.SavePDFFile, "SavePDFFile"));
    QSpinBox* pdfWidth = IntBox(o.PDFFileWidth, 100, 20000, "PDFFileWidth");
    QSpinBox* pdfHeight = IntBox(o.PDFFileHeight, 100, 20000, "PDFFileHeight");
    // One "Default" box governs width and height together. The "x" label is not in the governed
    // list and therefore keeps its normal look when both are disabled.
    c->addRow("PDF size:", InWidget(Row({UseDefault("Default", o.UseDefaultPDFSize,
                                                    [this](bool on) { FModel->SetUseDefaultPDFSize(on); },
                                                    {pdfWidth, pdfHeight}, "UseDefaultPDFSize"),
                                         pdfWidth, new QLabel("x"), pdfHeight})));
    // Here the governed widget is a check box itself: "Default" decides whether it can be changed,
    // and its own state is loaded from its own field.
    QCheckBox* axes = Check("Use multiple vertical axes", o.UseMultipleVerticalAxes, "UseMultipleVerticalAxes");
    c->addRow("Vertical axes:", InWidget(Row({UseDefault("Default", o.UseDefaultAxesSettings,
                                                         [this](bool on) { FModel->SetUseDefaultAxesSettings(on); },
                                                         {axes}, "UseDefaultAxesSettings"),
                                              axes})));
    QCheckBox* split = Check("Split the graph where time runs backwards", o.SplitGraphOnBackwardsTime,
                             "SplitGraphOnBackwardsTime");
    c->addRow("Backwards time:",
              InWidget(Row({UseDefault("Default", o.UseDefaultSplitGraphOnBackwardsTime,
                                       [this](bool on) { FModel->SetUseDefaultSplitGraphOnBackwardsTime(on); },
                                       {split}, "UseDefaultSplitGraphOnBackwardsTime"),
                            split})));
    // Top alignment keeps the group at its natural height beside the taller or shorter one; the
    // equal stretch factors share the width.
    columns->addWidget(charts, 1, Qt::AlignTop);

    auto* csv = new QGroupBox("CSV files");
    auto* f = new QFormLayout(csv);
    QCheckBox* oneColumn = Check("Date and time in one column", o.CSVDateStampInOneColumn, "CSVDateStampInOneColumn");
    QCheckBox* utc = Check("Time stamp has the UTC offset", o.CSVTimeStampHasUTCOffset, "CSVTimeStampHasUTCOffset");
    QLineEdit* dateSep = TextBox(o.CSVDateSeparator, "CSVDateSeparator");
    QLineEdit* dateFormat = TextBox(o.CSVDateFormat, "CSVDateFormat");
    QLineEdit* timeSep = TextBox(o.CSVTimeSeparator, "CSVTimeSeparator");
    QLineEdit* timeFormat = TextBox(o.CSVTimeFormat, "CSVTimeFormat");
    for (QLineEdit* e : {dateSep, timeSep}) e->setMaximumWidth(60);
    // A single box governs all six date and time controls, including the two check boxes. A new
    // time stamp option has to be added to this list, or it would stay editable while the default
    // is in use.
    f->addRow(UseDefault("Default date stamp", o.UseDefaultCSVDateStamp,
                         [this](bool on) { FModel->SetUseDefaultCSVDateStamp(on); },
                         {oneColumn, utc, dateSep, dateFormat, timeSep, timeFormat}, "UseDefaultCSVDateStamp"));
    f->addRow(oneColumn);
    f->addRow(utc);
    f->addRow("Date separator:", dateSep);
    f->addRow("Date format:", dateFormat);
    f->addRow("Time separator:", timeSep);
    f->addRow("Time format:", timeFormat);
    columns->addWidget(csv, 1, Qt::AlignTop);
    return page;
}

QWidget* TProjectOptionsWindow::AudioTab() {
    TAudioOptions& a = FModel->Audio;
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* group = new QGroupBox("Sounds");
    auto* form = new QFormLayout(group);
    const QString wav = "Sound Files (*.wav);;All Files (*)";
    // These are the row widgets from FileField and not the bare edits, so "Use the program's own
    // sounds" disables the "..." buttons along with the file names.
    QWidget* pulse = FileField(a.MonitorPulseWavFile, "MonitorPulseWavFile", wav);
    QWidget* download = FileField(a.DownloadSuccessfulWavFile, "DownloadSuccessfulWavFile", wav);
    QWidget* error = FileField(a.CommunicationsErrorWaveFile, "CommunicationsErrorWaveFile", wav);
    QWidget* processed = FileField(a.RawProcessingCompleteWavFile, "RawProcessingCompleteWavFile", wav);
    // Only stores the flag; the file rows are enabled or disabled by the box below, whether sounds
    // are played or not.
    form->addRow(Check("Play sounds", a.Enabled, "AudioEnabled"));
    form->addRow(UseDefault("Use the program's own sounds", a.UseDefaultSounds,
                            [this](bool on) { FModel->SetUseDefaultSounds(on); }, {pulse, download, error, processed},
                            "UseDefaultSounds"));
    form->addRow("Monitor pulse:", pulse);
    form->addRow("Download successful:", download);
    form->addRow("Communication error:", error);
    form->addRow("RAW file processed:", processed);
    layout->addWidget(group);
    layout->addStretch(1);
    return page;
}
