#pragma once
// Where the link and visit layers take their time from: Now() for time stamps and
// deadlines, SleepFor() for pauses. The real clock reads the steady clock and
// sleeps; the simulated clock (for tests against in-process ports) runs with real
// time but jumps forward at once when asked to sleep, so a wait for a reply that
// never comes is over as soon as it starts.
//
// Clock() is the clock in use. It is the real one unless a TSimulatedTime is
// alive somewhere in the program (an in-process port holds one, a test can make
// its own); then it is the one simulated clock of the program.
//
//   const auto deadline = Clock().Now() + std::chrono::milliseconds(3000);
//   while (Clock().Now() < deadline) { ...; Clock().SleepFor(20); }

#include <atomic>
#include <chrono>

class TClock {
public:
    using TTimePoint = std::chrono::steady_clock::time_point;
    using TDuration = std::chrono::steady_clock::duration;

    virtual ~TClock() = default;
    virtual TTimePoint Now() const = 0;
    virtual void SleepFor(TDuration d) = 0;

    // A pause of `ms` milliseconds (nothing when ms <= 0).
    void SleepFor(int ms) {
        if (ms > 0) SleepFor(std::chrono::milliseconds(ms));
    }
    void SleepUntil(TTimePoint t) {
        const TDuration left = t - Now();
        if (left > TDuration::zero()) SleepFor(left);
    }
};

class TRealClock : public TClock {
public:
    using TClock::SleepFor;
    TTimePoint Now() const override;
    void SleepFor(TDuration d) override;
    // Every pause asked for so far, on any thread (what a benchmark tells apart
    // from the time spent working or waiting on the line).
    TDuration Slept() const { return TDuration(FSlept.load()); }

private:
    std::atomic<TDuration::rep> FSlept{0};
};

// Real time plus everything slept so far. Sleeping returns at once; any thread
// may sleep or read it.
class TSimulatedClock : public TClock {
public:
    using TClock::SleepFor;
    TTimePoint Now() const override;
    void SleepFor(TDuration d) override;
    // Moves the clock on without a sleep (a test's "time passes").
    void Advance(TDuration d) { SleepFor(d); }
    // Everything slept so far: how far the clock is ahead of real time.
    TDuration Slept() const { return TDuration(FSkipped.load()); }

private:
    std::atomic<TDuration::rep> FSkipped{0};
};

// The clock in use (see above).
TClock& Clock();
TRealClock& RealClock();
TSimulatedClock& SimulatedClock();

// While one of these lives, Clock() is the simulated clock. They may overlap and
// end in any order.
class TSimulatedTime {
public:
    TSimulatedTime();
    ~TSimulatedTime();
    TSimulatedTime(const TSimulatedTime&) = delete;
    TSimulatedTime& operator=(const TSimulatedTime&) = delete;
    TSimulatedClock& Clock() const { return SimulatedClock(); }
};
