// The naming rule of the dialogs, checked: every control a user can reach
// carries an object name, and no name stands twice in one form, so that a
// script finds each control by name.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace mvd {

// The offences of the form: "unnamed QCheckBox 'caption'" and "twice: NAME".
// Labels, layouts' helpers and Qt's own inner widgets are not counted.
QStringList ObjectNameProblems(const QWidget* form);

} // namespace mvd
