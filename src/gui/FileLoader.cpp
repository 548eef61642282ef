#include "FileLoader.h"

#include <QAction>
#include <QMenu>
#include <exception>
#include <filesystem>
#include <stdexcept>

#include "MainWindow.h"
#include "WindowCommandQueue.h"
#include "app/CommandListFile.h"
#include "app/MacroLines.h"
#include "processing/ProcessRawIntoProject.h"
#include "projects/ProjectFolders.h"
#include "ProjectWindows.h"
#include "projects/UnpackProjectUnit.h"
#include "sensors/SensorFormat.h"
#include "sensors/SensorsUnit.h"
#include "sensors/UnitsUnit.h"
#include "util/FileUtils.h"
#include "util/IniFile.h"

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> ReadBytes(const std::string& fileName) { return ReadFileBytes(fileName); }

}  // namespace

TFileLoader::TFileLoader(TMainWindow& window, QMenu* reopenMenu) : FWindow(window), FReopen(reopenMenu) {}

bool TFileLoader::RunPageAction(const QString& pageId, const std::string& action) {
    return FWindow.RunPageAction(pageId, action);
}

void TFileLoader::ClearChart() { RunPageAction("ChartTabSheet", "Clear"); }

bool TFileLoader::LoadRecorded(int k, const std::string& fileName, const std::string& prefix,
                               bool clearChartFirst) {
    if (clearChartFirst) ClearChart();
    FWindow.State().CommandHistory.Record(LoadHistoryText(k, fileName, prefix));
    return LoadVestrelFile(fileName, prefix);
}

bool TFileLoader::LoadVestrelFile(const std::string& fileName, const std::string& channelPrefix) {
    std::error_code ec;
    if (!fs::is_regular_file(fileName, ec)) return false;
    FRecent.Add(fileName);
    RebuildReopenMenu();
    FWindow.FileLoadStarted();
    const TFileDispatch d = DispatchVestrelFile(fileName, FWindow.Edition() == edViewer);
    FLastAction = d.Action;
    try {
        Dispatch(d, fileName, channelPrefix);
    } catch (const std::exception& e) {
        FWindow.State().CommandHistory.Record(" LoadVestrelFile(" + fileName + ") failed: " + e.what());
        FWindow.Messages().DisplayError(fileName + ": " + e.what());
        return false;
    }
    return true;
}

void TFileLoader::Dispatch(const TFileDispatch& d, const std::string& fileName, const std::string& prefix) {
    TApplicationState& state = FWindow.State();
    TSiteDownload& site = FWindow.Site();
    const bool singleLogger = FWindow.Edition() == edSingleLogger;
    auto chart = [&] {
        state.CurrentSelectedFile = fileName;
        RunPageAction("ChartTabSheet", "LoadFile");
        if (!singleLogger) FWindow.ShowPage("ChartTabSheet");
    };
    switch (d.Action) {
    case faNothing: return;
    case faChartDataFile: {
        TSiteDownloadFile* member = d.GraphFileType == "MIN"   ? &site.Files.Min
                                    : d.GraphFileType == "MAX" ? &site.Files.Max
                                    : d.GraphFileType == "AVG" ? &site.Files.Avg
                                    : d.GraphFileType == "TBZ" ? &site.Files.Tbz
                                    : d.GraphFileType == "CSV" ? &site.Files.Csv
                                                               : &site.Files.Prn;
        member->Data = ReadBytes(fileName);
        member->Name = fileName;
        FGraphFileType = d.GraphFileType;
        FWindow.CheckChartType(QString::fromStdString(d.GraphFileType));
        chart();
        return;
    }
    case faUnpackProject:
        // The unpack window proposes the name and folder; it is shown once at a time.
        if (!FWindow.Projects().UnpackingProject) ShowUnpackWindow(FWindow, fileName);
        return;
    case faLoadSiteFile: {
        state.ClockDataFromSavedFile = true;
        if (!site.LoadFile(fileName)) throw std::runtime_error("the site file could not be read");
        state.CurrentSelectedFile = fileName;
        RunPageAction("StatusTabSheet", "ShowSite");
        RunPageAction("ChartTabSheet", "ShowSite");
        return;
    }
    case faLoadChartFile:
        site.Files.Dcf.Data = ReadBytes(fileName);
        site.Files.Dcf.Name = fileName;
        FGraphFileType = "DCF";
        ClearChart();
        chart();
        return;
    case faProcessRaw: ProcessRaw(fileName); return;
    case faLoadSensor: {
        TOrmSensor sensor;
        if (!sensor.LoadFromIni(TIniFile(fileName), "")) throw std::runtime_error("no sensor in the file");
        site.Files.Sen.Data = ReadBytes(fileName);
        site.Files.Sen.Name = fileName;
        state.CurrentSelectedFile = fileName;
        FWindow.ShowPage("CurveFitTabSheet");
        RunPageAction("CurveFitTabSheet", "LoadFile");
        return;
    }
    case faLoadSensorFormat: {
        TOrmSensorFormat format;
        format.LoadFromIniFile(TIniFile(fileName));  // a malformed file throws with its reason
        site.Files.Fmt.Data = ReadBytes(fileName);
        site.Files.Fmt.Name = fileName;
        state.ActiveFormatFile = state.CurrentSelectedFile = fileName;
        FWindow.ShowPage("SensorFmtTabSheet");
        RunPageAction("SensorFmtTabSheet", "LoadFile");
        return;
    }
    case faLoadProgramming:
        site.Files.Dat.Data = ReadBytes(fileName);
        site.Files.Dat.Name = fileName;
        state.CurrentSelectedFile = fileName;
        FWindow.ShowPage("StatusTabSheet");
        RunPageAction("StatusTabSheet", "LoadFile");
        return;
    case faQueueCommandList: {
        const TCommandListLoad load =
            LoadCommandListFile(fileName, state.CommandStringList, state.CommandHistory);
        if (load.StartTimer) FWindow.CommandQueue().Start();
        return;
    }
    }
}

void TFileLoader::ProcessRaw(const std::string& fileName) {
    TProjectManager& projects = FWindow.Projects();
    if (projects.ActiveProjectPath.empty()) throw std::runtime_error("there is no active project to process into");
    const TProjectOptions& options = projects.CurrentProject.Options;
    const fs::path textFolder = ProjectSubFolder(projects.ActiveProjectPath, "TXT");
    std::string prn = ProcessedPrnFileName((textFolder / "").string(), fileName);
    if (options.PromptForPrnFileNameWhenProcessing) {
        TFileNameRequest request{"Save processed data", "Processed Data File (*.prn) |*.prn|", textFolder.string(),
                                 fs::path(fileName).stem().string()};
        const auto chosen = FWindow.Prompt().AskSaveFileName(request);
        if (!chosen) return;
        prn = *chosen;
        if (fs::path(prn).extension().empty()) prn += ".prn";
    } else if (options.WarnAboutPrnFileNameConflicts && fs::exists(prn)) {
        if (!FWindow.Prompt().AskYesNo({qkReplaceFile, PrnReplaceQuestion(prn), false})) return;
    }
    // The format the project shows (a format file opened last), else the plain one.
    TOrmSensorFormat format;
    const std::string& formatFile = FWindow.State().ActiveFormatFile;
    if (!formatFile.empty() && fs::is_regular_file(formatFile)) format.LoadFromIniFile(TIniFile(formatFile));
    TUnits units;
    const fs::path unitsFile = FWindow.State().DefaultUnitsFile;
    if (!unitsFile.empty() && fs::is_regular_file(unitsFile)) units.LoadFromXMLFile(unitsFile);
    TProcessRawFileResult result;
    const bool written =
        ProcessRAWFile(fileName, prn, projects.ActiveProjectPath, format, units, options, result, -1,
                       FWindow.State().RunningAsScanner());
    for (const std::string& w : result.Warnings) FWindow.Messages().DisplayWarning(w);
    if (!written || !result.Errors.empty()) {
        std::string why;
        for (const std::string& e : result.Errors) why += (why.empty() ? "" : "; ") + e;
        throw std::runtime_error(why.empty() ? "the processed files could not be written" : why);
    }
    FLastProcessed = result.PrnFile.string();
    FWindow.State().CurrentSelectedFile = FLastProcessed;
    FGraphFileType = result.GraphFileType;
    RunPageAction("ChartTabSheet", "LoadFile");
    FWindow.ShowPage("ChartTabSheet");
}

void TFileLoader::RebuildReopenMenu() {
    if (!FReopen) return;
    FReopen->clear();
    for (const std::string& caption : FRecent.Captions()) {
        QAction* a = FReopen->addAction(QString::fromStdString(caption));
        connect(a, &QAction::triggered, this, [this, caption] {
            LoadRecorded(7, TRecentFiles::PathOfCaption(caption), "", true);
        });
    }
    FReopen->menuAction()->setEnabled(!FRecent.Paths().empty());
    FReopen->menuAction()->setToolTip(QString());
}

void TFileLoader::RunCommandLine(const TCommandLinePlan& plan) {
    if (!plan.Error.empty()) {
        FWindow.Messages().DisplayError(plan.Error);
        return;
    }
    switch (plan.Mode) {
    case cmNone: return;
    case cmLoadFiles:
        for (const TCommandLineLoad& l : plan.Loads) LoadRecorded(l.HistoryCode, l.FileName, l.Prefix, l.ClearChartFirst);
        return;
    case cmLoadProjects:
        if (!plan.ProjectsFolder.empty()) FWindow.OfferPackedProjects(plan.ProjectsFolder);
        return;
    case cmImageExport:
        for (const TCommandLineLoad& l : plan.Loads) LoadRecorded(l.HistoryCode, l.FileName, l.Prefix, l.ClearChartFirst);
        FWindow.ExportChartImage(plan.Image);
        return;
    }
}

void TFileLoader::RunMacroLines(const std::vector<std::string>& lines) {
    for (const TMacroOpen& m : PlanMacroBatch(SplitMacroLines(lines)))
        LoadRecorded(m.HistoryCode, m.FileName, m.Prefix, m.ClearChartFirst);
}
