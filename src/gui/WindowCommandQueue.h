#pragma once
// The window's command queue: the command-processing timer (3000 ms, off until a
// command list is loaded) takes one line at a time out of CommandStringList and
// carries it out through the same command executor orvane-cli uses. Downloads
// run on the window's logger worker; while one runs the window keeps serving its
// event loop and the processing flag keeps the next tick from starting another
// command.

#include <QObject>
#include <QTimer>
#include <memory>
#include <string>

#include "app/StandardCommandExecutor.h"

class TMainWindow;

class TWindowCommandQueue : public QObject, private TCommandTarget {
public:
    TWindowCommandQueue(TMainWindow& window, int intervalMs);
    ~TWindowCommandQueue() override;

    // Starts the timer (a command list was loaded).
    void Start();
    void Stop();
    bool Running() const { return FTimer.isActive(); }
    QTimer& Timer() { return FTimer; }
    // One tick of the timer.
    void Step();
    // The site files the queue's downloads saved, oldest first.
    const std::vector<std::string>& SiteFiles() const { return FSiteFiles; }

private:
    bool ActivateRegisteredProject(const std::string& name) override;
    void ApplyAddress(const std::string& address) override;
    void SelectGeneration(int generation) override;
    void SetDirectBaudRate(int generation, int baudRate) override;
    bool ConnectIfNeeded() override;
    void DisconnectIfNeeded() override;
    bool DownloadSiteFromLogger() override;
    void ShowProgress(const std::string& caption) override;
    void AppendDownloadIndicator(const std::string& text) override;
    // Serves the event loop until the worker is idle.
    void WaitForWorker();

    class TExecutor;
    TMainWindow& FWindow;
    QTimer FTimer;
    std::unique_ptr<TExecutor> FExecutor;
    std::vector<std::string> FSiteFiles;
};
