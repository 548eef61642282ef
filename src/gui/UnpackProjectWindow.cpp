/*
 * Lets the user choose the name and folder for a packed project, then unpacks it and makes it
 * active. SetProjectFileName has to run before OkClick, because the constructor leaves the packed
 * file name empty and fills the fields with a general default. OkClick hands the fields to
 * UnpackProject and turns its result into one of three endings: the dialog returns, is rejected or
 * is accepted.
 */
#include "UnpackProjectWindow.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "MainWindow.h"
#include "ProjectNameFolderFields.h"
#include "ProjectWindows.h"
#include "projects/UnpackProjectUnit.h"

TUnpackProjectWindow::TUnpackProjectWindow(TMainWindow& window) : QDialog(&window), FWindow(window) {
    setObjectName("UnpackProjectForm");
    setWindowTitle("Unpack Project");
    auto* layout = new QVBoxLayout(this);
    auto* file = new QLabel(this);
    file->setObjectName("PackedProjectLabel");
    file->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(file);
    FFields = new TProjectNameFolderFields(false, this);
    const std::string name = "MyNewProject";
    FFields->SetValues(name, DefaultNewProjectFolder(window.Projects().Environment()));
    layout->addWidget(FFields);
    layout->addStretch(1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText("&Ok");
    buttons->button(QDialogButtonBox::Cancel)->setText("&Cancel");
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { OkClick(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void TUnpackProjectWindow::SetProjectFileName(const std::string& packedProjectFile) {
    FProjectFileName = packedProjectFile;
    const std::string name = ProposedProjectName(packedProjectFile);
    FFields->SetValues(name, ProposedProjectFolder(FWindow.Projects().Environment(), name));
    if (auto* label = findChild<QLabel*>("PackedProjectLabel"))
        label->setText("Packed project: " + QString::fromStdString(packedProjectFile));
}

bool TUnpackProjectWindow::OkClick() {
    const bool wasVisible = isVisible();
    // Hiding instead of closing keeps the typed name and folder, so a cancelled folder question
    // can bring the same dialog back. wasVisible stops a caller that never showed the dialog from
    // getting a window on that path.
    hide();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const TUnpackResult r = UnpackProject(FWindow.Projects(), FProjectFileName, FFields->Name(), FFields->Folder());
    QApplication::restoreOverrideCursor();
    if (r.Cancelled) {
        // The folder was not to be made: the window comes back for another choice.
        if (wasVisible) show();
        return false;
    }
    // Any end without a finished unpack, other than a cancelled one, closes the dialog as rejected
    // and leaves the main window unnotified.
    if (!r.Done) {
        reject();
        return false;
    }
    FWindow.ProjectActivated();
    if (r.ShowProjectOptions && ReviewOptions) ShowProjectOptions(FWindow);
    accept();
    return true;
}
