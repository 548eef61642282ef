#pragma once
// The programming page ("Setup"): a TSetupPage edited with widgets. Every edit
// goes into the model, whose couplings (strobe range, multiplexor, summaries,
// logger type) are shown back at once. "Program" runs ProgramDataLogger on the
// window's logger worker; "Load Config" and "Save Config" use the
// configuration-file dialogs.

#include <QWidget>
#include <functional>

#include "PageRegistry.h"
#include "logger/records/LoggerClock.h"
#include "operations/SetupPageModel.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class TFillTimeWindow;

class TSetupPageWidget : public QWidget {
    Q_OBJECT

public:
    explicit TSetupPageWidget(TPageServices& services, QWidget* parent = nullptr);

    void NewConfiguration();
    // Header to page (a status read, a configuration file).
    void LoadHeader(const TDecodedLoggerHeader& header);
    // The dialogs' actions; false when nothing was loaded or saved.
    bool LoadConfigClick();
    bool SaveConfigClick();
    bool LoadConfigFile(const std::string& path);
    bool SaveConfigFile(const std::string& path);
    // "Program": false when the worker is busy.
    bool ProgramClick();
    // "Read From Logger" of this page.
    bool ReadFromLoggerClick();
    // "Fill time on restart": the fill-time window for the page (exception
    // recording: a message instead).
    void FillTimeClick();
    // The status header read last (null when none); the fill-time window takes
    // the memory size from it.
    std::function<const TDecodedLoggerHeader*()> StatusHeader;
    // The status read after programming or a read of this page.
    std::function<void(const TDecodedLoggerHeader&, const TKB16DateTime&)> OnProgrammed;

    const TSetupPage& Page() const { return FPage; }
    TSetupPage& EditPage() { return FPage; }
    // The model shown again in the widgets.
    void ShowPage();

private:
    void ReadWidgets();
    void Changed();
    void TypeClicked(TLoggerTypeChoice type);
    std::string DatFolder() const;

    TPageServices& FServices;
    TFillTimeWindow* FFillTime = nullptr;
    TSetupPage FPage;
    TSetupChoices FChoices;
    bool FShowing = false;

    QSpinBox* FNumber;
    QLineEdit* FDescription;
    QRadioButton* FTypes[4];
    QComboBox* FRecordingMode;
    QCheckBox *FStrobeOn, *FParallels, *FParallelMux, *FStopWhenFull, *FPowerSwitcher, *FBooster, *FAlert;
    QComboBox* FStrobeRange;
    QRadioButton* FStart[3];
    QSpinBox *FHour, *FMin, *FSec;
    QCheckBox *FAnalogExcept, *FParallelExcept, *FStrobeExcept;
    QCheckBox* FSummaryOn[3];
    QSpinBox* FSummaryDelay[3];
    QSpinBox* FSummaryCount[3];
    QRadioButton *FDouble, *FSingle;
    QComboBox* FExceptionType;
    QSpinBox *FPosition, *FSize;
    QCheckBox* FExceptionChannels[25];
    QCheckBox* FFiveVolt[8];
    QCheckBox* FChannels[25];
    QCheckBox* FAccumulators[8];
    QCheckBox* FMultiplexor;
    QComboBox* FWarmUp;
    QLabel* FActive;
};
