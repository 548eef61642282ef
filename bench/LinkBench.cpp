// Memory read throughput over a pseudo-terminal, against the logger simulator
// (vestrel-sim from the build's bin folder; skipped when it has not been built).
//
// Counters: bytes_per_second of logger memory read, and efficiency = that rate
// divided by the line's byte rate (baud / 11), i.e. how much of the wire time
// carries memory bytes rather than frames, echoes, parity, prompts and waits.

#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "logger/link/LoggerHWInterface.h"
#include "logger/link/SerialLoggerPort.h"

namespace {

// vestrel-sim on a pseudo-terminal with the wire time of `baud`.
class TSimulator {
public:
    explicit TSimulator(int baud) {
        const std::string program = std::string(ORVANE_BIN_DIR) + "/vestrel-sim";
        if (!std::filesystem::exists(program)) return;
        int out[2];
        if (::pipe(out) != 0) return;
        FPid = ::fork();
        if (FPid == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            ::close(out[0]);
            ::close(out[1]);
            const std::string baudText = std::to_string(baud);
            ::execl(program.c_str(), program.c_str(), "--pty", "--baud", baudText.c_str(),
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(out[1]);
        FOutput = ::fdopen(out[0], "r");
        char line[256];
        // "PTY /dev/pts/N"
        if (FOutput && std::fgets(line, sizeof line, FOutput) &&
            std::string(line).rfind("PTY ", 0) == 0) {
            FDevice = std::string(line + 4);
            while (!FDevice.empty() && (FDevice.back() == '\n' || FDevice.back() == '\r'))
                FDevice.pop_back();
        }
    }
    ~TSimulator() {
        if (FPid > 0) {
            ::kill(FPid, SIGTERM);
            ::waitpid(FPid, nullptr, 0);
        }
        if (FOutput) std::fclose(FOutput);
    }
    const std::string& Device() const { return FDevice; }

private:
    pid_t FPid = -1;
    FILE* FOutput = nullptr;
    std::string FDevice;
};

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
    TSimulator simulator(baud);
    if (simulator.Device().empty()) {
        state.SkipWithError("vestrel-sim is not built");
        return;
    }
    TSerialLoggerPort port(simulator.Device(), baud);
    TLoggerHWInterface logger;
    logger.SetPort(&port);
    logger.Initialize();
    logger.PacketSize = blockSize;
    logger.GlobalCOMTimeOut = 5;
    logger.MaxXORRetries = 3;
    const int start = 160;
    const int size = baud >= 38400 ? 8192 : 1024;
    int64_t bytes = 0;
    const auto begin = std::chrono::steady_clock::now();
    for (auto _ : state) {
        TBytes data;
        const int result = logger.ReadMemory(start, start + size, data);
        if (result != crOK) {
            state.SkipWithError(("memory read failed: " + std::string(CommResultName(result))).c_str());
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
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
