#pragma once
// Progress and cancel state of one logger conversation. The worker thread sets the
// caption and the bar; every change is passed to OnChange (the window marshals it
// to its own thread).
//
// Cancelling: each operation (what one button press or one orvane-cli command
// starts) runs inside a TCommunicationOperation, which gives it a fresh stop
// source. Cancel() may be called from any thread; it stops that source, and the
// stop stays set until the operation ends: every talk and every wait on a port
// after it, in the same operation, ends with crCancelled. The next operation
// starts uncancelled. With no operation running there is nothing to cancel and
// the request is refused, as it is while cancelling is not allowed.
//
//   TCommunicationOperation operation(logger.CommunicationProgress());
//   int r = logger.ReadMemory(...);   // crCancelled once Cancel() was accepted
//
// Waits that run on their own (a modem dialling, the port search's threads) take
// StopToken() and end when it is stopped.

#include <atomic>
#include <functional>
#include <mutex>
#include <stop_token>
#include <string>

struct TProgressState {
    std::string Caption;  // ActionDescription, then " - " and ActionDetails when not empty
    int Start = 0;
    int Stop = 100;
    int Progress = 0;
    bool CanBeCancelled = true;
};

class TCommunicationProgress {
public:
    std::string ActionDescription() const;
    void SetActionDescription(const std::string& text);
    std::string ActionDetails() const;
    void SetActionDetails(const std::string& text);

    // The span of the bar this operation may use (0-100) and the bar position.
    int Start() const { return FStart; }
    int Stop() const { return FStop; }
    int Progress() const { return FProgress; }
    void SetStart(int value);
    void SetStop(int value);
    void SetProgress(int value);
    void SetSpan(int start, int stop);
    // Progress = Round(p * (Stop - Start) / 100 + Start).
    void SetProgressAsPercent(double percent);

    bool CommunicationCanBeCancelled() const { return FCanBeCancelled; }
    void SetCommunicationCanBeCancelled(bool value);

    // The running operation's stop source. Nested operations join the outer one:
    // only the outermost begins a fresh source and only its end drops it.
    void BeginOperation();
    void EndOperation();
    bool OperationRunning() const;
    // The token of the running operation (one that never stops when none runs).
    std::stop_token StopToken() const;
    // True once the running operation was cancelled.
    bool CommunicationCancelled() const;
    // Stops the running operation. Refused (false) while cancelling is not
    // allowed or when no operation runs; true when the operation is cancelled.
    bool RequestCancel();
    // Tested and cleared by loops that run several downloads.
    bool MultipleDownloadsCanceled() const { return FMultipleDownloadsCanceled; }
    void SetMultipleDownloadsCanceled(bool value) { FMultipleDownloadsCanceled = value; }
    // The cancel button: sets MultipleDownloadsCanceled and requests the cancel;
    // returns whether the cancel was accepted.
    bool Cancel();

    TProgressState State() const;
    // Called after every change, on the thread that made it.
    std::function<void(const TProgressState&)> OnChange;

private:
    void Changed();
    mutable std::mutex FMutex;
    std::string FActionDescription;
    std::string FActionDetails;
    std::atomic<int> FStart{0};
    std::atomic<int> FStop{100};
    std::atomic<int> FProgress{0};
    std::atomic<bool> FCanBeCancelled{true};
    std::atomic<bool> FMultipleDownloadsCanceled{false};
    // The stop source and the nesting depth of the running operation.
    mutable std::mutex FOperationMutex;
    std::stop_source FStopSource{std::nostopstate};
    int FOperationDepth = 0;
};

// One operation from construction to destruction (see above).
class TCommunicationOperation {
public:
    explicit TCommunicationOperation(TCommunicationProgress& progress) : FProgress(progress) {
        FProgress.BeginOperation();
    }
    ~TCommunicationOperation() { FProgress.EndOperation(); }
    TCommunicationOperation(const TCommunicationOperation&) = delete;
    TCommunicationOperation& operator=(const TCommunicationOperation&) = delete;

private:
    TCommunicationProgress& FProgress;
};
