/*
 * Runs a logger command until it succeeds or is given up. RunWithRetry drives the loop, AskRetry
 * decides on another round and ReportComError tells the user; the context's callbacks, when set,
 * replace the prompt and the message sink.
 */
#include "operations/LoggerOperationContext.h"

#include "interaction/MessageSink.h"
#include "interaction/PromptInterface.h"
#include "logger/link/LoggerHWInterface.h"

bool AskRetry(TLoggerOperationContext& c, const std::string& sentence) {
    if (c.Logger.CommunicationCancelled()) return false;
    if (c.ShouldRetryOnComError) return c.ShouldRetryOnComError(sentence);
    TQuestion q;
    q.Kind = qkRetry;
    q.Text = sentence;
    return c.Prompt.AskYesNo(q);
}

void ReportComError(TLoggerOperationContext& c, const std::string& sentence) {
    if (c.DisplayComError) c.DisplayComError(sentence);
    else c.Messages.DisplayComError(sentence);
}

int RunWithRetry(TLoggerOperationContext& c, const std::string& sentence, const std::function<int()>& step) {
    for (;;) {
        const int r = step();
        // Tested before the cancel, so a step that finished still counts as done.
        if (r == crOK) return r;
        // A failure during a cancel becomes crCancelled whatever the step returned, and skips both
        // question and report.
        if (r == crCancelled || c.Logger.CommunicationCancelled()) return crCancelled;
        if (!AskRetry(c, sentence)) {
            ReportComError(c, sentence);
            return r;
        }
    }
}
