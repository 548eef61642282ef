#pragma once
// The logger worker: one thread that owns the connection to a logger and runs
// the same visit operations orvane-cli runs (connect, download the site, the data
// only, complete memory transfers, the port search). Only one operation runs at a
// time; a request while one runs is refused.
//
// The window asks from its own thread; the operation runs on the worker thread
// and reports through queued signals (progress, connection state, the end with
// its result). Questions and messages of an operation go through the prompt and
// message objects given here; the window's dialogs block the worker, not the
// window. Cancel() may be called from any thread: it stops the running
// operation's stop token (see TCommunicationProgress).
//
// Each request carries a copy of the open project, so the worker never shares
// the window's project while it runs.

#include <QObject>
#include <QString>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "interaction/ApplicationState.h"
#include "interaction/MessageSink.h"
#include "interaction/PromptInterface.h"
#include "logger/link/LoggerHWInterface.h"
#include "projects/ProjectFolders.h"
#include "projects/ProjectUnit.h"
#include "projects/SiteDownloadUnit.h"
#include "sensors/SensorFormat.h"
#include "sensors/UnitsUnit.h"
#include "visit/ComErrorDialogs.h"
#include "visit/FirmwareUpdate.h"
#include "visit/LoggerConnection.h"
#include "visit/SiteVisitController.h"

class QThread;
class QTimer;

struct TWorkerRequest {
    std::string AddressText;   // what the address bar shows
    int Generation = lgGen1;   // what the generation selector shows (1 or 2)
    TVestrelProject Project;   // a copy of the open project
    std::filesystem::path ProjectFolder;
    std::string ApplicationTitle = "Orvane 4";
    // The memory sector the download reads alone (the sector choice of the
    // recovery menu); 0: the sectors the logger's header names.
    int PartialSector = 0;
};

// How an operation ended.
struct TWorkerResult {
    bool Ok = false;
    bool Cancelled = false;
    std::string Text;      // what the status bar says
    std::string SiteFile;  // the saved site file, when one was written
};

class TLoggerWorker : public QObject, private TVisitConnection, private TConnectionView {
    Q_OBJECT

public:
    TLoggerWorker(TProjectEnvironment env, TPromptInterface& prompt, TMessageSink& messages);
    ~TLoggerWorker() override;

    // Each starts one operation and returns at once; false (nothing started)
    // while another operation runs.
    bool Download(const TWorkerRequest& request);
    bool Retrieve(const TWorkerRequest& request);
    bool Connect(const TWorkerRequest& request);
    bool Disconnect(const TWorkerRequest& request);
    // One step of the visit that opens the link itself (the complete memory
    // transfers, the per-sector loops): `step` runs on the worker thread.
    bool RunVisitStep(const QString& title, const TWorkerRequest& request,
                      std::function<bool(TSiteVisitController&)> step);
    bool FindLogger(const TWorkerRequest& request, bool deepSearch);
    // `step` on the worker thread with the link open: connected first when
    // needed and disconnected after, as a download does. Without
    // `showProgress` the operation's own window shows what it does (the
    // wizards' live readings): no OperationStarted and no ProgressChanged.
    bool RunOnLink(const QString& title, const TWorkerRequest& request,
                   std::function<bool(TSiteVisitController&)> step, bool showProgress = true);
    // New firmware for the logger on the address bar's direct line, its
    // configuration, notepad and sensor information written back after; the
    // confirmation is asked first. What the programmer printed comes back
    // through FirmwareOutput.
    bool UpdateFirmware(const TWorkerRequest& request, const std::string& firmwareFile,
                        const TFirmwareSettings& settings);
    // Removes the sensor information from the logger's notepad, after asking.
    bool ClearSensors(const TWorkerRequest& request);

    // The Cancel button; true when the running operation took the request.
    bool Cancel();
    bool Busy() const { return FBusy; }
    bool Connected() const { return FConnected; }
    QThread* Thread() const { return FThread; }

signals:
    void OperationStarted(const QString& title);
    void ProgressChanged(const QString& description, const QString& details, int position, bool canCancel);
    void OperationFinished(const QString& title, bool ok, bool cancelled, const QString& text,
                           const QString& siteFile);
    void ConnectionChanged(bool active);
    void StatusText(const QString& text);
    // Something went through the link (the activity lights).
    void Activity();
    // The firmware programmer's output of the last update.
    void FirmwareOutput(const QString& text);

private:
    using TWork = std::function<TWorkerResult()>;
    bool Start(const QString& title, const TWorkerRequest& request, TWork work, bool showProgress = true);
    void Run(const QString& title, const TWorkerRequest& request, const TWork& work);
    void Prepare(const TWorkerRequest& request);
    void ProgressChange();
    void Poll();
    void Shutdown();

    // TVisitConnection: the link around operations that open it themselves.
    bool ConnectIfNeeded() override;
    void DisconnectIfNeeded() override;
    // TConnectionView: what the connection shows, passed on as signals.
    void SetConnectionIndicator(bool active) override;
    void SetStatusText(const std::string& text) override;

    TProjectEnvironment FEnv;
    TPromptInterface& FPrompt;
    TMessageSink& FWindowMessages;
    TSuppressibleMessageSink FMessages;

    // Owned and used on the worker thread only.
    TLoggerHWInterface FLogger;
    TApplicationState FState;
    TVestrelProject FProject;
    std::filesystem::path FProjectFolder;
    TSiteDownload FSite;
    TOrmSensorFormat FFormat;
    TUnits FUnits;
    bool FUnitsLoaded = false;
    std::unique_ptr<TLoggerConnection> FConnection;
    std::unique_ptr<TComErrorDialogs> FComErrors;
    std::unique_ptr<TSiteVisitController> FController;
    QTimer* FPollTimer = nullptr;

    QThread* FThread;
    std::atomic<bool> FBusy{false};
    std::atomic<bool> FConnected{false};
    std::atomic<bool> FShowProgress{true};
    // The last progress passed on, so that only changes are signalled.
    QString FLastDescription, FLastDetails;
    int FLastPosition = -1;
    bool FLastCanCancel = true;
    std::chrono::steady_clock::time_point FLastActivity;
};
