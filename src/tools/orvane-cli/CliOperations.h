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

// The logger, the prompt and messages on standard error.
TLoggerOperationContext CliOperationContext(TLoggerHWInterface& logger, TPromptInterface& prompt,
                                            TMessageSink& messages);

// The text of a --yes refusal: "<what>: add --yes to go ahead".
std::string NeedsYes(const std::string& what);
