// Memory read throughput over a pseudo-terminal, against the logger simulator
// served from a thread of the benchmark.
//
// Counters: bytes_per_second of logger memory read, and efficiency = that rate
// divided by the line's byte rate (baud / 11), i.e. how much of the wire time
// carries memory bytes rather than frames, echoes, parity, prompts and waits.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <chrono>
#include <string>

#include "support/SimLink.h"

namespace {

// The simulator on a pseudo-terminal with the wire time of `baud`.
TSimServerOptions WireTimed(int baud) {
    TSimServerOptions o;
    o.Pty = true;
    o.Protocol.ByteTime = 11.0 / baud;
    return o;
}

QCoreApplication& Application() {
    static int argc = 1;
    static char name[] = "bench_link";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
    return application;
}

// Args: baud rate, memory read block size (PacketSize).
void BM_MemoryReadOverPty(benchmark::State& state) {
    Application();
    const int baud = static_cast<int>(state.range(0));
    const int blockSize = static_cast<int>(state.range(1));
    TSimServerThread simulator(TSimScenario(), WireTimed(baud));
    TSimLink link(simulator, slPty, lgGen1, baud);
    TLoggerHWInterface& logger = link.Logger;
    logger.Framing().PacketSize = blockSize;
    logger.Framing().GlobalCOMTimeOut = 5;
    logger.Framing().MaxXORRetries = 3;
    const int start = 160;
    const int size = baud >= 38400 ? 8192 : 1024;
    int64_t bytes = 0;
    const auto begin = std::chrono::steady_clock::now();
    for (auto _ : state) {
        TBytes data;
        std::string why;
        const int result = logger.ReadMemory(start, start + size, data, why);
        if (result != crOK) {
            state.SkipWithError(("memory read failed: " + std::string(CommResultName(result)) + "\n" + why).c_str());
            return;
        }
        bytes += static_cast<int64_t>(data.size());
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    state.SetBytesProcessed(bytes);
    state.counters["efficiency"] = static_cast<double>(bytes) / seconds / (baud / 11.0);
}

BENCHMARK(BM_MemoryReadOverPty)
    ->ArgsProduct({{4800, 115200}, {64, 256, 512}})
    ->MinTime(3.0)  // several reads, so the first one's start-up weighs little
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
