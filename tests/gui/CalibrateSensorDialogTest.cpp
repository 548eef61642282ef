// The "Calibrate Sensor" window on the main window's logger worker: live
// voltages of a simulated channel stored as a point of a sensor file, and the
// group calibration's rounds shown as they come, with the adjusted sensors and
// the format file written at the end.

#include <gtest/gtest.h>

#include <cmath>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

#include "GuiFixture.h"
#include "SteadyChannelLogger.h"
#include "gui/CalibrateSensorDialog.h"
#include "sensors/SensorFormat.h"
#include "sensors/SensorsUnit.h"
#include "util/Clock.h"
#include "util/FileUtils.h"
#include "util/NumberText.h"

TEST(CalibrateSensorDialog, LiveVoltagePointAndGroupRoundsOnTheWorker) {
    EnsureGuiApplication();
    // The worker's pauses (the readings refresh after every update) are taken in
    // simulated time; the bytes still cross the simulator's real terminal.
    TSimulatedTime time;
    // Channel 4 holds a steady 1 V.
    TSteadyChannelWindow logger(4);
    TMainWindow& w = logger.Window;
    const std::filesystem::path project = logger.Project();
    WriteFileAtomic(project / "SEN" / "PROBE.sen", ReadFileText(ORVANE_TEST_DATA "/cli/calibrate/PROBE.sen"));
    WriteFileAtomic(project / "FMT" / "BATH.sff", ReadFileText(ORVANE_TEST_DATA "/cli/calibrate/BATH.sff"));

    TCalibrateSensorDialog d(project, &w.Worker(), [&w] { return w.WorkerRequest(); }, w.Messages(), &w);
    d.show();
    const double volts = AnalogReadingVolts(0, uint8_t(std::lround(1.0 / 2.5 * 127)), false, 2.5);

    // Live voltage of channel 4, stored with a typed value as the sensor's first point.
    d.findChild<QComboBox*>("SensorList")->setCurrentText("PROBE");
    d.findChild<QSpinBox*>("SensorChannel")->setValue(4);
    d.findChild<QCheckBox*>("TakeVoltageReadings")->setChecked(true);
    ASSERT_TRUE(d.Running());
    auto* voltage = d.findChild<QLabel*>("LiveVoltage");
    ASSERT_TRUE(WaitFor([&] { return voltage->text() == QString::fromStdString(FloatToStrFixed(volts, 15, 5)); },
                        20000))
        << voltage->text().toStdString();
    d.findChild<QCheckBox*>("TakeVoltageReadings")->setChecked(false);
    ASSERT_TRUE(WaitFor([&] { return !d.Running(); }, 20000));
    d.findChild<QLineEdit*>("PointValue")->setText("37.5");
    d.findChild<QPushButton*>("LoadVoltageUnitPair")->click();
    TOrmSensor probe;
    ASSERT_TRUE(probe.OpenFile((project / "SEN" / "PROBE.sen").string()));
    EXPECT_TRUE(probe.xfilled[0] && probe.sfilled[0]);
    EXPECT_NEAR(probe.x[0], volts, 1e-12);
    EXPECT_EQ(probe.s[0], 37.5);

    // The group calibration of the format's sensors (channel 4: C0 = 1, C1 = 10).
    auto* table = d.findChild<QTableWidget*>("GroupReadings");
    auto* rounds = d.findChild<QProgressBar*>("CalibrationRounds");
    d.findChild<QLineEdit*>("CalibrationReference")->setText("15");
    d.FormatFileAnswer = QString::fromStdString((project / "FMT" / "BathCal.sff").string());
    d.findChild<QPushButton*>("GroupCal")->click();
    ASSERT_TRUE(d.Running());
    ASSERT_TRUE(WaitFor([&] { return rounds->value() >= 5; }, 30000));
    EXPECT_TRUE(d.Running());
    ASSERT_TRUE(WaitFor([&] { return !d.Running(); }, 60000));
    EXPECT_EQ(rounds->value(), 22);
    EXPECT_EQ(table->item(3, 1)->text().toStdString(), FloatToStrFixed(1 + 10 * volts, 10, 4));
    EXPECT_EQ(table->item(3, 2)->text(), "10");
    EXPECT_EQ(table->item(3, 0)->text(), "BathCh04");
    EXPECT_EQ(table->item(2, 0)->text(), "Spare NotGraphed");
    TOrmSensor ch4;
    ASSERT_TRUE(ch4.OpenFile((project / "SEN" / "BathCh04.sen").string()));
    EXPECT_NEAR(ch4.coef[0], 15 - 10 * volts, 1e-9);
    TOrmSensorFormat saved;
    ASSERT_TRUE(saved.LoadSensorFmtFile((project / "FMT" / "BathCal.sff").string(), (project / "SEN").string()));
    EXPECT_EQ(saved.SensorGroupCalibrationPointValue, "15");
    EXPECT_NEAR(saved.Channel[4].coef[0], 15 - 10 * volts, 1e-9);
}
