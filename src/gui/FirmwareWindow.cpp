/*
 * Lets the user pick a firmware image and has the logger worker install it, showing the
 * programmer's output as it arrives. A click checks the input, gathers the settings and starts the
 * worker; everything after that comes back through two worker signals connected in the
 * constructor. The update button is disabled from a successful start until the finished signal.
 * Closing only hides the dialog, so it keeps its texts and goes on receiving output.
 */
#include "FirmwareWindow.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "MainWindow.h"
#include "settings/FirmwareProgrammer.h"

TFirmwareWindow::TFirmwareWindow(TMainWindow& window) : QDialog(&window), FWindow(window) {
    setObjectName("FirmwareWindow");
    setWindowTitle("Upgrade firmware");
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(
        "New firmware for a Gen. 2 logger on a direct line (a COM port or a device path). The logger's "
        "configuration, notepad and sensor information are read first and written back after the update; "
        "its recorded data is gone, so download it first.",
        this);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel("Logger:", this), 0, 0);
    FAddress = new QLabel(this);
    FAddress->setObjectName("FirmwareAddressLabel");
    grid->addWidget(FAddress, 0, 1, 1, 2);
    auto* fileLabel = new QLabel("&Firmware image:", this);
    FFile = new QLineEdit(this);
    FFile->setObjectName("FirmwareNameEdit");
    // Makes the label's shortcut, Alt+F, move the focus to the edit field, since a label cannot
    // take it.
    fileLabel->setBuddy(FFile);
    auto* browse = new QPushButton("&Browse...", this);
    browse->setObjectName("FirmwareBrowseButton");
    grid->addWidget(fileLabel, 1, 0);
    grid->addWidget(FFile, 1, 1);
    grid->addWidget(browse, 1, 2);
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);
    FOutput = new QPlainTextEdit(this);
    FOutput->setObjectName("FirmwareOutputMemo");
    FOutput->setReadOnly(true);
    FOutput->setPlaceholderText("What the firmware programmer prints");
    layout->addWidget(FOutput, 1);
    FResult = new QLabel(this);
    FResult->setObjectName("FirmwareResultLabel");
    layout->addWidget(FResult);
    auto* buttons = new QDialogButtonBox(this);
    FUpdate = buttons->addButton("&Update Firmware", QDialogButtonBox::ActionRole);
    FUpdate->setObjectName("UpdateFirmwareButton");
    // The standard Close button has the reject role, which is why the rejected signal is the one
    // connected below.
    buttons->addButton(QDialogButtonBox::Close);
    layout->addWidget(buttons);
    resize(560, 380);

    connect(browse, &QPushButton::clicked, this, [this] { BrowseClick(); });
    connect(FUpdate, &QPushButton::clicked, this, [this] { UpdateFirmwareClick(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    TLoggerWorker* worker = &FWindow.Worker();
    // With this dialog as the receiver, output sent from the worker's thread is delivered on the
    // dialog's own thread, where widgets may be changed.
    connect(worker, &TLoggerWorker::FirmwareOutput, this, [this](const QString& text) {
        // appendPlainText starts a new paragraph by itself, so line ends are trimmed to avoid
        // blank lines between pieces.
        if (!text.isEmpty()) FOutput->appendPlainText(text.trimmed());
    });
    connect(worker, &TLoggerWorker::OperationFinished, this,
            [this](const QString& title, bool, bool, const QString& text, const QString&) {
                // Other operations finish through the same signal. This literal must equal the
                // title the worker gives a firmware update, or the button would stay disabled.
                if (title != "Changing firmware") return;
                // Done whatever the outcome, so a failed update can be tried again; the success
                // flag is unused because the text tells the result.
                FUpdate->setEnabled(true);
                FResult->setText(text);
            });
}

void TFirmwareWindow::SetFirmwareFile(const QString& fileName) { FFile->setText(fileName); }
QString TFirmwareWindow::FirmwareFile() const { return FFile->text().trimmed(); }
QString TFirmwareWindow::Output() const { return FOutput->toPlainText(); }
QString TFirmwareWindow::Result() const { return FResult->text(); }

void TFirmwareWindow::BrowseClick() {
    // Browsing starts beside the file already entered, so "/fw/a.s19" opens "/fw"; with an empty
    // field it starts in the program folder.
    const QString start = FirmwareFile().isEmpty()
                              ? QString::fromStdString(FWindow.Projects().Environment().ProgramFolder.string())
                              : QFileInfo(FirmwareFile()).absolutePath();
    const QString file = QFileDialog::getOpenFileName(this, "Open a firmware image", start,
                                                      "Firmware images (*.s19 *.hex *.bin);;All files (*)");
    // Cancelling returns an empty name and leaves the earlier entry in place.
    if (!file.isEmpty()) SetFirmwareFile(file);
}

bool TFirmwareWindow::UpdateFirmwareClick() {
    // Read again on each click, because the address can change in the main window while this
    // dialog is open.
    FAddress->setText(FWindow.AddressText().trimmed());
    if (FirmwareFile().isEmpty()) {
        FResult->setText("Choose the firmware image first.");
        return false;
    }
    const TProjectManager& projects = FWindow.Projects();
    TFirmwareSettings settings;
    // Resolved at each click from the settings file active at that moment rather than once when
    // the dialog is built.
    settings.ProgrammerPath =
        FirmwareProgrammerPath(projects.ActiveSettingsFile().string(), projects.Environment().ProgramFolder).string();
    // The previous run's texts are cleared before the start, so they cannot mix with or erase what
    // the new run reports.
    FOutput->clear();
    FResult->clear();
    if (!FWindow.Worker().UpdateFirmware(FWindow.WorkerRequest(), FirmwareFile().toStdString(), settings)) {
        FResult->setText("Another logger operation is still running");
        return false;
    }
    // Disabled only once the worker has accepted the job; after a refusal no finished signal for
    // this update would come to enable it again.
    FUpdate->setEnabled(false);
    return true;
}

void ShowFirmwareWindow(TMainWindow& window) {
    // The dialog is a child of the window, so an earlier one is found and reused together with its
    // file name and output.
    auto* w = window.findChild<TFirmwareWindow*>();
    if (!w) w = new TFirmwareWindow(window);
    // Finds the label by its object name because the field is private; the name must stay equal to
    // the one set in the constructor.
    w->findChild<QLabel*>("FirmwareAddressLabel")->setText(window.AddressText().trimmed());
    // Opened with show, not exec, so the main window stays usable. Raising and activating matter
    // when the dialog is already open behind other windows.
    w->show();
    w->raise();
    w->activateWindow();
}
