/*
 * Puts an operation's questions and messages on screen as modal dialogs, whichever thread asks.
 * Each call first looks at its closing or unattended flag, then passes a lambda to RunOnGuiThread,
 * which blocks the caller until the dialog is answered, so the lambda can write its result into
 * the caller's locals. The flags and the error count are atomics because the worker and the
 * window's thread both use them.
 */
#include "DialogPrompt.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QStringList>
#include <QThread>
#include <cstdio>

void RunOnGuiThread(const std::function<void()>& work) {
    QCoreApplication* app = QCoreApplication::instance();
    // A blocking queued call to the caller's own thread would deadlock, so work runs directly
    // there, and also when no application object exists.
    if (!app || QThread::currentThread() == app->thread()) {
        work();
        return;
    }
    // The caller sleeps until work has returned, which keeps the locals captured by reference
    // alive. The application's thread must be running its event loop and must not itself be
    // waiting for this caller.
    QMetaObject::invokeMethod(app, work, Qt::BlockingQueuedConnection);
}

QString QtFileFilter(const std::string& filter) {
    const QStringList parts = QString::fromStdString(filter).split('|');
    QStringList filters;
    // Steps over description and pattern pairs; a last part without a partner is ignored.
    // "Text|*.txt|" splits into "Text", "*.txt" and "", so only i = 0 runs and gives "Text
    // (*.txt)".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QString description = parts[i].trimmed();
        const QString pattern = parts[i + 1].trimmed();
        if (description.isEmpty()) continue;
        filters << (description.contains('(') || pattern.isEmpty() ? description
                                                                    : description + " (" + pattern + ")");
    }
    // Text without a usable pair, such as a plain "*.prn", is passed on trimmed instead of being
    // lost.
    if (filters.isEmpty() && !filter.empty()) filters << QString::fromStdString(filter).trimmed();
    return filters.join(";;");
}

bool TDialogPrompt::AskYesNo(const TQuestion& question) {
    if (FClosing) return FUnattended.AskYesNo(question);
    bool answer = question.DefaultAnswer;
    RunOnGuiThread([&] {
        const auto defaultButton = question.DefaultAnswer ? QMessageBox::Yes : QMessageBox::No;
        const auto icon = question.Kind == qkConfirmRisk ? QMessageBox::Warning : QMessageBox::Question;
        QMessageBox box(icon, Title, QString::fromStdString(question.Text), QMessageBox::Yes | QMessageBox::No,
                        FParent);
        box.setObjectName("QuestionBox");
        box.setDefaultButton(defaultButton);
        // Any result other than Yes counts as no, whatever the default answer was.
        answer = box.exec() == QMessageBox::Yes;
    });
    return answer;
}

std::optional<std::string> TDialogPrompt::AskSaveFileName(const TFileNameRequest& request) {
    if (FClosing) return FUnattended.AskSaveFileName(request);
    std::optional<std::string> chosen;
    RunOnGuiThread([&] {
        const QString name = QFileDialog::getSaveFileName(
            FParent, QString::fromStdString(request.Caption), QString::fromStdString(DefaultFileNameOf(request)),
            QtFileFilter(request.Filter));
        // A cancelled dialog returns an empty name, which leaves the optional unset so that
        // callers can tell it from a choice.
        if (!name.isEmpty()) chosen = name.toStdString();
    });
    return chosen;
}

std::optional<std::string> TDialogPrompt::AskOpenFileName(const TFileNameRequest& request) {
    if (FClosing) return FUnattended.AskOpenFileName(request);
    std::optional<std::string> chosen;
    RunOnGuiThread([&] {
        const QString name = QFileDialog::getOpenFileName(FParent, QString::fromStdString(request.Caption),
                                                          QString::fromStdString(request.InitialFolder),
                                                          QtFileFilter(request.Filter));
        if (!name.isEmpty()) chosen = name.toStdString();
    });
    return chosen;
}

void TDialogMessageSink::DisplayError(const std::string& text) { Show(mkError, text); }
void TDialogMessageSink::DisplayWarning(const std::string& text) { Show(mkWarning, text); }
void TDialogMessageSink::DisplayInfo(const std::string& text) { Show(mkInfo, text); }

void TDialogMessageSink::Show(TKind kind, const std::string& text) {
    // Counted ahead of both early returns, so ErrorsGiven also covers messages that no dialog
    // shows.
    if (kind == mkError) ++FErrors;
    // Tested before FClosing: an unattended run still writes its messages while the window closes,
    // and does so on the calling thread.
    if (FUnattended) {
        std::fprintf(stderr, "%s: %s\n", kind == mkError ? "Error" : kind == mkWarning ? "Warning" : "Information",
                     text.c_str());
        return;
    }
    if (FClosing) return;
    RunOnGuiThread([&] {
        const auto icon = kind == mkError     ? QMessageBox::Critical
                          : kind == mkWarning ? QMessageBox::Warning
                                              : QMessageBox::Information;
        QMessageBox box(icon, Title, QString::fromStdString(text), QMessageBox::Ok, FParent);
        box.setObjectName("MessageBox");
        box.exec();
    });
}
