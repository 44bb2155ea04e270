// The fixed page formats offered wherever a page size is chosen.
#pragma once

#include <array>
#include <cstdint>

namespace mvd {

struct TPageFormat {
    const char* Name; // Windows-1252
    uint16_t Width;   // points; 0 for "frei", whose size is typed
    uint16_t Height;
};

// Index 0 is "frei"; the index is what a page set-up stores.
const std::array<TPageFormat, 10>& PageFormats();
// The format at the index, "frei" for an index outside the table.
const TPageFormat& PageFormatAt(int index);
// The format a stored page size is: "frei", a stored index whose format
// has that size and an index stored without a size stay, else the first
// named format of that size, else "frei". Sizes match within a point, as the table's sizes are the true
// ones rounded (A4 is 595.3 x 841.9 pt).
int PageFormatOfSize(int storedIndex, int width, int height);

} // namespace mvd
