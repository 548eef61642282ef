/*
 * Opens the project windows, each as a local object whose exec blocks until the user closes it, so
 * the window is gone when the call returns. Packing and unpacking ask for a file first, and a
 * cancelled file dialog ends the request there. The packing code calls back into a lambda here for
 * the target file, while unpacking passes the chosen file on to ShowUnpackWindow.
 */
#include "ProjectWindows.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QScreen>

#include "DialogPrompt.h"
#include "LoadProjectFilesWindow.h"
#include "MainWindow.h"
#include "NewProjectWindow.h"
#include "ProjectListWindow.h"
#include "ProjectOptionsWindow.h"
#include "UnpackProjectWindow.h"
#include "projects/UnpackProjectUnit.h"

namespace {

// The size is settled first, since the offset is half of it. On a 1920 x 1040 area at the origin,
// a 400 x 300 window moves to (959 - 199, 519 - 149) = (760, 370).
void CentreOnScreen(QWidget& w) {
    w.adjustSize();
    if (const QScreen* screen = w.screen() ? w.screen() : QGuiApplication::primaryScreen())
        w.move(screen->availableGeometry().center() - w.rect().center());
}

}  // namespace

void ShowProjectList(TMainWindow& window) {
    TProjectListWindow list(window);
    list.exec();
}

bool ShowNewProjectWindow(TMainWindow& window) {
    TNewProjectWindow create(window);
    CentreOnScreen(create);
    // Closing or cancelling the window gives false.
    return create.exec() == QDialog::Accepted;
}

void PackProjectWithDialog(TMainWindow& window, const std::string& name, const std::string& folder) {
    bool busy = false;
    // PackProject calls this to learn the target: false means the user cancelled, true that chosen
    // holds the path. It captures locals by reference, so it must not be kept beyond this call.
    const auto choose = [&window, &busy](const TPackDialog& d, std::string& chosen) {
        const QString start = QString::fromStdString((d.InitialFolder / d.ProposedName).string() + "." + d.DefaultExt);
        // The dialog does not ask before replacing a file.
        QString file = QFileDialog::getSaveFileName(&window, "Pack Project", start, QtFileFilter(d.Filter), nullptr,
                                                    QFileDialog::DontConfirmOverwrite);
        if (file.isEmpty()) return false;
        // With "ppf" as the default extension, "Weir North" becomes "Weir North.ppf"; a name that
        // already has a suffix stays as typed.
        if (QFileInfo(file).suffix().isEmpty()) file += "." + QString::fromStdString(d.DefaultExt);
        chosen = file.toStdString();
        // The archive is written next: the hourglass until it is done.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        busy = true;
        return true;
    };
    PackProject(name, folder, window.Projects().Environment(), window.Projects().Hooks(), choose);
    // Override cursors stack, so one is popped only if the lambda pushed one; after a cancel busy
    // is still false.
    if (busy) QApplication::restoreOverrideCursor();
}

void UnpackProjectWithDialog(TMainWindow& window) {
    const QString start = QString::fromStdString(window.Projects().Environment().PackedProjectsFolder().string());
    const QString file = QFileDialog::getOpenFileName(&window, "Unpack Project", start,
                                                      "Packed Project Files (*.ppf);;All Files (*)");
    if (!file.isEmpty()) ShowUnpackWindow(window, file.toStdString());
}

void ShowUnpackWindow(TMainWindow& window, const std::string& packedProjectFile) {
    // exec runs its own event loop, through which another request to unpack can arrive while the
    // window is open. The flag is static so that such a nested call sees it and returns.
    static bool shown = false;
    if (shown) return;
    shown = true;
    TUnpackProjectWindow unpack(window);
    unpack.SetProjectFileName(packedProjectFile);
    CentreOnScreen(unpack);
    unpack.exec();
    shown = false;
}

void ShowProjectOptions(TMainWindow& window) {
    // After a failed activation there is no settings file to edit.
    if (window.Projects().ActiveProject.empty()) {
        window.Messages().DisplayError("There is no active project: choose one with Project > Change Project first.");
        return;
    }
    TProjectOptionsWindow options(window);
    options.exec();
}

void ShowLoadProjectFiles(TMainWindow& window, const std::string& folder) {
    TLoadProjectFilesWindow load(window, folder);
    // The window has to exist before its file list can be asked for; with an empty list it is
    // dropped without being shown.
    if (load.Files().empty()) return;
    load.exec();
}
