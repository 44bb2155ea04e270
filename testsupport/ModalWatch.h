// Modal windows in tests: a watch that turns a window nobody answers into a
// failure naming it, and a queue that answers the windows a command opens,
// one after the other, each exactly once.
//
// A window is told from the one before it by a mark set on the object
// itself, never by its address: a dialog deleted and the next one made at
// the same address (as a release build's allocator does) carry no mark.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QVariant>
#include <QWidget>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace mvd::test {

// How long a modal window may stay open before the test fails.
inline int ModalDeadlineMs = 10000;

inline const char* const ModalShownAtProperty = "mvdTestShownAtMs";
inline const char* const ModalAnsweredProperty = "mvdTestAnswered";

inline QElapsedTimer& ModalClock()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer c;
        c.start();
        return c;
    }();
    return clock;
}

inline std::string ModalTitle(const QWidget* window)
{
    const QString title = window->windowTitle();
    return (title.isEmpty() ? QString::fromLatin1(window->metaObject()->className()) : title).toStdString();
}

// Closes a modal window as its Cancel or close box would.
inline void CloseModal(QWidget* window)
{
    if (auto* dialog = qobject_cast<QDialog*>(window))
        dialog->reject();
    else
        window->close();
}

// Checks the active modal window: the first time it is seen it gets the time
// on its mark; once it has been open past the deadline the running test
// fails with its title and the window is closed, so that the command that
// opened it returns instead of waiting for ever.
inline void CheckModalDeadline()
{
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible())
        return;
    const qint64 now = ModalClock().elapsed();
    const QVariant shown = modal->property(ModalShownAtProperty);
    if (!shown.isValid()) {
        modal->setProperty(ModalShownAtProperty, now);
        return;
    }
    if (now - shown.toLongLong() < ModalDeadlineMs)
        return;
    ADD_FAILURE() << "a modal window was left unanswered for " << ModalDeadlineMs / 1000 << " s: \""
                  << ModalTitle(modal) << "\"";
    modal->setProperty(ModalShownAtProperty, now);
    CloseModal(modal);
}

// Installs the watch once for the program's application object. Call it
// where the test program makes its QApplication.
inline void WatchModalWindows()
{
    static QTimer* watch = [] {
        auto* timer = new QTimer(QCoreApplication::instance());
        timer->setInterval(100);
        QObject::connect(timer, &QTimer::timeout, [] { CheckModalDeadline(); });
        timer->start();
        return timer;
    }();
    (void)watch;
}

// Answers the modal windows of type T that open while it lives, in order:
// each handler runs once, on a window not answered before. The titles of
// the windows answered are kept for the test to compare.
template <typename T = QDialog>
class TModalQueue : public QObject {
public:
    using THandler = std::function<void(T&)>;

    explicit TModalQueue(std::deque<THandler> handlers)
        : m_handlers(std::move(handlers))
    {
        WatchModalWindows();
        auto* timer = new QTimer(this);
        timer->setInterval(5);
        QObject::connect(timer, &QTimer::timeout, this, [this] { Poll(); });
        timer->start();
    }
    // Handlers left when the queue ends mean a window the test waited for
    // never came: the queue's owner checks Done().
    bool Done() const { return m_handlers.empty(); }

    std::vector<QString> Titles;

private:
    void Poll()
    {
        if (m_handlers.empty())
            return;
        auto* window = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!window || !window->isVisible() || window->property(ModalAnsweredProperty).toBool())
            return;
        window->setProperty(ModalAnsweredProperty, true);
        Titles.push_back(window->windowTitle());
        THandler handler = std::move(m_handlers.front());
        m_handlers.pop_front();
        handler(*window);
    }

    std::deque<THandler> m_handlers;
};

} // namespace mvd::test
