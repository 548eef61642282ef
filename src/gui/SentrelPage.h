#pragma once
// The single-logger edition's page ("SentrelTabSheet"): one page with what a
// user of one logger needs. Its controls repeat controls of other pages and run
// the same operations: site number, description and sample rate are copied into
// the programming page, whose "Program" it runs; the clock, memory and battery
// fields show the status page's model; "Set Clock" and the strobe "Set" open the
// status page's preset windows; "Restart" restarts the logger and downloads it
// on the worker; the "Advanced" group edits the current sensor format (location,
// UTC offset, battery expiry, unit information) and "Set" writes it into the
// logger's notepad on the worker. Buttons whose page is not in this version are
// disabled with a tooltip naming it.

#include <QWidget>
#include <functional>
#include <map>
#include <string>

#include "PageRegistry.h"
#include "sensors/SensorFormat.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTimer;
class TMainWindow;
class TSetupPageWidget;
class TStatusPageWidget;

class TSentrelPage : public QWidget {
    Q_OBJECT

public:
    TSentrelPage(TPageServices& services, TMainWindow* window);

    // ---- "Logger" -----------------------------------------------------------------
    QSpinBox* SiteNumber() const { return FSiteNumber; }
    QLineEdit* Description() const { return FDescription; }
    QSpinBox* RateHour() const { return FRate[0]; }
    QSpinBox* RateMinute() const { return FRate[1]; }
    QSpinBox* RateSecond() const { return FRate[2]; }
    // "Program": false when there is no programming page or the worker is busy.
    bool ProgramClick();
    // ---- "Memory" -----------------------------------------------------------------
    // "Restart": restarts the logger (0-20 %), clears the site's status header and
    // downloads the site (20-80 %); false when the worker is busy.
    bool RestartClick();
    // ---- "Advanced" -----------------------------------------------------------------
    void SetAdvancedShown(bool shown);
    bool AdvancedShown() const;
    // "Set": writes the current sensor format into the logger's notepad.
    bool AdvancedSetClick();
    // "Get offset from computer".
    void OffsetFromComputerClick();
    // The current sensor format as the page's fields left it.
    const TOrmSensorFormat& Format() const { return FFormat; }
    // A named field's text ("LoggerTime", "PercentFull", "DateFull", "Voltage" ...).
    QString FieldText(const QString& name) const;
    // The status model shown again (once a second, and after a read).
    void Refresh();

private:
    QLabel* Field(const QString& name);
    QPushButton* PageButton(const QString& caption, const QString& pageId, const std::string& action,
                            const QString& what);
    void CopyToProgrammingPage();
    void TakeFromProgrammingPage();
    void FormatEdited();

    TPageServices& FServices;
    TMainWindow* FWindow;
    TSetupPageWidget* FSetup;
    TStatusPageWidget* FStatus;
    TOrmSensorFormat FFormat;
    bool FFilling = false;

    std::map<QString, QLabel*> FFields;
    QSpinBox* FSiteNumber;
    QLineEdit* FDescription;
    QSpinBox* FRate[3];
    QProgressBar* FPercentGauge;
    QPushButton* FAdvancedButton;
    QGroupBox* FAdvanced;
    QLineEdit *FLat, *FLong, *FElev;
    QSpinBox* FOffsetCode;
    QLineEdit* FOffsetText;
    QLineEdit* FExpiry;
    QCheckBox* FWarnExpired;
    QLineEdit* FSerial;
    QLineEdit* FCalibrated;
    QCheckBox* FCalExpires;
    QTimer* FRefresh;
};

TPagePlug MakeSentrelPagePlug(TPageServices& services);

// The page in the pictures of the screenshots command: `showRead` fills the status
// page with a sample read first.
void DrawSentrelPage(TMainWindow& window, const std::function<void(QWidget&, const std::string&)>& save,
                     const std::function<void()>& showRead);
