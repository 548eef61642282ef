#pragma once
// What a logger operation of the main window needs without the window: the
// logger interface (its link already open), the prompt for its questions, the
// messages for its reports, and the two dialogs of a failed conversation.
//
// Every operation follows one pattern: it sets the progress object's action
// text, runs its command, and after a failure asks ShouldRetryOnComError with
// the sentence naming the failure, repeating while the answer is yes. A cancel
// ends it silently; a final failure goes to DisplayComError.

#include <functional>
#include <string>

class TLoggerHWInterface;
class TPromptInterface;
class TMessageSink;

struct TLoggerOperationContext {
    TLoggerHWInterface& Logger;
    TPromptInterface& Prompt;
    TMessageSink& Messages;
    // The retry question after a failed exchange; empty: the prompt's retry
    // question with the sentence.
    std::function<bool(const std::string& FirstSentence)> ShouldRetryOnComError;
    // The final report of a failed conversation; empty: Messages.DisplayComError.
    std::function<void(const std::string& FirstSentence)> DisplayComError;
};

// Asks the retry question (false once the operation was cancelled).
bool AskRetry(TLoggerOperationContext& context, const std::string& sentence);
// Reports a final failure.
void ReportComError(TLoggerOperationContext& context, const std::string& sentence);
// Runs `step` until it returns crOK, is cancelled or the retry question is
// answered no; a final failure other than a cancel is reported with `sentence`.
// Returns the last result code.
int RunWithRetry(TLoggerOperationContext& context, const std::string& sentence, const std::function<int()>& step);
