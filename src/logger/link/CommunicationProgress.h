#pragma once
// Progress and cancel state of one logger conversation. The worker thread sets the
// caption and the bar; every change is passed to OnChange (the window marshals it
// to its own thread). Cancel() may be called from any thread: the cancel request
// is an atomic flag that the talk loops test while they wait.

#include <atomic>
#include <functional>
#include <mutex>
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

    // The cancel request; setting it is accepted only while cancelling is allowed.
    bool CommunicationCancelled() const { return FCancelled; }
    void SetCommunicationCancelled(bool value);
    // Tested and cleared by loops that run several downloads.
    bool MultipleDownloadsCanceled() const { return FMultipleDownloadsCanceled; }
    void SetMultipleDownloadsCanceled(bool value) { FMultipleDownloadsCanceled = value; }
    // The cancel button: sets MultipleDownloadsCanceled and the cancel request.
    void Cancel();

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
    std::atomic<bool> FCancelled{false};
    std::atomic<bool> FMultipleDownloadsCanceled{false};
};
