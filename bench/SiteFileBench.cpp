// Saving and loading a site file that holds an 8 MB RAW member (plus PRN and CSV
// text), measured against plain file I/O of the same number of bytes in the same
// run. The "ratio" counter is site-file time / plain time; aim: 3 or less.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>

#include "projects/SiteDownloadUnit.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Sets SaveFile and LoadFile of a site against bare system calls on a file of equal length. Both
// benchmarks build the same site with MakeSite, save it once to learn the file size, then run the
// site operation and its plain counterpart back to back in each iteration, so both meet similar
// machine conditions. Only the site operation is reported as the benchmark's time; the plain one
// enters through the ratio. The folder is created on first use and carries the process id, which
// keeps simultaneous runs apart.
fs::path Folder() {
    static const fs::path folder = [] {
        fs::path p = fs::temp_directory_path() / ("orvane-sitebench-" + std::to_string(::getpid()));
        fs::create_directories(p);
        return p;
    }();
    return folder;
}

TSiteDownload MakeSite() {
    TSiteDownload site;
    // The fixed seed yields the same bytes in every run, so results stay comparable.
    std::mt19937 rng(7);
    site.Files.Raw.Name = "Site_007_Bridge_Jan_05_2024.raw";
    site.Files.Raw.Data.resize(8 << 20);
    for (auto& b : site.Files.Raw.Data) b = static_cast<uint8_t>(rng());
    std::string prn;
    while (prn.size() < (2 << 20)) prn += "01/05/24,10:15:00,   1.2345,  12.5000, NFG\r\n";
    // The loop stops at the first whole line past 2 MiB: 47,663 lines of 44 bytes, 2,097,172 in
    // all. PRN and CSV receive the same text.
    site.Files.Prn.SetText(prn);
    site.Files.Csv.SetText(prn);
    site.Files.Fmt.SetText("[Sensor 1]\r\nName=Temp\r\n");
    site.Logger.FirstMonitorHeader[30] = 0x20;
    return site;
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Plain durable write of `size` bytes: open, write, fsync, close.
void PlainWrite(const fs::path& path, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    size_t done = 0;
    // write() may accept fewer bytes than asked, so each pass continues from what is already done.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    ::fsync(fd);
    ::close(fd);
}

std::string PlainRead(const fs::path& path) {
    std::string bytes(fs::file_size(path), '\0');
    const int fd = ::open(path.c_str(), O_RDONLY);
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        // Zero means end of file and a negative result an error; either ends the loop, and the
        // rest of the string stays zero-filled.
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    return bytes;
}

void BM_SiteFileSave(benchmark::State& state) {
    TSiteDownload site = MakeSite();
    const fs::path file = Folder() / "save.lsf";
    const fs::path plain = Folder() / "save.plain";
    // Saved once untimed: this gives the size for the plain write, and every timed save then meets
    // an existing file.
    site.SaveFile(file.string());
    const std::string same(fs::file_size(file), 'x');
    double siteTime = 0, plainTime = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        site.SaveFile(file.string());
        // One clock reading ends the save and starts the plain write, so nothing falls between the
        // two.
        auto t1 = Clock::now();
        PlainWrite(plain, same);
        auto t2 = Clock::now();
        siteTime += Seconds(t1 - t0);
        plainTime += Seconds(t2 - t1);
        // UseManualTime takes the iteration's time from here, which leaves the plain write out of
        // it.
        state.SetIterationTime(Seconds(t1 - t0));
    }
    // A ratio of sums, not a mean of ratios: saves of 30 and 50 ms against 10 and 30 ms give 80 /
    // 40 = 2.
    state.counters["ratio"] = siteTime / plainTime;
    state.counters["MB"] = static_cast<double>(same.size()) / 1e6;
}
BENCHMARK(BM_SiteFileSave)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_SiteFileLoad(benchmark::State& state) {
    TSiteDownload site = MakeSite();
    const fs::path file = Folder() / "load.lsf";
    const fs::path plain = Folder() / "load.plain";
    site.SaveFile(file.string());
    PlainWrite(plain, std::string(fs::file_size(file), 'x'));
    double siteTime = 0, plainTime = 0;
    for (auto _ : state) {
        // Constructed before the clock starts, so each load fills a new object and its setup is
        // not timed.
        TSiteDownload loaded;
        auto t0 = Clock::now();
        loaded.LoadFile(file.string());
        auto t1 = Clock::now();
        // The plain time includes allocating and zeroing the string, not just the read calls.
        std::string bytes = PlainRead(plain);
        auto t2 = Clock::now();
        benchmark::DoNotOptimize(bytes.data());
        benchmark::DoNotOptimize(loaded.Files.Raw.Data.data());
        siteTime += Seconds(t1 - t0);
        plainTime += Seconds(t2 - t1);
        state.SetIterationTime(Seconds(t1 - t0));
    }
    state.counters["ratio"] = siteTime / plainTime;
}
BENCHMARK(BM_SiteFileLoad)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
