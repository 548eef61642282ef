/*
 * Shows the packed projects of one folder as a check list and runs the unpack window once for each
 * one left checked. The rows are added in the order of FFiles, so a row number is also the index
 * of its file. CheckedFiles relies on that match, so the list must not be sorted or filled
 * separately.
 */
#include "LoadProjectFilesWindow.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <filesystem>

#include "MainWindow.h"
#include "ProjectNameFolderFields.h"
#include "UnpackProjectWindow.h"

namespace fs = std::filesystem;

TLoadProjectFilesWindow::TLoadProjectFilesWindow(TMainWindow& window, const std::string& folder)
    : QDialog(&window), FWindow(window), FFiles(ListPackedProjects(window.Projects().Environment(), folder)) {
    setObjectName("LoadProjectFilesForm");
    setWindowTitle("Load Packed Projects");
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel("&Packed projects in " + QString::fromStdString(folder) + ":", this);
    label->setWordWrap(true);
    FList = new QListWidget(this);
    FList->setObjectName("PackedProjectsList");
    label->setBuddy(FList);
    for (const TPackedProjectFile& f : FFiles) {
        auto* item = new QListWidgetItem(QString::fromStdString(f.Name + "  (" + fs::path(f.File).filename().string() + ")"), FList);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // A list item shows its check box only once a check state is set.
        item->setCheckState(Qt::Checked);
    }
    layout->addWidget(label);
    layout->addWidget(FList, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText("&OK");
    buttons->button(QDialogButtonBox::Cancel)->setText("&Cancel");
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { OkClick(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(640, 360);
}

std::vector<TPackedProjectFile> TLoadProjectFilesWindow::CheckedFiles() const {
    std::vector<TPackedProjectFile> checked;
    for (int i = 0; i < FList->count() && i < int(FFiles.size()); ++i)
        if (FList->item(i)->checkState() == Qt::Checked) checked.push_back(FFiles[size_t(i)]);
    return checked;
}

// The checked files are copied before the first unpack window opens. exec() blocks until that
// window closes and its result is not looked at, so cancelling one project goes on to the next.
// With nothing checked the dialog is simply accepted.
void TLoadProjectFilesWindow::OkClick() {
    hide();
    for (const TPackedProjectFile& f : CheckedFiles()) {
        TUnpackProjectWindow unpack(FWindow);
        unpack.SetProjectFileName(f.File);
        // This window proposes the name without the extension (not up to the first ".").
        unpack.Fields().SetValues(f.Name, f.Folder);
        unpack.exec();
    }
    accept();
}
