#pragma once
// The "Calibrate Sensor" window: the calibration pages' readings from a logger.
//   Live voltage       "Take voltage readings from datalogger" reads the voltage
//                      of the chosen channel once a second (five decimals and a
//                      gauge in millivolts); "Load voltage unit pairs into table"
//                      stores it with the value typed beside it as a new point of
//                      the chosen sensor file.
//   Group calibration  "Cal" runs the 20 rounds of the sensor-group calibration
//                      on the chosen format with one reference value; each
//                      read's values appear in the table as they come, the
//                      adjusted sensors go into the project's SEN folder and the
//                      format is saved through "Save sensor format file as".
// Both run on the window's logger worker (never on this thread); closing the
// window ends them after the read in progress, and a calibration that did not
// finish writes nothing.

#include <QDialog>
#include <QString>
#include <filesystem>
#include <functional>
#include <memory>
#include <stop_token>

#include "LoggerWorker.h"
#include "operations/CalibrationRounds.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableWidget;
class TMainWindow;

class TCalibrateSensorDialog : public QDialog {
    Q_OBJECT

public:
    TCalibrateSensorDialog(const std::filesystem::path& projectFolder, TLoggerWorker* worker,
                           std::function<TWorkerRequest()> request, TMessageSink& messages, QWidget* parent = nullptr);
    ~TCalibrateSensorDialog() override;

    // ---- live voltage ----
    bool StartVoltages();
    void StopVoltages();
    void ShowVoltage(const TLiveVoltage& voltage);
    // "Load voltage unit pairs into table": false after showing why not.
    bool LoadVoltageUnitPair();

    // ---- group calibration ----
    // Loads a format file of the project; false after showing the error.
    bool LoadFormat(const std::filesystem::path& file);
    bool StartCalibration();
    void ShowRead(int read, int round, const std::vector<std::pair<int, double>>& values);
    // After the rounds: the save dialog (or `chosenFile`) saves the format.
    bool SaveCalibratedFormat(const QString& chosenFile = QString());

    bool Running() const { return FRunning; }
    // The save dialog's answer after the rounds (tests); empty: the dialog asks.
    QString FormatFileAnswer;

protected:
    void done(int result) override;

private:
    void SensorChosen();
    void FormatChosen();
    void Ended();
    void CalibrationEnded(bool ok, std::shared_ptr<TOrmSensorFormat> calibrated, TGroupCalibrationResult written);
    void EnableButtons();

    std::filesystem::path FProject;
    TLoggerWorker* FWorker;
    std::function<TWorkerRequest()> FRequest;
    TMessageSink& FMessages;
    std::shared_ptr<std::stop_source> FStop;
    bool FRunning = false;
    TOrmSensor FSensor;
    std::filesystem::path FSensorFile;
    TOrmSensorFormat FFormat;
    TLiveVoltage FLast;

    QComboBox* FSensors = nullptr;
    QSpinBox* FChannel = nullptr;
    QCheckBox* FEnabled = nullptr;
    QLabel* FVoltage = nullptr;
    QProgressBar* FGauge = nullptr;
    QLineEdit* FValue = nullptr;
    QPushButton* FLoadPair = nullptr;
    QListWidget* FPoints = nullptr;

    QComboBox* FFormats = nullptr;
    QLineEdit* FGroup = nullptr;
    QLineEdit* FReference = nullptr;
    QRadioButton* FFirstPage = nullptr;
    QPushButton* FCal = nullptr;
    QProgressBar* FRounds = nullptr;
    QTableWidget* FTable = nullptr;
};

// Opens the window on the main window's project, modally.
void ShowCalibrateSensor(TMainWindow& window);

// The window on the main window's project with sample readings shown, for the
// window pictures.
std::unique_ptr<TCalibrateSensorDialog> SampleCalibrateSensor(TMainWindow& window);
