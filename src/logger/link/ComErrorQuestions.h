#pragma once
// The user's retry question and the final report of a failed conversation (window
// dialogs, scanner log, or nothing). Unless overridden there is no retry and no
// report.

#include <string>

class TComErrorQuestions {
public:
    virtual ~TComErrorQuestions() = default;
    // True when the user wants the failed step tried again.
    virtual bool ShouldRetryOnComError(const std::string& FirstSentence) { return false; }
    virtual void DisplayComError(const std::string& FirstSentence) {}
};
