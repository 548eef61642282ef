// RAW-to-PRN processing of a GZ recording: 25 double-precision channels, about
// 4 MB of recorded bytes (8 MB of RAW text). Reports MB/s of RAW text and, for the
// processing benchmarks, the time relative to merely hex-decoding the same text in
// the same run ("x_hex_decode": best processor times, the hex decoding being the
// floor).
#include <benchmark/benchmark.h>

#include <ctime>
#include <cmath>
#include <string>

#include "processing/ProcessRawUnit.h"
#include "processing/RawFileReader.h"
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

}  // namespace

BENCHMARK(BM_HexDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProcessRaw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProcessRawWithCsv)->Unit(benchmark::kMillisecond);
