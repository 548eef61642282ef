// The main window's start-up plan: files opened by type, the command queue, the
// macros channel, the project changes the queue makes, and the shutdown steps.

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QThread>
#include <QTimer>
#include <exception>
#include <filesystem>

#include "EngineeringShortcuts.h"
#include "FileLoader.h"
#include "MacroChannel.h"
#include "MainTimers.h"
#include "MainWindow.h"
#include "ProgressWindow.h"
#include "ProjectWindows.h"
#include "WindowCommandQueue.h"
#include "projects/UnpackProjectUnit.h"

void TMainWindow::BuildStartupParts(const TMainWindowSetup& setup) {
    FCommandQueue = std::make_unique<TWindowCommandQueue>(*this, setup.CommandIntervalMs);
    FFiles = std::make_unique<TFileLoader>(*this, FReopen);
    auto* timers = new TMainTimers(*this);
    TEngineeringShortcuts* shortcuts = InstallEngineeringShortcuts(*this);
    // `timers` is also the context object of this connection, so Qt drops the connection when the
    // timers are destroyed and the lambda cannot run with a dangling pointer.
    connect(shortcuts, &TEngineeringShortcuts::WirelessWakeFinished, timers, [timers](bool woken) {
        if (woken) timers->WirelessWoken();
    });
}

bool TMainWindow::LoadVestrelFile(const std::string& fileName, const std::string& channelPrefix) {
    return FFiles->LoadVestrelFile(fileName, channelPrefix);
}

void TMainWindow::RunCommandLine(const TCommandLinePlan& plan) { FFiles->RunCommandLine(plan); }

// The handler is set before Listen, so lines that arrive as soon as the channel opens find it in
// place. FMacros stays set even when Listen fails, so a non-null Macros() does not prove that this
// copy serves the channel; the return value does.
bool TMainWindow::ListenForMacros(QString* error) {
    FMacros = std::make_unique<TMacroChannel>(FEdition);
    FMacros->OnMacroLines = [this](const std::vector<std::string>& lines) {
        // The lines go into the command history before they run, so the history shows them
        // whatever running them does.
        for (const std::string& l : lines) FState.CommandHistory.Record(" Macro: " + l);
        if (!isVisible()) show();
        raise();
        activateWindow();
        FFiles->RunMacroLines(lines);
    };
    return FMacros->Listen(error);
}

// True means that the action was found and called, not that it succeeded: the actions return
// nothing. A caller that needs the outcome has to find it another way, as ExportChartImage does
// with the error count.
bool TMainWindow::RunPageAction(const QString& pageId, const std::string& action) {
    auto page = FPageActions.find(pageId);
    if (page == FPageActions.end()) return false;
    auto run = page->second.find(action);
    if (run == page->second.end()) return false;
    run->second();
    return true;
}

void TMainWindow::ShowStatusText(const QString& text) { FStatus->setText(text); }

// The list counts from 0: generation 2 is entry 1, and any other number selects entry 0.
void TMainWindow::SelectGenerationEntry(int generation) { FGeneration->setCurrentIndex(generation == 2 ? 1 : 0); }

// The project manager changes first, because ProjectActivated copies what it then holds into the
// state and the labels.
void TMainWindow::ChangeActiveProject(const std::string& name, const std::string& path) {
    FProjects.ChangeActiveProject(name, path);
    ProjectActivated();
}

void TMainWindow::ProjectActivated() {
    // A pointer into FProjects, which therefore has to outlive its use through the state. The name
    // and path fields below are assigned again on each activation.
    FState.CurrentProject = &FProjects.CurrentProject;
    FState.ActiveProject = FProjects.ActiveProject;
    FState.ActiveProjectPath = FProjects.ActiveProjectPath;
    FState.ProjectNameStr = FProjects.ProjectNameStr;
    FProjectLabel->setText(QString::fromStdString(FProjects.ProjectNameStr));
    FProjectStatus->setText(QString::fromStdString(FProjects.ProjectNameStr));
    // The port and format file of the project as it was last applied.
    const TLoadProjectResult& load = FProjects.LastLoad;
    // A project without a port leaves the address bar as it was instead of clearing it.
    if (!load.SelectedComPort.empty()) FAddress->setCurrentText(QString::fromStdString(load.SelectedComPort));
    FFormatStatus->setText(QString::fromStdString(load.StatusFormatFile));
    if (FEdition == edFull) SelectGenerationEntry(load.LoggerGenerationEntry);
    UpdateCaption();
}

// The menu is found by its caption with the ampersand, "Da&ta", and the submenu by the exact title
// "View". Renaming either one makes this loop and the one in CheckChartType do nothing, without a
// message.
void TMainWindow::FileLoadStarted() {
    if (QMenu* data = Menu("Da&ta"))
        for (QAction* a : data->actions())
            if (a->menu() && a->menu()->title() == "View")
                for (QAction* type : a->menu()->actions()) type->setChecked(false);
    FProjects.SiteDescription.clear();
    UpdateCaption();
}

// Checks the entry whose text equals `type` and leaves the others alone, so it relies on
// FileLoadStarted having cleared them. setChecked does not emit `triggered`, so marking an entry
// does not run what is wired to that signal.
void TMainWindow::CheckChartType(const QString& type) {
    if (QMenu* data = Menu("Da&ta"))
        for (QAction* a : data->actions())
            if (a->menu() && a->menu()->title() == "View")
                for (QAction* t : a->menu()->actions())
                    if (t->text() == type) t->setChecked(true);
}

void TMainWindow::AppendDownloadIndicator(const QString& text) { FDownloadIndicator += text; }

void TMainWindow::OfferPackedProjects(const std::string& folder) { ShowLoadProjectFiles(*this, folder); }

void TMainWindow::ExportChartImage(const TImageExportRequest& request, bool charted) {
    // The page action takes no arguments, so the request travels through the state and must be
    // there before RunPageAction.
    FState.ImageExportType = request.ImageType;
    FState.ImageExportWidth = request.Width;
    FState.ImageExportHeight = request.Height;
    FState.ImageExportFile = request.OutputFile;
    // Drawing counts as successful when the action adds no error to this count. With 2 errors
    // before and 3 after, `drawn` is false and the program ends with status 1.
    const int errors = FMessageBoxes.ErrorsGiven();
    bool drawn = false;
    if (!charted)
        FMessages.DisplayError("The chart image " + request.OutputFile +
                               " was not drawn: the data file could not be charted.");
    else if (!RunPageAction("ChartTabSheet", "ExportImage"))
        FMessages.DisplayError("The chart image of " + request.OutputFile +
                               " cannot be drawn: the chart page is not part of this version yet.");
    else
        drawn = FMessageBoxes.ErrorsGiven() == errors;
    // The run ends once the messages still queued have been handled.
    QTimer::singleShot(0, qApp, [drawn] { QCoreApplication::exit(drawn ? 0 : 1); });
}

// A refused question returns before FClosing is set, so the window stays usable and a later close
// asks again. Once FClosing is set, a further call returns true without repeating the steps.
bool TMainWindow::ShutDown() {
    if (FClosing) return true;
    // A running logger conversation ends first: cancelled, and waited for, so
    // that no port is left half used.
    if (FWorker->Busy()) {
        const bool stop = FPrompt.AskYesNo(
            {qkYesNo, "A logger operation is still running. Cancel it and quit?", false});
        if (!stop) return false;
        FWorker->Cancel();
        QElapsedTimer waited;
        waited.start();
        // Events are still handled during the wait, because a running operation may need the GUI
        // thread, for instance to show a question. After 15 seconds shutdown goes on even if the
        // worker is still busy.
        while (FWorker->Busy() && waited.elapsed() < 15000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            QThread::msleep(10);
        }
    }
    FClosing = true;
    // Every timer of the window stops; the queue takes no further command.
    FCommandQueue->Stop();
    // findChildren also searches the children of children, so timers owned by dialogs and pages
    // under this window stop too. They stop before the hang-up below, whose wait handles events
    // and could otherwise let a timer start new work.
    for (QTimer* t : findChildren<QTimer*>()) t->stop();
    // A link still up (a call, a user connection) is hung up.
    if (FWorker->Connected()) {
        FWorker->Disconnect(Request());
        QElapsedTimer waited;
        waited.start();
        while (FWorker->Busy() && waited.elapsed() < 15000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            QThread::msleep(10);
        }
    }
    // With an error code, `remove` reports a missing or locked file there instead of throwing, so
    // a leftover file does not hold up the close.
    std::error_code ec;
    std::filesystem::remove(FEnv.TempFolder / "TemporaryPRNFileForChangingGraph.prn", ec);
    if (FEdition == edSingleLogger) std::filesystem::remove(FEnv.MyLoggerDataFolder() / "CurrentReadings.prn", ec);
    return true;
}
