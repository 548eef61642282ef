/*
 * Answers the questions of the operations and of the link without a user present. Confirmations of
 * a risk depend on the command's own flag, while the others go to the policy chosen with
 * --answers.
 */
#include "CliOperations.h"

#include "CliInterrupt.h"
#include "CliOutput.h"

#include "logger/link/LoggerHWInterface.h"

TCliOperationPrompt::TCliOperationPrompt(bool confirm) : FConfirm(confirm) { SetAnswers(CliAnswers()); }

// Risk questions bypass the policy, so --answers yes cannot stand in for --yes.
bool TCliOperationPrompt::AskYesNo(const TQuestion& question) {
    if (question.Kind == qkConfirmRisk) {
        if (FConfirm) std::cerr << "Warning: " << question.Text << " (yes)\n";
        return FConfirm;
    }
    return TPolicyPrompt::AskYesNo(question);
}

TCliComErrorQuestions::TCliComErrorQuestions(TMessageSink& messages) : FMessages(messages) {
    FPrompt.SetAnswers(CliAnswers());
}

bool TCliComErrorQuestions::ShouldRetryOnComError(const std::string& FirstSentence) {
    // Checked before the policy, so a Ctrl-C stops the retries even when --answers says yes.
    if (Interrupted()) return false;
    TQuestion question;
    question.Kind = qkRetry;
    question.Text = FirstSentence;
    if (!FPrompt.AskYesNo(question)) return false;
    FMessages.DisplayInfo(FirstSentence + " Trying again.");
    return true;
}

TLoggerOperationContext CliOperationContext(TLoggerHWInterface& logger, TPromptInterface& prompt,
                                            TMessageSink& messages) {
    return TLoggerOperationContext{logger, prompt, messages, {}, {}};
}

std::string NeedsYes(const std::string& what) { return what + ": add --yes to go ahead"; }
