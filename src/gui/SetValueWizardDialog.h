#pragma once
// The "Set value" and "Invert and set value" windows: a TSetValueWizard
// (operations/SetValueWizard.h) drawn as the sensor and channel lists, the
// voltage gauge with "Ch Disabled", the two edits with their unit labels, the
// averaged readings and "Generate New Sensor File". Live readings run on the
// window's logger worker (never on this thread) and come back one header at a
// time; unticking "Get reading from datalogger" or closing the window ends them
// after the tick in progress.

#include <QDialog>
#include <QString>
#include <functional>
#include <memory>
#include <stop_token>

#include "LoggerWorker.h"
#include "operations/SetValueWizard.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTimer;
class TMainWindow;

class TSetValueWizardDialog : public QDialog {
    Q_OBJECT

public:
    TSetValueWizardDialog(TWizardKind kind, TLoggerWorker* worker, std::function<TWorkerRequest()> request,
                          TMessageSink& messages, QWidget* parent = nullptr);
    ~TSetValueWizardDialog() override;

    // Loads the sensor of the project and shows it; false after showing the error.
    bool Activate(const std::filesystem::path& projectFolder, const std::string& sensor, int channel);
    // One live reading (on this thread).
    void ShowHeader(const TKB16DecodedPrimaryHeader& header);
    // The reading loop on the worker; false when the worker was busy.
    bool StartReadings();
    void StopReadings();
    bool ReadingsRunning() const { return FRunning; }

    TSetValueWizard& Wizard() { return FWizard; }
    void SetAverageReadings(bool on);
    // "Generate New Sensor File" with the save dialog's answer given (tests and
    // pictures); empty: the save dialog asks.
    bool GenerateNewSensorFile(const QString& chosenFile = QString());

protected:
    void done(int result) override;

private:
    void ShowWizard();
    void TakeEdits();
    void SensorChosen(int index);
    void ReadingsEnded();
    void ClearGauge();

    TSetValueWizard FWizard;
    TLoggerWorker* FWorker;
    std::function<TWorkerRequest()> FRequest;
    TMessageSink& FMessages;
    std::shared_ptr<std::stop_source> FStop;
    bool FRunning = false;
    bool FShowing = false;

    QComboBox* FSensors = nullptr;
    QComboBox* FChannels = nullptr;
    QCheckBox* FGetReading = nullptr;
    QProgressBar* FGauge = nullptr;
    QLabel* FDisabled = nullptr;
    QLabel* FAux = nullptr;
    QTimer* FAuxTimer = nullptr;
    QLineEdit* FReading = nullptr;
    QLineEdit* FValue = nullptr;
    QLabel* FReadingUnit = nullptr;
    QLabel* FValueUnit = nullptr;
    QCheckBox* FAverage = nullptr;
    QListWidget* FList = nullptr;
    QPushButton* FClear = nullptr;
    QPushButton* FGenerate = nullptr;
};

// Opens the wizard on the window's project (first sensor of its SEN folder,
// channel 1) modally.
void ShowSetValueWizard(TMainWindow& window, TWizardKind kind);

// The wizard on the window's project with a few sample readings of channel 3,
// shown, for the window pictures; null when the project has no sensor file.
std::unique_ptr<TSetValueWizardDialog> SampleSetValueWizard(TMainWindow& window, TWizardKind kind);
