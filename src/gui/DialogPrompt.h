#pragma once
// Questions and messages of an operation as dialogs. An operation runs on the
// logger worker thread; each question is shown on the window's thread as a modal
// dialog while the worker waits for the answer (the window keeps painting and
// serving its timers). Called on the window's thread, the dialog is shown
// directly.
//
// Once the window is closing, nothing more is asked: questions take the answers
// an unattended run would give, messages are dropped.

#include <QPointer>
#include <QString>
#include <QWidget>
#include <atomic>
#include <functional>

#include "interaction/MessageSink.h"
#include "interaction/PromptInterface.h"

// Runs `work` on the application's thread and waits for it (directly when called
// there).
void RunOnGuiThread(const std::function<void()>& work);

// "Processed Data File (*.prn) |*.prn|" -> "Processed Data File (*.prn)"; pairs of
// description and pattern, joined with ";;".
QString QtFileFilter(const std::string& filter);

class TDialogPrompt : public TPromptInterface {
public:
    explicit TDialogPrompt(QWidget* parent) : FParent(parent) {}
    bool AskYesNo(const TQuestion& question) override;
    std::optional<std::string> AskSaveFileName(const TFileNameRequest& request) override;
    std::optional<std::string> AskOpenFileName(const TFileNameRequest& request) override;

    void SetClosing() { FClosing = true; }
    QString Title;  // the dialogs' caption (the application title)

private:
    QPointer<QWidget> FParent;
    std::atomic<bool> FClosing{false};
    TPolicyPrompt FUnattended;
};

class TDialogMessageSink : public TMessageSink {
public:
    explicit TDialogMessageSink(QWidget* parent) : FParent(parent) {}
    void DisplayError(const std::string& text) override;
    void DisplayWarning(const std::string& text) override;
    void DisplayInfo(const std::string& text) override;

    void SetClosing() { FClosing = true; }
    // Unattended (pictures, tests): every message goes to standard error instead.
    void SetUnattended() { FUnattended = true; }
    // How many errors were given so far (shown, written or dropped).
    int ErrorsGiven() const { return FErrors; }
    QString Title;

private:
    enum TKind { mkError, mkWarning, mkInfo };
    void Show(TKind kind, const std::string& text);
    QPointer<QWidget> FParent;
    std::atomic<bool> FClosing{false};
    std::atomic<bool> FUnattended{false};
    std::atomic<int> FErrors{0};
};
