#pragma once
// What the line does, for whoever shows it (activity lights, beeps, the talk log
// window, line statistics). Every method does nothing unless overridden; they are
// called on the worker thread that talks to the logger.

#include <cstddef>
#include <string>

class TLinkObserver {
public:
    virtual ~TLinkObserver() = default;
    // Bytes went out (Sending) or came in; Count is never 0.
    virtual void OnLineActivity(bool Sending, size_t Count) {}
    // The system beep (retries, refusals), once per beep.
    virtual void OnBeep() {}
    // Each piece of the talk log as it is written (only with LogDiagnostics on).
    virtual void OnTalkLog(const std::string& text) {}
    // Failure counts of each talk: parity failures + time-outs, time-outs,
    // parity failures, refusals.
    virtual void OnTalkStatistics(int Failures, int TimeOuts, int XORFailures, int QuestionMarks) {}
    // A talk ended crTimedOut.
    virtual void OnGlobalTimeOut() {}
};
