/*
 * Plays the logger's side of the talk in memory. Write() gathers bytes in FCollecting until
 * Responder answers; Feed() puts the answer in FIncoming, which Read() hands over whole. Waits go
 * through Clock(), and FLastPrompt, moved on by writes and by prompts, decides when the next idle
 * prompt is due.
 */
#include "logger/link/ScriptedLoggerPort.h"

TPortOpenResult TScriptedLoggerPort::Open(std::stop_token) {
    if (OpenResult != poOK) {
        FLastError = OpenResult == poInUse ? "Port in use" : "Port could not be opened";
        return OpenResult;
    }
    FOpen = true;
    FClosedByPeer = false;
    ++FOpenCount;
    return poOK;
}

void TScriptedLoggerPort::FlushInput() {
    FIncoming.clear();
    FLater.clear();
    ++FFlushCount;
}

bool TScriptedLoggerPort::Write(const uint8_t* data, size_t size) {
    if (!FOpen) return false;
    ++FWriteCalls;
    // Like the logger, the port prompts only after a full period of silence.
    FLastPrompt = Clock().Now();
    FAllWritten.insert(FAllWritten.end(), data, data + size);
    if (FCollecting.empty()) FFrames.emplace_back();
    FCollecting.insert(FCollecting.end(), data, data + size);
    // The last frame mirrors the collection so far, so a frame still waiting for its answer shows
    // up in Frames() too.
    FFrames.back() = FCollecting;
    if (Responder) {
        if (std::optional<TBytes> answer = Responder(FCollecting)) {
            Feed(*answer);
            FCollecting.clear();
        }
    }
    return true;
}

size_t TScriptedLoggerPort::Read(TBytes& out, int timeoutMs) {
    if (!FOpen) return 0;
    if (FIncoming.empty() && !FLater.empty()) {
        Clock().SleepFor(1);
        Feed(FLater.front());
        FLater.pop_front();
    }
    if (FIncoming.empty() && timeoutMs > 0) {
        using namespace std::chrono;
        const auto now = Clock().Now();
        if (PromptPeriodMs > 0) {
            const auto due = FLastPrompt + milliseconds(PromptPeriodMs);
            // With a period of 5000 and the last prompt at 0, a read at 4000 with timeout 2000
            // sleeps to 5000 and returns one '*'; the same read at 2000 sleeps out its timeout and
            // returns nothing.
            if (due <= now + milliseconds(timeoutMs)) {
                Clock().SleepUntil(due);
                FLastPrompt = Clock().Now();
                FIncoming.push_back('*');
            } else {
                Clock().SleepFor(timeoutMs);
            }
        } else {
            Clock().SleepFor(timeoutMs);
        }
    }
    const size_t n = FIncoming.size();
    out.insert(out.end(), FIncoming.begin(), FIncoming.end());
    FIncoming.clear();
    return n;
}
