#pragma once
// The simulated logger served on a thread of its own, for programs that embed the
// simulator (tests, benchmarks). Pause stops serving so that the logger can be
// changed (its time moved on, a restart); Resume serves it again on new
// terminals and ports.

#include <memory>
#include <string>
#include <thread>

#include "tools/vestrel-sim/sim/SimLogger.h"
#include "tools/vestrel-sim/sim/SimServer.h"

class TSimServerThread {
public:
    TSimServerThread(const TSimScenario& scenario, const TSimServerOptions& options)
        : FLogger(scenario), FOptions(options) {
        Resume();
    }
    ~TSimServerThread() { Pause(); }
    TSimServerThread(const TSimServerThread&) = delete;
    TSimServerThread& operator=(const TSimServerThread&) = delete;

    void Pause() {
        if (!FServer) return;
        FServer->Stop();
        FThread.join();
        FServer.reset();
    }
    void Resume() {
        if (FServer) return;
        FServer = std::make_unique<TSimServer>(FLogger, FOptions);
        FServer->Open();
        FThread = std::thread([this] { FServer->Run(); });
    }

    // While serving.
    TSimServer& Server() { return *FServer; }
    std::string PtyPath() const { return FServer->PtyPath(); }
    // Safe to change only while paused.
    TSimLogger& Logger() { return FLogger; }

private:
    TSimLogger FLogger;
    TSimServerOptions FOptions;
    std::unique_ptr<TSimServer> FServer;
    std::thread FThread;
};
