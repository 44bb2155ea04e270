#include "PageFormats.h"

#include <cstddef>

namespace mvd {

const std::array<TPageFormat, 10>& PageFormats()
{
    static const std::array<TPageFormat, 10> formats = { {
        { "frei", 0, 0 },
        { "A3 hoch", 841, 1190 },
        { "A3 quer", 1190, 841 },
        { "A4 hoch", 595, 841 },
        { "A4 quer", 841, 595 },
        { "A5 hoch", 420, 595 },
        { "A5 quer", 595, 420 },
        { "Oktavformat", 482, 707 },
        { "Chorblattformat", 454, 638 },
        { "Editionsformat", 539, 794 },
    } };
    return formats;
}

const TPageFormat& PageFormatAt(int index)
{
    const auto& formats = PageFormats();
    if (index < 0 || index >= static_cast<int>(formats.size()))
        return formats[0];
    return formats[static_cast<size_t>(index)];
}

} // namespace mvd
