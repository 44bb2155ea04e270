/*
 * Draws staff furniture and page decoration: staff lines built from repeated font glyphs, bar
 * numbers in optional frames, section labels, queued background rectangles and a watermark along a
 * page's diagonal. Pen, brush and font changes are undone by guard objects at scope end, and the
 * watermark saves and restores the painter; FlushBackgroundRects sets brush and pen style without
 * restoring them. Background rectangles are collected, then drawn: BeginBackgroundRects empties
 * the list, AddBackgroundRect appends, and FlushBackgroundRects fills them in order and empties it
 * again.
 */
#include "StaffMarks.h"

#include "Delphi.h"
#include "DrawContextGuards.h"
#include "Layout.h"
#include "ProcessState.h"
#include "ScoreDraw.h"
#include "SignSupport.h"
#include "TextCodec.h"
#include "ViewState.h"
#include "Work.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace mvd {

namespace {

constexpr double Pi = 3.1415; // the program's own constant, kept for equal angles
// Glyph per staff line style; a style outside the table or marked -1 (style 7) draws nothing, and
// styles 8 and 9 reuse style 0's glyph with one more line.
constexpr std::array<int, 10> StaffLineGlyphs = { 61, 150, 151, 152, 153, 154, 155, -1, 61, 61 };

// Model x of the device's left and right edges, widened by a margin.
void VisibleModelRange(const TDrawContext& c, int64_t margin, int64_t& left, int64_t& right)
{
    // Without a usable scale the range is every int32 x, so nothing is clipped.
    if (c.Multiplier <= 0 || c.Divisor <= 0) {
        left = INT32_MIN;
        right = INT32_MAX;
        return;
    }
    const TModelRect visible = VisibleModelRect(c, margin);
    left = visible.Left;
    right = visible.Right;
}

// The current layout's item at index when it is a page setup; null for a bad layout or index or an
// item of another kind.
const TPageSetup* PageSetupAt(int index)
{
    const int layout = Cursor.CurrentLayout;
    if (layout < 0 || layout >= LayoutList().Count())
        return nullptr;
    const TLayoutItemList& items = LayoutList().Get(layout)->Items;
    if (index < 0 || index >= items.Count())
        return nullptr;
    const TLayoutItem* item = items.Get(index);
    return item && item->Kind == ItemPageSetup ? item->As<TPageSetup>() : nullptr;
}

} // namespace

void DrawStaffLines(TDrawContext c, int32_t x1, int32_t y, int style, int32_t x2)
{
    y = SafeCoord(y);
    if (style < 0 || style >= static_cast<int>(StaffLineGlyphs.size()) || StaffLineGlyphs[static_cast<size_t>(style)] < 0)
        return;
    const uint8_t glyph = static_cast<uint8_t>(StaffLineGlyphs[static_cast<size_t>(style)]);
    const int64_t w = ContextTextWidth(c, "=");
    // A bar's row holds a few dozen pieces: they stay off the heap.
    QVarLengthArray<QPoint, 64> pieces { QPoint(x1, y) };
    // Pieces step by three quarters of the width of "=", so neighbours overlap by a quarter: w =
    // 40 gives a step of 30.
    const int64_t advance = 3 * w / 4;
    // A font without "=" measures 0 here; the first piece then stands alone
    // rather than the run never advancing.
    if (advance >= 1) {
        int64_t left, right;
        VisibleModelRange(c, 2 * w, left, right);
        // The run stops one piece short of x2, or at the visible right edge.
        const int64_t end = std::min<int64_t>(int64_t { x2 } - w, right);
        int64_t d = x1;
        // Pieces left of the device are skipped in whole steps, so the ones
        // drawn stand where the full run would put them.
        if (d < left - w)
            d += (left - w - d) / advance * advance;
        for (; d < end; d += advance)
            pieces.emplace_back(SafeCoord(d), y);
        // Two more pieces end the line exactly at x2, the second a quarter width further left;
        // skipped when the span is no wider than one piece.
        if (w != 1 && w < int64_t { x2 } - x1) {
            const int64_t gw = ContextTextWidth(c, GlyphText(glyph));
            pieces.emplace_back(SafeCoord(x2 - gw), y);
            pieces.emplace_back(SafeCoord(x2 - w / 4 - gw), y);
        }
    }
    // Pages rendered for output on a vector device get whole lines.
    DrawJoinedPieces(c, pieces, GlyphText(glyph), ViewState.RenderingOutput);
    if (style == 8 || style == 9) {
        const TPenGuard pen(c, StaffStep / 5, NotationColour, Qt::SolidLine);
        const int32_t ly = SafeCoord(y + int64_t { style == 8 ? 12 : 16 } * StaffStep);
        ContextMoveTo(c, x1, ly);
        ContextLineTo(c, x2, ly);
    }
}

void DrawBarNumber(TDrawContext c, int32_t x, int32_t y, std::string_view text, int frame, uint8_t alignment)
{
    x = SafeCoord(x);
    y = SafeCoord(y);
    // frame 0 draws bare text, 1 a rectangle, 2 and 3 an ellipse; other values draw nothing.
    if (frame < 0 || frame > 3)
        return;
    c.Align = 1;
    const int64_t d = ContextTextWidth(c, text);
    // The box is 1.2 text heights tall, three quarters of it above y and a quarter below.
    const int64_t g = int64_t { ContextTextHeight(c, text) } * 120 / 100;
    const TBrushGuard brush(c, 0, Qt::NoBrush);
    const TPenGuard pen(c, StaffStep / 3, NotationColour, Qt::SolidLine);
    const TFontGuard font(c);
    TCanvasFont f = c.Canvas->Font();
    f.Colour = NotationColour;
    c.Canvas->SetFont(f);
    const int a = alignment & 12;
    const int32_t top = SafeCoord(y - 3 * g / 4);
    const int32_t bottom = SafeCoord(y + g / 4);
    int64_t boxLeft = 0, boxRight = 0, textX = x;
    if (frame == 0) {
        textX = a == 8 ? x + d / 2 : (a == 12 ? x : x - d / 2);
    } else if (frame == 1 || frame == 2) {
        // The box is g wide with the text in its middle: g = 30 and alignment 8 give a box from x
        // - 30 to x and text at x - 15; 12 centres it on x, anything else puts it right of x.
        if (a == 8) {
            boxLeft = x - g;
            boxRight = x;
            textX = x - g / 2;
        } else if (a == 12) {
            boxLeft = x - g / 2;
            boxRight = x + g / 2;
        } else {
            boxLeft = x;
            boxRight = x + g;
            textX = x + g / 2;
        }
    } else {
        // Frame 3's box is 4g/3 wide, placed the same way.
        if (a == 8) {
            boxLeft = x - 4 * g / 3;
            boxRight = x;
            textX = x - 2 * g / 3;
        } else if (a == 12) {
            boxLeft = x - 2 * g / 3;
            boxRight = x + 2 * g / 3;
        } else {
            boxLeft = x;
            boxRight = x + 4 * g / 3;
            textX = x + 2 * g / 3;
        }
    }
    if (frame == 1)
        ContextRectangle(c, SafeCoord(boxLeft), top, SafeCoord(boxRight), bottom);
    else if (frame >= 2)
        ContextEllipse(c, SafeCoord(boxLeft), top, SafeCoord(boxRight), bottom);
    DrawTextAligned(c, SafeCoord(textX), y, text);
}

void DrawSectionLabel(TDrawContext c, int32_t x, int32_t y, int32_t n)
{
    x = SafeCoord(x);
    y = SafeCoord(y);
    const TFontGuard font(c);
    c.Canvas->SetFontHeight(-50);
    c.Canvas->SetFontName(QStringLiteral("Courier"));
    // n is shown one-based, added in 64 bits so INT32_MAX does not overflow.
    DrawTextAligned(c, x, y, "\xA7" + std::to_string(int64_t { n } + 1));
}

void BeginBackgroundRects()
{
    BackgroundRects.clear();
}

void AddBackgroundRect(const TBackgroundRect& rect)
{
    BackgroundRects.push_back(rect);
}

void FlushBackgroundRects(TDrawContext c)
{
    for (const TBackgroundRect& r : BackgroundRects) {
        SetContextBrush(c, r.Colour, Qt::SolidPattern);
        c.Canvas->Pen.Style = Qt::NoPen;
        // Right and bottom edges are summed in 64 bits before SafeCoord.
        ContextRectangle(c, SafeCoord(r.X), SafeCoord(r.Y), SafeCoord(int64_t { r.X } + r.Width),
            SafeCoord(int64_t { r.Y } + r.Height));
    }
    BackgroundRects.clear();
}

void DrawWatermarkText(TDrawContext c, int pageSetupIndex, std::string_view text, int length)
{
    const TPageSetup* page = PageSetupAt(pageSetupIndex);
    if (!page || page->PageHeight == 0 || page->PageWidth == 0 || length <= 0 || c.Divisor <= 0
        || c.Multiplier <= 0)
        return;
    // Only the first length bytes of text are shown.
    const QString shown = ToQString(std::string(text.substr(0, std::min<size_t>(text.size(), size_t(length)))));
    if (shown.isEmpty())
        return;
    const int64_t H = page->PageHeight;
    const int64_t W = page->PageWidth;
    // The text runs along the page's diagonal: H = W gives about 45 degrees.
    const int64_t angle = Round(std::atan(double(H) / double(W)) * 180 / Pi);
    const int64_t diagonal = Round(std::sqrt(double(8 * H) * double(8 * H) + double(8 * W) * double(8 * W)));

    QPainter& p = c.Canvas->Painter();
    QFont font(QStringLiteral("Arial"));
    font.setBold(true);
    font.setPixelSize(100);
    font.setKerning(false);
    const int64_t h100 = QFontMetrics(font, p.device()).height();
    if (h100 <= 0)
        return;
    // The font is measured at 100 pixels and scaled so its line height is an eighth of the
    // diagonal, then zoomed: diagonal 8000 with h100 = 115 gives 6956 / 8 = 869 before the zoom.
    const int64_t height = (diagonal * 100 / h100) / 8 * c.Multiplier / c.Divisor;
    if (height <= 0)
        return;
    // Capped at 2^20 pixels.
    font.setPixelSize(static_cast<int>(std::min<int64_t>(height, 1 << 20)));
    const QFontMetrics metrics(font, p.device());

    const double r = double(angle) * Pi / 180;
    const int64_t zn = c.Multiplier, zd = c.Divisor;
    // The font height is already in device pixels, so the half-height shift
    // that centres the turned text is not scaled again.
    const int64_t y = zn * H * 4 / zd + Round(std::cos(r) * double(height) / 2) + ScaleToDevice(c, ViewState.PageViewMarginY);
    const int64_t x = zn * W * 4 / zd + Round(std::sin(r) * double(height) / 2) + ScaleToDevice(c, ViewState.PageViewMarginX);

    p.save();
    p.setFont(font);
    p.setPen(QColor(200, 200, 200));
    p.setBrush(Qt::NoBrush);
    p.translate(double(x), double(y));
    // A negative angle turns the text counter-clockwise on the y-down device, so it rises to the
    // right.
    p.rotate(-double(angle));
    // Bottom and centre of the text on the anchor, along the turned baseline.
    p.drawText(QPoint(-metrics.horizontalAdvance(shown) / 2, -metrics.descent()), shown);
    p.restore();
}

} // namespace mvd
