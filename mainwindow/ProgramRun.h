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

// The program's handlers: a termination signal or a session that ends
// without interaction ends the window of the running TProgramWindowScope as
// a logout does (the work kept as the autosave copy), a crash signal writes
// the rescue image, and a write beyond the file-size limit fails and is
// reported instead of ending the process. Installed once per process; the
// program's run and the script driver both install them through this, so
// that the driver shows what the program does.
void InstallProgramHandlers(QApplication& app);

// The main window the program's handlers end while the scope lasts. A
// termination signal that came while the window was being made ends it
// now.
class TProgramWindowScope {
public:
    explicit TProgramWindowScope(Tgrundwindow& window);
    ~TProgramWindowScope();
    TProgramWindowScope(const TProgramWindowScope&) = delete;
    TProgramWindowScope& operator=(const TProgramWindowScope&) = delete;
};

// Runs the main window until it closes. Exit status 0 after a close or a
// termination signal, 1 when start-up halted or an exception escaped (the
// rescue image is then written). started runs once the window is shown.
int RunProgram(
    QApplication& app, TStartOptions options, const std::function<void(Tgrundwindow&)>& started = {});

} // namespace mvd
