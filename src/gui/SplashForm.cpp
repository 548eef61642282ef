/*
 * Paints the edition's picture and shows it in two places: as the frameless start-up splash, which
 * is the picture widget itself, and in the about box, which holds one as a child. The edition
 * passed to the constructor selects the name, subtitle, colour and version line on every repaint.
 * All positions assume the fixed size of 400 by 400.
 */
#include "SplashForm.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#ifndef ORVANE_FILE_VERSION
// Used only when the build doesn't define the version itself.
#define ORVANE_FILE_VERSION "0.0.0.0"
#endif

namespace {

const char* EditionName(TEdition edition) {
    return edition == edViewer ? "Lumora" : edition == edSingleLogger ? "Sentrel" : "Orvane";
}

const char* EditionLine(TEdition edition) {
    return edition == edViewer         ? "Data viewer"
           : edition == edSingleLogger ? "Single logger edition"
                                       : "Field data loggers";
}

QColor EditionColour(TEdition edition) {
    return edition == edViewer ? QColor(0x1f, 0x5f, 0x3f) : edition == edSingleLogger ? QColor(0x5a, 0x2a, 0x6e)
                                                                                       : QColor(0x12, 0x3c, 0x6b);
}

}  // namespace

std::string ProgramFileVersion() { return ORVANE_FILE_VERSION; }

std::string SplashVersionLine(TEdition edition) {
    const std::string cut = SplashVersionText(ProgramFileVersion());
    return edition == edFull ? "VERSION " + cut : cut;
}

TSplashPicture::TSplashPicture(TEdition edition, QWidget* parent) : QWidget(parent), FEdition(edition) {
    setFixedSize(400, 400);
    setObjectName("SplashPicture");
}

void TSplashPicture::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor base = EditionColour(FEdition);
    // Runs from top to bottom: the lighter shade of the edition colour at the top, the plain
    // colour at the bottom.
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, base.lighter(160));
    g.setColorAt(1, base);
    p.fillRect(rect(), g);
    // A stylised logger trace across the middle.
    p.setPen(QPen(QColor(255, 255, 255, 140), 3));
    QPolygonF trace;
    const double samples[] = {0.55, 0.50, 0.58, 0.42, 0.47, 0.35, 0.40, 0.30, 0.36, 0.28, 0.33};
    // A larger sample lies lower, since y grows downwards. The first point is (30, 150) from 0.55
    // and the last is (370, 106) from 0.33, which leaves 30 pixels free on both sides.
    for (int i = 0; i < 11; ++i) trace << QPointF(30 + i * 34, 40 + 200 * samples[i]);
    p.drawPolyline(trace);
    p.setPen(Qt::white);
    QFont title = font();
    title.setPointSize(34);
    title.setBold(true);
    p.setFont(title);
    p.drawText(QRect(0, 190, width(), 60), Qt::AlignHCenter | Qt::AlignVCenter, EditionName(FEdition));
    // Starts again from the widget's font, so the title's bold and size don't carry over.
    QFont line = font();
    line.setPointSize(12);
    p.setFont(line);
    p.drawText(QRect(0, 250, width(), 30), Qt::AlignHCenter | Qt::AlignVCenter, EditionLine(FEdition));
    QFont version = font();
    version.setPointSize(11);
    version.setBold(true);
    p.setFont(version);
    p.drawText(QRect(0, 340, width(), 30), Qt::AlignHCenter | Qt::AlignVCenter,
               QString::fromStdString(SplashVersionLine(FEdition)));
}

TSplashForm::TSplashForm(TEdition edition) : TSplashPicture(edition, nullptr) {
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
    setObjectName("SplashForm");
}

void TSplashForm::CentreOnScreen() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen the form stays where it is.
    if (!screen) return;
    const QRect s = screen->geometry();
    // On a 1920 by 1080 screen the 400-pixel form goes to (760, 340).
    move(s.width() / 2 - width() / 2, s.height() / 2 - height() / 2);
}

TAboutBox::TAboutBox(TEdition edition, QWidget* parent) : QDialog(parent) {
    setObjectName("AboutBox");
    setWindowTitle("About");
    setFixedSize(400, 400);
    // Created before the button, because later siblings are stacked on top; the other way round
    // the picture would cover OK.
    auto* picture = new TSplashPicture(edition, this);
    picture->move(0, 0);
    auto* ok = new QPushButton("OK", this);
    ok->setDefault(true);
    // Spans 310 to 390 across and 360 to 390 down, 10 pixels from the right and bottom edges.
    ok->setGeometry(400 - 90, 400 - 40, 80, 30);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}
