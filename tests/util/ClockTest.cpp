// The clock the link and visit layers wait on: real unless simulated time is in
// use, and the simulated clock moves on by whatever is slept, at once.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "util/Clock.h"

namespace {

using namespace std::chrono_literals;

TEST(SimulatedClock, SleepingMovesTheClockOnByTheWholePause) {
    TSimulatedClock clock;
    const auto start = clock.Now();
    clock.SleepFor(3000);
    clock.SleepFor(std::chrono::minutes(2));
    clock.SleepFor(-5);  // a negative pause is no pause
    EXPECT_GE(clock.Now() - start, 123s);
    EXPECT_EQ(clock.Slept(), 123s);
    // Sleeping until a moment that has passed changes nothing; until a later one
    // gets there.
    const auto later = clock.Now() + 10s;
    clock.SleepUntil(later - 1h);
    EXPECT_LT(clock.Now(), later);
    clock.SleepUntil(later);
    EXPECT_GE(clock.Now(), later);
    // It never runs backwards against the real clock.
    EXPECT_GE(clock.Now(), RealClock().Now() + 2min);
}

TEST(SimulatedClock, InUseWhileAnySimulatedTimeLivesWhateverTheOrderTheyEnd) {
    EXPECT_EQ(&Clock(), static_cast<TClock*>(&RealClock()));
    auto first = std::make_unique<TSimulatedTime>();
    EXPECT_EQ(&Clock(), static_cast<TClock*>(&SimulatedClock()));
    auto second = std::make_unique<TSimulatedTime>();
    first.reset();  // ends before the one made after it
    EXPECT_EQ(&Clock(), static_cast<TClock*>(&SimulatedClock()));
    const auto before = Clock().Now();
    Clock().SleepFor(3600 * 1000);
    EXPECT_GE(Clock().Now() - before, 1h);
    second.reset();
    EXPECT_EQ(&Clock(), static_cast<TClock*>(&RealClock()));
}

}  // namespace
