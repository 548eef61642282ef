// The main window's animation timers: each starts stopped with its interval,
// runs while what it shows lasts (a link up, an operation running, a woken
// radio modem) and stops with it; closing the window stops them all.

#include <gtest/gtest.h>

#include <QLabel>
#include <QTimer>

#include "GuiFixture.h"
#include "gui/MainTimers.h"

namespace {

// Drives a main window by emitting its worker's signals by hand, so the timers are exercised
// without a logger or a running operation. Each test builds its own window on its own scratch
// folder, so nothing carries over between tests. Effects of a signal are read straight after the
// emit, which needs the window to handle it before the emit returns; effects that need a timer
// tick are awaited with WaitFor.
class MainTimersTest : public testing::Test {
protected:
    static void SetUpTestSuite() { EnsureGuiApplication(); }
    TScratchFolder Scratch;
};

// Needs a child of this type with the object name "MainTimers", since the pointer is dereferenced
// without a check.
TMainTimers& Timers(TMainWindow& w) { return *w.findChild<TMainTimers*>("MainTimers"); }

TEST_F(MainTimersTest, EachTimerStartsStoppedWithItsInterval) {
    TMainWindow w(ScratchSetup(Scratch, edFull));
    const std::pair<const char*, int> timers[] = {
        {"ModemFlashTimer", 1000}, {"AnimatedLogoTimer", 250}, {"WirelessActiveTimer", 750}};
    for (const auto& [name, interval] : timers) {
        SCOPED_TRACE(name);
        auto* t = w.findChild<QTimer*>(name);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->interval(), interval);
        EXPECT_FALSE(t->isActive());
    }
}

TEST_F(MainTimersTest, ConnectionIndicatorFlashesWhileTheLinkIsUp) {
    TMainWindow w(ScratchSetup(Scratch, edFull));
    w.show();
    TMainTimers& timers = Timers(w);
    emit w.Worker().ConnectionChanged(true);
    EXPECT_TRUE(w.ConnectionIndicatorShown());
    EXPECT_TRUE(timers.ModemFlashTimer()->isActive());
    // Kept as the reference for the comparison below, which shows that the label itself changes
    // and not just the flag.
    const QString lit = w.findChild<QLabel*>("ConnectionIndicator")->styleSheet();
    // At an interval of 1000 ms the limit of 3000 ms leaves room for about three ticks. The second
    // wait shows that the indicator comes back on rather than going dark once.
    ASSERT_TRUE(WaitFor([&] { return !timers.IndicatorLit(); }, 3000));
    EXPECT_NE(w.findChild<QLabel*>("ConnectionIndicator")->styleSheet(), lit);
    ASSERT_TRUE(WaitFor([&] { return timers.IndicatorLit(); }, 3000));

    emit w.Worker().ConnectionChanged(false);
    EXPECT_FALSE(timers.ModemFlashTimer()->isActive());
    EXPECT_FALSE(w.ConnectionIndicatorShown());
}

TEST_F(MainTimersTest, LogoTurnsWhileAnOperationRuns) {
    TMainWindow w(ScratchSetup(Scratch, edFull));
    TMainTimers& timers = Timers(w);
    emit w.Worker().OperationStarted("Reading status");
    EXPECT_TRUE(timers.AnimatedLogoTimer()->isActive());
    const QString first = timers.Logo()->text();
    EXPECT_FALSE(first.isEmpty());
    // At 250 ms a tick, 2000 ms allows about eight changes of the text.
    ASSERT_TRUE(WaitFor([&] { return timers.Logo()->text() != first; }, 2000));
    emit w.Worker().OperationFinished("Reading status", true, false, "done", "");
    EXPECT_FALSE(timers.AnimatedLogoTimer()->isActive());
    EXPECT_TRUE(timers.Logo()->text().isEmpty());
}

TEST_F(MainTimersTest, WirelessPictureRunsFromTheWakeUntilAFailureOrAHangUp) {
    struct Case {
        const char* Title;
        bool Ok, Cancelled, StillRunning;
    };
    const Case cases[] = {
        {"Downloading site", true, false, true},
        {"Downloading site", false, true, true},  // a cancel says nothing about the link
        {"Downloading site", false, false, false},
        {"Disconnecting", true, false, false},
    };
    TMainWindow w(ScratchSetup(Scratch, edFull));
    w.show();
    TMainTimers& timers = Timers(w);
    // One window serves all the cases in turn. The second wake therefore meets a picture that is
    // still running, and the fourth has to restart one that the failure stopped.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Title) + (c.Ok ? " ok" : c.Cancelled ? " cancelled" : " failed"));
        timers.WirelessWoken();
        EXPECT_TRUE(timers.WirelessActiveTimer()->isActive());
        EXPECT_TRUE(timers.WirelessPicture()->isVisible());
        emit w.Worker().OperationFinished(c.Title, c.Ok, c.Cancelled, "", "");
        EXPECT_EQ(timers.WirelessActiveTimer()->isActive(), c.StillRunning);
        EXPECT_EQ(timers.WirelessPicture()->isVisible(), c.StillRunning);
    }
}

TEST_F(MainTimersTest, ClosingTheWindowStopsEveryTimer) {
    TMainWindow w(ScratchSetup(Scratch, edFull));
    w.show();
    TMainTimers& timers = Timers(w);
    emit w.Worker().ConnectionChanged(true);
    emit w.Worker().OperationStarted("Connecting");
    // All three timers get their own trigger first, because one that never ran would also pass the
    // final check.
    timers.WirelessWoken();
    // The worker itself is idle: the window closes without asking.
    ASSERT_TRUE(w.close());
    for (QTimer* t : {timers.ModemFlashTimer(), timers.AnimatedLogoTimer(), timers.WirelessActiveTimer()})
        EXPECT_FALSE(t->isActive()) << t->objectName().toStdString();
}

}  // namespace
