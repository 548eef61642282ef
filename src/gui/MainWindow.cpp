/*
 * Builds the program's main window and connects its menus, buttons and pages to the logger worker
 * and the project store. A user action gathers a request from the address bar and the active
 * project and passes it to the worker, which returns false when it does not take it on; progress
 * and results come back as signals that update the status bar, the lights and the progress window.
 * Pages come from a registry and publish named actions, which the menus look up while they are
 * built, so pages must exist before menus. The edition decides at the end which parts stay
 * visible.
 */
#include "MainWindow.h"
#include "SetValueWizardDialog.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <exception>

#include "ActivityLights.h"
#include "CalibrateSensorDialog.h"
#include "CalibrationCertificate.h"
#include "FileLoader.h"
#include "FirmwareWindow.h"
#include "HelpFiles.h"
#include "MacroChannel.h"
#include "ProgressWindow.h"
#include "ProjectWindows.h"
#include "SectorChoiceDialog.h"
#include "SiteFileDialogs.h"
#include "SplashForm.h"
#include "WindowCommandQueue.h"
#include "logger/link/PortNames.h"

namespace {

// Id serves as the registry key, the widget's object name and the key for showing the page, so the
// three uses must keep the same spelling. Title is only for the placeholder text.
struct TPageInfo {
    const char* Id;
    const char* Title;
};

// The pages of the page control, in its order.
const TPageInfo Pages[] = {
    {"ChartTabSheet", "chart page"},
    {"StatusTabSheet", "status and programming page"},
    {"SensorFmtTabSheet", "sensor format and monitoring page"},
    {"CurveFitTabSheet", "calibration page"},
    {"AdvancedCurveFItOptionsTabSheet", "calibration options page"},
    {"MainNotePadTabSheet", "notepad page"},
    {"RemoteTabSheet", "phone book page"},
    {"UnitsTabSheet", "unit library page"},
    {"AccessoriesTabSheet", "modems and cables page"},
    {"SentrelTabSheet", "single-logger page"},
    {"AdminTabSheet", "administrator notepad page"},
    // Engineering pages, reached through the Ctrl+Shift shortcuts only.
    {"BlankTabSheet", "blank page"},
    {"DiagnosticTabSheet", "diagnostic page"},
    {"UploadSiteFileTabSheet", "site-upload page"},
    {"ReadMemBlockTabSheet", "memory-block page"},
    {"TestFloatEncodingTabSheet", "float encoding test page"},
};

// An id outside the table gets the neutral word "page", so the placeholder sentence still reads
// properly.
const char* PageTitle(const QString& id) {
    for (const auto& p : Pages)
        if (id == p.Id) return p.Title;
    return "page";
}

// Resting is also the key by which Button finds an entry, ampersand included. An empty PageId
// belongs to a button that opens a window instead of a page, and an empty ButtonDown means that
// the site's stored name is left alone.
struct TNavInfo {
    const char* Resting;
    const char* PageId;
    const char* Pressed;
    const char* ButtonDown;
};

// The navigation buttons in their order, with the page each shows, the caption
// while pressed and the name the site file keeps.
const TNavInfo Navigation[] = {
    {"Setu&p", "StatusTabSheet", "Setup", "Config"},
    {"&Sensors", "SensorFmtTabSheet", "Sensors", "Monitor"},
    {"&Data", "ChartTabSheet", "Data", "Data"},
    {"&Remote", "RemoteTabSheet", "&Remote", "Remote"},
    {"&Notepad", "MainNotePadTabSheet", "&Notepad", "Notepad"},
    {"De&vices", "AccessoriesTabSheet", "De&vices", ""},
    {"&Calibrate", "CurveFitTabSheet", "&Calibrate", "Sensor"},
    {"&Units", "UnitsTabSheet", "&Units", "Units"},
    {"&Options", "", "&Options", ""},
    {"Admin", "AdminTabSheet", "Admin", ""},
};

const char* const RetrieveCaption = "Retrieve data from logger";
const char* const RetrieveDataCaption = "Retrieve &Data From Logger";

QString NotYet(const QString& what) { return "Needs the " + what + ", which this version does not have yet"; }

// Any edition other than the viewer and the single-logger one is treated as the full program.
TProgramEdition ProgramEditionOf(TEdition e) {
    return e == edViewer ? peViewer : e == edSingleLogger ? peSingleLogger : peFull;
}

// The edition in the setup overrides the one inside its environment, so that the project code and
// the window cannot disagree about it.
TProjectEnvironment EnvironmentOf(const TMainWindowSetup& setup) {
    TProjectEnvironment env = setup.Env;
    env.Edition = ProgramEditionOf(setup.Edition);
    return env;
}

// Made without a parent: the page stack takes ownership when BuildPages adds it.
QWidget* Placeholder(const QString& id) {
    auto* label = new QLabel(QString("The %1 is not part of this version yet.").arg(PageTitle(id)));
    label->setAlignment(Qt::AlignCenter);
    label->setEnabled(false);
    return label;
}

}  // namespace

// The order of the build steps matters. The worker must exist before the services that refer to
// it, the address bar and status labels before StartUp fills them, the pages before BuildMenu
// looks up their actions, and the menus and buttons before ApplyEditionLayout hides some of them.
// The suppress option is read through a lambda, so a change of project or option applies to the
// next message.
TMainWindow::TMainWindow(const TMainWindowSetup& setup)
    : FEdition(setup.Edition),
      FEnv(EnvironmentOf(setup)),
      FProjects(FEnv),
      FPrompt(this),
      FMessageBoxes(this),
      FMessages(FMessageBoxes, [this] { return FProjects.CurrentProject.Options.SuppressAllMessages; }) {
    setObjectName("MainForm");
    FState.CurrentSiteDownload = &FSite;
    // Stays null until StartUp has loaded the project. Page factories run before that, so they
    // must not use this pointer while they build their widgets.
    FState.CurrentProject = nullptr;
    FPrompt.Title = FMessageBoxes.Title = EditionTitle(FEdition);
    // An unattended run puts the prompt in the same closing state that shutdown uses, before the
    // worker or the start-up code can ask anything.
    if (setup.Unattended) {
        FPrompt.SetClosing();
        FMessageBoxes.SetUnattended();
    }
    FWorker = std::make_unique<TLoggerWorker>(FEnv, FPrompt, FMessages);
    // The last member is a function and not a finished request, so a page gets the address and
    // project as they stand when it starts an operation.
    FServices.reset(new TPageServices{this, FState, FProjects, FSite, *FWorker, FMessages, FPrompt,
                                      [this] { return Request(); }});

    auto* central = new QWidget(this);
    auto* outer = new QVBoxLayout(central);
    outer->setContentsMargins(4, 4, 4, 4);
    outer->addWidget(BuildAddressBar());
    auto* body = new QHBoxLayout;
    body->addWidget(BuildButtonColumn());
    FPages = new QStackedWidget(central);
    FPages->setObjectName("MainPageControl");
    FPages->setFrameShape(QFrame::StyledPanel);
    body->addWidget(FPages, 1);
    outer->addLayout(body, 1);
    setCentralWidget(central);
    BuildPages(setup.Pages);
    BuildStatusBar();
    FProgress = new TProgressWindow(this);
    FProgress->OnCancel = [this] { return FWorker->Cancel(); };
    WireWorker();
    StartUp(setup);
    BuildMenu();
    BuildStartupParts(setup);
    ApplyEditionLayout();
    resize(1366, 768);
}

// The prompts are set to closing before the cancel, so that a question raised while the worker
// winds down does not wait for the user.
TMainWindow::~TMainWindow() {
    FPrompt.SetClosing();
    FMessageBoxes.SetClosing();
    FWorker->Cancel();
    // A question the worker is waiting for is answered before the thread ends.
    QElapsedTimer waited;
    waited.start();
    // Events must keep running here, since a worker waiting for the GUI thread could otherwise
    // never finish. The wait is bounded: if the worker is still busy after 15000 ms, the loop ends
    // and the worker is destroyed anyway. The short sleep keeps the loop from spinning.
    while (FWorker->Busy() && waited.elapsed() < 15000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(10);
    }
    // Destroyed explicitly, while the prompts, the messages and the widgets its signals reach
    // still exist.
    FWorker.reset();
}

// ---- building -----------------------------------------------------------------------

QWidget* TMainWindow::BuildAddressBar() {
    FAddressPanel = new QWidget(this);
    FAddressPanel->setObjectName("AddressPanel");
    auto* row = new QHBoxLayout(FAddressPanel);
    row->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel("&Address:", FAddressPanel);
    FAddress = new QComboBox(FAddressPanel);
    FAddress->setObjectName("AddressComboBox");
    FAddress->setEditable(true);
    // Text typed and confirmed with Enter is used as the address but does not become a new list
    // entry.
    FAddress->setInsertPolicy(QComboBox::NoInsert);
    FAddress->setMinimumContentsLength(28);
    FAddress->setToolTip("The logger to talk to: a serial port, a phone book entry (\"site | number\"), "
                         "R<host>:<port> for a network logger or P<host>:<port> for packets");
    label->setBuddy(FAddress);
    FGenerationLabel = new QLabel("&Generation:", FAddressPanel);
    FGeneration = new QComboBox(FAddressPanel);
    FGeneration->setObjectName("LoggerGenerationComboBox");
    // The order is relied on elsewhere: index 0 is generation 1 and index 1 is generation 2, as
    // SelectedGeneration and StartUp assume.
    FGeneration->addItems({"Gen. 1 Logger", "Gen. 2 Logger"});
    FGenerationLabel->setBuddy(FGeneration);
    FProjectLabel = new QLabel(FAddressPanel);
    FProjectLabel->setObjectName("ProjectNameLabel");
    FConnectionIndicator = new QLabel("CONNECTION ACTIVE", FAddressPanel);
    // TMainTimers finds the label by this name, so renaming it here alone would stop the flashing
    // without an error.
    FConnectionIndicator->setObjectName("ConnectionIndicator");
    FConnectionIndicator->setStyleSheet("QLabel { color: white; background: #1a8f3c; padding: 2px 8px; "
                                        "font-weight: bold; }");
    // Shown only while a link is up, by the ConnectionChanged handler in WireWorker.
    FConnectionIndicator->hide();
    row->addWidget(label);
    row->addWidget(FAddress, 2);
    row->addSpacing(12);
    row->addWidget(FGenerationLabel);
    row->addWidget(FGeneration);
    row->addSpacing(12);
    row->addWidget(FConnectionIndicator);
    row->addStretch(1);
    row->addWidget(FProjectLabel);
    return FAddressPanel;
}

QWidget* TMainWindow::BuildButtonColumn() {
    auto* column = new QWidget(this);
    column->setObjectName("ButtonColumn");
    column->setFixedWidth(190);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    for (const auto& n : Navigation) {
        auto* b = new QPushButton(n.Resting, column);
        // The ampersand marks the keyboard shortcut and is dropped from the object name: "Setu&p"
        // becomes "Nav_Setup".
        b->setObjectName(QString("Nav_") + QString(n.Resting).remove('&'));
        b->setCheckable(true);
        b->setMinimumHeight(30);
        // Button searches this list, so an entry has to be added here before the loop below can
        // hide buttons by caption.
        FNav.push_back({b, n.Resting, n.PageId, n.Pressed, n.ButtonDown});
        connect(b, &QPushButton::clicked, this, [this, b] { SelectButton(b); });
        layout->addWidget(b);
    }
    // MoreButtonClick shows and hides the first four of these. "&Options" and "Admin" are not in
    // its list and stay hidden when the column is expanded.
    for (const char* hidden : {"&Remote", "&Calibrate", "&Units", "De&vices", "&Options", "Admin"})
        Button(hidden)->hide();
    layout->addStretch(1);

    FLoggerButtons = new QWidget(column);
    FLoggerButtons->setObjectName("LoggerButtonPanel");
    auto* logger = new QVBoxLayout(FLoggerButtons);
    logger->setContentsMargins(0, 0, 0, 0);
    logger->setSpacing(4);
    // Makes one logger button and connects its click to a member function of the window. The
    // button is returned because several are hidden or given a new caption later.
    auto action = [&](const char* caption, const char* name, void (TMainWindow::*run)()) {
        auto* b = new QPushButton(caption, FLoggerButtons);
        b->setObjectName(name);
        b->setMinimumHeight(30);
        connect(b, &QPushButton::clicked, this, run);
        logger->addWidget(b);
        return b;
    };
    FRetrieve = action(RetrieveCaption, "RetrieveButton", &TMainWindow::RetrieveButtonClick);
    FConnect = action("Connect", "ConnectButton", &TMainWindow::ConnectButtonClick);
    FDisconnect = action("Disconnect", "DisconnectButton", &TMainWindow::DisconnectButtonClick);
    FDownload = action("Do&wnload:", "DownloadButton", &TMainWindow::DownloadButtonClick);
    FConnect->hide();
    FDisconnect->hide();
    layout->addWidget(FLoggerButtons);
    FMore = new QPushButton("More (&...)", column);
    FMore->setObjectName("MoreButton");
    // Qt flips the checked state itself on a click; MoreButtonClick then sets it again from what
    // is really shown.
    FMore->setCheckable(true);
    FMore->setMinimumHeight(30);
    connect(FMore, &QPushButton::clicked, this, [this] { MoreButtonClick(); });
    layout->addWidget(FMore);
    return column;
}

// Fills the stack in table order, one widget for each entry. A page without a factory, or whose
// factory returns no widget, gets a placeholder, so every id in the table can be shown. Without a
// registry all pages are placeholders.
void TMainWindow::BuildPages(const TPageRegistry* registry) {
    for (const auto& p : Pages) {
        const QString id = p.Id;
        QWidget* widget = nullptr;
        if (const TPageFactory* factory = registry ? registry->Find(p.Id) : nullptr) {
            TPagePlug plug = (*factory)(*FServices);
            widget = plug.Widget;
            // Recorded even when the plug has no widget. BuildMenu turns these names into working
            // menu entries, and the presence of the page's key alone decides how "Calibrate
            // Sensor" behaves.
            FPageActions[id] = std::move(plug.Actions);
        }
        if (!widget) widget = Placeholder(id);
        // Replaces any name the factory gave the widget, because CurrentPageId returns the object
        // name as the page id.
        widget->setObjectName(id);
        FPageWidgets[id] = widget;
        FPages->addWidget(widget);
    }
}

void TMainWindow::BuildStatusBar() {
    FStatus = new QLabel(this);
    FStatus->setObjectName("StatusText");
    FStatus->setText("Ready");
    FProjectStatus = new QLabel(this);
    FFormatStatus = new QLabel(this);
    FFormatStatus->setObjectName("FormatFileStatus");
    FLights = new TActivityLights(this);
    statusBar()->addWidget(FStatus, 3);
    statusBar()->addWidget(FProjectStatus, 1);
    statusBar()->addWidget(FFormatStatus, 1);
    statusBar()->addPermanentWidget(FLights);
}

// Adds a working entry and records it with its full path, for example "Logger > Find data logger >
// Quick Search". Ampersands in menu titles are kept in the path.
QAction* TMainWindow::Wired(QMenu* menu, const QString& caption, std::function<void()> run) {
    QAction* a = menu->addAction(caption);
    connect(a, &QAction::triggered, this, [run] { run(); });
    FMenuEntries.push_back({a, PathOf(menu) + " > " + caption, true});
    return a;
}

// Adds a disabled entry whose tooltip gives the reason. The tooltip appears only because the menus
// are created with tooltips made visible, which is off by default in Qt.
QAction* TMainWindow::Missing(QMenu* menu, const QString& caption, const QString& reason) {
    QAction* a = menu->addAction(caption);
    a->setEnabled(false);
    a->setToolTip(reason);
    FMenuEntries.push_back({a, PathOf(menu) + " > " + caption, false});
    return a;
}

// Looks the action up once, while the menu is built; an action registered later would not enable
// the entry. The function is copied into the handler, which brings the page to the front first so
// that the user sees what the action works on.
QAction* TMainWindow::PageEntry(QMenu* menu, const QString& caption, const QString& pageId,
                                const std::string& action, const QString& what) {
    auto page = FPageActions.find(pageId);
    if (page == FPageActions.end() || !page->second.count(action)) return Missing(menu, caption, NotYet(what));
    auto run = page->second.at(action);
    return Wired(menu, caption, [this, pageId, run] {
        ShowPage(pageId);
        run();
    });
}

// Climbs from the menu through its parents and stops at the first one that is not a menu, which is
// the menu bar for a top-level menu. Prepending puts the outermost title first. Submenus must
// therefore be created with their menu as parent.
QString TMainWindow::PathOf(QMenu* menu) const {
    QStringList parts;
    for (QObject* o = menu; o; o = o->parent()) {
        auto* m = qobject_cast<QMenu*>(o);
        if (!m) break;
        parts.prepend(m->title());
    }
    return parts.join(" > ");
}

// Each handler reads the address, the project and its folder when it is chosen and not while the
// menu is built, so the entries stay right after a change of project.
void TMainWindow::BuildMenu() {
    QMenuBar* bar = menuBar();
    auto top = [&](const QString& caption) {
        QMenu* m = bar->addMenu(caption);
        m->setToolTipsVisible(true);
        // Keyed by the caption with its ampersand, so callers of Menu must write "Da&ta" and not
        // "Data". Submenus are not entered.
        FMenus[caption] = m;
        return m;
    };
    auto sub = [&](QMenu* parent, const QString& caption) {
        QMenu* m = new QMenu(caption, parent);
        m->setToolTipsVisible(true);
        parent->addMenu(m);
        return m;
    };
    const QString chartPage = "chart page (charts, opening and saving data)";
    const QString statusPage = "logger programming page";

    QMenu* file = top("File");
    Wired(file, "New Site Download", [this] {
        FSite.Clear();
        UpdateCaption();
        FStatus->setText("New site download");
    });
    Wired(file, "Open Site Download", [this] { OpenSiteDownloads(*this); });
    Wired(file, "Save Site Download As", [this] { SaveSiteDownloadWithDialog(*this); });
    QMenu* reopen = sub(file, "Reopen");
    // The submenu's own action carries the disabled state and the reason, since there is nothing
    // inside to choose yet.
    reopen->menuAction()->setEnabled(false);
    reopen->menuAction()->setToolTip("No file has been opened yet");
    FMenuEntries.push_back({reopen->menuAction(), "File > Reopen", false});
    FReopen = reopen;
    PageEntry(file, "Print Chart", "ChartTabSheet", "Print", chartPage);
    file->addSeparator();
    Wired(file, "Exit", [this] { close(); });

    QMenu* project = top("Pro&ject");
    Wired(project, "New Project", [this] { ShowNewProjectWindow(*this); });
    Wired(project, "Change Project", [this] { ShowProjectList(*this); });
    Wired(project, "Open Folder", [this] {
        QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(FProjects.ActiveProjectPath)));
    });
    Wired(project, "Pack Project",
          [this] { PackProjectWithDialog(*this, FProjects.ActiveProject, FProjects.ActiveProjectPath); });
    Wired(project, "Unpack Project", [this] { UnpackProjectWithDialog(*this); });
    project->addSeparator();
    Wired(project, "Options", [this] { ShowProjectOptions(*this); });

    QMenu* logger = top("Logger");
    PageEntry(logger, "New Logger Configuration", "StatusTabSheet", "NewConfiguration", statusPage);
    PageEntry(logger, "Open Logger Configuration", "StatusTabSheet", "OpenConfiguration", statusPage);
    PageEntry(logger, "Save Logger Configuration As", "StatusTabSheet", "SaveConfiguration", statusPage);
    PageEntry(logger, "Program Logger", "StatusTabSheet", "Jumpstart", "configuration file window");
    logger->addSeparator();
    PageEntry(logger, "Set Clock", "StatusTabSheet", "SetClock", "set clock window");
    PageEntry(logger, "Set Strobe", "StatusTabSheet", "PresetStrobe", "strobe preset window");
    PageEntry(logger, "Set Accumulator", "StatusTabSheet", "PresetAccumulators", "accumulator preset window");
    logger->addSeparator();
    Missing(logger, "Sensors Pulse Powered", NotYet("monitor page (live monitoring)"));
    Missing(logger, "Sensors Powered Continously", NotYet("monitor page (live monitoring)"));
    QMenu* find = sub(logger, "Find data logger");
    Wired(find, "Quick Search", [this] {
        if (!FWorker->FindLogger(Request(), false)) Refused();
    });
    Wired(find, "Deep Search", [this] {
        if (!FWorker->FindLogger(Request(), true)) Refused();
    });
    QMenu* recovery = sub(logger, "Data recovery");
    QMenu* gen1 = sub(recovery, "Gen. 1 Logger");
    // Returns a handler that runs one site-visit function through the worker. The title and
    // function are captured by value because the handler outlives this method, while Request() is
    // called at the click.
    auto step = [this](const QString& title, std::function<bool(TSiteVisitController&)> run) {
        return [this, title, run] {
            if (!FWorker->RunVisitStep(title, Request(), run)) Refused();
        };
    };
    // Captures the memory size by value, so each entry keeps its own, and passes on the
    // controller's result as the outcome of the step.
    auto cmt = [&](QMenu* m, const QString& caption, TCMTMemorySize size) {
        Wired(m, caption, step("Complete memory transfer",
                               [size](TSiteVisitController& c) { return c.DoCompleteMemoryTransfer(size); }));
    };
    cmt(gen1, "Automatic complete memory transfer", msAutomatic);
    cmt(gen1, "32K Memory complete memory transfer", ms32kB);
    cmt(gen1, "64K Memory complete memory transfer", ms64kB);
    Wired(gen1, "64k  complete memory transfer No Header",
          step("Complete memory transfer", [](TSiteVisitController& c) { return c.DoRecoveryMemoryTransfer(); }));
    cmt(gen1, "64k complete memory transfer with Notepad", ms64WithNotepad);
    QMenu* gen2 = sub(recovery, "Gen. 2 Logger");
    Wired(gen2, "Select Sector To download", [this] { SelectSectorToDownload(*this); });
    QMenu* allSectors = sub(gen2, "Download all sectors individually");
    // One site per sector: the logger's own count, 31 or 63 sectors.
    const std::pair<const char*, int> sectorCounts[] = {{"Automatic", 0}, {"2048kB Memory", 31}, {"4096kB Memory", 63}};
    // The count is copied under a new name because C++17 does not let a lambda capture a
    // structured binding directly. "2048kB Memory" thus keeps n = 31. The transfer's result is not
    // used, so the step reports true whenever the call returns.
    for (const auto& [caption, sectors] : sectorCounts)
        Wired(allSectors, caption, step("Downloading all sectors individually", [n = sectors](TSiteVisitController& c) {
                  c.AllSectorsPartialMemoryTransfer(n);
                  return true;
              }));
    QMenu* allCmt = sub(gen2, "Complete memory transfer of all sectors individually");
    const std::pair<const char*, TCMTMemorySize> sizes[] = {
        {"Automatic", msAutomatic}, {"2048kB Memory", ms2048kB}, {"4096kB Memory", ms4096kB}};
    for (const auto& [caption, size] : sizes)
        Wired(allCmt, caption, step("Complete memory transfer of all sectors", [size = size](TSiteVisitController& c) {
                  return c.DoCompleteMemoryTransferAllSectors(size);
              }));
    logger->addSeparator();
    Wired(logger, "Upgrade firmware", [this] { ShowFirmwareWindow(*this); });

    QMenu* notepad = top("Notepad");
    const QString notepadPage = "notepad page";
    PageEntry(notepad, "New Notepad", "MainNotePadTabSheet", "Clear", notepadPage);
    PageEntry(notepad, "Open Notepad", "MainNotePadTabSheet", "Load", notepadPage);
    PageEntry(notepad, "Save Notepad As", "MainNotePadTabSheet", "Save", notepadPage);

    QMenu* sensors = top("Sens&ors");
    const QString formatPage = "sensor format and monitoring page";
    PageEntry(sensors, "New Sensor Format", "SensorFmtTabSheet", "NewFormat", formatPage);
    PageEntry(sensors, "Open Sensor Format", "SensorFmtTabSheet", "OpenFormat", formatPage);
    PageEntry(sensors, "Save Sensor Format As", "SensorFmtTabSheet", "SaveFormat", formatPage);
    sensors->addSeparator();
    // When a factory supplied the calibration page, the entry leads to that page through its
    // navigation button, first expanding the column if the button is hidden. Otherwise it opens
    // the separate calibration window.
    if (FPageActions.count("CurveFitTabSheet"))
        Wired(sensors, "Calibrate Sensor", [this] {
            if (!Button("&Calibrate")->isVisible()) MoreButtonClick();
            SelectButton(Button("&Calibrate"));
        });
    else
        Wired(sensors, "Calibrate Sensor", [this] { ShowCalibrateSensor(*this); });
    Wired(sensors, "Clear sensor information from data logger", [this] {
        if (!FWorker->ClearSensors(Request())) Refused();
    });
    sensors->addSeparator();
    // A function, so that the folder follows the project that is active when the entry is chosen.
    const auto sensorFolder = [this] { return ProjectSubFolder(FProjects.ActiveProjectPath, "SEN"); };
    Wired(sensors, "Copy Calibration Sheet For Excel...",
          [this, sensorFolder] { CalibrationSheetOfSensorFile(this, sensorFolder(), FMessages); });
    Wired(sensors, "Calibration Certificate To PDF...", [this, sensorFolder] {
        CalibrationCertificateOfSensorFile(this, sensorFolder(), FEnv.ProgramFolder, FMessages);
    });
    // The kind is captured by value, so each of the two entries opens its own wizard, and the
    // caption comes from the wizard's layout so that the two agree.
    for (TWizardKind kind : {wkInvertAndSetValue, wkSetValue})
        Wired(sensors, WizardLayout(kind).Title, [this, kind] { ShowSetValueWizard(*this, kind); });

    QMenu* data = top("Da&ta");
    PageEntry(data, "New Graph", "ChartTabSheet", "Clear", chartPage);
    PageEntry(data, "Open Data", "ChartTabSheet", "Open", chartPage);
    PageEntry(data, "Save Data As", "ChartTabSheet", "Save", chartPage);
    // The chart type of the loaded file: checked by file loading, not chosen here.
    QMenu* view = sub(data, "View");
    // Checkable although disabled: a tick can be set from code while the user cannot change it.
    for (const char* type : {"PRN", "MIN", "MAX", "AVG", "TBZ"}) {
        QAction* a = Missing(view, type, "The type of the charted file");
        a->setCheckable(true);
    }
    view->menuAction()->setVisible(false);

    QMenu* remote = top("Remot&e");
    QMenu* phone = sub(remote, "Phone");
    Wired(phone, "Call Logger", [this] {
        // Expands the button column first, so that the Connect and Disconnect buttons are in view;
        // an expanded column is left as it is.
        if (!FMore->isChecked()) MoreButtonClick();
        ConnectButtonClick();
    });
    Wired(phone, "Hang Up", [this] {
        if (!FMore->isChecked()) MoreButtonClick();
        DisconnectButtonClick();
    });

    QMenu* help = top("Help");
    // HelpPage is asked once, while the menu is built. An empty path gives a disabled entry, and a
    // found one is also stored as the action's data.
    for (const char* caption : {"Help Files", "Getting Started Guide"}) {
        const fs::path page = HelpPage(FEnv.ProgramFolder, caption);
        if (!page.empty())
            Wired(help, caption, [page] { OpenHelpPage(page); })->setData(QString::fromStdString(page.string()));
        else
            Missing(help, caption, "The help files are not installed (share/orvane/help)");
    }
    help->addSeparator();
    Wired(help, "About", [this] {
        TAboutBox about(FEdition, this);
        about.exec();
    });
}

// The receivers live in the GUI thread, so Qt queues to them any signal emitted from another
// thread. That lets the handlers touch widgets directly.
void TMainWindow::WireWorker() {
    TLoggerWorker* w = FWorker.get();
    connect(w, &TLoggerWorker::OperationStarted, this, [this](const QString& title) {
        FLights->SetBusy(true);
        FStatus->setText(title + "...");
        FProgress->ShowOperation(title);
    });
    connect(w, &TLoggerWorker::ProgressChanged, this,
            [this](const QString& d, const QString& details, int position, bool canCancel) {
                FProgress->SetState(d, details, position, canCancel);
            });
    connect(w, &TLoggerWorker::Activity, FLights, [this] { FLights->Blink(); });
    connect(w, &TLoggerWorker::ConnectionChanged, this, [this](bool active) {
        FLights->SetLink(active);
        FConnectionIndicator->setVisible(active);
    });
    connect(w, &TLoggerWorker::StatusText, FStatus, &QLabel::setText);
    connect(w, &TLoggerWorker::OperationFinished, this,
            [this](const QString&, bool ok, bool, const QString& text, const QString& siteFile) {
                FLights->SetBusy(false);
                FProgress->EndOperation();
                FStatus->setText(text);
                // Only an operation that produced a site file goes further. The path is remembered
                // even when the operation failed, but the file is loaded only after success.
                if (siteFile.isEmpty()) return;
                FLastSiteFile = siteFile;
                // A download the user started is shown at once, and is then the site the
                // File menu saves; a command list or a scan goes on to its next site.
                if (ok && !FCommandQueue->Running() && !FState.RunningAsScanner())
                    LoadVestrelFile(siteFile.toStdString(), "");
            });
}

// ---- start-up ---------------------------------------------------------------------

void TMainWindow::StartUp(const TMainWindowSetup& setup) {
    FState.ResetForFirstActivation();
    std::vector<std::string> ports = setup.Ports;
    if (ports.empty() && setup.FindPorts)
        for (const auto& p : EnumeratePorts()) ports.push_back(p.Name);
    FProjects.AvailableComPorts = ports;
    FProjects.PhoneBook.AvailableComPorts = ports;
    FProjects.AppTitle = EditionTitle(FEdition);
    // Messages of the start are shown once the window runs its event loop.
    auto startMessages = std::make_shared<std::vector<std::pair<bool, std::string>>>();
    FProjects.Hooks().DisplayError = [startMessages](const std::string& t) { startMessages->push_back({true, t}); };
    FProjects.Hooks().DisplayInfo = [startMessages](const std::string& t) { startMessages->push_back({false, t}); };
    // Unlike the messages, a question cannot wait for the event loop, because the start-up code
    // needs its answer to go on.
    FProjects.Hooks().Confirm = [this](const std::string& t) { return FPrompt.AskYesNo({qkYesNo, t, false}); };
    TActivationResult activation;
    if (!fs::is_regular_file(FEnv.ProgramFolder / "Units.xml"))
        startMessages->push_back({true, "Orvane's default unit library could not be found"});
    FState.DefaultUnitsFile = (FEnv.ProgramFolder / "Units.xml").string();
    // A failure becomes a start message and the window still opens. The activation result then
    // keeps its default values, which the code below reads like any other.
    try {
        // The first start makes the default project's folder along with projects.ini.
        if (FEdition != edSingleLogger && !fs::exists(FEnv.ProjectsIniPath()))
            fs::create_directories(FEnv.DefaultProjectFolder);
        activation = FProjects.StartUp();
    } catch (const std::exception& e) {
        startMessages->push_back({true, e.what()});
    }
    // From here on the list is no longer filled: later messages from the project code go straight
    // to the message display.
    FProjects.Hooks().DisplayError = [this](const std::string& t) { FMessages.DisplayError(t); };
    FProjects.Hooks().DisplayInfo = [this](const std::string& t) { FMessages.DisplayInfo(t); };
    FState.CurrentProject = &FProjects.CurrentProject;
    FState.ActiveProject = FProjects.ActiveProject;
    FState.ActiveProjectPath = FProjects.ActiveProjectPath;
    FState.ProjectNameStr = FProjects.ProjectNameStr;
    FProjectLabel->setText(QString::fromStdString(FProjects.ProjectNameStr));
    FProjectStatus->setText(QString::fromStdString(FProjects.ProjectNameStr));
    FFormatStatus->setText(QString::fromStdString(activation.Load.StatusFormatFile));

    QStringList items;
    for (const auto& item : FProjects.PhoneBook.AddressSelectorItems) items << QString::fromStdString(item);
    // The ports stand in only when the phone book offers no entries at all.
    if (items.isEmpty())
        for (const auto& p : ports) items << QString::fromStdString(p);
    FAddress->addItems(items);
    // The box is editable, so a saved port that is not in the list is still shown and used.
    if (!activation.Load.SelectedComPort.empty())
        FAddress->setCurrentText(QString::fromStdString(activation.Load.SelectedComPort));
    // Entry 2 selects index 1; any other value falls back to the first generation.
    FGeneration->setCurrentIndex(activation.Load.LoggerGenerationEntry == 2 ? 1 : 0);
    if (FEdition == edSingleLogger) {
        // With an error code the call does not throw, so a folder that cannot be made does not
        // stop the start.
        std::error_code ec;
        fs::create_directories(FEnv.MyLoggerDataFolder(), ec);
    }
    UpdateCaption();
    // A zero delay runs this on the first pass of the event loop. Naming the window as context
    // drops the call if the window is destroyed before then.
    if (!startMessages->empty())
        QTimer::singleShot(0, this, [this, startMessages] {
            for (const auto& [error, text] : *startMessages)
                error ? FMessages.DisplayError(text) : FMessages.DisplayInfo(text);
        });
}

// Must come after StartUp, which sets the generation box, and after the menus exist. The full
// edition keeps everything and opens on the set-up page; the viewer also loses the address bar,
// while the single-logger edition keeps it.
void TMainWindow::ApplyEditionLayout() {
    if (FEdition == edFull) {
        SelectButton(Button("Setu&p"));
        return;
    }
    // Neither the viewer nor the single-logger edition shows the logger buttons,
    // the communication panel or the project, logger and data menus.
    FLoggerButtons->hide();
    FMore->hide();
    for (const char* menu : {"Pro&ject", "Da&ta", "Logger", "Notepad", "Sens&ors", "Remot&e"})
        if (QMenu* m = Menu(menu)) m->menuAction()->setVisible(false);
    if (FEdition == edViewer) {
        FAddressPanel->hide();
        ShowPage("ChartTabSheet");
    } else {
        // Fixed to index 1 before the box is hidden. Request still reads the hidden box, so each
        // request of this edition carries generation 2 whatever the project had stored.
        FGeneration->setCurrentIndex(1);
        FGeneration->hide();
        FGenerationLabel->hide();
        ShowPage("SentrelTabSheet");
    }
}

void TMainWindow::UpdateCaption() {
    QString caption = EditionTitle(FEdition);
    if (!FProjects.ActiveProject.empty()) caption += " - " + QString::fromStdString(FProjects.ActiveProject);
    setWindowTitle(caption);
}

// ---- navigation -------------------------------------------------------------------

QPushButton* TMainWindow::Button(const QString& restingCaption) const {
    for (const auto& n : FNav)
        if (n.Resting == restingCaption) return n.Button;
    if (restingCaption == "More (&...)") return FMore;
    return nullptr;
}

// An unknown id leaves the current page in place.
void TMainWindow::ShowPage(const QString& pageId) {
    auto it = FPageWidgets.find(pageId);
    if (it != FPageWidgets.end()) FPages->setCurrentWidget(it->second);
}

QString TMainWindow::CurrentPageId() const {
    QWidget* w = FPages->currentWidget();
    return w ? w->objectName() : QString();
}

QMenu* TMainWindow::Menu(const QString& caption) const {
    auto it = FMenus.find(caption);
    return it == FMenus.end() ? nullptr : it->second;
}

// Resets all the buttons before marking one, so at most one is ever checked and bold. A null
// pointer or a button outside the list therefore clears the selection and changes no page.
void TMainWindow::SelectButton(QPushButton* button) {
    const TNavButton* chosen = nullptr;
    for (auto& n : FNav) {
        n.Button->setText(n.Resting);
        n.Button->setChecked(false);
        QFont f = n.Button->font();
        f.setBold(false);
        n.Button->setFont(f);
        if (n.Button == button) chosen = &n;
    }
    if (!chosen) return;
    button->setChecked(true);
    QFont f = button->font();
    f.setBold(true);
    button->setFont(f);
    button->setText(chosen->Pressed);
    // Choosing another button later does not bring the first caption back.
    if (chosen->Resting == "&Data") FRetrieve->setText(RetrieveDataCaption);
    // This button has no page: the options window opens, and both the current page and the site's
    // stored button name stay as they were.
    if (chosen->Resting == "&Options") {
        ShowProjectOptions(*this);
        return;
    }
    ShowPage(chosen->PageId);
    // An empty name keeps the previous one: going from "&Data" to "De&vices" leaves "Data" in the
    // site.
    if (!chosen->ButtonDown.empty()) FSite.ButtonDown = chosen->ButtonDown;
}

// Toggles by what is shown and not by the check mark, because menu entries call this without a
// click on the button. isVisibleTo ignores whether the window itself is on screen, so the result
// is also right before it is first shown.
void TMainWindow::MoreButtonClick() {
    const bool show = !Button("&Calibrate")->isVisibleTo(this);
    for (const char* b : {"&Remote", "&Calibrate", "&Units", "De&vices"}) Button(b)->setVisible(show);
    FConnect->setVisible(show);
    FDisconnect->setVisible(show);
    FMore->setChecked(Button("&Calibrate")->isVisibleTo(this));
}

// ---- logger actions -------------------------------------------------------------------

void TMainWindow::SetAddressText(const QString& text) { FAddress->setCurrentText(text); }
QString TMainWindow::AddressText() const { return FAddress->currentText(); }
// No selection (index -1) counts as generation 1.
int TMainWindow::SelectedGeneration() const { return FGeneration->currentIndex() == 1 ? 2 : 1; }
QString TMainWindow::StatusText() const { return FStatus->text(); }
bool TMainWindow::ConnectionIndicatorShown() const { return FConnectionIndicator->isVisibleTo(this); }

// Collects everything an operation needs in one place, so the worker does not have to read
// widgets. Trimming turns an address of only spaces into an empty one.
TWorkerRequest TMainWindow::Request() const {
    TWorkerRequest r;
    r.AddressText = AddressText().trimmed().toStdString();
    r.Generation = SelectedGeneration();
    r.Project = FProjects.CurrentProject;
    r.ProjectFolder = FProjects.ActiveProjectPath;
    r.ApplicationTitle = EditionTitle(FEdition);
    return r;
}

void TMainWindow::Refused() { FStatus->setText("Another logger operation is still running"); }

// Checks the address and the project folder before asking the worker, so the user is told what is
// missing. The handlers below hand their request over without these checks.
void TMainWindow::DownloadButtonClick() {
    if (AddressText().trimmed().isEmpty()) {
        FMessages.DisplayError("Choose the logger's address in the address bar first.");
        return;
    }
    if (FProjects.ActiveProjectPath.empty()) {
        FMessages.DisplayError("There is no active project to download into.");
        return;
    }
    if (!FWorker->Download(Request())) Refused();
}

void TMainWindow::RetrieveButtonClick() {
    if (!FWorker->Retrieve(Request())) Refused();
}

void TMainWindow::ConnectButtonClick() {
    if (!FWorker->Connect(Request())) Refused();
}

void TMainWindow::DisconnectButtonClick() {
    if (!FWorker->Disconnect(Request())) Refused();
}

void TMainWindow::closeEvent(QCloseEvent* event) {
    // Asked first, while the prompts still work. If the shutdown is refused, the window stays open
    // and nothing has been switched to closing, so questions and messages go on as before.
    if (!ShutDown()) {
        event->ignore();
        return;
    }
    FPrompt.SetClosing();
    FMessageBoxes.SetClosing();
    FProgress->hide();
    event->accept();
}
