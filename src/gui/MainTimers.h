#pragma once
// The main window's animation timers, named as the window's other timers are:
//
//   ModemFlashTimer      1000 ms  flashes "CONNECTION ACTIVE" while a link is up
//   AnimatedLogoTimer     250 ms  turns the activity logo while a logger operation runs
//   WirelessActiveTimer   750 ms  the wireless-activity picture, from the moment the
//                                 radio modem woke until an operation fails or
//                                 the link is hung up
//
// All start stopped. They only animate: the logger work they follow runs on the
// worker, whose signals start and stop them. The window's shutdown stops every
// timer it owns, these included.

#include <QObject>
#include <QString>

class QLabel;
class QTimer;
class TMainWindow;

class TMainTimers : public QObject {
    Q_OBJECT

public:
    explicit TMainTimers(TMainWindow& window);

    QTimer* ModemFlashTimer() const { return FModemFlash; }
    QTimer* AnimatedLogoTimer() const { return FLogo; }
    QTimer* WirelessActiveTimer() const { return FWireless; }
    // The activity logo and the wireless picture in the status bar.
    QLabel* Logo() const { return FLogoLabel; }
    QLabel* WirelessPicture() const { return FWirelessLabel; }
    // Whether the flashing indicator is lit in this phase.
    bool IndicatorLit() const { return FIndicatorLit; }

    // The radio modem woke (the engineering shortcut Ctrl+Shift+W).
    void WirelessWoken();

private:
    void LinkChanged(bool up);
    void Flash();

    TMainWindow& FWindow;
    QTimer* FModemFlash;
    QTimer* FLogo;
    QTimer* FWireless;
    QLabel* FLogoLabel;
    QLabel* FWirelessLabel;
    QLabel* FIndicator;
    bool FIndicatorLit = true;
    int FLogoFrame = 0;
    int FWirelessFrame = 0;
};
