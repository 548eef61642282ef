/*
 * Runs logger operations one at a time on a private thread and reports them through signals. A
 * public request wraps its work in a function and passes it to Start, which claims the busy flag
 * and queues Run. Run calls Prepare to copy the request into the worker's own state and build the
 * link objects, then does the work and signals the result. The connection outlives a single
 * operation, while the visit controller is built anew for each one. Between operations a timer
 * polls the connection on the same thread.
 */
#include "LoggerWorker.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <exception>

#include "logger/records/LoggerAddress.h"
#include "operations/SensorNotepadOperations.h"

// The object takes no parent, because Qt refuses to move a child object to another thread. The
// message filter reads the option from FProject itself, so it follows the project copy that each
// request brings in.
TLoggerWorker::TLoggerWorker(TProjectEnvironment env, TPromptInterface& prompt, TMessageSink& messages)
    : FEnv(std::move(env)),
      FPrompt(prompt),
      FWindowMessages(messages),
      FMessages(messages, [this] { return FProject.Options.SuppressAllMessages; }),
      FThread(new QThread) {
    FThread->setObjectName("LoggerWorker");
    FState.CurrentProject = &FProject;
    FState.CurrentSiteDownload = &FSite;
    FLogger.CommunicationProgress().OnChange = [this](const TProgressState&) { ProgressChange(); };
    moveToThread(FThread);
    FThread->start();
    // The keep-alive and the far end's hang-up are noticed while idle.
    QMetaObject::invokeMethod(this, [this] {
        // Created in a queued call so that the timer is made on the worker thread: a QTimer must
        // be started and stopped on the thread it lives in, and must share that thread with its
        // parent.
        FPollTimer = new QTimer(this);
        FPollTimer->setInterval(1000);
        connect(FPollTimer, &QTimer::timeout, this, [this] { Poll(); });
        FPollTimer->start();
    }, Qt::QueuedConnection);
}

// Cancel comes first so that a running operation can end early. The blocking call then waits its
// turn in the worker's event loop behind that operation, so destruction takes as long as the
// operation needs to stop. It must not run on the worker thread itself, where the blocking call
// would deadlock.
TLoggerWorker::~TLoggerWorker() {
    Cancel();
    // The ports are closed on the thread that opened them.
    QMetaObject::invokeMethod(this, [this] { Shutdown(); }, Qt::BlockingQueuedConnection);
    FThread->quit();
    FThread->wait();
    delete FThread;
}

void TLoggerWorker::Shutdown() {
    delete FPollTimer;
    FPollTimer = nullptr;
    FController.reset();
    // The link holds a plain pointer to the dialogs, so it is cleared before they are destroyed.
    FLogger.SetComErrorQuestions(nullptr);
    FComErrors.reset();
    if (FConnection) {
        try {
            if (FConnection->UserConnected() || FConnection->RemoteLinkUp()) FConnection->HangUp();
            FConnection->DisconnectIfNeeded();
        } catch (const std::exception&) {
            // Closing at exit: nothing left to report to.
        }
    }
    FConnection.reset();
    FLogger.Framing().SetPort(nullptr);
    // A QObject can only be moved away by the thread it lives on, so this has to happen here,
    // before the worker's event loop is stopped.
    moveToThread(QCoreApplication::instance()->thread());
}

bool TLoggerWorker::Cancel() { return FLogger.CommunicationProgress().Cancel(); }

bool TLoggerWorker::Start(const QString& title, const TWorkerRequest& request, TWork work, bool showProgress) {
    // The exchange tests and sets the flag in one step, so two callers cannot both start. The flag
    // stays set from here until the end of Run, which covers the time the request spends in the
    // queue. FShowProgress is written only after winning it, so a refused request cannot change
    // the display of the running one.
    if (FBusy.exchange(true)) return false;
    FShowProgress = showProgress;
    if (showProgress) emit OperationStarted(title);
    // The title, request and work are captured by value, because Start returns before Run uses
    // them.
    QMetaObject::invokeMethod(this, [this, title, request, work] { Run(title, request, work); },
                              Qt::QueuedConnection);
    return true;
}

void TLoggerWorker::Run(const QString& title, const TWorkerRequest& request, const TWork& work) {
    TWorkerResult result;
    {
        TCommunicationOperation operation(FLogger.CommunicationProgress());
        // Resets the comparison in ProgressChange, so that repeating the same operation still
        // signals its first progress.
        FLastPosition = -1;
        FLogger.CommunicationProgress().SetActionDetails("");
        FLogger.CommunicationProgress().SetProgress(0);
        FLogger.CommunicationProgress().SetActionDescription(title.toStdString());
        try {
            Prepare(request);
            result = work();
        } catch (const std::exception& e) {
            result.Ok = false;
            result.Text = e.what();
        }
        // Cancellation overrides the work's own answer: even a step that returned true ends as not
        // Ok. A text the work or an exception left is kept.
        if (FLogger.CommunicationProgress().CommunicationCancelled()) {
            result.Ok = false;
            result.Cancelled = true;
            if (result.Text.empty()) result.Text = "Cancelled";
        }
    }
    FConnected = FConnection && (FConnection->UserConnected() || FConnection->RemoteLinkUp());
    // Cleared before the signal, so that whoever receives OperationFinished can start the next
    // operation at once.
    FBusy = false;
    emit OperationFinished(title, result.Ok, result.Cancelled, QString::fromStdString(result.Text),
                           QString::fromStdString(result.SiteFile));
}

// Runs on the worker thread before each operation, inside Run's try block, so an exception here
// ends the operation with its text.
void TLoggerWorker::Prepare(const TWorkerRequest& request) {
    FProject = request.Project;
    FProjectFolder = request.ProjectFolder;
    FState.CurrentProject = &FProject;
    FState.ActiveProject = FProject.Name;
    FState.ActiveProjectPath = FProjectFolder.string();
    // Sector 3 sets the partial flag and sector 3; 0 clears the flag and leaves the sector at 1.
    FState.DoPartialMemoryDownload = request.PartialSector > 0;
    FState.PartialMemoryDownloadSector = request.PartialSector > 0 ? request.PartialSector : 1;
    if (!FUnitsLoaded) {
        // Set before loading, so the library is tried once per worker. If loading throws, this
        // operation fails and later ones do not try again.
        FUnitsLoaded = true;
        const auto units = FEnv.ProgramFolder / "Units.xml";
        // A missing library was reported at start-up; the visit runs without units.
        if (std::filesystem::is_regular_file(units)) FUnits.LoadFromXMLFile(units);
    }
    if (!FConnection) {
        FConnection = std::make_unique<TLoggerConnection>(FLogger, FState, FMessages,
                                                          static_cast<TConnectionView*>(this));
        FConnection->ProgramFolder = FEnv.ProgramFolder.string();
        FComErrors = std::make_unique<TComErrorDialogs>(*FConnection, FPrompt);
        FConnection->ComErrorHandler = [this](const std::string& text) { FComErrors->DisplayComError(text); };
        // Memory reads ask the link's own retry question: the same dialogs.
        FLogger.SetComErrorQuestions(FComErrors.get());
    }
    FConnection->ApplicationTitle = request.ApplicationTitle;
    // The address and generation of a request count only while the link is down. On an open link
    // they are ignored and the framing is left alone, so the session in progress is not reset.
    if (!FConnection->UserConnected() && !FConnection->RemoteLinkUp()) {
        // The address bar and the generation selector as the window shows them.
        const TAddressBarChoice choice =
            ReadAddressBar(request.AddressText, FProject.Options.UsePacketsOverTCPIP, request.Generation);
        FConnection->SetSelectedGeneration(request.Generation);
        FConnection->SetAddressText(request.AddressText);
        if (choice.Kind == atDirect) {
            const std::string& n = choice.SiteNumber;
            const int prefix = LoggerGeneration(n);
            // The generation prefix takes two characters and is cut off when there is one. What
            // remains is used as a port name only if it is a path: "/dev/ttyUSB0" is passed on,
            // "COM3" is not.
            const std::string bare = prefix == lgGen1 || prefix == lgGen2 ? n.substr(2) : n;
            if (!bare.empty() && bare[0] == '/') FConnection->SetDirectPortName(bare);
        }
        FLogger.Framing().UsePackets = false;
        FLogger.Framing().Initialize();
    }
    TSiteVisitContext context{FLogger, FState, FProject, FProjectFolder, FEnv, FSite,
                              FFormat, FUnits, FPrompt, FMessages};
    // A fresh controller per request means that nothing it remembers, such as the last saved file,
    // reaches the next operation.
    FController = std::make_unique<TSiteVisitController>(context);
    FController->SetConnection(this);
    FController->ShouldRetryOnComError = [this](const std::string& text) {
        return FComErrors->ShouldRetryOnComError(text);
    };
}

// Also called by the controller, through the TVisitConnection interface. FConnected mirrors the
// state for the window's thread, which must not touch FConnection.
bool TLoggerWorker::ConnectIfNeeded() {
    const bool ok = FConnection->ConnectIfNeeded();
    FConnected = ok;
    emit ConnectionChanged(ok);
    return ok;
}

void TLoggerWorker::DisconnectIfNeeded() {
    FConnection->DisconnectIfNeeded();
    // The state is asked again instead of assumed to be down, because a connection the user opened
    // or a remote link may stay up.
    const bool up = FConnection->UserConnected() || FConnection->RemoteLinkUp();
    FConnected = up;
    emit ConnectionChanged(up);
}

void TLoggerWorker::SetConnectionIndicator(bool active) { emit ConnectionChanged(active); }

void TLoggerWorker::SetStatusText(const std::string& text) { emit StatusText(QString::fromStdString(text)); }

void TLoggerWorker::ProgressChange() {
    const TCommunicationProgress& p = FLogger.CommunicationProgress();
    // The activity lights blink at most ten times a second.
    const auto now = std::chrono::steady_clock::now();
    // FLastActivity moves only when the signal is sent. With changes at 0, 60 and 110 ms, the
    // first and third signal and the second is dropped. This comes before the FShowProgress test,
    // so the lights also work for operations that hide their progress.
    if (now - FLastActivity > std::chrono::milliseconds(100)) {
        FLastActivity = now;
        emit Activity();
    }
    if (!FShowProgress) return;
    const QString description = QString::fromStdString(p.ActionDescription());
    const QString details = QString::fromStdString(p.ActionDetails());
    const int position = p.Progress();
    const bool canCancel = p.CommunicationCanBeCancelled();
    if (description == FLastDescription && details == FLastDetails && position == FLastPosition &&
        canCancel == FLastCanCancel)
        return;
    FLastDescription = description;
    FLastDetails = details;
    FLastPosition = position;
    FLastCanCancel = canCancel;
    emit ProgressChanged(description, details, position, canCancel);
}

// FBusy is already set while a request waits in the queue, so polling stops as soon as one is
// accepted. Exceptions are turned into status text because they must not escape into Qt's event
// loop.
void TLoggerWorker::Poll() {
    if (FBusy || !FConnection) return;
    try {
        FConnection->Poll();
    } catch (const std::exception& e) {
        emit StatusText(QString::fromStdString(e.what()));
    }
}

bool TLoggerWorker::Download(const TWorkerRequest& request) {
    return Start("Downloading site", request, [this] {
        TWorkerResult r;
        if (!ConnectIfNeeded()) {
            // A failed attempt is closed as well, which also brings the connection indicator up to
            // date.
            DisconnectIfNeeded();
            r.Text = "Could not connect to the logger";
            return r;
        }
        FController->LastSavedSiteFile.clear();
        r.Ok = FController->DownloadSiteFromLogger(0, 100);
        DisconnectIfNeeded();
        r.SiteFile = FController->LastSavedSiteFile;
        // The file path is reported even when the download failed, so a partly read site can still
        // be found. A failed save is tested before the empty path, so its message wins.
        r.Text = r.Ok                        ? "Site saved to " + r.SiteFile
                 : FController->LastSaveFailed ? "The files of the site were not all written"
                 : r.SiteFile.empty()          ? "The site was not downloaded"
                                               : "The download was incomplete; the site file holds what was read";
        return r;
    });
}

// The link is not opened here: the controller does it through the connection interface that
// Prepare gave it.
bool TLoggerWorker::Retrieve(const TWorkerRequest& request) {
    return Start("Retrieving data", request, [this] {
        TWorkerResult r;
        r.Ok = FController->RetrieveDataFromLogger();
        r.Text = r.Ok ? "Data retrieved" : "The data was not retrieved";
        return r;
    });
}

bool TLoggerWorker::Connect(const TWorkerRequest& request) {
    return Start("Connecting", request, [this] {
        TWorkerResult r;
        // Nothing disconnects afterwards, so the link stays up and later requests use it as it is.
        r.Ok = FConnection->Connect();
        FConnected = r.Ok;
        emit ConnectionChanged(r.Ok);
        r.Text = r.Ok ? "Connected" : "Not connected";
        return r;
    });
}

bool TLoggerWorker::Disconnect(const TWorkerRequest& request) {
    return Start("Disconnecting", request, [this] {
        TWorkerResult r;
        r.Ok = FConnection->HangUp();
        const bool up = FConnection->UserConnected() || FConnection->RemoteLinkUp();
        FConnected = up;
        emit ConnectionChanged(up);
        // The text follows the state of the link after the attempt, not the return value of
        // HangUp.
        r.Text = up ? "Still connected" : "Disconnected";
        return r;
    });
}

bool TLoggerWorker::RunVisitStep(const QString& title, const TWorkerRequest& request,
                                 std::function<bool(TSiteVisitController&)> step) {
    return Start(title, request, [this, title, step] {
        TWorkerResult r;
        r.Ok = step(*FController);
        r.Text = (title + (r.Ok ? ": finished" : ": did not finish")).toStdString();
        return r;
    });
}

bool TLoggerWorker::FindLogger(const TWorkerRequest& request, bool deepSearch) {
    return Start(deepSearch ? "Deep search for the logger" : "Searching for the logger", request,
                 [this, deepSearch] {
                     TWorkerResult r;
                     const int found = deepSearch ? FComErrors->FindNewComPortDeepSearch()
                                                  : FComErrors->FindNewComPort();
                     // A positive number is a found port and -2 a cancelled search; other values
                     // are reported as no answer.
                     r.Ok = found > 0;
                     r.Text = r.Ok ? "Logger found on " + FComErrors->FoundPortName()
                              : found == -2 ? "Search cancelled"
                                            : "No logger answered on any port";
                     return r;
                 });
}

// The step is called only once the link is open. The title becomes the start of the result text,
// as in "Clearing sensors: finished".
bool TLoggerWorker::RunOnLink(const QString& title, const TWorkerRequest& request,
                              std::function<bool(TSiteVisitController&)> step, bool showProgress) {
    return Start(title, request, [this, title, step] {
        TWorkerResult r;
        if (!ConnectIfNeeded()) {
            DisconnectIfNeeded();
            r.Text = "Could not connect to the logger";
            return r;
        }
        r.Ok = step(*FController);
        DisconnectIfNeeded();
        r.Text = (title + (r.Ok ? ": finished" : ": did not finish")).toStdString();
        return r;
    }, showProgress);
}

bool TLoggerWorker::UpdateFirmware(const TWorkerRequest& request, const std::string& firmwareFile,
                                   const TFirmwareSettings& settings) {
    return Start("Changing firmware", request, [this, request, firmwareFile, settings] {
        TWorkerResult r;
        TFirmwareUpdater updater(FLogger, *this, FPrompt, FMessages, settings);
        // The programmer is handed the port itself; any other address is refused
        // by the update with its own message.
        const TAddressBarChoice choice =
            ReadAddressBar(request.AddressText, FProject.Options.UsePacketsOverTCPIP, request.Generation);
        // For a direct line with a known port the updater gets the port name; otherwise it gets
        // the address as typed.
        updater.AddressText =
            choice.Kind == atDirect && !choice.DirectPort.empty() ? choice.DirectPort : request.AddressText;
        updater.FirmwareFileName = firmwareFile;
        r.Ok = updater.UpdateFirmwareWithRestore(*FController);
        // Sent whether or not the update succeeded, and ahead of OperationFinished, so the output
        // is there when the result arrives.
        emit FirmwareOutput(QString::fromStdString(updater.Output));
        r.Text = r.Ok ? "The firmware was changed" : "The firmware was not changed";
        return r;
    });
}

bool TLoggerWorker::ClearSensors(const TWorkerRequest& request) {
    return RunOnLink("Clearing sensors", request, [](TSiteVisitController& visit) {
        const TSiteVisitContext& c = visit.Context();
        // Built from the visit's own context, so questions, messages and retries go the same way
        // as in other operations.
        TSensorNotepadOperations sensors({c.Logger, c.Prompt, c.Messages, visit.ShouldRetryOnComError, {}}, c.Format);
        return sensors.ClearSensorsInNotepad();
    });
}
