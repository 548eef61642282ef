#pragma once
// When the bytes of a reply arrived. The logger sends a reply in one burst and a
// prompt only after a pause of about 225 ms, so the times of the reads that brought
// each byte can show that a "*" is a prompt that came late rather than a byte of the
// reply. The answers are proofs: "false" means "not proven", never the opposite.

#include <chrono>
#include <cstddef>
#include <vector>

class TReplyArrivals {
public:
    using TClock = std::chrono::steady_clock;
    // Two bytes this far apart belong to different bursts; the gaps inside a burst
    // are far shorter and a late prompt comes far later.
    static constexpr std::chrono::milliseconds PauseThreshold{112};

    // A new reply: nothing received yet, the line watched from `now`.
    void Restart(TClock::time_point now);
    // A read of the port returned at `now` with `count` bytes (0: nothing came);
    // `received` bytes of the reply came before them.
    void NoteRead(TClock::time_point now, size_t received, size_t count);
    // Byte `i` surely came after a pause: a read that found nothing returned at
    // least PauseThreshold after byte i-1 had arrived, and before byte i.
    bool CameAfterPause(size_t i) const;
    // Byte `i` surely came within PauseThreshold of byte i-1.
    bool CameWithPrevious(size_t i) const;

private:
    struct TBatch {
        size_t start;                   // index of its first byte in the reply
        TClock::time_point earliest;    // the bytes came after this (the read before)
        TClock::time_point latest;      // and by this (the read that brought them)
        TClock::time_point lastEmpty;   // the last read before them that found nothing
    };
    const TBatch* BatchOf(size_t i) const;

    std::vector<TBatch> FBatches;
    TClock::time_point FLastRead{};
    TClock::time_point FLastEmpty{};
};
