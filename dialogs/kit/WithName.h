// The naming rule in one call: a control created and given its component
// name, so that scripts and tests find it.
#pragma once

#include <QString>

namespace mvd {

template <typename T>
T* WithName(T* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

} // namespace mvd
