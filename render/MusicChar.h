// Music codes are bytes; the music font keeps glyph b at U+F000 + b, clear of
// U+0080..U+009F, which Qt and PDF treat as control characters.
#pragma once

#include <QChar>

#include <cstdint>

namespace mvd {

inline QChar MusicChar(uint8_t code)
{
    return QChar(static_cast<char16_t>(0xF000 + code));
}

} // namespace mvd
