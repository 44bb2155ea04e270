#include "ProgramRun.h"

#include "EmergencySave.h"
#include "MessageService.h"

#include <QPointer>
#include <QSessionManager>

#include <cstdio>
#include <exception>

namespace mvd {

namespace {

QPointer<Tgrundwindow> g_window;
// A termination signal came while the window was still being created.
bool g_terminatedEarly = false;

} // namespace

bool TMelvardApplication::notify(QObject* receiver, QEvent* event)
{
    QString text;
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        text = QString::fromUtf8(e.what());
    } catch (...) {
        text = QStringLiteral("Unbekannter Fehler");
    }
    TMessageService::Instance().Show(text, TMessageKind::Error);
    if (OnCaughtException)
        OnCaughtException(text);
    return false;
}

void InstallProgramHandlers(QApplication& app)
{
    // Once for each application object (tests make several in turn).
    static QPointer<QApplication> installedFor;
    if (installedFor == &app)
        return;
    installedFor = &app;
    InstallEmergencyHandlers([] {
        if (g_window) {
            g_window->TerminateBySignal();
            return;
        }
        // The window is being created: its open question closes as
        // cancelled, no further one is shown, and the window, once made,
        // ends without being shown.
        g_terminatedEarly = true;
        TMessageService::Instance().Terminate();
        QCoreApplication::exit(0);
    });
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &app, [](QSessionManager& manager) {
        if (!g_window)
            return;
        if (!manager.allowsInteraction())
            g_window->TerminateBySignal();
        else if (!g_window->FormCloseQuery())
            manager.cancel();
    });
}

TProgramWindowScope::TProgramWindowScope(Tgrundwindow& window)
{
    g_window = &window;
    if (g_terminatedEarly && !window.Halted())
        window.TerminateBySignal();
}

TProgramWindowScope::~TProgramWindowScope()
{
    g_window = nullptr;
}

int RunProgram(QApplication& app, TStartOptions options, const std::function<void(Tgrundwindow&)>& started)
{
    InstallProgramHandlers(app);
    const auto report = [](const char* what) { std::fprintf(stderr, "melvard: %s\n", what); };
    try {
        Tgrundwindow window(std::move(options));
        if (window.Halted())
            return 1;
        const TProgramWindowScope scope(window);
        try {
            if (!window.TerminatedBySignal())
                window.show();
            if (started && !window.TerminatedBySignal())
                started(window);
            if (!window.TerminatedBySignal())
                app.exec();
        } catch (const std::exception& e) {
            report(e.what());
            // Written while the window still holds the image and its target.
            WriteRescueImage();
            return 1;
        } catch (...) {
            report("Unbekannter Fehler");
            WriteRescueImage();
            return 1;
        }
        if (window.TerminatedBySignal())
            window.FormClose();
        window.FormDestroy();
        return 0;
    } catch (const std::exception& e) {
        report(e.what());
    } catch (...) {
        report("Unbekannter Fehler");
    }
    // An exception escaped the loop or the start: keep what the image holds.
    WriteRescueImage();
    return 1;
}

} // namespace mvd
