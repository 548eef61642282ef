/*
 * Polls the datalogger until something ends the run, handing each header to the caller's callback.
 * The two public functions differ only in how they read a header: each passes a lambda to one
 * shared loop, which does the refresh, progress, waiting and result codes. That loop blocks its
 * caller, so a stop or cancel has to come from the callback or another thread.
 */
#include "operations/WizardLiveReadings.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "logger/link/LoggerHWInterface.h"

namespace {

// The loop both readings share: `readOne` refreshes and reads one header and
// hands it on; it returns crOK to go on, a failed exchange's code, or sets
// `ended` when its receiver wants no more.
int RunReadingLoop(TLoggerHWInterface& logger, std::stop_token stop,
                   const std::function<int(TLoggerHWInterface&, bool& ended)>& readOne,
                   const TWizardReadingOptions& options) {
    TCommunicationProgress& progress = logger.CommunicationProgress();
    // Either the wizard's own stop or the operation's cancel ends the wait.
    std::mutex mutex;
    std::condition_variable idle;
    // Guarded by `mutex` and never reset, so a request that arrives during an exchange still makes
    // the next wait return at once.
    bool woken = false;
    auto wake = [&] {
        std::lock_guard lock(mutex);
        woken = true;
        idle.notify_all();
    };
    // Declared after the mutex, condition and flag: the callbacks are destroyed first, so `wake`
    // cannot touch them once they are gone. A token already stopped runs `wake` right here.
    std::stop_callback onStop(stop, wake);
    std::stop_callback onCancel(progress.StopToken(), wake);

    while (!stop.stop_requested()) {
        if (progress.CommunicationCancelled()) return crCancelled;
        progress.SetActionDescription("Getting reading from datalogger");
        progress.SetProgress(0);
        int r = logger.UpdateHeaderReadings();
        bool ended = false;
        if (r == crOK) {
            progress.SetProgress(50);
            r = readOne(logger, ended);
        }
        // A cancel takes precedence over the exchange's own code; a plain stop does not hide a
        // failure.
        if (r != crOK) return progress.CommunicationCancelled() ? crCancelled : r;
        if (ended) return crOK;
        if (options.IntervalMs <= 0) continue;
        std::unique_lock lock(mutex);
        // Waking decides nothing itself: the loop condition turns a stop into crOK, and the check
        // below it a cancel into crCancelled.
        idle.wait_for(lock, std::chrono::milliseconds(options.IntervalMs), [&] { return woken; });
    }
    return crOK;
}

}  // namespace

int RunWizardReadings(TLoggerHWInterface& logger, std::stop_token stop,
                      const std::function<bool(const TKB16DecodedPrimaryHeader&)>& onHeader,
                      TWizardReadingOptions options) {
    return RunReadingLoop(
        logger, stop,
        [&](TLoggerHWInterface& link, bool& ended) {
            TKB16PrimaryHeader raw;
            const int r = link.ReadPrimaryHeader(raw);
            if (r != crOK) return r;
            link.CommunicationProgress().SetProgress(100);
            TKB16DecodedPrimaryHeader decoded;
            DecodePrimaryHeader(raw, decoded);
            ended = !onHeader(decoded);
            return crOK;
        },
        options);
}

int RunLoggerHeaderReadings(TLoggerHWInterface& logger, std::stop_token stop,
                            const std::function<bool(const TLoggerHeader&)>& onHeader,
                            TWizardReadingOptions options) {
    return RunReadingLoop(
        logger, stop,
        [&](TLoggerHWInterface& link, bool& ended) {
            TLoggerHeader header{};
            const int r = link.OrmReadLoggerHeader(header);
            if (r != crOK) return r;
            link.CommunicationProgress().SetProgress(100);
            ended = !onHeader(header);
            return crOK;
        },
        options);
}
