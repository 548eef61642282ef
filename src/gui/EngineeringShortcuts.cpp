/*
 * Binds Ctrl+Shift letter keys of the main window to engineering functions and adds a hidden test
 * panel to its status bar. Most keys either open a page or explain in the status bar why they
 * cannot. Waking the modem is the asynchronous case: the work is handed to the logger worker, and
 * a one-time connection to its finished signal reports the outcome later. The reason for a failure
 * travels between the two in a shared string.
 */
#include "EngineeringShortcuts.h"

#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <memory>

#include "FirmwareWindow.h"
#include "MainWindow.h"
#include "operations/CellModemOperations.h"
#include "operations/DefaultFormatFile.h"

const char* const WirelessWakeFailedText =
    "There was a problem trying to wake the wireless modem.  Please ensure that your wireless modem is plugged "
    "in and turned on and then try again.";

namespace {
// Serves both as the operation's title and as the key by which the finished handler recognises its
// own run.
const char* const WakeTitle = "Waking the wireless modem";
}

// The window is the QObject parent and deletes this object, so the FWindow reference stays usable
// for the shortcuts' lifetime.
TEngineeringShortcuts::TEngineeringShortcuts(TMainWindow& window) : QObject(&window), FWindow(window) {
    setObjectName("EngineeringShortcuts");
    FTestPanel = new QWidget(&window);
    FTestPanel->setObjectName("TestPanel");
    auto* row = new QHBoxLayout(FTestPanel);
    row->setContentsMargins(4, 0, 4, 0);
    row->addWidget(new QLabel("Test:", FTestPanel));
    FTestDate = new QLabel(FTestPanel);
    FTestDate->setObjectName("TestPanelDate");
    row->addWidget(FTestDate);
    window.statusBar()->addWidget(FTestPanel);
    FTestPanel->hide();

    struct TKey {
        Qt::Key Key;
        void (TEngineeringShortcuts::*Run)();
    };
    // Only handlers of the form void() fit this table. Key A has no method of its own and key W's
    // method returns bool, so both are connected separately through lambdas.
    const TKey keys[] = {
        {Qt::Key_D, &TEngineeringShortcuts::ShowDiagnostics},
        {Qt::Key_E, &TEngineeringShortcuts::ShowExceptionTest},
        {Qt::Key_F, &TEngineeringShortcuts::ShowFirmwarePage},
        {Qt::Key_J, &TEngineeringShortcuts::ShowDiagnosticPage},
        {Qt::Key_M, &TEngineeringShortcuts::LoadDefaultSensorFormat},
        {Qt::Key_S, &TEngineeringShortcuts::ToggleTestPanel},
        {Qt::Key_T, &TEngineeringShortcuts::ShowMemoryBlockPage},
        {Qt::Key_U, &TEngineeringShortcuts::ShowSiteUploadPage},
    };
    auto make = [&window](Qt::Key key) {
        auto* s = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | key), &window);
        // For letters the Qt key code equals the character code, so Qt::Key_D gives "Shortcut_D".
        // A key that is not a plain character would not produce a readable name here.
        s->setObjectName(QString("Shortcut_") + QChar(key));
        return s;
    };
    QShortcut* admin = make(Qt::Key_A);
    // Replaces the name "Shortcut_A" that make has just given, so a search by letter does not find
    // this one.
    admin->setObjectName("AdminShortcut");
    connect(admin, &QShortcut::activated, this, [this] {
        // The button is looked up at each key press and may be absent, in which case the key does
        // nothing.
        if (QPushButton* button = FWindow.Button("Admin")) button->show();
    });
    for (const TKey& k : keys) connect(make(k.Key), &QShortcut::activated, this, k.Run);
    connect(make(Qt::Key_W), &QShortcut::activated, this, [this] { WakeWirelessModem(); });
}

void TEngineeringShortcuts::Missing(const QString& key, const QString& what) {
    FWindow.ShowStatusText(QString("Ctrl+Shift+%1: the %2 is not part of this version yet").arg(key, what));
}

void TEngineeringShortcuts::ShowEngineeringPage(const QString& pageId, const QString& what, const QString& key) {
    if (FWindow.HasPage(pageId)) FWindow.ShowPage(pageId);
    else Missing(key, what);
}

void TEngineeringShortcuts::ShowDiagnostics() { Missing("D", "diagnostics window"); }

void TEngineeringShortcuts::ShowExceptionTest() {
    ShowEngineeringPage("BlankTabSheet", "blank page with the exception test", "E");
}

void TEngineeringShortcuts::ShowFirmwarePage() {
    // The firmware window of the Logger menu's "Upgrade firmware".
    ShowFirmwareWindow(FWindow);
}

void TEngineeringShortcuts::ShowDiagnosticPage() { ShowEngineeringPage("DiagnosticTabSheet", "diagnostic page", "J"); }
void TEngineeringShortcuts::ShowMemoryBlockPage() {
    ShowEngineeringPage("ReadMemBlockTabSheet", "memory-block page", "T");
}
void TEngineeringShortcuts::ShowSiteUploadPage() {
    ShowEngineeringPage("UploadSiteFileTabSheet", "site-upload page", "U");
}

void TEngineeringShortcuts::LoadDefaultSensorFormat() {
    TProjectManager& projects = FWindow.Projects();
    // An empty path is the sign that no format file was found; the status line then names both
    // places that were considered.
    const auto file = EngineeringFormatFile(projects.CurrentProject.Options, projects.ActiveProjectPath);
    if (file.empty()) {
        FWindow.ShowStatusText("Ctrl+Shift+M: the project has neither its default sensor format nor FMT/default.sff");
        return;
    }
    const QString name = QString::fromStdString(file.string());
    // The sensor format page loads the file named as the active format.
    if (FWindow.HasPage("SensorFmtTabSheet")) {
        // Has to be set before the page action runs, because the page takes the file name from
        // here. It stays set even if the action returns false.
        FWindow.State().ActiveFormatFile = file.string();
        FWindow.ShowPage("SensorFmtTabSheet");
        if (FWindow.RunPageAction("SensorFmtTabSheet", "LoadActiveFormat")) return;
    }
    // Reached when the page is missing and also when its action returns false.
    FWindow.ShowStatusText(
        QString("Ctrl+Shift+M: the sensor format page is not part of this version yet; %1 was not loaded").arg(name));
}

QString TEngineeringShortcuts::TestPanelDate() const { return FTestDate->text(); }

void TEngineeringShortcuts::ToggleTestPanel() {
    // The date is stamped on every toggle, so a panel shown again after midnight carries the new
    // day.
    FTestDate->setText(QLocale().toString(QDate::currentDate(), QLocale::ShortFormat));
    // isVisibleTo asks whether the panel would show if the window did. Plain isVisible is false
    // for everything in a hidden window, and the toggle would then never hide the panel.
    FTestPanel->setVisible(!FTestPanel->isVisibleTo(&FWindow));
}

bool TEngineeringShortcuts::WakeWirelessModem() {
    // Copied to locals so that the lambda on the worker carries its own values and does not read
    // this object's fields from another thread.
    const int pause = RadioPauseMs, wait = RadioAnswerWaitMs, wake = RadioWakeMs;
    // The reason the modem gave, read back on the window's thread once the
    // operation has ended.
    auto reason = std::make_shared<std::string>();
    // The lambda holds its own reference to reason, so the string outlives this method, which
    // returns while the wake-up is still running.
    const bool started = FWindow.Worker().RunOnLink(
        WakeTitle, FWindow.WorkerRequest(), [reason, pause, wait, wake](TSiteVisitController& visit) {
            const TSiteVisitContext& c = visit.Context();
            TLoggerOperationContext context{c.Logger, c.Prompt, c.Messages, {},
                                            [reason](const std::string& text) { *reason = text; }};
            TCellModemOperations modem(context);
            if (modem.WakeRadioModem(wake, pause, wait)) return true;
            // A cancelled wake-up returns false without an error dialog. Otherwise the fallback
            // reason is filled in only if the modem gave none, so the more specific text wins.
            if (!c.Logger.CommunicationCancelled()) {
                if (reason->empty()) *reason = "No response was returned by the remote datalogger.";
                c.Messages.DisplayError(WirelessWakeFailedText);
            }
            return false;
        });
    if (!started) {
        FWindow.ShowStatusText("Another logger operation is still running");
        return false;
    }
    // The handler must disconnect itself, yet its handle exists only after connect has returned. A
    // shared holder, filled by the assignment, lets the lambda reach it.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(&FWindow.Worker(), &TLoggerWorker::OperationFinished, this,
                          [this, reason, connection](const QString& title, bool ok, bool, const QString&,
                                                     const QString&) {
                              // The worker announces the end of other operations through the same
                              // signal; those are passed over and the connection is kept for the
                              // right one.
                              if (title != WakeTitle) return;
                              disconnect(*connection);
                              if (ok) FWindow.ShowStatusText("The wireless modem is awake");
                              else if (!reason->empty()) FWindow.ShowStatusText(QString::fromStdString(*reason));
                              // Emitted for success, failure and cancellation alike. After a
                              // cancellation without a reason it is the only notice, since the
                              // status text is left as it was.
                              emit WirelessWakeFinished(ok);
                          });
    return true;
}

TEngineeringShortcuts* InstallEngineeringShortcuts(TMainWindow& window) { return new TEngineeringShortcuts(window); }
