#pragma once
// The engineering shortcuts of the main window (Ctrl+Shift and a letter):
//
//   A  shows the "Admin" button of the navigation column
//   D  the diagnostics window            J  the diagnostic page
//   E  the exception-test button on the blank page
//   F  the firmware page (a sub-page of Setup)
//   M  loads the project's default sensor format (else FMT/default.sff) into
//      the sensor format page
//   S  shows or hides the test panel and stamps today's date into it
//   T  the memory-block page             U  the site-upload page
//   W  wakes the wireless (radio) modem on the logger worker
//
// A shortcut whose page or window this version does not have says so in one
// line of the status bar. Each QShortcut is named after its letter
// ("Shortcut_D") so that tests can find it.

#include <QObject>
#include <QString>

class QLabel;
class QWidget;
class TMainWindow;

// The message shown when the radio modem does not wake.
extern const char* const WirelessWakeFailedText;

class TEngineeringShortcuts : public QObject {
    Q_OBJECT

public:
    explicit TEngineeringShortcuts(TMainWindow& window);

    // The test panel of Ctrl+Shift+S (in the status bar, hidden at start).
    QWidget* TestPanel() const { return FTestPanel; }
    QString TestPanelDate() const;

    // The radio modem's wake-up: the pauses around its commands, the wait for
    // each answer and the time the remote end is given to wake (tests shorten them).
    int RadioPauseMs = 1200;
    int RadioAnswerWaitMs = 20000;
    int RadioWakeMs = 16000;

    void ShowDiagnostics();
    void ShowExceptionTest();
    void ShowFirmwarePage();
    void ShowDiagnosticPage();
    void LoadDefaultSensorFormat();
    void ToggleTestPanel();
    void ShowMemoryBlockPage();
    void ShowSiteUploadPage();
    // False when the worker is busy with another operation.
    bool WakeWirelessModem();

signals:
    // The wake-up ended: woken or not.
    void WirelessWakeFinished(bool woken);

private:
    // Shows an engineering page when this version has it, else says what is missing.
    void ShowEngineeringPage(const QString& pageId, const QString& what, const QString& key);
    void Missing(const QString& key, const QString& what);

    TMainWindow& FWindow;
    QWidget* FTestPanel = nullptr;
    QLabel* FTestDate = nullptr;
};

// Makes the shortcuts of `window` (owned by it).
TEngineeringShortcuts* InstallEngineeringShortcuts(TMainWindow& window);
