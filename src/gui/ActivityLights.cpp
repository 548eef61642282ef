/*
 * Paints three captioned lamps in a row, each lit or grey by its flag in FLit; the setters change
 * a flag through Set, and a timer puts the data lamp out again after a blink.
 */
#include "ActivityLights.h"

#include <QPainter>
#include <QTimer>

TActivityLights::TActivityLights(QWidget* parent)
    : QWidget(parent), FLit(3, false), FNames{"Busy", "Link", "Data"}, FBlinkOff(new QTimer(this)) {
    setObjectName("ActivityLights");
    FBlinkOff->setSingleShot(true);
    FBlinkOff->setInterval(150);
    connect(FBlinkOff, &QTimer::timeout, this, [this] { Set(lData, false); });
}

QSize TActivityLights::sizeHint() const {
    return {fontMetrics().horizontalAdvance("Busy Link Data") + 3 * 16 + 12, fontMetrics().height() + 4};
}

void TActivityLights::SetBusy(bool on) { Set(lBusy, on); }
void TActivityLights::SetLink(bool on) { Set(lLink, on); }

// start() on a running timer begins its 150 ms again, so calls closer together than that keep the
// lamp steadily lit.
void TActivityLights::Blink() {
    Set(lData, true);
    FBlinkOff->start();
}

void TActivityLights::Set(int light, bool on) {
    // An unchanged flag asks for no repaint, which keeps a rapid series of Blink calls cheap.
    if (FLit[light] == on) return;
    FLit[light] = on;
    update();
}

void TActivityLights::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Same order as FNames and the lBusy, lLink, lData indexes.
    const QColor on[] = {QColor(230, 160, 0), QColor(0, 170, 60), QColor(30, 120, 230)};
    int x = 2;
    const int d = std::min(10, height() - 4);
    for (int i = 0; i < 3; ++i) {
        p.setPen(Qt::darkGray);
        p.setBrush(FLit[i] ? on[i] : QColor(200, 200, 200));
        p.drawEllipse(QRect(x, (height() - d) / 2, d, d));
        x += d + 4;
        p.setPen(palette().color(QPalette::WindowText));
        const int w = fontMetrics().horizontalAdvance(FNames[i]);
        p.drawText(QRect(x, 0, w, height()), Qt::AlignVCenter, FNames[i]);
        x += w + 8;
    }
}
