/*
 * Converts model text between Windows-1252 bytes and QString, one byte to one character and back
 * one code point at a time.
 */
#include "TextCodec.h"

#include "Cp1252.h"

#include <QList>

namespace mvd {

QString ToQString(const std::string& cp1252)
{
    QString out;
    out.reserve(static_cast<qsizetype>(cp1252.size()));
    for (char c : cp1252)
        out += QChar(static_cast<char16_t>(Cp1252ToUnicode(static_cast<uint8_t>(c))));
    return out;
}

std::string FromQString(const QString& text)
{
    std::string out;
    out.reserve(static_cast<size_t>(text.size()));
    // toUcs4 joins surrogate pairs, so a character outside the BMP becomes a single '?'.
    for (char32_t cp : text.toUcs4()) {
        const int byte = UnicodeToCp1252(cp);
        out += byte < 0 ? '?' : static_cast<char>(byte);
    }
    return out;
}

} // namespace mvd
