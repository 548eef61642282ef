#pragma once
// The Status page: a TStatusModel drawn as fields, clock panels (refreshed once
// a second), battery gauges whose warnings blink every two seconds, memory
// gauges and input lights. "Read From Logger" runs the status read on the
// window's logger worker; the page is filled when the read comes back.
//
// The page id "StatusTabSheet" holds this page and the programming page
// (SetupPage.h) as two tabs: MakeStatusTabSheet builds both.

#include <QWidget>
#include <functional>
#include <map>
#include <string>

#include "PageRegistry.h"
#include "logger/records/LoggerClock.h"
#include "logger/records/LoggerHeader.h"
#include "operations/StatusModel.h"

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

class TStatusPageWidget : public QWidget {
    Q_OBJECT

public:
    explicit TStatusPageWidget(TPageServices& services, QWidget* parent = nullptr);

    // A read shown: live (the time difference shown, the clock runs) or from a
    // saved site file (the clock stands still). Messages go to the window's sink.
    void ShowRead(const TDecodedLoggerHeader& header, const TKB16DateTime& clock, bool live);
    // "Read From Logger": false when the worker is busy.
    bool ReadFromLogger();
    // Called with every header the page shows (the programming page loads it).
    std::function<void(const TDecodedLoggerHeader&)> OnHeaderShown;

    const TStatusModel& Model() const { return FModel; }
    // The text of a field by its object name ("SiteNumber", "Firmware" ...).
    QString FieldText(const QString& name) const;
    // "Extended delay mode enabled", stored for the active project at once.
    void SetExtendedDelay(bool on);
    bool ExtendedDelay() const;
    // "Calculate fill time based on restart": false (with the reason shown) before a
    // status read or for a logger recording in exception mode.
    bool FillTimeClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLabel* Field(const QString& name);
    void Refresh();
    void RefreshClock();
    void Blink();

    TPageServices& FServices;
    TStatusModel FModel;
    std::map<QString, QLabel*> FFields;
    QProgressBar* FMainGauge = nullptr;
    QProgressBar* FAuxGauge = nullptr;
    QProgressBar* FMemoryGauges[3] = {};
    QLabel* FLights[25] = {};
    QLabel* FRanges[8] = {};
    QLabel* FAccums[8] = {};
    QPushButton* FReadButton = nullptr;
    QCheckBox* FExtendedDelay = nullptr;
    QTimer* FLoggerTimer = nullptr;
    QTimer* FBatteryTimer = nullptr;
    bool FBlinkPhase = false;
};

// The page plug of "StatusTabSheet": the Status and Setup tabs, with the named
// actions "NewConfiguration", "OpenConfiguration", "SaveConfiguration".
TPagePlug MakeStatusTabSheet(TPageServices& services);
