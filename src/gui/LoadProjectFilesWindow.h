#pragma once
// The packed projects of a folder, all checked: OK unpacks every checked one in
// list order, each through the unpack window with its proposed name and folder.

#include <QDialog>
#include <string>
#include <vector>

#include "projects/UnpackProjectUnit.h"

class QListWidget;
class TMainWindow;

class TLoadProjectFilesWindow : public QDialog {
public:
    TLoadProjectFilesWindow(TMainWindow& window, const std::string& folder);

    const std::vector<TPackedProjectFile>& Files() const { return FFiles; }
    QListWidget* List() const { return FList; }
    // The checked packed projects, in list order.
    std::vector<TPackedProjectFile> CheckedFiles() const;
    // OK: hides the window and shows the unpack window for each checked file.
    void OkClick();

private:
    TMainWindow& FWindow;
    QListWidget* FList;
    std::vector<TPackedProjectFile> FFiles;
};
