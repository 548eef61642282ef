/*
 * Asks for one memory sector and starts a site download limited to it on the window's logger
 * worker. SelectSectorToDownload opens the dialog on the sector remembered in the window state,
 * stores an accepted choice back there and passes it to DownloadSector, which checks the
 * conditions and fills the request.
 */
#include "SectorChoiceDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "MainWindow.h"

TSectorChoiceDialog::TSectorChoiceDialog(QWidget* parent, int sector) : QDialog(parent) {
    setObjectName("SectorChoiceDialog");
    setWindowTitle("Select Sector To download");
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel("Downloads one memory sector of a Gen. 2 logger as a site of its own. The logger "
                             "records in sectors 1 and up; sector 0 holds no recording.",
                             this);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    auto* form = new QFormLayout;
    FSector = new QSpinBox(this);
    FSector->setObjectName("SectorSpinBox");
    // The range must come before the value: a new spin box ends at 99 and would cut a remembered
    // sector 200 down to that.
    FSector->setRange(FirstDownloadSector, LastDownloadSector);
    SetSector(sector);
    form->addRow("&Sector:", FSector);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    QPushButton* download = buttons->addButton("Do&wnload", QDialogButtonBox::AcceptRole);
    download->setObjectName("DownloadSectorButton");
    download->setDefault(true);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    resize(380, sizeHint().height());
}

int TSectorChoiceDialog::Sector() const { return FSector->value(); }
void TSectorChoiceDialog::SetSector(int sector) {
    // A sector out of range moves to the nearest end: 0 becomes 1 and 300 becomes 255.
    FSector->setValue(std::clamp(sector, FirstDownloadSector, LastDownloadSector));
}

// Unlike the dialog, this refuses a bad number instead of moving it into range, since a caller may
// pass one directly. True means that the worker accepted the request, not that the data has
// arrived.
bool DownloadSector(TMainWindow& window, int sector) {
    if (sector < FirstDownloadSector || sector > LastDownloadSector) {
        window.Messages().DisplayError(std::to_string(sector) + " is no sector number (1 to 255).");
        return false;
    }
    if (window.AddressText().trimmed().isEmpty()) {
        window.Messages().DisplayError("Choose the logger's address in the address bar first.");
        return false;
    }
    if (window.Projects().ActiveProjectPath.empty()) {
        window.Messages().DisplayError("There is no active project to download into.");
        return false;
    }
    TWorkerRequest request = window.WorkerRequest();
    request.PartialSector = sector;
    if (!window.Worker().Download(request)) {
        window.Messages().DisplayError("Another logger operation is still running.");
        return false;
    }
    return true;
}

void SelectSectorToDownload(TMainWindow& window) {
    TSectorChoiceDialog dialog(&window, window.State().PartialMemoryDownloadSector);
    if (dialog.exec() != QDialog::Accepted) return;
    // Stored before the download is tried, so the choice is kept for the next time even if the
    // start is refused. Cancelling leaves the old one.
    window.State().PartialMemoryDownloadSector = dialog.Sector();
    DownloadSector(window, dialog.Sector());
}
