/*
 * Answers an operation's questions by policy instead of asking a user. Each answer is passed to
 * the listener, if one is set, before it is returned.
 */
#include "interaction/PromptInterface.h"

std::string DefaultFileNameOf(const TFileNameRequest& request) {
    // Returning early also keeps back() from being called on an empty string, which is undefined.
    if (request.InitialFolder.empty()) return request.DefaultName;
    std::string folder = request.InitialFolder;
    if (folder.back() != '/' && folder.back() != '\\') folder += '/';
    return folder + request.DefaultName;
}

void TPolicyPrompt::Tell(const std::string& question, const std::string& answer) {
    if (FListener) FListener(question, answer);
}

bool TPolicyPrompt::AskYesNo(const TQuestion& question) {
    bool answer = false;
    switch (question.Kind) {
    case qkRetry:
        // Under apYes a run of retry questions gets yes, yes, yes, no; the no resets the count, so
        // a fifth gets yes again. Other kinds of question leave the count alone.
        answer = FAnswers == apYes && FRetriesInARow < MaxRetriesAnsweredYes;
        FRetriesInARow = answer ? FRetriesInARow + 1 : 0;
        break;
    case qkConfirmRisk: answer = false; break;
    case qkReplaceFile:
    case qkYesNo:
        answer = FAnswers == apYes ? true : FAnswers == apNo ? false : question.DefaultAnswer;
        break;
    }
    Tell(question.Text, answer ? "Yes" : "No");
    return answer;
}

std::optional<std::string> TPolicyPrompt::AskSaveFileName(const TFileNameRequest& request) {
    std::string name = DefaultFileNameOf(request);
    Tell(request.Caption, name);
    // Without a proposed name the joined path would be just the folder, so this counts as
    // cancelled.
    if (request.DefaultName.empty()) return std::nullopt;
    return name;
}

std::optional<std::string> TPolicyPrompt::AskOpenFileName(const TFileNameRequest& request) {
    Tell(request.Caption, "Cancel");
    return std::nullopt;
}
