// RAW-to-PRN processing of a GZ recording: 25 double-precision channels, about
// 4 MB of recorded bytes (8 MB of RAW text). Reports MB/s of RAW text and, for the
// processing benchmarks, the time relative to merely hex-decoding the same text in
// the same run ("x_hex_decode": best processor times, the hex decoding being the
// floor).
//
// BM_ProcessRawFileToDisk is the command line's processing from file to files:
// read the RAW file, process it with the CSV copy, write PRN, CSV, MIN, MAX and AVG
// durably through one file transaction. Its floor, measured in the same run, is
// reading the RAW file, hex-decoding it and durably writing as many bytes as the
// processing writes ("x_floor": best wall times; "x_floor_cpu": best processor
// times, which a busy machine disturbs less). "peak_MB" and "floor_peak_MB" are
// the peak resident memory of one run of each in a process of its own (this
// program started again with --once).
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>

#include "processing/ProcessRawUnit.h"
#include "processing/RawFileReader.h"
#include "util/FileTransaction.h"
#include "util/FileUtils.h"
#include "util/LargeBuffer.h"
#include "sensors/SensorFormat.h"
#include "sensors/UnitsUnit.h"
#include "support/RawBuilder.h"

namespace {

const std::string& RawText() {
    static const std::string text = [] {
        TDecodedLoggerHeader h = MakeTestLoggerHeader(TTestLoggerType::GZ);
        h.AnalogsEnabled = true;
        h.DoublePrecision = true;
        for (int c = 1; c <= 25; ++c) {
            h.AnalogActive[c] = true;
            h.Analog5VoltScale[c] = c % 2 == 0;
        }
        h.SampleRate = {0, 1, 0};
        TRawBuilder raw(h);
        const int records = 4 * 1024 * 1024 / 50;
        raw.TimedRecording(EncodeDateTime(2024, 1, 1, 0, 0, 0, 0), records,
                           [](int i, TDateTime) {
                               TRawRecordValues v;
                               for (int c = 1; c <= 25; ++c)
                                   v.AnalogVolts[c] = 1.2 + std::sin(i * 0.001 * c) * 1.1;
                               return v;
                           });
        raw.EndMark();
        return raw.Text();
    }();
    return text;
}

const TOrmSensorFormat& Format() {
    static const TOrmSensorFormat format = [] {
        TOrmSensorFormat f;
        for (int c = 1; c <= FormatChannels; ++c) {
            f.Channel[c].coef[0] = -10;
            f.Channel[c].coef[1] = 12.5;
            f.Channel[c].coef[2] = 0.01;
        }
        return f;
    }();
    return format;
}

// Processor time of this process: other programs on a busy machine do not count.
double CpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// The floor: the best of several hex decodings of the text.
double HexDecodeSeconds() {
    static const double seconds = [] {
        double best = 1e9;
        for (int i = 0; i < 10; ++i) {
            double t0 = CpuSeconds();
            TRawFileData data = ReadRawText(RawText());
            benchmark::DoNotOptimize(data.DataStream.data());
            best = std::min(best, CpuSeconds() - t0);
        }
        return best;
    }();
    return seconds;
}

void BM_HexDecode(benchmark::State& state) {
    const std::string& text = RawText();
    for (auto _ : state) {
        TRawFileData data = ReadRawText(text);
        benchmark::DoNotOptimize(data.DataStream.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void Process(benchmark::State& state, bool csv) {
    const std::string& text = RawText();
    static const TUnits units;
    const double floor = HexDecodeSeconds();
    double best = 1e9;
    for (auto _ : state) {
        double t0 = CpuSeconds();
        std::string prn, min, max, avg, csvText, error;
        bool removed = false;
        bool ok = ProcessRAWFileAsStreams(text, prn, min, max, avg, csvText, Format(), units,
                                          DateTimeToFileDate(EncodeDate(2024, 12, 31)), "NFG",
                                          false, false, true, false, csv, '-', "yyyy-mm-dd", ':',
                                          "hh:mm:ss", true, true, "NFG", true, removed, error);
        benchmark::DoNotOptimize(ok);
        best = std::min(best, CpuSeconds() - t0);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    // Best processor time of an iteration over the best hex decoding.
    state.counters["x_hex_decode"] = best / floor;
}

void BM_ProcessRaw(benchmark::State& state) { Process(state, false); }
void BM_ProcessRawWithCsv(benchmark::State& state) { Process(state, true); }

namespace fs = std::filesystem;

double WallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A folder of this run for the RAW file and the outputs, removed at exit.
const fs::path& Folder() {
    static const fs::path* folder = [] {
        std::string pattern = (fs::temp_directory_path() / "bench_processing_XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        auto* f = new fs::path(pattern);  // kept to the end: the exit handler removes it
        WriteFileAtomic(*f / "site.raw", RawText());
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(Folder(), ec);
        });
        return f;
    }();
    return *folder;
}

// One processing from file to files, as the command line does it. Returns the
// bytes written.
size_t ProcessFileToDisk(const fs::path& folder) {
    static const TUnits units;
    const std::string raw = ReadFileText(folder / "site.raw");
    std::string prn, min, max, avg, csv, error;
    bool removed = false;
    ProcessRAWFileAsStreams(raw, prn, min, max, avg, csv, Format(), units,
                            DateTimeToFileDate(EncodeDate(2024, 12, 31)), "NFG", false, false, true,
                            false, true, '-', "yyyy-mm-dd", ':', "hh:mm:ss", true, true, "NFG",
                            true, removed, error);
    TFileTransaction files;
    size_t bytes = 0;
    const std::pair<const char*, const std::string*> outputs[] = {
        {"site.prn", &prn}, {"site.csv", &csv}, {"site.min", &min}, {"site.max", &max},
        {"site.avg", &avg}};
    for (const auto& [name, text] : outputs) {
        if (text->empty() && std::strcmp(name, "site.prn") != 0) continue;
        files.Write(folder / name, *text);
        bytes += text->size();
    }
    files.Commit();
    return bytes;
}

// The floor: read and hex-decode the RAW file, durably write `bytes` bytes.
void FloorToDisk(const fs::path& folder, size_t bytes) {
    const std::string raw = ReadFileText(folder / "site.raw");
    TRawFileData data = ReadRawText(raw);
    benchmark::DoNotOptimize(data.DataStream.data());
    // Made the way the processor makes its texts, so that only the work differs.
    std::string out;
    ReserveLarge(out, bytes);
    out.append(bytes, 'x');
    TFileTransaction files;
    files.Write(folder / "floor.out", out);
    files.Commit();
}

size_t OutputBytes() {
    static const size_t bytes = ProcessFileToDisk(Folder());
    return bytes;
}

// Peak resident memory, in MB, of this program started again with `args`.
double ChildPeakMB(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    std::string self = fs::read_symlink("/proc/self/exe").string();
    argv.push_back(self.data());
    std::vector<std::string> copy = args;
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::execv(self.c_str(), argv.data());
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid || status != 0) return -1;
    return double(usage.ru_maxrss) / 1024.0;
}

void BM_ProcessRawFileToDisk(benchmark::State& state) {
    const fs::path& folder = Folder();
    const size_t bytes = OutputBytes();
    double bestFloor = 1e9, bestFloorCpu = 1e9;
    for (int i = 0; i < 5; ++i) {
        double t0 = WallSeconds(), c0 = CpuSeconds();
        FloorToDisk(folder, bytes);
        bestFloor = std::min(bestFloor, WallSeconds() - t0);
        bestFloorCpu = std::min(bestFloorCpu, CpuSeconds() - c0);
    }
    double best = 1e9, bestCpu = 1e9;
    for (auto _ : state) {
        double t0 = WallSeconds(), c0 = CpuSeconds();
        benchmark::DoNotOptimize(ProcessFileToDisk(folder));
        best = std::min(best, WallSeconds() - t0);
        bestCpu = std::min(bestCpu, CpuSeconds() - c0);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(RawText().size()));
    state.counters["written_MB"] = double(bytes) / 1e6;
    state.counters["floor_ms"] = bestFloor * 1e3;
    state.counters["best_ms"] = best * 1e3;
    state.counters["x_floor"] = best / bestFloor;
    // Processor time only: steadier on a busy machine, but blind to waiting for the disk.
    state.counters["x_floor_cpu"] = bestCpu / bestFloorCpu;
    state.counters["peak_MB"] = ChildPeakMB({"--once", "process", folder.string()});
    state.counters["floor_peak_MB"] =
        ChildPeakMB({"--once", "floor", folder.string(), std::to_string(bytes)});
}

}  // namespace

BENCHMARK(BM_HexDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProcessRaw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProcessRawWithCsv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProcessRawFileToDisk)->Unit(benchmark::kMillisecond)->MinTime(3);

int main(int argc, char** argv) {
    // --once process FOLDER | --once floor FOLDER BYTES: one run, for its peak memory.
    if (argc >= 4 && std::strcmp(argv[1], "--once") == 0) {
        if (std::strcmp(argv[2], "process") == 0) {
            ProcessFileToDisk(argv[3]);
            return 0;
        }
        if (std::strcmp(argv[2], "floor") == 0 && argc >= 5) {
            FloorToDisk(argv[3], std::stoull(argv[4]));
            return 0;
        }
        return 2;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
