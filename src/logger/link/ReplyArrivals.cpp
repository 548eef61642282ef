/*
 * Records each read that brought reply bytes as a batch with time bounds, and compares the bounds
 * of neighbouring bytes' batches to prove a pause or its absence.
 */
#include "logger/link/ReplyArrivals.h"

#include <algorithm>

void TReplyArrivals::Restart(TClock::time_point now) {
    FBatches.clear();
    FLastRead = now;
    FLastEmpty = TClock::time_point{};
}

void TReplyArrivals::NoteRead(TClock::time_point now, size_t received, size_t count) {
    if (count == 0) {
        FLastEmpty = now;
    } else {
        // A read that brings nothing new past the end of what is known is dropped.
        if (!FBatches.empty() && received <= FBatches.back().start) FBatches.clear();
        // FLastRead still holds the time of the read before this one, which is the lower bound; it
        // must move on only afterwards.
        FBatches.push_back({received, FLastRead, now, FLastEmpty});
    }
    FLastRead = now;
}

const TReplyArrivals::TBatch* TReplyArrivals::BatchOf(size_t i) const {
    auto after = std::upper_bound(FBatches.begin(), FBatches.end(), i,
                                  [](size_t index, const TBatch& b) { return index < b.start; });
    if (after == FBatches.begin()) return nullptr;
    return &*(after - 1);
}

bool TReplyArrivals::CameAfterPause(size_t i) const {
    if (i == 0) return false;
    const TBatch* batch = BatchOf(i);
    const TBatch* before = BatchOf(i - 1);
    if (!batch || !before || batch == before || batch->start != i) return false;
    // With byte i-1 in by 100 ms and an empty read at 220 ms, the 120 ms gap proves a pause. An
    // empty read older than that byte gives a negative gap and proves nothing.
    return batch->lastEmpty - before->latest >= PauseThreshold;
}

bool TReplyArrivals::CameWithPrevious(size_t i) const {
    if (i == 0) return false;
    const TBatch* batch = BatchOf(i);
    const TBatch* before = BatchOf(i - 1);
    if (!batch || !before) return false;
    return batch->latest - before->earliest < PauseThreshold;
}
