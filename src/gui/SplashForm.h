#pragma once
// The splash picture of each edition (400 by 400 pixels): the program's name and
// its version, "VERSION 4.3.12" in the full edition and the cut version alone in
// the viewer and single-logger editions. The about box shows the same picture.

#include <QDialog>
#include <QWidget>
#include <string>

#include "app/Edition.h"
#include "app/StartupCommandLine.h"

// The executable's file version as built ("0.1.0.0").
std::string ProgramFileVersion();
// The version line of the splash picture for an edition.
std::string SplashVersionLine(TEdition edition);

class TSplashPicture : public QWidget {
public:
    explicit TSplashPicture(TEdition edition, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TEdition FEdition;
};

// The start-up splash: a frameless window centred on the screen.
class TSplashForm : public TSplashPicture {
public:
    explicit TSplashForm(TEdition edition);
    // Left = screen width / 2 - form width / 2 (halves rounded toward zero), top likewise.
    void CentreOnScreen();
};

// Help > About: the running edition's splash picture in a 400 by 400 box.
class TAboutBox : public QDialog {
public:
    TAboutBox(TEdition edition, QWidget* parent);
};
