// Layouts of a work. Only what the element offsets need is held so far.
#pragma once

#include "OwnedList.h"

#include <cstdint>
#include <string>

namespace mvd {

struct TLayout {
    std::string LayoutName;
    // 1 when the layout keeps its own element offsets (TLayoutOffset entries).
    uint8_t SeparateOffsets = 0;
};

using TLayoutList = TOwnedList<TLayout>;

} // namespace mvd
