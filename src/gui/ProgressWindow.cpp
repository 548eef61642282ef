/*
 * Keeps one reusable dialog in step with a running operation: ShowOperation resets it, SetState
 * updates it and EndOperation hides it. A cancel request goes out through OnCancel, and once it is
 * accepted FCancelled keeps later updates from enabling the button again until the next
 * ShowOperation.
 */
#include "ProgressWindow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

TProgressWindow::TProgressWindow(QWidget* parent) : QDialog(parent) {
    setObjectName("CommunicationProgressForm");
    setWindowTitle("Communicating");
    setWindowModality(Qt::WindowModal);
    setMinimumWidth(460);
    auto* layout = new QVBoxLayout(this);
    FDescription = new QLabel(this);
    FDescription->setObjectName("ActionDescription");
    QFont bold = FDescription->font();
    bold.setBold(true);
    FDescription->setFont(bold);
    FDescription->setWordWrap(true);
    FDetails = new QLabel(this);
    FDetails->setObjectName("ActionDetails");
    FDetails->setWordWrap(true);
    FBar = new QProgressBar(this);
    FBar->setRange(0, 100);
    FCancel = new QPushButton("Cancel", this);
    FCancel->setObjectName("CancelButton");
    connect(FCancel, &QPushButton::clicked, this, [this] { CancelClicked(); });
    layout->addWidget(FDescription);
    layout->addWidget(FDetails);
    layout->addWidget(FBar);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(FCancel);
    layout->addLayout(buttons);
}

void TProgressWindow::ShowOperation(const QString& title) {
    FCancelled = false;
    setWindowTitle(title);
    FDescription->setText(title);
    FDetails->clear();
    FBar->setValue(0);
    FCancel->setEnabled(true);
    FCancel->setText("Cancel");
    show();
    raise();
}

// An empty description keeps the caption already shown, while empty details clear the old text.
// The position is clamped, so 130 shows as 100 and -5 as 0.
void TProgressWindow::SetState(const QString& description, const QString& details, int position, bool canCancel) {
    if (!description.isEmpty()) FDescription->setText(description);
    FDetails->setText(details);
    FBar->setValue(std::clamp(position, 0, 100));
    FCancel->setEnabled(canCancel && !FCancelled);
}

void TProgressWindow::EndOperation() { hide(); }

QString TProgressWindow::Description() const { return FDescription->text(); }
QString TProgressWindow::Details() const { return FDetails->text(); }
int TProgressWindow::Position() const { return FBar->value(); }

// Does not call QDialog::reject, which would hide the window while the operation still runs.
void TProgressWindow::reject() { CancelClicked(); }

void TProgressWindow::CancelClicked() {
    // A second request is dropped once one was accepted, and without a handler a click does
    // nothing.
    if (FCancelled || !OnCancel) return;
    if (OnCancel()) {
        FCancelled = true;
        FCancel->setEnabled(false);
        FCancel->setText("Cancelling...");
    } else {
        // After a refusal FCancelled stays false, so the user may try again; the next SetState
        // replaces this text.
        FDetails->setText("This step cannot be cancelled; it will stop as soon as it may.");
    }
}
