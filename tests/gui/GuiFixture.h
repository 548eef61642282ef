#pragma once
// The window tests: one QApplication on the offscreen platform, and a main
// window on a scratch program folder (projects.ini, the default project and the
// documents folder all inside it), unattended so that no dialog waits for a user.

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <functional>
#include <memory>

#include "gui/MainWindow.h"
#include "projects/ProjectFolders.h"
#include "support/ScratchFolder.h"

inline void EnsureGuiApplication() {
    if (QApplication::instance()) return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "test_gui";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

// Setup for a window whose folders all live in `scratch`.
inline TMainWindowSetup ScratchSetup(const TScratchFolder& scratch, TEdition edition) {
    TMainWindowSetup s;
    s.Edition = edition;
    s.Env.ProgramFolder = scratch / "program";
    s.Env.OneLogFolder = scratch / "1log";
    s.Env.DefaultProjectFolder = scratch / "Vestrel";
    s.Env.DocumentsFolder = scratch / "Documents";
    s.Env.TempFolder = scratch / "tmp";
    std::filesystem::create_directories(s.Env.TempFolder);
    SeedProgramFolder(s.Env.ProgramFolder, std::filesystem::path(ORVANE_SOURCE_DIR) / "data");
    s.Ports = {"COM1", "COM2"};
    s.FindPorts = false;
    s.Unattended = true;
    return s;
}

// Serves the event loop until `done` or `timeoutMs`; false on the time-out.
inline bool WaitFor(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs) return false;
        // A short local loop serves events as they come and sleeps in between,
        // where a bare processEvents() would spin a core while the worker waits
        // on its logger.
        QEventLoop slice;
        QTimer::singleShot(5, &slice, &QEventLoop::quit);
        slice.exec();
    }
    return true;
}
