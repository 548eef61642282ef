/*
 * Drives queued commands from a timer: each tick builds a processor over the window's state and
 * lets the executor call back into this object as its command target. Those callbacks change the
 * main window, its project settings or its logger worker. A download blocks its caller in a nested
 * event loop, so further ticks can arrive before the command has returned. The timer stops itself
 * once the queue reports empty, and a window running as scanner then closes.
 */
#include "WindowCommandQueue.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include "MainWindow.h"
#include "projects/ProjectsRegistry.h"

// SCANSITE belongs to a scanner station, which runs as orvane-cli run; the
// window says so instead of half doing a scan.
class TWindowCommandQueue::TExecutor : public TStandardCommandExecutor {
public:
    TExecutor(TCommandTarget& target, TMessageSink& messages)
        : TStandardCommandExecutor(target, messages,
                                   "site scanning runs as a scanner station (orvane-cli run LIST.cll)") {}
};

TWindowCommandQueue::TWindowCommandQueue(TMainWindow& window, int intervalMs) : FWindow(window) {
    FTimer.setObjectName("CommandProcessingTimer");
    FTimer.setInterval(intervalMs);
    connect(&FTimer, &QTimer::timeout, this, [this] { Step(); });
    FExecutor = std::make_unique<TExecutor>(static_cast<TCommandTarget&>(*this), FWindow.Messages());
}

TWindowCommandQueue::~TWindowCommandQueue() = default;

void TWindowCommandQueue::Start() { FTimer.start(); }
void TWindowCommandQueue::Stop() { FTimer.stop(); }

void TWindowCommandQueue::Step() {
    TApplicationState& s = FWindow.State();
    // The processor lives for one tick only, so whatever must outlast it, the queue, the history
    // and the processing flag, is kept in the application state.
    TCommandProcessor processor(s.CommandStringList, s.CommandHistory, s.ProcessingCommand);
    if (processor.ProcessNextCommand(*FExecutor) != qsEmpty) return;
    FTimer.stop();
    if (s.RunningAsScanner()) FWindow.close();
}

bool TWindowCommandQueue::ActivateRegisteredProject(const std::string& name) {
    bool found = false;
    // The loop has no early exit: if two entries carry the same name, both are activated in list
    // order and the last one stays active.
    for (const auto& p : ReadRegisteredProjects(FWindow.Projects().ProjectsIni())) {
        if (p.Name != name) continue;
        found = true;
        FWindow.ChangeActiveProject(p.Name, p.Path);
    }
    return found;
}

void TWindowCommandQueue::ApplyAddress(const std::string& address) {
    FWindow.SetAddressText(QString::fromStdString(address));
}

void TWindowCommandQueue::SelectGeneration(int generation) { FWindow.SelectGenerationEntry(generation); }

void TWindowCommandQueue::SetDirectBaudRate(int generation, int baudRate) {
    // Generation 2 has its own direct settings; every other value goes to the common ones.
    auto& com = FWindow.Projects().CurrentProject.ComSettings;
    (generation == 2 ? com.Gen2Direct : com.Direct).BaudRate = baudRate;
}

// The worker's download connects and hangs up itself.
bool TWindowCommandQueue::ConnectIfNeeded() { return true; }
void TWindowCommandQueue::DisconnectIfNeeded() {}

void TWindowCommandQueue::WaitForWorker() {
    while (FWindow.Worker().Busy()) {
        // Events are served so the window stays responsive while waiting; the 5 ms sleep keeps the
        // loop from spinning when there are none.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(5);
    }
}

bool TWindowCommandQueue::DownloadSiteFromLogger() {
    // A conversation the user started finishes first: one at a time.
    WaitForWorker();
    bool ok = false;
    QString siteFile;
    QEventLoop loop;
    // Connected before the download starts, so even a quick finish is caught. With the loop as
    // context the lambda runs in this thread, where it may write the locals and end the wait.
    auto c = connect(&FWindow.Worker(), &TLoggerWorker::OperationFinished, &loop,
                     [&](const QString&, bool good, bool, const QString&, const QString& file) {
                         ok = good;
                         siteFile = file;
                         loop.quit();
                     });
    if (!FWindow.Worker().Download(FWindow.WorkerRequest())) {
        disconnect(c);
        throw std::runtime_error("DOWNLOAD: another logger operation is still running");
    }
    loop.exec();
    disconnect(c);
    // The file is recorded whenever the worker names one, even if the operation itself reports
    // failure.
    if (!siteFile.isEmpty()) FSiteFiles.push_back(siteFile.toStdString());
    return ok;
}

void TWindowCommandQueue::ShowProgress(const std::string& caption) {
    FWindow.State().CommandHistory.Record(" " + caption);
}

void TWindowCommandQueue::AppendDownloadIndicator(const std::string& text) {
    FWindow.AppendDownloadIndicator(QString::fromStdString(text));
}
