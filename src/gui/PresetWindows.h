#pragma once
// The windows of the clock, accumulator and strobe presets and of "Jumpstart":
// each shows what the logger holds, takes the user's values and runs the
// preset operation (operations/PresetOperations.h) on the window's logger
// worker. The windows are made once and reused.
//
//   auto* clock = new TSetClockWindow(services, window);
//   clock->Open(false);   // reads the logger's clock, then waits for "Send"

#include <QDialog>
#include <functional>

#include "PageRegistry.h"
#include "logger/records/LoggerClock.h"
#include "logger/records/PrimaryHeader.h"

class QCheckBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTimeEdit;
class QTimer;

// "Set Clock".
class TSetClockWindow : public QDialog {
    Q_OBJECT

public:
    TSetClockWindow(TPageServices& services, QWidget* parent);

    // Reads the logger's clock and shows the window modally. With
    // `nextRecording` the "Next recording at:" group is shown and "Send" hands
    // the times to OnSendWithNext instead of setting the clock itself.
    void Open(bool nextRecording);
    std::function<void(TDateTime clock, TKB16TimeReading next)> OnSendWithNext;

    // The clock read from the logger ("???" until read).
    void ShowLoggerTime(TDateTime loggerTime, bool valid);
    void SetNextRecordingShown(bool shown);
    void Send();

private:
    void SynchClicked();
    void SynchTick();
    TDateTime ChosenTime() const;

    TPageServices& FServices;
    QLabel *FLoggerDate, *FLoggerTime;
    QDateEdit* FDate;
    QTimeEdit* FTime;
    QCheckBox* FSynch;
    QGroupBox* FNextGroup;
    QTimeEdit* FNext;
    QTimer *FSynchTimer, *FTicker;
    TDateTime FLoggerClock = 0;
    bool FLoggerClockValid = false;
};

// "Accumulator Preset": accumulators 1-5; only the ones changed are written.
class TAccumPresetWindow : public QDialog {
    Q_OBJECT

public:
    TAccumPresetWindow(TPageServices& services, QWidget* parent);

    // Reads the logger's accumulators and shows the window modally.
    void Open();
    // The values read (header bytes 32-36); the changed marks are cleared.
    void ShowValues(const uint8_t values[5]);
    // "OK": false (nothing sent) while a changed value is not 0-99.
    bool Accept();

private:
    void Edited(int index);

    TPageServices& FServices;
    QLineEdit* FEdits[5];
    bool FMarks[5] = {};
    QLabel* FWarning;
    bool FShowing = false;
};

// "Logger" (Jumpstart): a configuration file sent with an ID and description.
class TSendDatWindow : public QDialog {
    Q_OBJECT

public:
    TSendDatWindow(TPageServices& services, TSetClockWindow& clock, QWidget* parent);
    // "Select file...": the file chosen and sent; false when nothing started.
    bool SelectFile();
    bool SendFile(const std::string& path);

private:
    TPageServices& FServices;
    TSetClockWindow& FClock;
    QLineEdit *FId, *FDescription;
    QCheckBox* FReset;
};

// "Set Strobe": PresetStrobe on the worker, the preset value asked in a dialog.
bool PresetStrobeClick(TPageServices& services);

// The preset windows of `window` drawn for the screenshots command, without a
// logger: shown, handed to `save` with their picture's name, hidden again.
void DrawPresetWindows(QWidget& window, const std::function<void(QWidget&, const std::string&)>& save);
