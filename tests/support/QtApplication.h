#pragma once
// The Qt core object the ports and sockets need, made once for a test program.

#include <QCoreApplication>

inline void EnsureQtApplication() {
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
}
