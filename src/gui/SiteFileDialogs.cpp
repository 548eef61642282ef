/*
 * Connects the File menu's site-file commands to the file dialog and the window. SiteSaveDialog
 * supplies the title, filter, folder and suffix for both dialogs, and the two setup functions
 * adjust them for opening or saving. Each command passes its setup to the caller's chooser or to
 * the Qt dialog and works on the returned names. An empty list means that nothing was chosen.
 */
#include "SiteFileDialogs.h"

#include <QFileDialog>
#include <exception>

#include "DialogPrompt.h"
#include "MainWindow.h"
#include "app/Edition.h"
#include "projects/SiteFileExport.h"
#include "util/FileUtils.h"

namespace fs = std::filesystem;

namespace {

// Leaves Save and Multiple false; each caller switches on the one it needs.
TFileDialogSetup FromSaveDialog(const TSiteSaveDialog& d) {
    TFileDialogSetup dialogSetup;
    dialogSetup.Title = QString::fromStdString(d.Title);
    dialogSetup.Filter = QtFileFilter(d.Filter);
    dialogSetup.Folder = QString::fromStdString(d.InitialFolder.string());
    dialogSetup.DefaultSuffix = QString::fromStdString(d.DefaultExt);
    return dialogSetup;
}

}  // namespace

TFileDialogSetup SiteOpenDialogSetup(const TProjectEnvironment& env, const fs::path& projectFolder) {
    // Starting from the save dialog's values keeps both dialogs on the same folder and filter.
    TFileDialogSetup dialogSetup = FromSaveDialog(SiteSaveDialog(env, projectFolder));
    dialogSetup.Title = "Open a site file";
    dialogSetup.Multiple = true;
    return dialogSetup;
}

TFileDialogSetup SiteSaveDialogSetup(const TProjectEnvironment& env, const fs::path& projectFolder) {
    TFileDialogSetup dialogSetup = FromSaveDialog(SiteSaveDialog(env, projectFolder));
    dialogSetup.Save = true;
    return dialogSetup;
}

QStringList ChooseFilesWithDialog(QWidget* parent, const TFileDialogSetup& dialogSetup) {
    QFileDialog dialog(parent, dialogSetup.Title, dialogSetup.Folder, dialogSetup.Filter);
    dialog.setObjectName("SiteFileDialog");
    dialog.setDefaultSuffix(dialogSetup.DefaultSuffix);
    if (dialogSetup.Save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // The program asks its own question before a file is replaced.
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    } else {
        // Both modes accept only files that exist, so a typed name that isn't there can't be
        // returned.
        dialog.setFileMode(dialogSetup.Multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    }
    if (dialog.exec() != QDialog::Accepted) return {};
    return dialog.selectedFiles();
}

int OpenSiteDownloads(TMainWindow& window, const TChooseFiles& choose) {
    const TFileDialogSetup dialogSetup = SiteOpenDialogSetup(window.Projects().Environment(), window.Projects().ActiveProjectPath);
    // The default argument is an empty std::function, which tests false and selects the Qt dialog.
    const QStringList files = choose ? choose(dialogSetup) : ChooseFilesWithDialog(&window, dialogSetup);
    int opened = 0;
    // Each file is tried even after one fails: three chosen with one refused gives 2.
    for (const QString& f : files)
        if (window.LoadVestrelFile(f.toStdString(), "")) ++opened;
    return opened;
}

bool SaveSiteDownloadWithDialog(TMainWindow& window, const TChooseFiles& choose) {
    TProjectManager& projects = window.Projects();
    const TFileDialogSetup dialogSetup = SiteSaveDialogSetup(projects.Environment(), projects.ActiveProjectPath);
    const QStringList files = choose ? choose(dialogSetup) : ChooseFilesWithDialog(&window, dialogSetup);
    if (files.isEmpty()) return false;
    const std::string fileName = files.front().toStdString();
    try {
        // The question comes back through this callback, so the replace decision is made inside
        // SaveSiteDownloadAs.
        const bool saved = SaveSiteDownloadAs(window.Site(), fileName, [&window](const std::string& question) {
            return window.Prompt().AskYesNo({qkReplaceFile, question, false});
        });
        if (!saved) return false;
    } catch (const std::exception& e) {
        window.Messages().DisplayError(e.what());
        return false;
    }
    // Reached only after a successful save, so a refusal or an exception leaves the old file name,
    // description and caption in place.
    window.Site().SiteFileName = fileName;
    projects.SiteDescription = ExtractFileNameNoExt(fileName);
    window.setWindowTitle(
        QString::fromStdString(SiteCaption(EditionTitle(window.Edition()), projects.ActiveProject, fileName)));
    return true;
}
