// The controls of the program's windows as a script reaches them: found by
// object name, set as a user sets them (typed, clicked, chosen), pressed,
// clicked at a pixel, and listed with their properties.
#pragma once

#include "ScriptParser.h"

#include <QEvent>
#include <QPoint>
#include <QString>

#include <string>
#include <vector>

class QAction;
class QObject;
class QWidget;

namespace mvd {
struct TAction;
}

namespace mvd::script {

// The class a window or control is known by: the program's own class
// (without its namespace) where it has one, else Qt's.
QString ClassNameOf(const QObject* object);
// The caption as a user reads it: mnemonic marks removed, the key text
// after a tab cut off.
QString CleanCaption(const QString& text);

// The control named so under root (root included), a visible one first;
// nullptr when there is none.
QWidget* FindControl(QWidget* root, const QString& name);

// Sets a property as a user would; returns the reason on failure, empty on
// success.
std::string SetControl(QWidget* control, const std::string& property, const QString& value);
// Clicks the button; the reason on failure.
std::string PressButton(QWidget* control, bool right);
// An entry of a tree in root that carries the name (ItemNameRole):
// `checked` sets its check mark, `selected` makes it current as a click
// does. found is false when no entry carries the name.
std::string SetNamedItem(QWidget* root, const QString& name, const std::string& property, const QString& value,
    bool& found);
// One mouse event at a pixel of the widget itself.
void SendMouse(QWidget* target, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons,
    Qt::KeyboardModifiers modifiers);
// A mouse click at a pixel of the widget, delivered to the child under it.
void ClickAt(QWidget* control, QPoint point, const TClickModifiers& mods);
// Press, moves and release with the left button held.
void DragAt(QWidget* target, QPoint from, QPoint to, const TClickModifiers& mods);

// "NAME.PROP=value" lines: of every named control under root, or of one.
void DumpControls(QWidget* root, std::vector<QString>& lines);
void DumpControl(QWidget* control, std::vector<QString>& lines);
void DumpAction(const QAction& action, std::vector<QString>& lines);
void DumpKeyAction(const TAction& action, std::vector<QString>& lines);

} // namespace mvd::script
