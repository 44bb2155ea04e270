// What the score window shows, what a repaint of all of it from the notation
// shows, and keys typed into it as a German keyboard sends them: for the
// tests that check that a step leaves the window as a full repaint draws it.
#pragma once

#include "Hooks.h"
#include "MainWindow.h"
#include "ScoreArea.h"
#include "Selection.h"
#include "ViewState.h"

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>

namespace mvd::test {

// Repaints are posted: a paint that lays the line out or scrolls it asks
// for the next one.
inline void SettleWindow()
{
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// What the window shows (its backing store), not a paint made for the
// comparison: a step that repaints too little leaves old pixels behind.
inline QImage ShownScore(Tgrundwindow& w)
{
    QWidget* viewport = w.notenscroll->viewport();
    const QPoint at = viewport->mapTo(&w, QPoint(0, 0));
    return QGuiApplication::primaryScreen()
        ->grabWindow(w.winId(), at.x(), at.y(), viewport->width(), viewport->height())
        .toImage();
}

// What a repaint of the whole window from the notation shows.
inline QImage FullScoreRepaint(Tgrundwindow& w)
{
    MainWindowHooks().InvalidateScoreWindow();
    SettleWindow();
    return ShownScore(w);
}

// The cursor on the element of voice and bar, selected, in symbol entry, as
// a click on it leaves it (the caller settles the window).
inline void SelectElement(Tgrundwindow& w, int voice, int bar, int element)
{
    Cursor.Stiak = voice;
    Cursor.Syzeizeiger = voice;
    Cursor.Taak = bar;
    Cursor.Elak = element;
    FreeListWithItems(&ActiveBuffer());
    w.SelectSymbol();
    w.SetInputMode(1, 2, w.InputOctave, w.KeyLayoutForCursorBar());
}

// A left click at a point of the score (content pixels) as the mouse gives
// it, apart from any click before it.
inline void ClickScoreAt(Tgrundwindow& w, QPoint content)
{
    const QPointF at = QPointF(content - w.notenscroll->ScrollOffset());
    w.LastScoreMouseDown.reset();
    QMouseEvent press(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w.notenscroll->viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w.notenscroll->viewport(), &release);
}

// A key by name, as a German keyboard sends it: its key code, its evdev
// scan code, its modifiers and its text.
struct TNamedKey {
    const char* Name;
    int Key;
    quint32 Evdev;
    Qt::KeyboardModifiers Mods;
    const char* Text;
};

// A key as a German keyboard sends it to the focused score, with Shift and
// Ctrl pressed around it where asked.
inline void TypeScoreKey(Tgrundwindow& w, int key, quint32 evdev, Qt::KeyboardModifiers mods, const QString& text)
{
    static unsigned long time = 5000;
    const auto deliver = [&w](QEvent::Type type, int k, Qt::KeyboardModifiers m, quint32 code, const QString& t) {
        QKeyEvent event(type, k, m, code + 8, 0, 0, t);
        event.setTimestamp(time += 10);
        QApplication::sendEvent(w.notenscroll, &event);
    };
    const bool shift = mods & Qt::ShiftModifier;
    const bool ctrl = mods & Qt::ControlModifier;
    if (shift)
        deliver(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier, 42, QString());
    if (ctrl)
        deliver(QEvent::KeyPress, Qt::Key_Control, mods & (Qt::ShiftModifier | Qt::ControlModifier), 29, QString());
    deliver(QEvent::KeyPress, key, mods, evdev, text);
    deliver(QEvent::KeyRelease, key, mods, evdev, text);
    if (ctrl)
        deliver(QEvent::KeyRelease, Qt::Key_Control, mods & Qt::ShiftModifier, 29, QString());
    if (shift)
        deliver(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier, 42, QString());
}

} // namespace mvd::test
