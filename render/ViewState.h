// The process-wide values of the score view that drawing routines read. One
// object, so that the view, printing and export set them in one place.
#pragma once

#include <cstdint>

namespace mvd {

struct TViewState {
    // Set while pages are drawn for printing or export: marks meant only for
    // the screen (invisible elements, support points) are left out.
    bool RenderingOutput = false;
    // Model units between the page view's window edge and the page.
    int32_t PageViewMarginX = 0;
    int32_t PageViewMarginY = 0;
};

inline TViewState ViewState;

} // namespace mvd
