/*
 * Holds the caption, bar values and cancel state of a conversation. FMutex covers the two texts
 * and FOperationMutex the stop source with its nesting depth, while the numbers and flags are
 * atomics. Setters of the displayed values end in Changed, which hands a fresh State snapshot to
 * OnChange.
 */
#include "interaction/CommunicationProgress.h"

#include <cmath>

std::string TCommunicationProgress::ActionDescription() const {
    std::lock_guard<std::mutex> lock(FMutex);
    return FActionDescription;
}

// The inner block frees FMutex before Changed, because State locks the same non-recursive mutex
// and would deadlock.
void TCommunicationProgress::SetActionDescription(const std::string& text) {
    {
        std::lock_guard<std::mutex> lock(FMutex);
        FActionDescription = text;
    }
    Changed();
}

std::string TCommunicationProgress::ActionDetails() const {
    std::lock_guard<std::mutex> lock(FMutex);
    return FActionDetails;
}

void TCommunicationProgress::SetActionDetails(const std::string& text) {
    {
        std::lock_guard<std::mutex> lock(FMutex);
        FActionDetails = text;
    }
    Changed();
}

void TCommunicationProgress::SetStart(int value) { FStart = value; Changed(); }
void TCommunicationProgress::SetStop(int value) { FStop = value; Changed(); }
void TCommunicationProgress::SetProgress(int value) { FProgress = value; Changed(); }

// Stores both ends before one notification, where SetStart followed by SetStop would also report a
// half-moved span.
void TCommunicationProgress::SetSpan(int start, int stop) {
    FStart = start;
    FStop = stop;
    Changed();
}

void TCommunicationProgress::SetProgressAsPercent(double percent) {
    // With a span of 20 to 60, 50 percent gives 50 * 40 / 100 + 20 = 40. The percent is not
    // clamped, and in the default rounding mode halves go to the even number, so 2.5 becomes 2.
    const double position = percent * (FStop - FStart) / 100.0 + FStart;
    SetProgress(static_cast<int>(std::nearbyint(position)));
}

void TCommunicationProgress::SetCommunicationCanBeCancelled(bool value) {
    FCanBeCancelled = value;
    Changed();
}

void TCommunicationProgress::BeginOperation() {
    std::lock_guard<std::mutex> lock(FOperationMutex);
    if (FOperationDepth++ == 0) FStopSource = std::stop_source();
}

void TCommunicationProgress::EndOperation() {
    std::lock_guard<std::mutex> lock(FOperationMutex);
    // Begin, begin, end, end takes the depth through 1, 2, 1, 0, and just the last step drops the
    // source. An end without a begin leaves the depth at 0.
    if (FOperationDepth > 0 && --FOperationDepth == 0)
        FStopSource = std::stop_source(std::nostopstate);
}

bool TCommunicationProgress::OperationRunning() const {
    std::lock_guard<std::mutex> lock(FOperationMutex);
    return FOperationDepth > 0;
}

std::stop_token TCommunicationProgress::StopToken() const {
    std::lock_guard<std::mutex> lock(FOperationMutex);
    return FStopSource.get_token();
}

bool TCommunicationProgress::CommunicationCancelled() const {
    std::lock_guard<std::mutex> lock(FOperationMutex);
    return FStopSource.stop_requested();
}

bool TCommunicationProgress::RequestCancel() {
    if (!FCanBeCancelled) return false;
    std::stop_source source;
    {
        std::lock_guard<std::mutex> lock(FOperationMutex);
        // The copy shares its stop state with FStopSource, so stopping it reaches the tokens
        // already handed out.
        source = FStopSource;
    }
    // Outside the lock: stopping runs the waits' stop callbacks. A source without
    // state (no operation running) refuses the request.
    source.request_stop();
    // request_stop returns false when a stop was already made; asking the state lets a repeated
    // cancel still report true.
    return source.stop_requested();
}

bool TCommunicationProgress::Cancel() {
    // Set whatever RequestCancel answers, so a loop over several downloads can see it even when
    // the cancel is refused.
    FMultipleDownloadsCanceled = true;
    return RequestCancel();
}

TProgressState TCommunicationProgress::State() const {
    TProgressState state;
    {
        std::lock_guard<std::mutex> lock(FMutex);
        state.Caption = FActionDescription;
        if (!FActionDetails.empty()) state.Caption += " - " + FActionDetails;
    }
    state.Start = FStart;
    state.Stop = FStop;
    state.Progress = FProgress;
    state.CanBeCancelled = FCanBeCancelled;
    return state;
}

void TCommunicationProgress::Changed() {
    if (OnChange) OnChange(State());
}
