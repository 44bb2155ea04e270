/*
 * Holds the fixed table of named page sizes and maps an index, or a stored width and height, back
 * to a table entry, with entry 0 as the fallback for anything unmatched.
 */
#include "PageFormats.h"

#include <cstddef>
#include <cstdlib>

namespace mvd {

const std::array<TPageFormat, 10>& PageFormats()
{
    // A function-local static, so the table is built once on the first call and the returned
    // reference stays valid for the rest of the program.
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

int PageFormatOfSize(int storedIndex, int width, int height)
{
    const auto fits = [width, height](const TPageFormat& f) {
        // Entry 0 has zero size, so the Width test keeps it from ever matching; e.g. 596 x 842
        // fits the 595 x 841 entry.
        return f.Width > 0 && std::abs(width - f.Width) <= 1 && std::abs(height - f.Height) <= 1;
    };
    const auto& formats = PageFormats();
    const bool inTable = storedIndex >= 0 && storedIndex < static_cast<int>(formats.size());
    // "frei" has whatever size was typed; a block without a size has
    // nothing to disagree with.
    if (inTable
        && (storedIndex == 0 || width <= 0 || height <= 0 || fits(formats[static_cast<size_t>(storedIndex)])))
        return storedIndex;
    // Starts at 1 so the search never returns "frei"; the first fitting entry wins.
    for (size_t i = 1; i < formats.size(); ++i)
        if (fits(formats[i]))
            return static_cast<int>(i);
    // No named format lies within a point of the size.
    return 0;
}

} // namespace mvd
