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

TFileDialogSpec FromSaveDialog(const TSiteSaveDialog& d) {
    TFileDialogSpec spec;
    spec.Title = QString::fromStdString(d.Title);
    spec.Filter = QtFileFilter(d.Filter);
    spec.Folder = QString::fromStdString(d.InitialFolder.string());
    spec.DefaultSuffix = QString::fromStdString(d.DefaultExt);
    return spec;
}

}  // namespace

TFileDialogSpec SiteOpenDialogSpec(const TProjectEnvironment& env, const fs::path& projectFolder) {
    TFileDialogSpec spec = FromSaveDialog(SiteSaveDialog(env, projectFolder));
    spec.Title = "Open a site file";
    spec.Multiple = true;
    return spec;
}

TFileDialogSpec SiteSaveDialogSpec(const TProjectEnvironment& env, const fs::path& projectFolder) {
    TFileDialogSpec spec = FromSaveDialog(SiteSaveDialog(env, projectFolder));
    spec.Save = true;
    return spec;
}

QStringList ChooseFilesWithDialog(QWidget* parent, const TFileDialogSpec& spec) {
    QFileDialog dialog(parent, spec.Title, spec.Folder, spec.Filter);
    dialog.setObjectName("SiteFileDialog");
    dialog.setDefaultSuffix(spec.DefaultSuffix);
    if (spec.Save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // The program asks its own question before a file is replaced.
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    } else {
        dialog.setFileMode(spec.Multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    }
    if (dialog.exec() != QDialog::Accepted) return {};
    return dialog.selectedFiles();
}

int OpenSiteDownloads(TMainWindow& window, const TChooseFiles& choose) {
    const TFileDialogSpec spec = SiteOpenDialogSpec(window.Projects().Environment(), window.Projects().ActiveProjectPath);
    const QStringList files = choose ? choose(spec) : ChooseFilesWithDialog(&window, spec);
    int opened = 0;
    for (const QString& f : files)
        if (window.LoadVestrelFile(f.toStdString(), "")) ++opened;
    return opened;
}

bool SaveSiteDownloadWithDialog(TMainWindow& window, const TChooseFiles& choose) {
    TProjectManager& projects = window.Projects();
    const TFileDialogSpec spec = SiteSaveDialogSpec(projects.Environment(), projects.ActiveProjectPath);
    const QStringList files = choose ? choose(spec) : ChooseFilesWithDialog(&window, spec);
    if (files.isEmpty()) return false;
    const std::string fileName = files.front().toStdString();
    try {
        const bool saved = SaveSiteDownloadAs(window.Site(), fileName, [&window](const std::string& question) {
            return window.Prompt().AskYesNo({qkReplaceFile, question, false});
        });
        if (!saved) return false;
    } catch (const std::exception& e) {
        window.Messages().DisplayError(e.what());
        return false;
    }
    window.Site().SiteFileName = fileName;
    projects.SiteDescription = ExtractFileNameNoExt(fileName);
    window.setWindowTitle(
        QString::fromStdString(SiteCaption(EditionTitle(window.Edition()), projects.ActiveProject, fileName)));
    return true;
}
