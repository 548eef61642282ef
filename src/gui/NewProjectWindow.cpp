/*
 * Asks for the name and folder of a new project, has the project manager create it, and then lets
 * the main window take over the new project. The dialog closes with success only after both steps.
 */
#include "NewProjectWindow.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "MainWindow.h"
#include "ProjectNameFolderFields.h"
#include "projects/UnpackProjectUnit.h"

TNewProjectWindow::TNewProjectWindow(TMainWindow& window) : QDialog(&window), FWindow(window) {
    setObjectName("NewProjectForm");
    setWindowTitle("Create a new project");
    auto* layout = new QVBoxLayout(this);
    FFields = new TProjectNameFolderFields(true, this);
    FFields->SetValues("MyNewProject", DefaultNewProjectFolder(window.Projects().Environment()));
    layout->addWidget(FFields);
    layout->addStretch(1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText("&OK");
    buttons->button(QDialogButtonBox::Cancel)->setText("&Cancel");
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { OkClick(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    FFields->NameEdit()->setFocus();
    // The suggested name is selected, so typing replaces it at once.
    FFields->NameEdit()->selectAll();
}

bool TNewProjectWindow::OkClick() {
    // When creation fails or is declined, the dialog stays open with its entries, so the user can
    // correct them. ProjectActivated must follow a success, since it copies the manager's new
    // values into the window.
    if (!FWindow.Projects().CreateNewProject(FFields->Name(), FFields->Folder())) return false;
    FWindow.ProjectActivated();
    accept();
    return true;
}
