// Small pieces shared by the sign routines: one music code drawn at a point,
// and scope guards for the values a sign changes for its own duration.
#pragma once

#include "Delphi.h"
#include "DrawContext.h"
#include "DrawContextGuards.h"
#include "FontRec.h"
#include "ScoreDraw.h"
#include "Work.h"

#include <QPaintDevice>
#include <QPainter>
#include <QPoint>

#include <algorithm>
#include <array>

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

namespace mvd {

// Code 0 is the glyph tables' "no sign"; the font has nothing there but its
// empty box.
inline void DrawGlyph(TDrawContext c, int32_t x, int32_t y, uint8_t code)
{
    if (code == 0)
        return;
    const char glyph = static_cast<char>(code);
    DrawTextAligned(c, x, y, std::string_view(&glyph, 1));
}

inline std::string GlyphText(uint8_t code)
{
    return std::string(1, static_cast<char>(code));
}

// A real turned into an int32 without undefined behaviour: NaN is 0 and
// magnitudes beyond the range are clamped.
inline double ClampReal(double v, double limit = 2147483647.0)
{
    if (std::isnan(v))
        return 0;
    return v < -limit ? -limit : (v > limit ? limit : v);
}

// Entry index of the active work's font table; a missing entry falls back
// to the first, an empty table to a 12-point Arial.
inline TFontRec FontTableFont(int index)
{
    const auto& table = WorkHeader().FontTable;
    if (table.empty()) {
        TFontRec font;
        font.Name = "Arial";
        font.Size = -12;
        return font;
    }
    const size_t i = index >= 0 && static_cast<size_t>(index) < table.size() ? static_cast<size_t>(index) : 0;
    return table[i].Font;
}

// The red triangle that stands for a symbol still to be filled in.
inline void DrawPlaceholder(TDrawContext c, int32_t x, int32_t y, double s)
{
    const auto at = [](double v) { return static_cast<int>(Round(ClampReal(v))); };
    const std::array<QPoint, 3> corners = { QPoint(at(x - 4 * s), at(y + s / 2)), QPoint(at(x + 6 * s), at(y + s / 2)),
        QPoint(at(x + s), at(y + 10 * s)) };
    const TBrushGuard brush(c, 0x0000FF, Qt::SolidPattern);
    ContextPolygon(c, corners, 3);
}

// Coordinates beyond this lie off every device at every zoom; signs clamp
// their points to it, so that offsets added to them cannot overflow.
inline constexpr int32_t CoordinateLimit = 1 << 28;

inline int32_t SafeCoord(int64_t v)
{
    return static_cast<int32_t>(v < -CoordinateLimit ? -CoordinateLimit : (v > CoordinateLimit ? CoordinateLimit : v));
}

// Rounded half to even, NaN as 0, clamped as SafeCoord clamps.
inline int32_t RoundTo32(double v)
{
    return SafeCoord(Round(ClampReal(v)));
}

// The model rectangle the device shows, widened by margin on every side.
struct TModelRect {
    int64_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};
inline TModelRect VisibleModelRect(const TDrawContext& c, int64_t margin)
{
    QPainter& p = c.Canvas->Painter();
    const QPaintDevice* device = p.device();
    if (!device || c.Multiplier <= 0 || c.Divisor <= 0)
        return { INT64_MIN / 4, INT64_MIN / 4, INT64_MAX / 4, INT64_MAX / 4 };
    // The score view draws its clip through a whole-pixel translation, and
    // a partial repaint clips the painter to what it repaints.
    const QTransform shift = p.transform();
    QRectF shown(-shift.dx(), -shift.dy(), device->width(), device->height());
    if (p.hasClipping())
        shown &= p.clipBoundingRect();
    const auto model = [&](double device) {
        return static_cast<int64_t>(std::clamp(device, -1e15, 1e15)) * c.Divisor / c.Multiplier;
    };
    if (shown.isEmpty())
        return { 0, 0, -1, -1 };
    return { model(std::floor(shown.left())) - 1 - margin, model(std::floor(shown.top())) - 1 - margin,
        model(std::ceil(shown.right())) + 1 + margin, model(std::ceil(shown.bottom())) + 1 + margin };
}

// The model y range the device shows, widened by margin model units on
// both sides; everything when the mapping is not a plain scale.
inline void VisibleModelRows(const TDrawContext& c, int64_t margin, int64_t& top, int64_t& bottom)
{
    const TModelRect visible = VisibleModelRect(c, margin);
    top = visible.Top;
    bottom = visible.Bottom;
}

// Narrows first..last to the k whose origin + k x pitch (pitch not 0) lies
// within low..high; false when none does. Repeated pieces use it to skip
// what no device shows, so that a length read from a damaged file costs
// no more than a visible one.
inline bool ClipSeries(double origin, double pitch, int64_t low, int64_t high, int64_t& first, int64_t& last)
{
    double a = (double(low) - origin) / pitch;
    double b = (double(high) - origin) / pitch;
    if (a > b)
        std::swap(a, b);
    const double from = std::max(double(first), std::floor(a) - 1);
    const double to = std::min(double(last), std::ceil(b) + 1);
    if (!(from <= to))
        return false;
    first = static_cast<int64_t>(from);
    last = static_cast<int64_t>(to);
    return true;
}

// Narrows first..last to the k whose point (x, y) + k x (dx, dy) lies in the
// rectangle; false when none does.
inline bool ClipSeries2(double x, double y, double dx, double dy, const TModelRect& r, int64_t& first, int64_t& last)
{
    if (dx != 0 && !ClipSeries(x, dx, r.Left, r.Right, first, last))
        return false;
    if (dx == 0 && (x < double(r.Left) || x > double(r.Right)))
        return false;
    if (dy != 0 && !ClipSeries(y, dy, r.Top, r.Bottom, first, last))
        return false;
    if (dy == 0 && (y < double(r.Top) || y > double(r.Bottom)))
        return false;
    return first <= last;
}

inline void DrawLine(TDrawContext c, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    ContextMoveTo(c, x1, y1);
    ContextLineTo(c, x2, y2);
}

// Switches the music font to another height (and direction) and back.
class TMusicSizeGuard {
public:
    TMusicSizeGuard(TDrawContext c, int32_t size, int32_t angle = 0)
        : c_(c)
        , before_(-MusicFont.Size)
    {
        SetMusicFontSize(c, size, angle, saved_);
    }
    ~TMusicSizeGuard() { RestoreMusicFontSize(c_, before_, saved_); }
    TMusicSizeGuard(const TMusicSizeGuard&) = delete;
    TMusicSizeGuard& operator=(const TMusicSizeGuard&) = delete;

private:
    TDrawContext c_;
    int32_t before_;
    TFontRec saved_;
};

class TStaffStepGuard {
public:
    explicit TStaffStepGuard(int32_t step)
        : before_(StaffStep)
    {
        StaffStep = step;
    }
    ~TStaffStepGuard() { StaffStep = before_; }
    TStaffStepGuard(const TStaffStepGuard&) = delete;
    TStaffStepGuard& operator=(const TStaffStepGuard&) = delete;

private:
    int32_t before_;
};

} // namespace mvd
