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

} // namespace

bool TMelvardApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        TMessageService::Instance().Show(QString::fromUtf8(e.what()), TMessageKind::Error);
    } catch (...) {
        TMessageService::Instance().Show(QStringLiteral("Unbekannter Fehler"), TMessageKind::Error);
    }
    return false;
}

int RunProgram(QApplication& app, TStartOptions options, const std::function<void(Tgrundwindow&)>& started)
{
    InstallEmergencyHandlers([] {
        if (g_window)
            g_window->TerminateBySignal();
        else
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
    try {
        Tgrundwindow window(std::move(options));
        g_window = &window;
        if (window.Halted())
            return 1;
        window.show();
        if (started && !window.TerminatedBySignal())
            started(window);
        if (!window.TerminatedBySignal())
            app.exec();
        if (window.TerminatedBySignal())
            window.FormClose();
        window.FormDestroy();
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "melvard: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "melvard: Unbekannter Fehler\n");
    }
    // An exception escaped the loop or the start: keep what the image holds.
    WriteRescueImage();
    return 1;
}

} // namespace mvd
