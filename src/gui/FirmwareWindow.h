#pragma once
// "Upgrade firmware": the firmware image to send, the button that starts the
// update on the logger worker (its confirmation, progress and Cancel as for any
// logger operation) and the programmer's output. The update itself, with the
// configuration, notepad and sensor information written back, is the visit
// layer's TFirmwareUpdater, as orvane-cli firmware runs it.

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TMainWindow;

class TFirmwareWindow : public QDialog {
    Q_OBJECT

public:
    explicit TFirmwareWindow(TMainWindow& window);

    void SetFirmwareFile(const QString& fileName);
    QString FirmwareFile() const;
    QString Output() const;
    QString Result() const;
    // "Update Firmware": false when nothing was started (no image chosen, or
    // another logger operation runs).
    bool UpdateFirmwareClick();
    void BrowseClick();

private:
    TMainWindow& FWindow;
    QLineEdit* FFile;
    QLabel* FAddress;
    QLabel* FResult;
    QPlainTextEdit* FOutput;
    QPushButton* FUpdate;
};

// The window, opened from the Logger menu (one at a time, kept with the main window).
void ShowFirmwareWindow(TMainWindow& window);
