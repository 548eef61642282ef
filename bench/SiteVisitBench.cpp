// A whole GV site visit (status, notepad, sensor format, readings, the memory of
// one, four or eight weeks of 15-minute data on 11 channels, processing, site and
// member files) against the logger simulator with the wire time of 115200 baud.
//
// Counters: wire_bytes = bytes the program sent and received during the visit;
// wire_s = their time on the line (11 bit times per byte); ratio = the visit's
// wall time / wire_s. 1.0 would mean the visit costs nothing beyond moving its
// bytes; the rest is processing and the fixed waits of the protocol (the pause
// after the clock read and the one that lets the logger refresh its readings,
// about 0.6 s together), which weigh more the less data there is: a week moves
// about 1 s of bytes, eight weeks (two memory sectors) about 6 s.
// paused_s = the pauses the program took (the clock's sleeps); ratio_awake =
// (wall time - paused_s) / wire_s, the visit's cost without them.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <iostream>

#include "interaction/ApplicationState.h"
#include "interaction/MessageSink.h"
#include "interaction/PromptInterface.h"
#include "logger/link/LoggerHWInterface.h"
#include "visit/LoggerConnection.h"
#include "visit/SiteVisitController.h"
#include "projects/ProjectFolders.h"
#include "projects/ProjectUnit.h"
#include "projects/SiteDownloadUnit.h"
#include "sensors/SensorFormat.h"
#include "sensors/UnitsUnit.h"
#include "support/SimLink.h"
#include "tools/vestrel-sim/sim/SimServerThread.h"
#include "tools/vestrel-sim/sim/SimTime.h"
#include "util/Clock.h"

namespace fs = std::filesystem;

namespace {

constexpr int Baud = 115200;

// The simulator on a pseudo-terminal with the wire time of 115200 baud.
TSimServerOptions WireTimed() {
    TSimServerOptions o;
    o.Pty = true;
    o.Protocol.ByteTime = 11.0 / Baud;
    return o;
}

TSimScenario GvData(int days) {
    TSimScenario sc;
    sc.Model = TSimModel::GV;
    sc.Days = days;
    sc.SampleRateSec = 900;
    sc.Channels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    return sc;
}

void BM_GvSiteVisit(benchmark::State& state) {
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);

    TSimServerThread sim(GvData(int(state.range(0))), WireTimed());
    const fs::path scratch = fs::temp_directory_path() / ("orvane-visit-bench-" + std::to_string(::getpid()));
    TSimLink link(sim, slPty, lgGen2, Baud);
    TLoggerHWInterface& logger = link.Logger;
    TVestrelProject project;
    ApplyCommunicationSettings(logger, project.ComSettings.Gen2Direct);
    // The bytes on the line, both ways.
    struct TLineBytes : TLinkObserver {
        std::atomic<int64_t> bytes{0};
        void OnLineActivity(bool, size_t count) override { bytes += int64_t(count); }
    } line;
    std::atomic<int64_t>& bytes = line.bytes;
    logger.Framing().SetObserver(&line);

    auto units = std::make_unique<TUnits>();
    TPolicyPrompt prompt;
    TCommandLineMessageSink messages(std::cerr);
    int64_t totalBytes = 0;
    double totalSeconds = 0;
    double totalPaused = 0;
    int visits = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(scratch);
        const fs::path folder = scratch / "Bench";
        fs::create_directories(folder);
        TApplicationState app;
        TSiteDownload site;
        auto format = std::make_unique<TOrmSensorFormat>();
        project.Name = "Bench";
        project.BaseFolder = folder.string();
        app.CurrentProject = &project;
        app.CurrentSiteDownload = &site;
        TProjectEnvironment env = DefaultProjectEnvironment();
        env.ProgramFolder = scratch / "program";
        SeedProgramFolder(env.ProgramFolder, InstalledShareFolder());
        project.OpenConfigFromIni((folder / "Bench.ini").string(), env.ProgramFolder);
        TSiteVisitContext context{logger, app, project, folder, env, site, *format, *units, prompt, messages};
        TSiteVisitController visit(context);
        bytes = 0;
        state.ResumeTiming();

        const auto start = std::chrono::steady_clock::now();
        const auto sleptBefore = RealClock().Slept();
        const bool ok = visit.DownloadSiteFromLogger(0, 100);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        totalPaused += std::chrono::duration<double>(RealClock().Slept() - sleptBefore).count();
        if (!ok || visit.LastSavedSiteFile.empty()) {
            state.SkipWithError("the visit failed");
            break;
        }
        totalBytes += bytes;
        totalSeconds += seconds;
        ++visits;
    }
    logger.Framing().SetObserver(nullptr);
    link.Port->Close();
    fs::remove_all(scratch);
    if (visits > 0) {
        const double wire = double(totalBytes) / visits * 11.0 / Baud;
        state.counters["wire_bytes"] = double(totalBytes) / visits;
        state.counters["wire_s"] = wire;
        state.counters["ratio"] = totalSeconds / visits / wire;
        state.counters["paused_s"] = totalPaused / visits;
        state.counters["ratio_awake"] = (totalSeconds - totalPaused) / visits / wire;
    }
}

}  // namespace

// Days of 15-minute data: a week (the fixed waits of the visit weigh most), four
// weeks, and eight (the recording spans two sectors).
BENCHMARK(BM_GvSiteVisit)->Arg(7)->Arg(28)->Arg(56)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
