// The one QGuiApplication of a Qt test program, made on first use.
#pragma once

#include <QGuiApplication>

namespace mvd::test {

// Kept alive to the very end: destroying the application during static
// destruction would unregister fonts after Qt's thread storage is gone.
inline QGuiApplication& App()
{
    static int argc = 1;
    static char name[] = "melvard-test";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    return *app;
}

} // namespace mvd::test
