// Logger work from the window: a site download from the simulator on a
// pseudo-terminal through the window's worker while the window's own timer keeps
// ticking (the window never freezes), Cancel in the progress window ending the
// download, and a question asked by the worker answered in a dialog on the
// window's thread while the worker waits.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <atomic>
#include <thread>

#include "GuiFixture.h"
#include "gui/DialogPrompt.h"
#include "gui/ProgressWindow.h"
#include "support/SimLink.h"
#include "tools/vestrel-sim/sim/SimTime.h"

namespace {

TSimScenario GvLogger(double days) {
    TSimScenario sc;
    sc.Model = TSimModel::GV;
    SimParseTime("2024-03-10 12:00:00", sc.Clock);
    sc.Days = days;
    sc.SampleRateSec = 900;
    sc.Sectors = 3;
    sc.UnitNumber = 12;
    sc.Description = "WEIR";
    return sc;
}

TSimServerOptions OnPty() {
    TSimServerOptions o;
    o.Pty = true;
    return o;
}

// The longest time between two ticks of a 20 ms timer on the window's thread.
class TGapMeter {
public:
    TGapMeter() {
        FClock.start();
        FTimer.setInterval(20);
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            FLongest = std::max(FLongest, FClock.restart());
            ++FTicks;
        });
        FTimer.start();
    }
    qint64 Longest() const { return FLongest; }
    int Ticks() const { return FTicks; }

private:
    QTimer FTimer;
    QElapsedTimer FClock;
    qint64 FLongest = 0;
    int FTicks = 0;
};

class WorkerTest : public testing::Test {
protected:
    static void SetUpTestSuite() { EnsureGuiApplication(); }
    TScratchFolder Scratch;
};

TEST_F(WorkerTest, DownloadThroughTheWindowKeepsTheWindowLive) {
    TSimServerThread sim(GvLogger(2), OnPty());
    TMainWindow w(ScratchSetup(Scratch, edFull));
    w.show();
    w.SetAddressText(QString::fromStdString("Weir|G2" + sim.PtyPath()));
    int progressEvents = 0;
    bool finished = false, ok = false;
    QObject::connect(&w.Worker(), &TLoggerWorker::ProgressChanged, [&] { ++progressEvents; });
    QObject::connect(&w.Worker(), &TLoggerWorker::OperationFinished,
                     [&](const QString&, bool good, bool, const QString&, const QString&) {
                         finished = true;
                         ok = good;
                     });
    TGapMeter gaps;
    w.DownloadButtonClick();
    EXPECT_TRUE(w.Worker().Busy());
    EXPECT_TRUE(w.ProgressWindow().isVisible());
    ASSERT_TRUE(WaitFor([&] { return finished; }, 120000));
    EXPECT_TRUE(ok) << w.StatusText().toStdString();
    // The window takes the end of the operation in its own turn of the event loop.
    EXPECT_TRUE(WaitFor([&] { return !w.ProgressWindow().isVisible(); }, 10000));
    EXPECT_GT(progressEvents, 0);
    EXPECT_FALSE(w.ProgressWindow().isVisible());
    // A freeze check, not a speed measure: the window served its timer throughout.
    EXPECT_LT(gaps.Longest(), 1000) << "after " << gaps.Ticks() << " ticks";

    const std::filesystem::path site = w.LastSiteFile().toStdString();
    EXPECT_EQ(site.parent_path(), Scratch / "Vestrel" / "SITE");
    EXPECT_EQ(site.filename().string().rfind("Site_012_WEIR_", 0), 0u) << site;
    EXPECT_TRUE(std::filesystem::is_regular_file(site));
    EXPECT_TRUE(std::filesystem::is_regular_file(Scratch / "Vestrel" / "TXT" / (site.stem().string() + ".prn")));
    // One conversation at a time, and the next one starts from a clean slate.
    EXPECT_FALSE(w.Worker().Busy());
}

TEST_F(WorkerTest, CancelInTheProgressWindowEndsTheDownload) {
    // A line of real speed, so the click (which comes after the progress event has
    // crossed to the window's thread) still lands while the memory is being read.
    TSimServerOptions line = OnPty();
    line.Protocol.ByteTime = 11.0 / 38400;
    TSimServerThread sim(GvLogger(20), line);
    TMainWindow w(ScratchSetup(Scratch, edFull));
    w.show();
    w.SetAddressText(QString::fromStdString("Weir|G2" + sim.PtyPath()));
    bool finished = false, cancelled = false, ok = true;
    QObject::connect(&w.Worker(), &TLoggerWorker::OperationFinished,
                     [&](const QString&, bool good, bool wasCancelled, const QString&, const QString&) {
                         finished = true;
                         ok = good;
                         cancelled = wasCancelled;
                     });
    // Cancel once the memory is being read.
    QObject::connect(&w.Worker(), &TLoggerWorker::ProgressChanged, [&](const QString&, const QString&, int position, bool) {
        if (position >= 30 && !cancelled && !finished)
            if (auto* b = w.ProgressWindow().findChild<QPushButton*>("CancelButton"); b && b->isEnabled()) b->click();
    });
    w.DownloadButtonClick();
    ASSERT_TRUE(WaitFor([&] { return finished; }, 120000));
    EXPECT_TRUE(cancelled);
    EXPECT_FALSE(ok);
    // Nothing half-written: no site file was saved.
    EXPECT_TRUE(w.LastSiteFile().isEmpty());
}

TEST_F(WorkerTest, AQuestionFromTheWorkerIsAskedOnTheWindowThreadWhileTheWorkerWaits) {
    QWidget parent;
    TDialogPrompt prompt(&parent);
    prompt.Title = "Orvane 4";
    std::atomic<int> answer{-1};
    std::thread worker([&] {
        answer = prompt.AskYesNo({qkRetry, "There was a problem reading the logger.  Try again?", false}) ? 1 : 0;
    });
    TGapMeter gaps;
    QString asked;
    bool askedOnWindowThread = false;
    // The user reads the question for a while, then answers Yes.
    QTimer user;
    QElapsedTimer shown;
    user.setInterval(50);
    QObject::connect(&user, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        if (!shown.isValid()) shown.start();
        if (shown.elapsed() < 300) return;
        asked = box->text();
        askedOnWindowThread = box->thread() == QApplication::instance()->thread();
        box->button(QMessageBox::Yes)->click();
    });
    user.start();
    const bool answered = WaitFor([&] { return answer != -1; }, 20000);
    worker.join();
    ASSERT_TRUE(answered);
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(asked, "There was a problem reading the logger.  Try again?");
    EXPECT_TRUE(askedOnWindowThread);
    EXPECT_LT(gaps.Longest(), 1000);
    EXPECT_GT(gaps.Ticks(), 10);
}

TEST(DialogFilters, FileDialogFiltersFromTheProgramsFilterTexts) {
    EXPECT_EQ(QtFileFilter("Processed Data File (*.prn) |*.prn|"), "Processed Data File (*.prn)");
    EXPECT_EQ(QtFileFilter("Site files|*.lsf|All files|*.*"), "Site files (*.lsf);;All files (*.*)");
    EXPECT_EQ(QtFileFilter(""), "");
}

}  // namespace
