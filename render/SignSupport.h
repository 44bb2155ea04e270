// Small pieces shared by the sign routines: one music code drawn at a point,
// and scope guards for the values a sign changes for its own duration.
#pragma once

#include "Delphi.h"
#include "DrawContext.h"
#include "DrawContextGuards.h"
#include "FontRec.h"
#include "ScoreDraw.h"
#include "Work.h"

#include <QPoint>

#include <array>

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

namespace mvd {

inline void DrawGlyph(TDrawContext c, int32_t x, int32_t y, uint8_t code)
{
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

inline int32_t Clamp32(int64_t v)
{
    return static_cast<int32_t>(v < INT32_MIN ? INT32_MIN : (v > INT32_MAX ? INT32_MAX : v));
}

// Rounded half to even, NaN as 0, clamped to 32 bits.
inline int32_t RoundTo32(double v)
{
    return static_cast<int32_t>(Round(ClampReal(v)));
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
