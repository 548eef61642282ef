/*
 * Keeps a project's name and base folder consistent while either is edited. Typing a name goes
 * through SetNameText, which rewrites the end of the folder, and browsing goes through
 * FolderChosen, which may set the name in return. SetValues fills both fields as given, without
 * deriving one from the other.
 */
#include "ProjectNameFolderFields.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

#include "projects/UnpackProjectUnit.h"

TProjectNameFolderFields::TProjectNameFolderFields(bool nameFollowsBrowse, QWidget* parent)
    : QWidget(parent), FNameFollowsBrowse(nameFollowsBrowse) {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    FFolder = new QLineEdit(this);
    FFolder->setObjectName("ProjectFolderEdit");
    FFolder->setMinimumWidth(420);
    FName = new QLineEdit(this);
    FName->setObjectName("ProjectNameEdit");
    auto* folderLabel = new QLabel("Project Base &Folder:", this);
    folderLabel->setBuddy(FFolder);
    auto* nameLabel = new QLabel("Project &Name:", this);
    nameLabel->setBuddy(FName);
    auto* browse = new QPushButton("&Browse...", this);
    browse->setObjectName("BrowseButton");
    browse->setAutoDefault(false);
    grid->addWidget(folderLabel, 0, 0);
    grid->addWidget(FFolder, 0, 1);
    grid->addWidget(browse, 0, 2);
    grid->addWidget(nameLabel, 1, 0);
    grid->addWidget(FName, 1, 1);
    grid->setColumnStretch(1, 1);
    // textEdited is emitted for typing but not for setText, so SetValues and FolderChosen can fill
    // the name without the folder being rewritten.
    connect(FName, &QLineEdit::textEdited, this, [this](const QString& t) { SetNameText(t); });
    connect(browse, &QPushButton::clicked, this, [this] { Browse(); });
    setTabOrder(FFolder, browse);
    setTabOrder(browse, FName);
}

void TProjectNameFolderFields::SetValues(const std::string& name, const std::string& folder) {
    FName->setText(QString::fromStdString(name));
    FFolder->setText(QString::fromStdString(folder));
}

std::string TProjectNameFolderFields::Name() const { return FName->text().toStdString(); }
std::string TProjectNameFolderFields::Folder() const { return FFolder->text().toStdString(); }

void TProjectNameFolderFields::SetNameText(const QString& name) {
    // When the user is typing, the texts are already equal; setting the text again would move the
    // cursor to the end.
    if (FName->text() != name) FName->setText(name);
    // With the folder "C:\Projects\Old", the name "New" gives "C:\Projects\New".
    FFolder->setText(QString::fromStdString(ReplaceLastFolderComponent(Folder(), name.toStdString())));
}

void TProjectNameFolderFields::FolderChosen(const QString& folder) {
    if (folder.isEmpty()) return;
    FFolder->setText(QDir::toNativeSeparators(folder));
    // The name is taken from the folder field, so that field has to be set first.
    if (FNameFollowsBrowse) FName->setText(QString::fromStdString(FolderLastComponent(Folder())));
}

void TProjectNameFolderFields::Browse() {
    // Start at the folder when it exists, else at its parent.
    QString start = FFolder->text();
    // For "C:/Projects/New" that does not exist yet, the dialog starts in "C:/Projects".
    if (!QFileInfo(start).isDir()) start = QFileInfo(start).absolutePath();
    FolderChosen(QFileDialog::getExistingDirectory(this, "Project Base Folder", start));
}
