/*
 * Sets up a sample project and packed files, then builds each project window in turn, shows it
 * without a modal loop, hands it to the save callback with a picture name and hides it. The sample
 * comes first because the unpack and packed-projects windows are pointed at the archives it
 * writes. The options window is pictured last, once per tab, with values set only in its model:
 * OkClick is not called here.
 */
#include "ProjectWindowPictures.h"

#include <QTabWidget>
#include <filesystem>

#include "LoadProjectFilesWindow.h"
#include "MainWindow.h"
#include "NewProjectWindow.h"
#include "ProjectListWindow.h"
#include "ProjectOptionsWindow.h"
#include "UnpackProjectWindow.h"
#include "projects/PackedProjectArchive.h"
#include "projects/ProjectsRegistry.h"

namespace fs = std::filesystem;

void SaveProjectWindowPictures(TMainWindow& window,
                               const std::function<void(QWidget&, const std::string&)>& save) {
    TProjectManager& projects = window.Projects();
    const TProjectEnvironment& env = projects.Environment();
    // The error_code overloads report a failure in ec instead of throwing, so a folder that can't
    // be made doesn't end the run here.
    std::error_code ec;
    // A second project beside the active one, packed into the packed-projects folder.
    const fs::path weir = env.OneLogFolder / "Weir North";
    fs::create_directories(weir, ec);
    fs::create_directories(env.PackedProjectsFolder(), ec);
    try {
        RegisterProject(projects.ProjectsIni(), "Weir North", weir.string());
        CreateProjectTree(weir);
        // Without an active project only the sample is packed.
        if (!projects.ActiveProjectPath.empty())
            WritePackedProject(projects.ActiveProjectPath, env.PackedProjectsFolder() / "Vestrel.2026.ppf");
        WritePackedProject(weir, env.PackedProjectsFolder() / "Weir North.ppf");
    } catch (const std::exception&) {
        // The pictures show what could be made.
    }

    TProjectListWindow list(window);
    list.show();
    save(list, "project-list");
    list.hide();

    TNewProjectWindow create(window);
    create.show();
    save(create, "project-new");
    create.hide();

    TUnpackProjectWindow unpack(window);
    unpack.SetProjectFileName((env.PackedProjectsFolder() / "Weir North.ppf").string());
    unpack.show();
    save(unpack, "project-unpack");
    unpack.hide();

    TLoadProjectFilesWindow load(window, env.PackedProjectsFolder().string());
    load.show();
    save(load, "project-load-packed");
    load.hide();

    // The options of a project that talks to second-generation loggers over
    // packets and keeps its own CSV layout.
    TProjectOptionsWindow options(window);
    // These edits reach the model alone, so LoadControls has to follow them before the window is
    // shown.
    TProjectOptionsModel& m = options.Model();
    m.Com.DefaultLoggerGeneration.Packet = 2;
    m.SetUseDefaultTimeOuts(ckSocket, 1, false);
    m.Com.Socket.MaximumLatency = 1200;
    m.Com.Modem.SelectedModem = "Office Modem";
    m.SetUseDefaultCSVDateStamp(false);
    m.Options.CSVDateFormat = "dd/mm/yyyy";
    m.Options.EstimateSpringThaw = true;
    options.LoadControls();
    options.show();
    const char* const tabs[] = {"direct", "modem", "network", "packets", "processing", "charts", "audio"};
    // Tabs and names pair by position: tab 0 saves as "project-options-direct", tab 6 as
    // "project-options-audio". The lower of the two counts ends the loop.
    for (int i = 0; i < options.Tabs()->count() && i < int(std::size(tabs)); ++i) {
        options.Tabs()->setCurrentIndex(i);
        save(options, std::string("project-options-") + tabs[i]);
    }
    options.hide();
}
