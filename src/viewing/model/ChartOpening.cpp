/*
 * Opens files into the chart view and saves the view as a chart file. OpenFileIntoChart picks the
 * type from the extension, reads the bytes and passes them to one of three routes: a single data
 * file, a site file with several data files, or a saved chart. Each route calls StartNewView
 * before it fills the view, because Load appends to what is there. The view and the site download
 * change together, as the site holds the descriptor lists and axes that belong to the chart.
 */
#include "viewing/model/ChartOpening.h"

#include <algorithm>
#include <cctype>

#include "util/FileUtils.h"
#include "viewing/model/ChartFile.h"

namespace {

std::string Upper(std::string_view text) {
    std::string out(text);
    // toupper is undefined for negative values other than EOF, and a plain char may be negative,
    // hence the cast to unsigned char first.
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// The pointer leads into `files`, so writing through it changes the site download. Types without a
// member here, "LSF" and "DCF" among them, give null.
TSiteDownloadFile* MemberOf(TSiteDownloadFiles& files, const std::string& type) {
    if (type == "PRN") return &files.Prn;
    if (type == "MIN") return &files.Min;
    if (type == "MAX") return &files.Max;
    if (type == "AVG") return &files.Avg;
    if (type == "TBZ") return &files.Tbz;
    if (type == "CSV") return &files.Csv;
    return nullptr;
}

std::string CompanionPrefix(const std::string& type) {
    return type == "MIN" || type == "MAX" || type == "AVG" ? type + "-" : "";
}

// One file appended to the view.
void Load(TDataViewModel& view, TSiteDownload& site, std::string_view bytes,
          const std::string& prefix, bool multipleAxes, const TChartViewOptions& options,
          const std::string& fileName, TChartOpenResult& result) {
    // A copy, so the settings forced below do not reach the caller's options.
    TPrnLoadOptions load = options.Load;
    load.ChannelPrefix = prefix;
    load.AddToChartTitle = true;
    load.AddSeriesControlLabels = true;
    load.UseMultipleVerticalAxes = multipleAxes;
    const TPrnLoadResult r = LoadPRNData(bytes, view, site.ChartSeriesControls, site.ChartAxes, load);
    // Once one file has used multiple axes, the flag stays set for the whole result.
    result.UseMultipleVerticalAxes = result.UseMultipleVerticalAxes || multipleAxes;
    result.Warnings.insert(result.Warnings.end(), r.Warnings.begin(), r.Warnings.end());
    // Only the first failure is reported; later files are still loaded and their warnings still
    // collected.
    if (!r.Ok && result.Ok) {
        result.Ok = false;
        result.ErrorMessage = fileName + ": " + r.ErrorMessage;
    }
}

}  // namespace

// Leaves site.Files alone, which ShowSiteDownload relies on: it reads the data from there after
// this call.
void StartNewView(TDataViewModel& view, TSiteDownload& site) {
    view.ClearAllCharts();
    site.ChartSeriesControls.Clear();
    site.ClockResetChartSeriesControls.Clear();
    site.ChartAxes.clear();
    site.ChartSeriesAxis.clear();
}

TChartOpenResult ShowChartDataFile(TDataViewModel& view, TSiteDownload& site,
                                   const std::string& graphFileType, const std::string& fileName,
                                   std::string_view bytes, const std::string& prefix,
                                   const TChartViewOptions& options) {
    TChartOpenResult result;
    // Looked up before the view is cleared, so an unknown type leaves the current chart in place.
    TSiteDownloadFile* member = MemberOf(site.Files, graphFileType);
    if (!member) {
        result.Ok = false;
        result.ErrorMessage = fileName + ": not a data file the chart shows";
        return result;
    }
    StartNewView(view, site);
    member->Name = fileName;
    member->Data.assign(bytes.begin(), bytes.end());
    site.GraphFileType = graphFileType;
    // Only "PRN" follows the user's option; the other types always get multiple axes.
    const bool multipleAxes = graphFileType == "PRN" ? options.UseMultipleVerticalAxes : true;
    Load(view, site, bytes, prefix + CompanionPrefix(graphFileType), multipleAxes, options,
         fileName, result);
    return result;
}

TChartOpenResult ShowSiteDownload(TDataViewModel& view, TSiteDownload& site,
                                  const std::string& prefix, const TChartViewOptions& options) {
    TChartOpenResult result;
    StartNewView(view, site);
    // The Tbz data stands in only when there is no Prn data; the two are never charted together.
    const TSiteDownloadFile& main = site.Files.Prn.Empty() ? site.Files.Tbz : site.Files.Prn;
    // By now the view has been cleared, so this error leaves an empty chart.
    if (main.Empty() && site.Files.Min.Empty() && site.Files.Max.Empty() && site.Files.Avg.Empty()) {
        result.Ok = false;
        result.ErrorMessage = site.SiteFileName + ": the site file holds no processed data to chart";
        return result;
    }
    auto text = [](const TSiteDownloadFile& f) {
        // A view of the stored bytes, not a copy; Data must not change while it is in use.
        return std::string_view(reinterpret_cast<const char*>(f.Data.data()), f.Data.size());
    };
    if (!main.Empty())
        Load(view, site, text(main), prefix, options.UseMultipleVerticalAxes, options,
             main.Name, result);
    // Loaded after the main data, in this order. The prefix tells their channels apart: with an
    // empty `prefix`, those of the Min file get "MIN-".
    const std::pair<const TSiteDownloadFile*, const char*> companions[] = {
        {&site.Files.Min, "MIN-"}, {&site.Files.Max, "MAX-"}, {&site.Files.Avg, "AVG-"}};
    for (const auto& [file, suffix] : companions)
        if (!file->Empty()) Load(view, site, text(*file), prefix + suffix, true, options, file->Name, result);
    return result;
}

TChartOpenResult ShowChartFile(TDataViewModel& view, TSiteDownload& site,
                               const std::string& fileName, std::string_view bytes) {
    TChartOpenResult result;
    TChartFileContent content;
    std::string error;
    // Read in full before StartNewView, so a refused file leaves both the view and the site
    // download as they were.
    if (!ReadChartFile(bytes, content, error)) {
        result.Ok = false;
        result.ErrorMessage = fileName + ": not a chart file this program can open (" + error + ")";
        return result;
    }
    StartNewView(view, site);
    view.MainChart = std::move(content.Chart);
    // Taken from the view's chart, because content.Chart has been moved from by now.
    view.ChartTitleEdit = view.MainChart.Title;
    site.ChartSeriesControls = std::move(content.Controls);
    site.ChartAxes = std::move(content.Axes);
    site.Files.Dcf.Name = fileName;
    site.Files.Dcf.Data.assign(bytes.begin(), bytes.end());
    site.GraphFileType = "DCF";
    // Worked out from the saved axes, since a chart file does not go through Load.
    result.UseMultipleVerticalAxes = site.ChartAxes.size() > 1;
    return result;
}

std::string ChartFileTypeOf(std::string_view fileName) {
    const std::string ext = Upper(ExtractFileExt(fileName));
    // The extension is compared with its dot and in capitals: "Site1.prn" gives ".PRN" and so
    // "PRN". Any other extension gives an empty string, which OpenFileIntoChart reports as an
    // error.
    for (const char* type : {"PRN", "MIN", "MAX", "AVG", "TBZ", "CSV", "LSF", "DCF"})
        if (ext == std::string(".") + type) return type;
    return "";
}

TChartOpenResult OpenFileIntoChart(const std::string& fileName, TDataViewModel& view,
                                   TSiteDownload& site, const TChartViewOptions& options) {
    TChartOpenResult result;
    const std::string type = ChartFileTypeOf(fileName);
    if (type.empty()) {
        result.Ok = false;
        result.ErrorMessage = fileName + ": the chart opens .prn, .min, .max, .avg, .tbz, .csv, "
                                         ".lsf and .dcf files";
        return result;
    }
    std::string bytes;
    if (!TryReadFileText(fileName, bytes)) {
        result.Ok = false;
        result.ErrorMessage = "Cannot read " + fileName;
        return result;
    }
    if (type == "DCF") return ShowChartFile(view, site, fileName, bytes);
    if (type == "LSF") {
        // Loaded into a separate object, so that an exception from LoadFromText leaves the
        // caller's site download and chart unchanged.
        TSiteDownload loaded;
        try {
            loaded.LoadFromText(bytes, fileName);
        } catch (const std::exception& e) {
            result.Ok = false;
            result.ErrorMessage = e.what();
            return result;
        }
        // Set before the move because ShowSiteDownload names this file when there is nothing to
        // chart.
        loaded.SiteFileName = fileName;
        site = std::move(loaded);
        return ShowSiteDownload(view, site, "", options);
    }
    return ShowChartDataFile(view, site, type, fileName, bytes, "", options);
}

bool SaveChartFile(const std::string& fileName, const TDataViewModel& view,
                   const TSiteDownload& site, std::string& error) {
    // The whole text is built in memory before the write starts. `error` is set only on failure.
    const TResult r = TryWriteFileAtomic(
        fileName, ChartFileText(view.MainChart, site.ChartSeriesControls, site.ChartAxes));
    if (!r.ok()) error = r.Message();
    return r.ok();
}
