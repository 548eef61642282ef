/*
 * Animates the connection indicator, the activity logo and the wireless picture from timers that
 * the logger worker's signals start and stop. A link change drives the indicator, the start and
 * end of an operation drive the logo, and WirelessWoken starts the picture, which a failed
 * operation or a hang-up ends. The frame counters and the lit flag hold each animation's phase
 * between ticks. The window must have its worker and its address bar before this object is built.
 */
#include "MainTimers.h"

#include <QLabel>
#include <QStatusBar>
#include <QTimer>

#include "LoggerWorker.h"
#include "MainWindow.h"

namespace {

const QString LitStyle = "QLabel { color: white; background: #1a8f3c; padding: 2px 8px; font-weight: bold; }";
const QString DimStyle = "QLabel { color: #1a8f3c; background: transparent; padding: 2px 8px; font-weight: bold; }";
const char* const LogoFrames[] = {"\u25D0", "\u25D3", "\u25D1", "\u25D2"};
const char* const WirelessFrames[] = {"Wireless \u2219", "Wireless \u2219\u2219", "Wireless \u2219\u2219\u2219"};

QTimer* MakeTimer(QObject* owner, const char* name, int intervalMs) {
    auto* t = new QTimer(owner);
    t->setObjectName(name);
    t->setInterval(intervalMs);
    return t;
}

}  // namespace

TMainTimers::TMainTimers(TMainWindow& window)
    : QObject(&window),
      FWindow(window),
      FModemFlash(MakeTimer(&window, "ModemFlashTimer", 1000)),
      FLogo(MakeTimer(&window, "AnimatedLogoTimer", 250)),
      FWireless(MakeTimer(&window, "WirelessActiveTimer", 750)) {
    setObjectName("MainTimers");
    // Found by object name among the window's children, and null when no such label exists yet,
    // which is why each use tests the pointer.
    FIndicator = window.findChild<QLabel*>("ConnectionIndicator");
    FLogoLabel = new QLabel(&window);
    FLogoLabel->setObjectName("AnimatedLogo");
    FLogoLabel->setFixedWidth(18);
    FLogoLabel->setAlignment(Qt::AlignCenter);
    FWirelessLabel = new QLabel(&window);
    FWirelessLabel->setObjectName("WirelessActivePicture");
    FWirelessLabel->setMinimumWidth(90);
    FWirelessLabel->hide();
    window.statusBar()->addPermanentWidget(FWirelessLabel);
    window.statusBar()->addPermanentWidget(FLogoLabel);

    TLoggerWorker& worker = window.Worker();
    connect(&worker, &TLoggerWorker::ConnectionChanged, this, &TMainTimers::LinkChanged);
    connect(&worker, &TLoggerWorker::OperationStarted, this, [this] {
        FLogoFrame = 0;
        FLogoLabel->setText(LogoFrames[0]);
        FLogo->start();
    });
    connect(&worker, &TLoggerWorker::OperationFinished, this,
            [this](const QString& title, bool ok, bool cancelled, const QString&, const QString&) {
                FLogo->stop();
                FLogoLabel->clear();
                // A failed conversation means the remote end no longer answers.
                if ((!ok && !cancelled) || title == "Disconnecting") {
                    FWireless->stop();
                    FWirelessLabel->hide();
                }
            });
    connect(FLogo, &QTimer::timeout, this, [this] {
        // Wraps within the four frames: after frame 3, (3 + 1) % 4 gives 0.
        FLogoFrame = (FLogoFrame + 1) % 4;
        FLogoLabel->setText(LogoFrames[FLogoFrame]);
    });
    connect(FModemFlash, &QTimer::timeout, this, &TMainTimers::Flash);
    connect(FWireless, &QTimer::timeout, this, [this] {
        FWirelessFrame = (FWirelessFrame + 1) % 3;
        FWirelessLabel->setText(WirelessFrames[FWirelessFrame]);
    });
}

void TMainTimers::LinkChanged(bool up) {
    // Both directions reset to the lit phase, so the indicator never stays dimmed after the
    // flashing stops.
    FIndicatorLit = true;
    if (FIndicator) FIndicator->setStyleSheet(LitStyle);
    if (up) {
        // Starting an active QTimer restarts its interval, so a repeated "up" must not delay the
        // next flash.
        if (!FModemFlash->isActive()) FModemFlash->start();
    } else {
        FModemFlash->stop();
    }
}

void TMainTimers::Flash() {
    FIndicatorLit = !FIndicatorLit;
    if (FIndicator) FIndicator->setStyleSheet(FIndicatorLit ? LitStyle : DimStyle);
}

void TMainTimers::WirelessWoken() {
    FWirelessFrame = 0;
    FWirelessLabel->setText(WirelessFrames[0]);
    FWirelessLabel->show();
    FWireless->start();
}
