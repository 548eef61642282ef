// Reading a large processed data file into chart series: 25 channels and
// 100,000 rows of the PRN layout, reported as values read per second.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "viewing/model/PrnReader.h"

namespace {

// Measures LoadPRNData by itself, on text already in memory, with no drawing and no file access.
// MakePrn writes a header block and then the rows, and BM_LoadPRNData parses that same text in
// each iteration into newly made outputs. The two constants size the text and also enter the
// values counter, so the reported rate follows when they change.
constexpr int kChannels = 25;
constexpr int kRows = 100000;

std::string MakePrn(int channels, int rows) {
    std::string text;
    text.reserve(static_cast<size_t>(rows) * (22 + 11 * channels) + 4096);
    text += "\"DATALOGGER #:\",1234\r\n";
    text += "\"DESCRIPTION :\",\"Bench site     \"\r\n";
    std::string fileType = "01 7F";
    for (int c = 0; c < channels; ++c) fileType += " 01 00 00";
    text += "\"FILE TYPE   :\",\"" + fileType + "\"\r\n";
    text += "\"SAMPLE RATE :\",\"00:01:00\"\r\n";
    text += "\"PRECISION   :\",\"-DOUBLE-\"\r\n";
    text += "\"LAST RECORDING:\",\"12/30/99\",\"00:00:00\"\r\n";
    std::string titles = "\"DATE    \",\"TIME    \"", names = "\"MM/DD/YY\",\"HH:MM:SS\"",
                units = "\"        \",\"UTC+00:00\"";
    for (int c = 1; c <= channels; ++c) {
        titles += ",\"ANALOG " + std::to_string(c) + "\"";
        names += ",\"Temp" + std::to_string(c) + "   \"";
        units += ",\"C       \"";
    }
    text += titles + "\r\n" + names + "\r\n" + units + "\r\n";
    char cell[32];
    for (int r = 0; r < rows; ++r) {
        const int minutes = r;
        // Months of 28 days give valid dates without calendar arithmetic, at the price of gaps at
        // month ends. Row 99999 is day 69, minute 639, and becomes 03/14/24 10:39. Dates would
        // repeat after 483,840 rows, well beyond kRows.
        const int day = 1 + (minutes / 1440) % 28, month = 1 + (minutes / (1440 * 28)) % 12;
        std::snprintf(cell, sizeof cell, "\"%02d/%02d/24\",\"%02d:%02d:00\"", month, day,
                      (minutes / 60) % 24, minutes % 60);
        text += cell;
        for (int c = 0; c < channels; ++c) {
            // A ramp from 0 to 9.99 over 1000 rows, lowered by 1.5 per channel: r = 1250 and c = 2
            // give 2.5 - 3 = -0.5.
            std::snprintf(cell, sizeof cell, ",%10.4f", (r % 1000) * 0.01 - c * 1.5);
            text += cell;
        }
        text += "\r\n";
    }
    return text;
}

void BM_LoadPRNData(benchmark::State& state) {
    // Static because the library may call this function several times while it settles the
    // iteration count; the text is then built just once.
    static const std::string prn = MakePrn(kChannels, kRows);
    for (auto _ : state) {
        TDataViewModel view;
        TSiteDownloadSeriesControls controls;
        std::vector<TSiteDownloadAxis> axes;
        TPrnLoadOptions options;
        TPrnLoadResult result = LoadPRNData(prn, view, controls, axes, options);
        if (!result.Ok) state.SkipWithError(result.ErrorMessage.c_str());
        benchmark::DoNotOptimize(view.MainChart.Series.data());
    }
    // Each iteration counts as 2.5 million values, and kIsRate divides the total by the elapsed
    // time.
    state.counters["values"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kChannels * kRows, benchmark::Counter::kIsRate);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * prn.size()));
}
BENCHMARK(BM_LoadPRNData)->Unit(benchmark::kMillisecond);

}  // namespace
