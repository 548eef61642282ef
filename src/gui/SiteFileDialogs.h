#pragma once
// The File menu's site files: "Open Site Download" (one or more site files, each
// opened by the window's file loader, which shows it on the status and chart
// pages) and "Save Site Download As" (the window's site download written as a
// site file, after asking before an existing file is replaced).
//
// The file dialog is a parameter so that the choice can be made without a
// screen; by default it is the system's file dialog.

#include <QString>
#include <QStringList>
#include <filesystem>
#include <functional>

#include "projects/ProjectFolders.h"

class QWidget;
class TMainWindow;

struct TFileDialogSetup {
    QString Title;
    QString Filter;         // Qt form: "Logger Site File (*.lsf)"
    QString Folder;         // where the dialog starts
    QString DefaultSuffix;  // added to a name typed without one
    bool Save = false;
    bool Multiple = false;
};
// The files chosen; empty when the dialog was cancelled.
using TChooseFiles = std::function<QStringList(const TFileDialogSetup&)>;

// The dialogs as the program shows them: the site folder of the project (the
// documents' "My Logger Data" folder in the single-logger edition).
TFileDialogSetup SiteOpenDialogSetup(const TProjectEnvironment& env, const std::filesystem::path& projectFolder);
TFileDialogSetup SiteSaveDialogSetup(const TProjectEnvironment& env, const std::filesystem::path& projectFolder);

// The system's file dialog for `dialogSetup`.
QStringList ChooseFilesWithDialog(QWidget* parent, const TFileDialogSetup& dialogSetup);

// "Open Site Download": the number of files opened.
int OpenSiteDownloads(TMainWindow& window, const TChooseFiles& choose = {});
// "Save Site Download As": true when the site file was written.
bool SaveSiteDownloadWithDialog(TMainWindow& window, const TChooseFiles& choose = {});
