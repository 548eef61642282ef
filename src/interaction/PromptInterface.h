#pragma once
// Questions asked in the middle of an operation. The window asks them with
// dialogs; unattended front ends answer by policy, so nothing ever waits for a
// user who is not there.

#include <functional>
#include <optional>
#include <string>
#include <vector>

enum TQuestionKind {
    qkYesNo,         // a plain yes/no question
    qkRetry,         // "try again?" after a failure
    qkReplaceFile,   // a file of that name exists: replace it?
    qkConfirmRisk,   // going on may harm the logger or its data
};

struct TQuestion {
    TQuestionKind Kind = qkYesNo;
    std::string Text;
    bool DefaultAnswer = false;  // what the dialog's default button says
};

// A file to open or save: the dialog's title, filter ("Processed Data File
// (*.prn) |*.prn|"), folder and proposed name.
struct TFileNameRequest {
    std::string Caption;
    std::string Filter;
    std::string InitialFolder;
    std::string DefaultName;
};

class TPromptInterface {
public:
    virtual ~TPromptInterface() = default;
    virtual bool AskYesNo(const TQuestion& question) = 0;
    // The chosen file, or nothing when the user cancelled.
    virtual std::optional<std::string> AskSaveFileName(const TFileNameRequest& request) = 0;
    virtual std::optional<std::string> AskOpenFileName(const TFileNameRequest& request) = 0;
};

// The file a save dialog proposes: folder and name joined with one separator.
std::string DefaultFileNameOf(const TFileNameRequest& request);

// Answers without asking: retry questions and risky confirmations with no, file
// name collisions and plain questions with their default, save dialogs with the
// proposed name, open dialogs with nothing. Every question and its answer can be
// passed to a listener (for the history or the scanner log).
//
// The answers can be set for a whole run (orvane-cli --answers): apYes answers
// every yes/no question yes, a retry question at most MaxRetriesAnsweredYes
// times in a row (a dead link must not be tried for ever); apNo answers every
// one no. A confirmation of a risk keeps its own answer (no here; a front end
// that asked for --yes says yes) whatever the setting.
enum TAnswerPolicy { apDefault, apYes, apNo };

class TPolicyPrompt : public TPromptInterface {
public:
    using TListener = std::function<void(const std::string& question, const std::string& answer)>;
    static constexpr int MaxRetriesAnsweredYes = 3;
    void SetAnswers(TAnswerPolicy answers) { FAnswers = answers; }
    TAnswerPolicy Answers() const { return FAnswers; }

    bool AskYesNo(const TQuestion& question) override;
    std::optional<std::string> AskSaveFileName(const TFileNameRequest& request) override;
    std::optional<std::string> AskOpenFileName(const TFileNameRequest& request) override;

    void SetListener(TListener listener) { FListener = std::move(listener); }

private:
    void Tell(const std::string& question, const std::string& answer);
    TListener FListener;
    TAnswerPolicy FAnswers = apDefault;
    int FRetriesInARow = 0;
};
