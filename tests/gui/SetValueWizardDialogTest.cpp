// The set-value window on the main window's logger worker: live readings of a
// simulated channel come back to the window while the progress window stays
// hidden, unticking ends them, and the new sensor file is written where the
// save dialog's answer says.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>

#include "GuiFixture.h"
#include "gui/ProgressWindow.h"
#include "gui/SetValueWizardDialog.h"
#include "sensors/SensorsUnit.h"
#include "support/SimLink.h"
#include "tools/vestrel-sim/sim/SimTime.h"
#include "util/FileUtils.h"
#include "util/NumberText.h"

namespace {

TSimScenario Kb16() {
    TSimScenario sc;
    sc.Model = TSimModel::KB16;
    SimParseTime("2024-03-10 12:00:00", sc.Clock);
    sc.Days = 1;
    sc.SampleRateSec = 900;
    sc.MemoryKB = 32;
    sc.Channels = {1, 2, 3};
    sc.Signals[3].Mean = 1.0;
    sc.Signals[3].Amplitude = 0;
    sc.Signals[3].Noise = 0;
    return sc;
}

}  // namespace

TEST(SetValueWizardDialog, LiveReadingsOnTheWorkerThenANewSensorFile) {
    EnsureGuiApplication();
    TScratchFolder scratch;
    TSimServerOptions options;
    options.Pty = true;
    TSimServerThread sim(Kb16(), options);
    TMainWindow w(ScratchSetup(scratch, edFull));
    w.show();
    w.SetAddressText(QString::fromStdString("G1" + sim.PtyPath()));
    const std::filesystem::path project = w.Projects().ActiveProjectPath;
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
