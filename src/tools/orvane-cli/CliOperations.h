#pragma once
// What the logger commands built on the operations layer share: the answers to
// the operations' questions (no one is there to ask) and the context they run in.
//
//   TCliOperationPrompt prompt(yes);
//   TLoggerCommandOperations ops(CliOperationContext(logger, prompt, messages));

#include <iostream>
#include <string>

#include "interaction/MessageSink.h"
#include "interaction/PromptInterface.h"
#include "logger/link/ComErrorQuestions.h"
#include "operations/LoggerOperationContext.h"

// Retry questions are answered no. A confirmation of a risk is answered with
// `confirm` (the command's --yes, or yes for a command the user asked for by
// name), and its text is shown on standard error as a warning when it is yes.
class TCliOperationPrompt : public TPolicyPrompt {
public:
    explicit TCliOperationPrompt(bool confirm);
    bool AskYesNo(const TQuestion& question) override;

private:
    bool FConfirm;
};

// The link's own retry question (memory reads and transfers ask it after a
// failed exchange), answered as --answers says: yes at most
// TPolicyPrompt::MaxRetriesAnsweredYes times in a row, each retry told on
// standard error; no once the command was cancelled. The final report is left
// to the command, which names the failure in its one line.
class TCliComErrorQuestions : public TComErrorQuestions {
public:
    explicit TCliComErrorQuestions(TMessageSink& messages);
    bool ShouldRetryOnComError(const std::string& FirstSentence) override;

private:
    TMessageSink& FMessages;
    TPolicyPrompt FPrompt;
};

// The logger, the prompt and messages on standard error.
TLoggerOperationContext CliOperationContext(TLoggerHWInterface& logger, TPromptInterface& prompt,
                                            TMessageSink& messages);

// The text of a --yes refusal: "<what>: add --yes to go ahead".
std::string NeedsYes(const std::string& what);
