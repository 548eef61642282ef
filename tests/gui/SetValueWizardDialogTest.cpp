// The set-value window on the main window's logger worker: live readings of a
// simulated channel come back to the window while the progress window stays
// hidden, unticking ends them, and the new sensor file is written where the
// save dialog's answer says.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>

#include "GuiFixture.h"
#include "SteadyChannelLogger.h"
#include "gui/ProgressWindow.h"
#include "gui/SetValueWizardDialog.h"
#include "sensors/SensorsUnit.h"
#include "util/FileUtils.h"
#include "util/NumberText.h"

TEST(SetValueWizardDialog, LiveReadingsOnTheWorkerThenANewSensorFile) {
    EnsureGuiApplication();
    // Channel 3 holds a steady 1 V.
    TSteadyChannelWindow logger(3);
    TMainWindow& w = logger.Window;
    const std::filesystem::path project = logger.Project();
    WriteFileAtomic(project / "SEN" / "WELL.sen", ReadFileText(ORVANE_TEST_DATA "/operations/wizard/SEN/WELL.sen"));

    TSetValueWizardDialog d(wkSetValue, &w.Worker(), [&w] { return w.WorkerRequest(); }, w.Messages(), &w);
    ASSERT_TRUE(d.Activate(project, "WELL", 3));
    d.show();
    d.SetAverageReadings(true);
    d.findChild<QCheckBox*>("GetReading")->setChecked(true);
    ASSERT_TRUE(d.ReadingsRunning());
    auto* list = d.findChild<QListWidget*>("ReadingsList");
    ASSERT_TRUE(WaitFor([&] { return list->count() >= 2; }, 20000));
    EXPECT_FALSE(w.ProgressWindow().isVisible());
    d.findChild<QCheckBox*>("GetReading")->setChecked(false);
    ASSERT_TRUE(WaitFor([&] { return !d.ReadingsRunning() && !w.Worker().Busy(); }, 20000));

    // 1.0 V as the logger's single-precision reading, through C0 = 1, C1 = 2.
    const double volts = std::lround(1.0 / 2.5 * 127) / 127.0 * 2.5;
    EXPECT_EQ(d.findChild<QLineEdit*>("CurrentSensorReading")->text().toStdString(),
              FloatToStrFixed(1 + 2 * volts, 15, 5));
    d.findChild<QLineEdit*>("ValueToSet")->setText("4");
    const std::filesystem::path file = project / "SEN" / "WELL_set.sen";
    ASSERT_TRUE(d.GenerateNewSensorFile(QString::fromStdString(file.string())));
    TOrmSensor made;
    ASSERT_TRUE(made.OpenFile(file.string()));
    TUnits units;
    EXPECT_NEAR(made.Value(units, volts), 4, 1e-4);
    EXPECT_EQ(made.SetValuePointsForAverageFilled[1], true);
}
