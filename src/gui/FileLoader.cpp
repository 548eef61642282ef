/*
 * Opens files for the main window, whatever asked for them: menu, command line or macro. Requests
 * pass through LoadRecorded for the history entry, then LoadVestrelFile, which picks an action for
 * the file and calls Dispatch. Dispatch lets OpenVestrelFile do the reading and then triggers the
 * named actions of the pages that present the result. Failures travel as exceptions from Dispatch
 * to LoadVestrelFile, which turns them into a history line, an error message and a false result.
 */
#include "FileLoader.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <exception>
#include <filesystem>
#include <stdexcept>

#include "MainWindow.h"
#include "WindowCommandQueue.h"
#include "app/CommandListFile.h"
#include "app/FileOpening.h"
#include "app/MacroLines.h"
#include "ProjectWindows.h"
#include "projects/SiteFileExport.h"
#include "projects/UnpackProjectUnit.h"
#include "util/FileUtils.h"

namespace fs = std::filesystem;

TFileLoader::TFileLoader(TMainWindow& window, QMenu* reopenMenu) : FWindow(window), FReopen(reopenMenu) {}

bool TFileLoader::RunPageAction(const QString& pageId, const std::string& action) {
    return FWindow.RunPageAction(pageId, action);
}

void TFileLoader::ClearChart() { RunPageAction("ChartTabSheet", "Clear"); }

bool TFileLoader::LoadRecorded(int k, const std::string& fileName, const std::string& prefix,
                               bool clearChartFirst) {
    // Clearing and recording precede the load, so they take effect even when the file turns out to
    // be missing, and a failure line follows its request in the history.
    if (clearChartFirst) ClearChart();
    FWindow.State().CommandHistory.Record(LoadHistoryText(k, fileName, prefix));
    return LoadVestrelFile(fileName, prefix);
}

bool TFileLoader::LoadVestrelFile(const std::string& fileName, const std::string& channelPrefix) {
    std::error_code ec;
    // The error_code overload keeps an unreadable path from throwing. A missing file or a folder
    // stops here, before it can enter the recent files.
    if (!fs::is_regular_file(fileName, ec)) return false;
    // Added before loading, so a file that fails to load can still be picked from the Reopen menu.
    FRecent.Add(fileName);
    RebuildReopenMenu();
    FWindow.FileLoadStarted();
    const TFileDispatch d = DispatchVestrelFile(fileName, FWindow.Edition() == edViewer);
    // Stored before Dispatch, so LastAction names the attempted action even if that throws.
    FLastAction = d.Action;
    try {
        Dispatch(d, fileName, channelPrefix);
    } catch (const std::exception& e) {
        FWindow.State().CommandHistory.Record(" LoadVestrelFile(" + fileName + ") failed: " + e.what());
        // A reason that names the file already is shown as it is.
        const std::string reason = e.what();
        // Avoids naming the file twice: "bad header" for a.prn becomes "a.prn: bad header", while
        // "cannot read a.prn" stays unchanged.
        FWindow.Messages().DisplayError(reason.find(fileName) != std::string::npos ? reason
                                                                                  : fileName + ": " + reason);
        return false;
    }
    return true;
}

void TFileLoader::Dispatch(const TFileDispatch& d, const std::string& fileName, const std::string& prefix) {
    TApplicationState& state = FWindow.State();
    TProjectManager& projects = FWindow.Projects();
    // A second unpack request during a running one is ignored. Returning without an exception
    // makes LoadVestrelFile report true.
    if (d.Action == faUnpackProject && projects.UnpackingProject) return;
    // What the file is and where its data goes is decided below the window; the
    // window shows the page that presents it.
    TFileOpenContext context{FWindow.Site(), state, FWindow.Prompt(), FWindow.Messages()};
    context.ViewerEdition = FWindow.Edition() == edViewer;
    context.ProjectFolder = projects.ActiveProjectPath;
    context.Options = projects.CurrentProject.Options;
    context.UnitsFile = state.DefaultUnitsFile;
    context.UnpackRoot = (projects.Environment().OneLogFolder / "").string();
    const TFileOpenResult r = OpenVestrelFile(fileName, context);
    for (const std::string& w : r.Warnings) FWindow.Messages().DisplayWarning(w);
    // Must come before the Ok test: a load the user declined is no error, so it ends quietly and
    // LoadVestrelFile still returns true.
    if (r.Declined) return;
    if (!r.Ok) throw std::runtime_error(r.Error);
    const bool singleLogger = FWindow.Edition() == edSingleLogger;
    // Loads the data into the chart page in every edition, but brings that page to the front only
    // outside the single-logger edition.
    auto chart = [&] {
        RunPageAction("ChartTabSheet", "LoadFile");
        if (!singleLogger) FWindow.ShowPage("ChartTabSheet");
    };
    switch (d.Action) {
    case faNothing: return;
    case faChartDataFile:
        FGraphFileType = r.GraphFileType;
        FWindow.CheckChartType(QString::fromStdString(r.GraphFileType));
        chart();
        return;
    case faUnpackProject:
        // The unpack window proposes the name and folder; it is shown once at a time.
        ShowUnpackWindow(FWindow, fileName);
        return;
    case faLoadSiteFile:
        RunPageAction("StatusTabSheet", "ShowSite");
        RunPageAction("ChartTabSheet", "ShowSite");
        ShowSiteFileName(fileName);
        return;
    case faLoadChartFile:
        FGraphFileType = r.GraphFileType;
        // A chart file always replaces what is drawn, whereas a data file is added unless the
        // caller asked for clearing first.
        ClearChart();
        chart();
        return;
    case faProcessRaw:
        // The processed file, not the RAW file that was opened, is what gets remembered here.
        // Unlike the chart lambda, this case shows the chart page in every edition.
        FLastProcessed = r.Shown;
        FGraphFileType = r.GraphFileType;
        RunPageAction("ChartTabSheet", "LoadFile");
        FWindow.ShowPage("ChartTabSheet");
        return;
    case faLoadSensor:
        // The page is brought up before its action runs; the sensor format and programming cases
        // keep the same order.
        FWindow.ShowPage("CurveFitTabSheet");
        RunPageAction("CurveFitTabSheet", "LoadFile");
        return;
    case faLoadSensorFormat:
        FWindow.ShowPage("SensorFmtTabSheet");
        RunPageAction("SensorFmtTabSheet", "LoadFile");
        return;
    case faLoadProgramming:
        FWindow.ShowPage("StatusTabSheet");
        RunPageAction("StatusTabSheet", "LoadFile");
        return;
    case faQueueCommandList: {
        const TCommandListLoad load =
            LoadCommandListFile(fileName, state.CommandStringList, state.CommandHistory);
        // Loading only fills the command list; the queue is started just when the loaded file
        // calls for it.
        if (load.StartTimer) FWindow.CommandQueue().Start();
        return;
    }
    }
}

void TFileLoader::ShowSiteFileName(const std::string& fileName) {
    TProjectManager& projects = FWindow.Projects();
    projects.SiteDescription = ExtractFileNameNoExt(fileName);
    FWindow.setWindowTitle(
        QString::fromStdString(SiteCaption(EditionTitle(FWindow.Edition()), projects.ActiveProject, fileName)));
    if (FWindow.Edition() != edFull) return;
    // The page that was in front when the site was saved.
    const std::string& page = FWindow.Site().ButtonDown;
    // Buttons are found by caption, so these strings must match the captions including the
    // ampersands. "Monitor" selects "&Sensors"; an empty or unknown value falls back to "&Data".
    const char* button = page == "Config"    ? "Setu&p"
                         : page == "Monitor" ? "&Sensors"
                         : page == "Sensor"  ? "&Calibrate"
                         : page == "Notepad" ? "&Notepad"
                                             : "&Data";
    if (QPushButton* b = FWindow.Button(button)) FWindow.SelectButton(b);
}

void TFileLoader::RebuildReopenMenu() {
    // The loader also works without a Reopen menu.
    if (!FReopen) return;
    FReopen->clear();
    for (const std::string& caption : FRecent.Captions()) {
        QAction* a = FReopen->addAction(QString::fromStdString(caption));
        // The caption is captured by value, since the loop's reference is gone by the time the
        // user picks the entry.
        connect(a, &QAction::triggered, this, [this, caption] {
            LoadRecorded(7, TRecentFiles::PathOfCaption(caption), "", true);
        });
    }
    FReopen->menuAction()->setEnabled(!FRecent.Paths().empty());
    FReopen->menuAction()->setToolTip(QString());
}

void TFileLoader::RunCommandLine(const TCommandLinePlan& plan) {
    // A plan with an error is not carried out even in part.
    if (!plan.Error.empty()) {
        FWindow.Messages().DisplayError(plan.Error);
        return;
    }
    switch (plan.Mode) {
    case cmNone: return;
    case cmLoadFiles:
        // Results are ignored here, so one failed file does not keep the rest from loading.
        for (const TCommandLineLoad& l : plan.Loads) LoadRecorded(l.HistoryCode, l.FileName, l.Prefix, l.ClearChartFirst);
        return;
    case cmLoadProjects:
        if (!plan.ProjectsFolder.empty()) FWindow.OfferPackedProjects(plan.ProjectsFolder);
        return;
    case cmImageExport: {
        // Charted: every file loaded without an error.
        const int errors = FWindow.MessageBoxes().ErrorsGiven();
        // Starts false for an empty list, since an export without files has charted nothing.
        bool charted = !plan.Loads.empty();
        for (const TCommandLineLoad& l : plan.Loads)
            if (!LoadRecorded(l.HistoryCode, l.FileName, l.Prefix, l.ClearChartFirst)) charted = false;
        // The count also catches errors shown by a page whose load returned true: if it was 2
        // before and is 3 now, the export is told that charting failed.
        FWindow.ExportChartImage(plan.Image, charted && FWindow.MessageBoxes().ErrorsGiven() == errors);
        return;
    }
    }
}

void TFileLoader::RunMacroLines(const std::vector<std::string>& lines) {
    // The lines are split and planned as one batch, then loaded in the planned order.
    for (const TMacroOpen& m : PlanMacroBatch(SplitMacroLines(lines)))
        LoadRecorded(m.HistoryCode, m.FileName, m.Prefix, m.ClearChartFirst);
}
