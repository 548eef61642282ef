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
class TPolicyPrompt : public TPromptInterface {
public:
    using TListener = std::function<void(const std::string& question, const std::string& answer)>;

    bool AskYesNo(const TQuestion& question) override;
    std::optional<std::string> AskSaveFileName(const TFileNameRequest& request) override;
    std::optional<std::string> AskOpenFileName(const TFileNameRequest& request) override;

    void SetListener(TListener listener) { FListener = std::move(listener); }

private:
    void Tell(const std::string& question, const std::string& answer);
    TListener FListener;
};
