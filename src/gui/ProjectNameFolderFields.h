#pragma once
// The two fields of the create-project and unpack windows: "Project Name:" and
// "Project Base Folder:" with "Browse...". Editing the name replaces the folder's
// last component with it; a folder chosen with Browse replaces the folder text
// (and, where the window wants it, the name).

#include <QWidget>
#include <string>

class QLineEdit;
class QPushButton;

class TProjectNameFolderFields : public QWidget {
public:
    // `nameFollowsBrowse`: a browsed folder also sets the name to its last component.
    TProjectNameFolderFields(bool nameFollowsBrowse, QWidget* parent);

    void SetValues(const std::string& name, const std::string& folder);
    std::string Name() const;
    std::string Folder() const;
    // What the name field does when typed in.
    void SetNameText(const QString& name);
    // What Browse does with a chosen folder.
    void FolderChosen(const QString& folder);
    QLineEdit* NameEdit() const { return FName; }
    QLineEdit* FolderEdit() const { return FFolder; }

private:
    void Browse();
    bool FNameFollowsBrowse;
    QLineEdit* FName;
    QLineEdit* FFolder;
};
