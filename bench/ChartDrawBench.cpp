// Drawing data with the window's chart, offscreen: a year of 1-minute readings
// of 25 channels (about 13 million points) from PRN text to a drawn chart, a
// redraw of that chart after a zoom, and a million points written as a PNG.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "chart/ChartView.h"
#include "viewing/model/ChartLayout.h"
#include "viewing/model/PrnReader.h"

namespace {

// Times the route from PRN text to pixels: LoadPRNData parses generated text into TLoaded,
// LayoutChartAxes arranges the axes, and TChartView draws the result. YearOfMinutes builds the
// text once and shares it between the first two benchmarks, which both fetch it before their timed
// loops. The PNG benchmark bypasses the reader and fills a TChartModel directly. The charts are Qt
// widgets, so main must create the QApplication before the library runs a benchmark.
constexpr int kWidth = 1200, kHeight = 700;

// `rows` readings one minute apart from 1 January 2024, `channels` columns.
std::string MakePrn(int channels, int rows) {
    using namespace std::chrono;
    std::string text;
    text.reserve(static_cast<size_t>(rows) * (22 + 11 * channels) + 4096);
    text += "\"DATALOGGER #:\",1234\r\n\"DESCRIPTION :\",\"Bench site     \"\r\n";
    // Two leading bytes and then three per channel, so 25 channels give 77 hex bytes.
    std::string fileType = "01 7F";
    for (int c = 0; c < channels; ++c) fileType += " 00 00 00";
    text += "\"FILE TYPE   :\",\"" + fileType + "\"\r\n";
    text += "\"SAMPLE RATE :\",\"00:01:00\"\r\n\"PRECISION   :\",\"-DOUBLE-\"\r\n";
    // Fixed text, so it agrees with the last row only for 366 * 1440 rows: row 527039 is day 365,
    // minute 1439, which is 12/31/24 23:59.
    text += "\"LAST RECORDING:\",\"12/31/24\",\"23:59:00\"\r\n";
    std::string titles = "\"DATE    \",\"TIME    \"", names = "\"MM/DD/YY\",\"HH:MM:SS\"",
                units = "\"        \",\"UTC+00:00\"";
    for (int c = 1; c <= channels; ++c) {
        titles += ",\"ANALOG " + std::to_string(c) + "\"";
        names += ",\"Temp" + std::to_string(c) + "   \"";
        units += ",\"C       \"";
    }
    text += titles + "\r\n" + names + "\r\n" + units + "\r\n";
    const sys_days start = year{2024} / January / 1;
    char cell[40];
    for (int r = 0; r < rows; ++r) {
        // Whole days are added to a calendar date, so month lengths and the leap day come out
        // right. Row 85000 is 59 days and 40 minutes in: 02/29/24 00:40.
        const year_month_day d{start + days{r / 1440}};
        std::snprintf(cell, sizeof cell, "\"%02u/%02u/%02d\",\"%02d:%02d:00\"", unsigned(d.month()),
                      unsigned(d.day()), int(d.year()) % 100, (r / 60) % 24, r % 60);
        text += cell;
        for (int c = 0; c < channels; ++c) {
            // A sine with a period of one day (6.283 is about two pi), lowered by 1.5 per channel,
            // plus a ripple that repeats every 7 minutes. For r = 360 and c = 2 this gives 10 - 3
            // + 0.3 = 7.3.
            std::snprintf(cell, sizeof cell, ",%10.4f", 10 * std::sin(r / 1440.0 * 6.283) - c * 1.5 + (r % 7) * 0.1);
            text += cell;
        }
        text += "\r\n";
    }
    return text;
}

// 2024 is a leap year, hence 366 days: 527,040 rows, or about 157 MB of text. The static keeps it
// for the whole run, so callers can hold the reference.
const std::string& YearOfMinutes() {
    static const std::string prn = MakePrn(25, 366 * 1440);
    return prn;
}

// Receives everything LoadPRNData fills in. Controls and Axes feed the axis layout, while
// View.MainChart is what gets drawn.
struct TLoaded {
    TDataViewModel View;
    TSiteDownloadSeriesControls Controls;
    std::vector<TSiteDownloadAxis> Axes;
};

// Aborts on a failed read, since an empty or partial chart would otherwise be timed as a fast one.
void Load(const std::string& prn, TLoaded& loaded) {
    TPrnLoadOptions options;
    const TPrnLoadResult r = LoadPRNData(prn, loaded.View, loaded.Controls, loaded.Axes, options);
    if (!r.Ok) std::abort();
}

void BM_PrnToDrawnChart(benchmark::State& state) {
    const std::string& prn = YearOfMinutes();
    for (auto _ : state) {
        // A fresh target each time, so no series from the previous iteration is carried over. Its
        // destruction, like the chart's, falls inside the timed loop.
        TLoaded loaded;
        Load(prn, loaded);
        TChartView chart;
        chart.resize(kWidth, kHeight);
        const TChartAxesLayout layout = LayoutChartAxes(loaded.Controls, loaded.Axes, nullptr);
        chart.ShowChart(loaded.View.MainChart, &layout);
        const QImage image = chart.ToImage(kWidth, kHeight);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["points"] = 25.0 * 366 * 1440;
}

void BM_RedrawAfterZoom(benchmark::State& state) {
    TLoaded loaded;
    Load(YearOfMinutes(), loaded);
    TChartView chart;
    chart.resize(kWidth, kHeight);
    chart.show();
    chart.ShowChart(loaded.View.MainChart, nullptr);
    // Draws at once, so that the first full drawing is not charged to the first timed iteration.
    chart.replot(QCustomPlot::rpImmediateRefresh);
    bool in = true;
    // The zoom draws the chart once; the paint then shows that drawing.
    for (auto _ : state) {
        // Alternating in and out keeps the view from zooming ever further one way as iterations
        // add up.
        chart.ZoomPercent(in ? WheelZoomInPercent : WheelZoomOutPercent);
        in = !in;
        // repaint() paints before it returns; update() would wait for an event loop, which this
        // program never enters.
        chart.repaint();
    }
}

void BM_MillionPointsToPng(benchmark::State& state) {
    TChartModel model;
    for (int s = 0; s < 10; ++s) {
        TChartSeries series;
        series.Title = "Series " + std::to_string(s);
        series.Color = SeriesColor(s + 1);
        // X counts days in steps of one minute, so 100,000 points span about 69 days. Adding s
        // sets the ten curves one unit apart.
        for (int p = 0; p < 100000; ++p) series.Add(45000 + p / 1440.0, std::sin(p / 500.0) * 10 + s);
        model.Series.push_back(std::move(series));
    }
    TChartView chart;
    chart.resize(kWidth, kHeight);
    chart.ShowChart(model, nullptr);
    const QString file =
        QString::fromStdString((std::filesystem::temp_directory_path() / "orvane-bench-chart.png").string());
    QString error;
    for (auto _ : state)
        if (!chart.SaveImage(file, kWidth, kHeight, error)) state.SkipWithError(error.toStdString().c_str());
    std::filesystem::remove(file.toStdString());
}

// The fixed count keeps the library from choosing its own number of these long iterations.
BENCHMARK(BM_PrnToDrawnChart)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RedrawAfterZoom)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MillionPointsToPng)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Must come before the QApplication, whose constructor picks the platform plugin; this is what
    // lets the program run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
