#pragma once
// An in-process port for tests: bytes written are collected and handed to a
// responder, whose answer is queued as received bytes. When it is idle, the port
// can send the logger's "*" prompt at a fixed period like a real logger does.
//
// The port runs in simulated time: while it exists the program's Clock() is the
// simulated clock, so a read that waits for bytes that never come (and every
// pause of the talk) returns at once with the clock moved on. A test whose other
// thread acts after a real pause calls UseRealTime() first.

#include <chrono>
#include <deque>
#include <functional>
#include <optional>

#include "logger/link/LoggerPort.h"
#include "util/Clock.h"

class TScriptedLoggerPort : public TLoggerPort {
public:
    // Called after every write with all bytes written since the last answer.
    // Returning a value queues it as the answer and starts a new collection;
    // returning nullopt keeps collecting (for frames sent one byte at a time).
    using TResponder = std::function<std::optional<TBytes>(const TBytes& written)>;

    explicit TScriptedLoggerPort(std::string name = "scripted")
        : FName(std::move(name)), FSimulatedTime(std::in_place) {}

    using TLoggerPort::Open;
    TPortOpenResult Open(std::stop_token stop) override;
    void Close() override { FOpen = false; }
    bool IsOpen() const override { return FOpen; }
    bool SetRTS(bool on) override { FRTS = on; return true; }
    bool SetDTR(bool on) override { FDTR = on; return true; }
    void FlushInput() override;
    bool Write(const uint8_t* data, size_t size) override;
    size_t Read(TBytes& out, int timeoutMs) override;
    size_t BytesAvailable() override { return FIncoming.size(); }
    bool ClosedByPeer() const override { return FClosedByPeer; }
    std::string Name() const override { return FName; }

    // Test controls.
    TResponder Responder;
    // Period of idle prompts in ms; 0 sends none.
    int PromptPeriodMs = 0;
    // What the next Open() reports.
    TPortOpenResult OpenResult = poOK;
    // Queues bytes as if the logger had sent them.
    void Feed(const TBytes& bytes) { FIncoming.insert(FIncoming.end(), bytes.begin(), bytes.end()); }
    // Queues bytes that arrive only after everything queued before has been read,
    // one batch per later read (as when the logger answers a moment later).
    void FeedLater(const TBytes& bytes) { FLater.push_back(bytes); }
    void SetClosedByPeer(bool closed) { FClosedByPeer = closed; }
    // From now on this port waits in real time (the clock stays simulated while
    // another simulated-time user lives).
    void UseRealTime() { FSimulatedTime.reset(); }

    // Everything written since the port was made, and the frames (bytes written
    // between two answers) that were answered or are being collected.
    const TBytes& AllWritten() const { return FAllWritten; }
    const std::vector<TBytes>& Frames() const { return FFrames; }
    int OpenCount() const { return FOpenCount; }
    int FlushCount() const { return FFlushCount; }
    int WriteCalls() const { return FWriteCalls; }
    bool RTS() const { return FRTS; }

private:
    std::string FName;
    bool FOpen = false;
    bool FRTS = false;
    bool FDTR = false;
    bool FClosedByPeer = false;
    int FOpenCount = 0;
    int FFlushCount = 0;
    int FWriteCalls = 0;
    std::deque<uint8_t> FIncoming;
    std::deque<TBytes> FLater;
    TBytes FCollecting;
    TBytes FAllWritten;
    std::vector<TBytes> FFrames;
    std::optional<TSimulatedTime> FSimulatedTime;
    TClock::TTimePoint FLastPrompt = Clock().Now();
};
