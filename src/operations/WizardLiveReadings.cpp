#include "operations/WizardLiveReadings.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "logger/link/LoggerHWInterface.h"

int RunWizardReadings(TLoggerHWInterface& logger, std::stop_token stop,
                      const std::function<bool(const TKB16DecodedPrimaryHeader&)>& onHeader,
                      TWizardReadingOptions options) {
    TCommunicationProgress& progress = logger.CommunicationProgress();
    // Either the wizard's own stop or the operation's cancel ends the wait.
    std::mutex mutex;
    std::condition_variable idle;
    bool woken = false;
    auto wake = [&] {
        std::lock_guard lock(mutex);
        woken = true;
        idle.notify_all();
    };
    std::stop_callback onStop(stop, wake);
    std::stop_callback onCancel(progress.StopToken(), wake);

    while (!stop.stop_requested()) {
        if (progress.CommunicationCancelled()) return crCancelled;
        progress.SetActionDescription("Getting reading from datalogger");
        progress.SetProgress(0);
        int r = logger.UpdateHeaderReadings();
        TKB16PrimaryHeader raw;
        if (r == crOK) {
            progress.SetProgress(50);
            r = logger.ReadPrimaryHeader(raw);
        }
        if (r != crOK) return progress.CommunicationCancelled() ? crCancelled : r;
        progress.SetProgress(100);
        TKB16DecodedPrimaryHeader decoded;
        DecodePrimaryHeader(raw, decoded);
        if (!onHeader(decoded)) return crOK;
        std::unique_lock lock(mutex);
        idle.wait_for(lock, std::chrono::milliseconds(options.IntervalMs), [&] { return woken; });
    }
    return crOK;
}
