// The one place where model text (Windows-1252 bytes) meets QString.
#pragma once

#include <QString>
#include <string>

namespace mvd {

QString ToQString(const std::string& cp1252);
// Characters the code page lacks become '?'.
std::string FromQString(const QString& text);

} // namespace mvd
