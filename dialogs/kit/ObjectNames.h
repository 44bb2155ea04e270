// The naming rule of the dialogs, checked: every control a user can reach
// carries an object name, and no name stands twice in one form, so that a
// script finds each control by name.
#pragma once

#include <QString>
#include <QtCore/qnamespace.h>
#include <QStringList>

class QWidget;

namespace mvd {

// The data role of an item view entry that carries a name of its own (the
// option tree's `Option<CODE>`), by which a script finds it as it finds a
// control.
constexpr int ItemNameRole = Qt::UserRole + 64;

// The offences of the form: "unnamed QCheckBox 'caption'" and "twice: NAME".
// Labels, layouts' helpers and Qt's own inner widgets are not counted.
QStringList ObjectNameProblems(const QWidget* form);

} // namespace mvd
