// Marks of a staff and a page: staff lines in their ten styles, bar numbers
// with their frames, the running count label, background rectangles that a
// line collects and fills when it is done, and the page watermark.
#pragma once

#include "Canvas.h"
#include "DrawContext.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace mvd {

// One rectangle to fill under a line's music.
struct TBackgroundRect {
    int32_t X = 0;
    int32_t Y = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    uint8_t Flag = 0; // kept for the writer; the filling does not read it
    TColour Colour = 0;
};

// The rectangles of the line being drawn. Held by value, so that a line
// whose drawing stops before it is flushed leaves nothing behind.
inline std::vector<TBackgroundRect> BackgroundRects;

// Styles 0..6 repeat a staff-line glyph, 7 draws nothing, 8 and 9 add a line
// 12 or 16 steps below y; y is the staff's reference y.
void DrawStaffLines(TDrawContext c, int32_t x1, int32_t y, int style, int32_t x2);

// Bar-number frames: 0 none, 1 rectangle, 2 ellipse, 3 oval; alignment bits
// 2 and 3: 8 right of x, 12 centred, else left.
void DrawBarNumber(TDrawContext c, int32_t x, int32_t y, std::string_view text, int frame, uint8_t alignment);
// "§" and n + 1 in Courier.
void DrawSectionLabel(TDrawContext c, int32_t x, int32_t y, int32_t n);

// Starts an empty list; rectangles left from a line that was never flushed
// are dropped.
void BeginBackgroundRects();
void AddBackgroundRect(const TBackgroundRect& rect);
// Fills every rectangle in list order and empties the list; the brush and
// pen stay as the last fill set them.
void FlushBackgroundRects(TDrawContext c);

// The first length characters of text across the page of the page set-up
// at index in the current layout's items, at the context's zoom.
void DrawWatermarkText(TDrawContext c, int pageSetupIndex, std::string_view text, int length);

} // namespace mvd
