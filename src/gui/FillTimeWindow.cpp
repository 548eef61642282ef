/*
 * Shows how long a logger's memory lasts for a chosen memory size. ShowFor has to come first: it
 * stores the header, enables the sizes that apply and makes the initial choice. Choose, called
 * from there or by a click, then recalculates from the stored header and refreshes the texts and
 * the calendar.
 */
#include "FillTimeWindow.h"

#include <QButtonGroup>
#include <QCalendarWidget>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TFillTimeWindow::TFillTimeWindow(QWidget* parent) : QDialog(parent) {
    setObjectName("CalculateFillTimeForm");
    setWindowTitle("Calculate fill time");
    auto* top = new QVBoxLayout(this);
    auto* sizes = new QHBoxLayout;
    auto* group = new QButtonGroup(this);
    for (TFillMemorySize size :
         {TFillMemorySize::KB32, TFillMemorySize::KB64, TFillMemorySize::KB2048, TFillMemorySize::KB4096}) {
        auto* b = new QRadioButton(QString::fromStdString(MemorySizeText(size)));
        group->addButton(b);
        sizes->addWidget(b);
        FSizes[size] = b;
        // Connected to clicked, which setChecked does not emit, so checking a button from code
        // cannot call Choose a second time.
        connect(b, &QRadioButton::clicked, this, [this, size] { Choose(size); });
    }
    top->addLayout(sizes);
    auto* form = new QFormLayout;
    // The first string of each pair is both the object name and the key in FLines; Choose and Text
    // rely on the same spelling.
    for (auto [name, caption] : {std::pair{"Days", "Fill time (days):"}, std::pair{"Years", "Fill time (Years):"},
                                 std::pair{"FillTime", "Fill time:"}, std::pair{"WhenFull", "Date when full:"}}) {
        auto* label = new QLabel;
        label->setObjectName(name);
        FLines[name] = label;
        form->addRow(caption, label);
    }
    top->addLayout(form);
    FCalendar = new QCalendarWidget;
    top->addWidget(FCalendar);
    auto* close = new QPushButton("Close");
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    top->addWidget(close, 0, Qt::AlignRight);
}

void TFillTimeWindow::ShowFor(const TDecodedLoggerHeader& page, const TDecodedLoggerHeader* statusHeader) {
    FHeader = FillTimeWindowHeader(page, statusHeader);
    const std::vector<TFillMemorySize> offered = OfferedMemorySizes(FHeader);
    for (auto& [size, button] : FSizes) {
        button->setAutoExclusive(false);
        button->setChecked(false);
        button->setAutoExclusive(true);
        // Sizes that are not offered stay visible but cannot be clicked.
        button->setEnabled(std::find(offered.begin(), offered.end(), size) != offered.end());
    }
    for (auto& [name, label] : FLines) label->clear();
    // Without an initial size the lines stay blank until the user picks one.
    if (const auto initial = InitialMemorySize(FHeader)) Choose(*initial);
}

void TFillTimeWindow::Choose(TFillMemorySize size) {
    FSizes[size]->setChecked(true);
    // Uses the current time on each call, so choosing the same size later can give a later full
    // date.
    const TFillTime fill = CalculateFillTime(FHeader, size, Now());
    FLines["Days"]->setText(QString::fromStdString(fill.DaysText));
    FLines["Years"]->setText(QString::fromStdString(fill.YearsText));
    FLines["FillTime"]->setText(QString::fromStdString(fill.FillTimeText));
    FLines["WhenFull"]->setText(QString::fromStdString(fill.DateWhenFullText));
    int y, m, d;
    DecodeDate(fill.WhenFull, y, m, d);
    FCalendar->setSelectedDate(QDate(y, m, d));
}

QString TFillTimeWindow::Text(const QString& name) const {
    // Uses find because operator[] would insert a null label for an unknown name; such a name
    // yields an empty string.
    auto it = FLines.find(name);
    return it == FLines.end() ? QString() : it->second->text();
}
