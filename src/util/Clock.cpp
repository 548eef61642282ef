/*
 * Provides the two process-wide clocks and the choice between them, made afresh at each Clock()
 * call from an atomic count of living TSimulatedTime objects. Both clocks add up the sleep asked
 * for; only the real one actually waits.
 */
#include "util/Clock.h"

#include <thread>

namespace {

// How many TSimulatedTime objects are alive.
std::atomic<int> SimulatedTimeUsers{0};

}  // namespace

TClock::TTimePoint TRealClock::Now() const { return std::chrono::steady_clock::now(); }

void TRealClock::SleepFor(TDuration d) {
    if (d <= TDuration::zero()) return;
    FSlept += d.count();
    std::this_thread::sleep_for(d);
}

TClock::TTimePoint TSimulatedClock::Now() const {
    return std::chrono::steady_clock::now() + TDuration(FSkipped.load());
}

void TSimulatedClock::SleepFor(TDuration d) {
    if (d > TDuration::zero()) FSkipped += d.count();
    // Other threads (a canceller, a server) still get their turn.
    std::this_thread::yield();
}

TRealClock& RealClock() {
    static TRealClock clock;
    return clock;
}

TSimulatedClock& SimulatedClock() {
    static TSimulatedClock clock;
    return clock;
}

TClock& Clock() {
    // A count, not a flag, so that overlapping TSimulatedTime objects can end in any order.
    if (SimulatedTimeUsers.load() > 0) return SimulatedClock();
    return RealClock();
}

TSimulatedTime::TSimulatedTime() { ++SimulatedTimeUsers; }

TSimulatedTime::~TSimulatedTime() { --SimulatedTimeUsers; }
