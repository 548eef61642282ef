#pragma once
// The project list ("Projects"): every project of projects.ini with its folder.
// Open (or a double click) activates the selected project and closes the list;
// the other buttons create, remove (from the list only), pack and unpack
// projects, and open the selected project's folder.

#include <QDialog>
#include <string>

class QTableWidget;
class TMainWindow;

class TProjectListWindow : public QDialog {
public:
    TProjectListWindow(TMainWindow& window, QWidget* parent = nullptr);

    // Reads projects.ini again and selects the active project's row.
    void Refresh();
    int SelectedRow() const;
    void SelectRow(int row);
    std::string SelectedName() const;
    std::string SelectedPath() const;
    QTableWidget* Grid() const { return FGrid; }

    void OpenClick();
    void RemoveClick();
    void NewProjectClick();
    void PackClick();
    void UnpackClick();
    void OpenFolderClick();

private:
    TMainWindow& FWindow;
    QTableWidget* FGrid = nullptr;
};
