#pragma once
// The communication progress window: what the running operation does (its
// caption), the detail of the step, the bar, and Cancel. Cancel asks the
// operation's progress object to stop; the window stays until the operation
// ends (a step that may not be cancelled refuses, and the button says so).

#include <QDialog>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

class TProgressWindow : public QDialog {
public:
    explicit TProgressWindow(QWidget* parent);

    void ShowOperation(const QString& title);
    void SetState(const QString& description, const QString& details, int position, bool canCancel);
    void EndOperation();

    // The Cancel button's request; returns whether the operation took it.
    std::function<bool()> OnCancel;

    QString Description() const;
    QString Details() const;
    int Position() const;

protected:
    void reject() override;  // Escape and the close box mean Cancel

private:
    void CancelClicked();
    QLabel* FDescription;
    QLabel* FDetails;
    QProgressBar* FBar;
    QPushButton* FCancel;
    bool FCancelled = false;
};
