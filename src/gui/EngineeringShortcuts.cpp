#include "EngineeringShortcuts.h"

#include <QPushButton>
#include <QShortcut>

#include "MainWindow.h"

void InstallEngineeringShortcuts(TMainWindow& window) {
    auto* admin = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A), &window);
    admin->setObjectName("AdminShortcut");
    QObject::connect(admin, &QShortcut::activated, &window, [&window] {
        if (QPushButton* button = window.Button("Admin")) button->show();
    });
}
