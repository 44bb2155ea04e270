// The run of the program between the application object and the exit
// status: emergency handlers, the main window's life cycle and the end by a
// termination signal, a logout or an escaping exception.
#pragma once

#include "MainWindow.h"

#include <QApplication>

#include <functional>

namespace mvd {

// An exception thrown in an event handler is shown with its text and the
// program goes on.
class TMelvardApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override;

    // Told the text of every exception the guard caught, after it was shown
    // (a script driver fails its step with it).
    std::function<void(const QString& text)> OnCaughtException;
};

// Runs the main window until it closes. Exit status 0 after a close or a
// termination signal, 1 when start-up halted or an exception escaped (the
// rescue image is then written). started runs once the window is shown.
int RunProgram(
    QApplication& app, TStartOptions options, const std::function<void(Tgrundwindow&)>& started = {});

} // namespace mvd
