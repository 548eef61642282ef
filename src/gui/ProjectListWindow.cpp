/*
 * Shows the registered projects in a two-column grid and hands the button actions to the main
 * window or to the project dialogs. Refresh is the one place that fills the grid, and the actions
 * read the name and path back from the current row's cells, so the cell texts are what the
 * operations receive. Actions that may change the list read it again afterwards, unless they close
 * the window.
 */
#include "ProjectListWindow.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "MainWindow.h"
#include "ProjectWindows.h"
#include "projects/ProjectsRegistry.h"

TProjectListWindow::TProjectListWindow(TMainWindow& window, QWidget* parent)
    : QDialog(parent ? parent : &window), FWindow(window) {
    setObjectName("ProjectsForm");
    setWindowTitle("Projects");
    auto* layout = new QVBoxLayout(this);
    FGrid = new QTableWidget(0, 2, this);
    FGrid->setObjectName("ProjectsGrid");
    FGrid->setHorizontalHeaderLabels({"Project Name", "Project Path"});
    FGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    FGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    FGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FGrid->verticalHeader()->hide();
    FGrid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    FGrid->horizontalHeader()->setStretchLastSection(true);
    // Tab then leaves the grid for the buttons instead of stepping through its cells.
    FGrid->setTabKeyNavigation(false);
    // A double click has already made its row current, so OpenClick can use the selection without
    // the cell's coordinates.
    connect(FGrid, &QTableWidget::cellDoubleClicked, this, [this] { OpenClick(); });
    layout->addWidget(FGrid, 1);

    auto* row = new QHBoxLayout;
    auto button = [&](const QString& caption, const char* name, void (TProjectListWindow::*run)()) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        // Push buttons in a dialog are auto-default and would take over Enter when focused; with
        // this off, Enter stays with the default button set below.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, run);
        row->addWidget(b);
        return b;
    };
    button("&New Project", "NewProjectButton", &TProjectListWindow::NewProjectClick);
    button("&Remove From List", "RemoveButton", &TProjectListWindow::RemoveClick);
    button("&Unpack Project", "UnpackButton", &TProjectListWindow::UnpackClick);
    button("&Pack Project", "PackButton", &TProjectListWindow::PackClick);
    button("Open &Folder", "OpenFolderButton", &TProjectListWindow::OpenFolderClick);
    row->addStretch(1);
    QPushButton* open = button("&Open", "OpenButton", &TProjectListWindow::OpenClick);
    open->setDefault(true);
    button("&Cancel", "CancelButton", &TProjectListWindow::reject);
    layout->addLayout(row);
    resize(760, 420);
    Refresh();
}

void TProjectListWindow::Refresh() {
    TProjectManager& projects = FWindow.Projects();
    const TProjectList list = RefreshProjectList(projects.ProjectsIni(), projects.ActiveProject);
    // On an error the grid keeps the rows it had, since they are cleared only after this check.
    if (!list.Error.empty()) {
        FWindow.Messages().DisplayError(list.Error);
        return;
    }
    FGrid->setRowCount(0);
    for (const TRegisteredProject& p : list.Rows) {
        const int r = FGrid->rowCount();
        FGrid->insertRow(r);
        FGrid->setItem(r, 0, new QTableWidgetItem(QString::fromStdString(p.Name)));
        FGrid->setItem(r, 1, new QTableWidgetItem(QString::fromStdString(p.Path)));
    }
    SelectRow(list.SelectedRow);
}

int TProjectListWindow::SelectedRow() const { return FGrid->currentRow(); }

void TProjectListWindow::SelectRow(int row) {
    // An index outside the grid, such as -1, leaves the current row as it is.
    if (row >= 0 && row < FGrid->rowCount()) FGrid->setCurrentCell(row, 0);
}

std::string TProjectListWindow::SelectedName() const {
    // With no current row the index is -1, for which item() returns null, so the name comes back
    // empty; OpenClick and PackClick take that as nothing selected.
    const QTableWidgetItem* item = FGrid->item(SelectedRow(), 0);
    return item ? item->text().toStdString() : std::string();
}

std::string TProjectListWindow::SelectedPath() const {
    const QTableWidgetItem* item = FGrid->item(SelectedRow(), 1);
    return item ? item->text().toStdString() : std::string();
}

void TProjectListWindow::OpenClick() {
    if (SelectedName().empty()) return;  // the empty row of an empty list
    FWindow.ChangeActiveProject(SelectedName(), SelectedPath());
    accept();
}

void TProjectListWindow::RemoveClick() {
    // The main window is told only when RemoveFromList returns true, but the list is read again
    // either way.
    if (FWindow.Projects().RemoveFromList(SelectedName())) FWindow.ProjectActivated();
    Refresh();
}

void TProjectListWindow::NewProjectClick() {
    // A project made there is active, and the list closes with it.
    if (ShowNewProjectWindow(FWindow)) accept();
    else Refresh();
}

void TProjectListWindow::PackClick() {
    if (!SelectedName().empty()) PackProjectWithDialog(FWindow, SelectedName(), SelectedPath());
}

void TProjectListWindow::UnpackClick() {
    // The list is read again whatever became of the dialog, as no result of it is looked at here.
    UnpackProjectWithDialog(FWindow);
    Refresh();
}

void TProjectListWindow::OpenFolderClick() {
    if (!SelectedPath().empty())
        QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(SelectedPath())));
}
