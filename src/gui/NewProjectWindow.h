#pragma once
// "Create a new project": a base folder and a name; OK makes the folder (after
// asking), the settings file, registers and activates the project.

#include <QDialog>

class TMainWindow;
class TProjectNameFolderFields;

class TNewProjectWindow : public QDialog {
public:
    explicit TNewProjectWindow(TMainWindow& window);
    TProjectNameFolderFields& Fields() { return *FFields; }
    // OK: true (and the window accepted) when the project was made and activated.
    bool OkClick();

private:
    TMainWindow& FWindow;
    TProjectNameFolderFields* FFields;
};
