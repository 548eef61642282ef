#pragma once
// "Calculate fill time": how long a logger restarted with the programming
// page's settings takes to fill its memory, for the memory sizes its board
// offers (operations/FillTime.h).

#include <QDialog>
#include <map>
#include <string>

#include "logger/records/LoggerHeader.h"
#include "operations/FillTime.h"

class QCalendarWidget;
class QLabel;
class QRadioButton;

class TFillTimeWindow : public QDialog {
    Q_OBJECT

public:
    explicit TFillTimeWindow(QWidget* parent = nullptr);

    // The page turned into a header; the status header (null when no status was
    // read) gives the memory size. Selects the size the board has.
    void ShowFor(const TDecodedLoggerHeader& page, const TDecodedLoggerHeader* statusHeader);
    // A memory size chosen; the texts recalculated.
    void Choose(TFillMemorySize size);
    // The text of a line by its caption's object name ("Days", "Years", "FillTime", "WhenFull").
    QString Text(const QString& name) const;

private:
    TDecodedLoggerHeader FHeader;
    std::map<TFillMemorySize, QRadioButton*> FSizes;
    std::map<QString, QLabel*> FLines;
    QCalendarWidget* FCalendar;
};
