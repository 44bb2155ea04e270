/*
 * Draws signs that sit on a staff into a TDrawContext, and measures the room a line start takes
 * before its music. Clef, key and time drawing place glyphs at multiples of a step above the
 * bottom line y. Barline columns, stacked slashes and square brackets repeat one glyph along a
 * height and draw only copies inside the rows VisibleModelRows reports. Calls needing another
 * staff step or music size change StaffStep and the font through guards, which restore both when
 * the call ends; clips, pens and fonts are held by guards too. Coordinates pass through SafeCoord,
 * and sums are formed in 64 bits first.
 */
#include "StaffSigns.h"

#include "Bar.h"
#include "BarColumn.h"
#include "DrawContextGuards.h"
#include "FontTable.h"
#include "GlyphTables.h"
#include "NoteDrawing.h"
#include "ParameterSet.h"
#include "ScoreDraw.h"
#include "SignSupport.h"
#include "SystemDef.h"
#include "ViewState.h"
#include "Work.h"

#include <QPoint>

#include <algorithm>
#include <array>
#include <optional>
#include <cstdlib>
#include <string>

namespace mvd {

namespace {

// Glyph drawn for a clef's octave mark: above the clef for bit 6 of the clef code, below it for
// bit 7.
constexpr uint8_t OctaveMark = 248;
constexpr int OctaveUpBit = 1 << 6;
constexpr int OctaveDownBit = 1 << 7;
// Only clef rows 0 to 11 can carry a key signature; key code 8 means no key, as the header's key
// encoding gives it.
constexpr int LastKeyClef = 11;
constexpr int NoKey = 8;
// Glyph drawn first in every mensural time signature, one unit left of x.
constexpr uint8_t MensurationSign = 33;

// How far right of the clef's x the octave-up mark stands: half a head shift or a whole one.
enum class TMarkX : uint8_t { HalfHead, Head };

// All step counts of a row are multiplied by StaffStep and added to the bottom line's y, so
// negative values stand higher. A row whose Glyph is 0 (row 11) draws nothing and has no octave
// depth.
struct TClefRow {
    uint8_t Glyph = 0;
    int8_t GlyphSteps = 0; // from the bottom line, negative up
    TMarkX AboveX = TMarkX::HalfHead;
    int8_t AboveSteps = 0;
    int8_t BelowSteps = 0;
};

// Clef 15 is the Schwyzeroergeli tablature the transcription writes; it
// shares the accordion tablature clef of 13 and 14.
constexpr std::array<TClefRow, 16> Clefs = { {
    { '&', -2, TMarkX::Head, -12, 6 },
    { '?', -6, TMarkX::HalfHead, -9, 1 },
    { 'B', -4, TMarkX::HalfHead, -9, 1 },
    { 'B', -6, TMarkX::HalfHead, -11, -1 },
    { 'B', 0, TMarkX::HalfHead, -5, 5 },
    { '&', 0, TMarkX::Head, -10, 8 },
    { 'B', -2, TMarkX::HalfHead, -7, 3 },
    { 'B', -8, TMarkX::HalfHead, -13, -3 },
    { '?', -4, TMarkX::HalfHead, -7, 3 },
    { '?', -8, TMarkX::HalfHead, -11, -1 },
    { 'A', -2, TMarkX::Head, -11, 6 },
    { 0, 0, TMarkX::HalfHead, 0, 0 },
    { 'O', 0, TMarkX::Head, -11, 6 },
    { 149, 0, TMarkX::HalfHead, -9, 1 },
    { 149, 0, TMarkX::HalfHead, -9, 1 },
    { 149, 0, TMarkX::HalfHead, -9, 1 },
} };

// First is drawn, then Overlay at the same point; a First of 0 means the sign is empty. Right
// alignment is left to the drawing through Align 2, while a centred sign moves x left by half the
// width of First: width 30 at x 100 draws both glyphs at 85.
void DrawBarlineGlyphs(TDrawContext c, const TBarlineGlyphs& glyphs, int32_t x, int32_t y)
{
    if (glyphs.First == 0)
        return;
    c.Align = 0;
    if (glyphs.Align == TBarlineAlign::Right) {
        c.Align = 2;
    } else if (glyphs.Align == TBarlineAlign::Centred) {
        x = SafeCoord(int64_t { x } - ContextTextWidth(c, GlyphText(glyphs.First)) / 2);
    }
    DrawGlyph(c, x, y, glyphs.First);
    if (glyphs.Overlay)
        DrawGlyph(c, x, y, glyphs.Overlay);
}

// The negated music font size divided by 8: a size of -160 gives 20. DrawSystemBracket compares a
// staff size with it to skip resizing.
int32_t MusicSizeInForce()
{
    return -MusicFont.Size / 8;
}

// Only the magnitude's digits, so a negative numerator or denominator prints without its sign.
std::string Decimal(int64_t v)
{
    return std::to_string(v < 0 ? -v : v);
}

} // namespace

// Bits 0 to 4 choose the row; rows 16 and up, and row 11, draw nothing. Example: code 65 (bit 6
// plus row 1) draws the row's glyph 6 steps above y and the octave mark 9 steps above y, half a
// head shift right of x. The octave-down mark always stands half a head shift right, at the row's
// BelowSteps.
void DrawClef(TDrawContext c, int clefCode, int32_t x, int32_t y)
{
    x = SafeCoord(x);
    y = SafeCoord(y);
    const int clef = clefCode & 0x1F;
    if (clef >= static_cast<int>(Clefs.size()) || Clefs[static_cast<size_t>(clef)].Glyph == 0)
        return;
    const TClefRow& row = Clefs[static_cast<size_t>(clef)];
    const int64_t s = StaffStep;
    c.Align = 0;
    DrawGlyph(c, x, SafeCoord(y + row.GlyphSteps * s), row.Glyph);
    if (clefCode & OctaveUpBit) {
        const int32_t mx = SafeCoord(int64_t { x } + (row.AboveX == TMarkX::Head ? HeadShift : HeadShift / 2));
        DrawGlyph(c, mx, SafeCoord(y + row.AboveSteps * s), OctaveMark);
    }
    if (clefCode & OctaveDownBit)
        DrawGlyph(c, SafeCoord(int64_t { x } + HeadShift / 2), SafeCoord(y + row.BelowSteps * s), OctaveMark);
}

// Row indexes past the table give an empty result; row 11 gives glyph 0, which reads as no clef.
TClefGlyph ClefGlyph(int clefCode)
{
    const int clef = clefCode & 0x1F;
    if (clef >= static_cast<int>(Clefs.size()))
        return {};
    return { Clefs[static_cast<size_t>(clef)].Glyph, Clefs[static_cast<size_t>(clef)].GlyphSteps };
}

// Example: row 0 with bit 7 has BelowSteps 6, so the depth is 7; row 3, whose mark stands one step
// above the bottom line, gives 0 through the clamp.
int ClefOctaveSignDepth(int clefCode)
{
    const int clef = clefCode & 0x1F;
    if (!(clefCode & OctaveDownBit) || clef >= static_cast<int>(Clefs.size()) || Clefs[static_cast<size_t>(clef)].Glyph == 0)
        return 0;
    // The sign hangs about a step below the point it is drawn at.
    return std::max(0, Clefs[static_cast<size_t>(clef)].BelowSteps + 1);
}

// Each sign's place p is counted in steps above y from the clef's start step. Flats run i from 7
// down to key, each odd i moving down 4 steps and each even i up 3; sharps run i from 9 up to key,
// odd up 4 and even down 3. A move past the range 0 to 9 steps wraps back by 7. Each drawn sign
// moves x on by four fifths of unit.
int32_t DrawKeySignature(TDrawContext c, int32_t x, int32_t y, int limit, int key, int clef, bool naturals,
    int32_t step, int32_t unit)
{
    x = SafeCoord(x);
    y = SafeCoord(y);
    // The octave bits of a clef code do not move the signature.
    if (clef >= 0)
        clef &= 0x1F;
    // Anything out of range draws nothing and returns x unchanged, without the unit a drawn
    // signature adds after itself.
    if (clef < 0 || clef > LastKeyClef || key == NoKey || key < 0 || key > 15)
        return x;
    c.Align = 0;
    const uint8_t glyph = naturals ? 'n' : (key < NoKey ? 'b' : '#');
    const int64_t cs = step;
    const int64_t t = KeySignatureStartStep(clef);
    int64_t at = x;
    const int64_t advance = int64_t { unit } * 4 / 5;
    const auto draw = [&](int64_t p) {
        DrawGlyph(c, SafeCoord(at), SafeCoord(y - p), glyph);
        at += advance;
    };
    if (key < NoKey) {
        // Starting 4 steps high lets the first odd move bring the first flat to the start step.
        // Example: key 6 (two flats), start step 0, step 10: p is 40, then 0 for i 7, then 30 for
        // i 6, so flats stand at y and y-30.
        int64_t p = (t + 4) * cs;
        for (int i = 7; i >= key; --i) {
            if (i % 2 != 0) {
                p -= 4 * cs;
                if (p < 0)
                    p += 7 * cs;
            } else {
                p += 3 * cs;
                if (p > 9 * cs)
                    p -= 7 * cs;
            }
            // Only indexes below limit are drawn, so the first signs of the series are left out;
            // limit 8 keeps all flats. Sharps keep only indexes above limit.
            if (i < limit)
                draw(p);
        }
    } else {
        int64_t p = t * cs;
        for (int i = 9; i <= key; ++i) {
            if (i % 2 != 0) {
                p += 4 * cs;
                if (p > 9 * cs)
                    p -= 7 * cs;
            } else {
                p -= 3 * cs;
                if (p <= 0)
                    p += 7 * cs;
            }
            if (i > limit)
                draw(p);
        }
    }
    // With unit 25 and two signs drawn, the result is x + 20 + 20 + 25 = x + 65.
    return SafeCoord(at + unit);
}

// Every path returns x plus three units, whatever it drew, except a numeric signature with a zero
// numerator or denominator, which draws nothing and returns x. middle is 4 steps above y.
int32_t DrawTimeSignature(TDrawContext c, int32_t x, int32_t y, int form, int numerator, int denominator,
    int display, int32_t step, int32_t unit, bool mensural)
{
    x = SafeCoord(x);
    y = SafeCoord(y);
    c.Align = 0;
    const int64_t s = step;
    const int32_t after = SafeCoord(int64_t { x } + 3 * int64_t { unit });
    const int32_t middle = SafeCoord(y - 4 * s);
    // The font guard restores the font before the digit, so the digit is drawn in the font the
    // context had; only digits 2 to 7 are drawn, one unit right of x.
    if (mensural) {
        {
            const TFontGuard font(c);
            TFontRec saved;
            SelectMusicFont(c, saved);
            // Only the first sign is a mensuration sign; the codes after it
            // show other signs, so every form draws this one.
            DrawGlyph(c, SafeCoord(int64_t { x } - unit), y, MensurationSign);
        }
        const int digit = display & 7;
        if (digit > 1)
            DrawGlyph(c, SafeCoord(int64_t { x } + unit), middle, static_cast<uint8_t>('0' + digit));
        return after;
    }
    // Forms 1 and 2 ignore numerator, denominator and display.
    if (form == 1 || form == 2) {
        DrawGlyph(c, x, middle, form == 1 ? 'c' : 'C');
        return after;
    }
    if (numerator == 0 || denominator == 0)
        return x;
    if (display == 0) {
        const std::string top = Decimal(numerator);
        const std::string bottom = Decimal(denominator);
        // Both numbers are centred one unit right of x when either has two or more digits, else
        // half a unit: 12/8 with unit 20 centres at x+20. The denominator stands 2 steps up, the
        // numerator 6.
        const int64_t cx = x + ((top.size() > 1 || bottom.size() > 1) ? int64_t { unit } : unit / 2);
        c.Align = 1;
        DrawTextAligned(c, SafeCoord(cx), SafeCoord(y - 2 * s), bottom);
        DrawTextAligned(c, SafeCoord(cx), SafeCoord(y - 6 * s), top);
        return after;
    }
    // Figure and numerator stand half a unit left of x; the figure is drawn at nine tenths of the
    // music size, 10 steps above y, and its guard restores the size before the numerator is drawn.
    if (display == 1) {
        const int32_t nx = SafeCoord(int64_t { x } - unit / 2);
        {
            const TMusicSizeGuard size(c, -MusicFont.Size * 9 / 10);
            std::string figure;
            // Any denominator not listed leaves the figure empty, so only the numerator is drawn.
            switch (denominator) {
            case 1: figure = "w  "; break;
            case 2: figure = std::string { static_cast<char>(250), 'l' }; break;
            case 4: figure = std::string { static_cast<char>(207), 'l' }; break;
            case 8: figure = std::string { static_cast<char>(207), 'l', 'k' }; break;
            case 16: figure = std::string { static_cast<char>(207), 'l', 'j' }; break;
            case 32: figure = std::string { static_cast<char>(207), 'l', 'i' }; break;
            default: break;
            }
            // Every character goes to the same point, so the glyphs overlay one another.
            for (char glyph : figure)
                DrawGlyph(c, nx, SafeCoord(y - 10 * s), static_cast<uint8_t>(glyph));
        }
        DrawTextAligned(c, nx, middle, Decimal(numerator));
        return after;
    }
    // Any other display value draws the numerator alone, centred on x.
    c.Align = 1;
    DrawTextAligned(c, x, middle, Decimal(numerator));
    return after;
}

// Staff-line styles 5 and 6 draw a column in the current staff step: style 5 over 10 steps from y,
// style 6 over 12 steps from 2 steps below y. Other styles draw one sign at y.
void DrawVerticalSymbol(TDrawContext c, int barlineCode, int32_t x, int32_t y, int staffLineStyle)
{
    x = SafeCoord(x);
    y = SafeCoord(y);
    const int64_t s = StaffStep;
    if (staffLineStyle == 5) {
        DrawGlyphColumn(c, barlineCode, x, y, SafeCoord(10 * s), StaffStep, false);
        return;
    }
    if (staffLineStyle == 6) {
        DrawGlyphColumn(c, barlineCode, x, SafeCoord(y + 2 * s), SafeCoord(12 * s), StaffStep, false);
        return;
    }
    DrawBarlineGlyphs(c, BarlineGlyphs(barlineCode), x, y);
}

// The full sign is drawn once at base, then copies of its repeated piece along the band from base
// to base minus height, with a closing copy 8 steps back from the far edge toward base. The clip
// keeps all pieces inside the band; for a negative height base lies 8 steps below y.
void DrawGlyphColumn(TDrawContext c, int barlineCode, int32_t x, int32_t y, int32_t height, int32_t size,
    bool slashes)
{
    x = SafeCoord(x);
    y = SafeCoord(y);
    // A non-positive size draws nothing and leaves StaffStep and the music size as they were.
    if (size <= 0)
        return;
    // The step guard is made before StaffStep changes, so every return below restores it; the
    // music size changes only when size differs.
    const TStaffStepGuard stepGuard(StaffStep);
    std::optional<TMusicSizeGuard> musicSize;
    if (size != StaffStep) {
        StaffStep = size;
        musicSize.emplace(c, size * 8);
    }
    const int64_t s = StaffStep;
    int64_t base = y;
    if (height < 0)
        base += 8 * s;
    const int64_t end = base - height;
    // Only the band is clipped: columns stand anywhere across the line.
    const int64_t wide = 1 << 20;
    const TClipGuard clip(c, SafeCoord(int64_t { x } - wide), SafeCoord(std::min(base, end)),
        SafeCoord(int64_t { x } + wide), SafeCoord(std::max(base, end)));
    // Barline code 6 with slashes draws only stacked slashes, from y as given rather than base.
    if (slashes && barlineCode == 6) {
        DrawStackedSlashes(c, x, y, StaffStep, height);
        return;
    }
    const TBarlineGlyphs glyphs = BarlineGlyphs(barlineCode);
    if (glyphs.First == 0)
        return;
    DrawBarlineGlyphs(c, glyphs, x, SafeCoord(base));
    // A sign whose First is the Repeated glyph, keeping the alignment, used for every copy.
    const TBarlineGlyphs copy { glyphs.Repeated, 0, glyphs.Repeated, glyphs.Align };
    // Copies no device shows are skipped, whatever the height.
    int64_t top, bottom;
    VisibleModelRows(c, 9 * s, top, bottom);
    const auto copyAt = [&](int64_t at) {
        if (at >= top && at <= bottom)
            DrawBarlineGlyphs(c, copy, x, SafeCoord(at));
    };
    const int64_t magnitude = std::abs(int64_t { height });
    int64_t first, last;
    // Example with step 10 and height 300: last is 290 / 70 - 1 = 3, so copies stand at base-70,
    // base-140 and base-210, and the closing copy at base-220. With height 100, last is 0 and only
    // the closing copy at base-20 is drawn.
    if (height > 0) {
        first = 1;
        last = (magnitude - s) / (7 * s) - 1;
        if (first <= last && ClipSeries(base, -7.0 * s, top, bottom, first, last))
            for (int64_t k = first; k <= last; ++k)
                copyAt(base - 7 * k * s);
        copyAt(base + 8 * s - height);
    } else {
        first = 0;
        last = (magnitude - s) / (7 * s);
        if (first <= last && ClipSeries(base + 7.0 * s, 7.0 * s, top, bottom, first, last))
            for (int64_t k = first; k <= last; ++k)
                copyAt(base + (7 * k + 7) * s);
        copyAt(base - height - 8 * s);
    }
}

// count is half the whole steps in height; the slashes span (count - 1) times 2 steps and d is
// half of what height leaves beyond that. Example: height 100, step 10 give count 5 and d 10, so
// slashes stand at y-10, y-30, y-50, y-70 and y-90. A non-positive step or a height under two
// steps draws nothing.
void DrawStackedSlashes(TDrawContext c, int32_t x, int32_t y, int32_t step, int32_t height)
{
    x = SafeCoord(x);
    y = SafeCoord(y);
    if (step <= 0)
        return;
    c.Align = 0;
    const int64_t a = height / step;
    const int64_t count = a / 2;
    const int64_t d = (height - (count - 1) * 2 * step) / 2;
    int64_t top, bottom;
    VisibleModelRows(c, 4 * int64_t { step }, top, bottom);
    int64_t first = 0, last = count - 1;
    if (count < 1 || !ClipSeries(double(y) - d, -2.0 * step, top, bottom, first, last))
        return;
    for (int64_t i = first; i <= last; ++i) {
        const int64_t at = y - d - i * 2 * step;
        if (at >= top && at <= bottom)
            DrawGlyph(c, x, SafeCoord(at), '/');
    }
}

// Only kinds 2 to 4 with a positive size draw. The start line is a column of barline code 1 up
// from bottomY; the square bracket is a top glyph, pieces every 8 steps and a foot glyph; the
// brace is two mirrored halves drawn by DrawSlurShape.
void DrawSystemBracket(TDrawContext c, const TBarColumn* column, int force, int kind, int32_t size,
    int32_t bottomY, int32_t topY, int32_t x)
{
    bottomY = SafeCoord(bottomY);
    topY = SafeCoord(topY);
    x = SafeCoord(x);
    if (size <= 0 || kind < JoinStartLine || kind > JoinSquareBracket)
        return;
    const TStaffStepGuard stepGuard(StaffStep);
    std::optional<TMusicSizeGuard> musicSize;
    // The guards restore StaffStep and the music size on return.
    if (force == -1 || size != MusicSizeInForce()) {
        StaffStep = size;
        musicSize.emplace(c, size * 8);
    }
    // h is positive when bottomY lies below topY.
    const int64_t h = int64_t { bottomY } - topY;
    const int64_t z = size;
    c.Align = 0;
    // The column uses the column's largest staff size when it has one, else the given size.
    if (kind == JoinStartLine) {
        const int32_t columnSize = column && column->MaxStaffSize > 0 ? column->MaxStaffSize : size;
        DrawGlyphColumn(c, 1, x, bottomY, SafeCoord(h), columnSize, false);
        return;
    }
    // The bracket stands two thirds of a head shift left of x, the reach SystemBracketReach
    // reports for it.
    if (kind == JoinSquareBracket) {
        const int32_t bx = SafeCoord(int64_t { x } - 2 * HeadShift / 3);
        DrawGlyph(c, bx, topY, 194);
        {
            const TClipGuard clip(c, SafeCoord(int64_t { bx } - (1 << 20)), std::min(topY, bottomY),
                SafeCoord(int64_t { x } + (1 << 20)), std::max(topY, bottomY));
            const int64_t piece = 8 * int64_t { StaffStep };
            int64_t top, bottom;
            VisibleModelRows(c, 2 * piece, top, bottom);
            // Pieces go at topY plus whole multiples of 8 steps; one more piece at bottomY stays
            // inside the clip, while the foot glyph, drawn after the clip's scope, is not clipped.
            int64_t first = 1, last = h / piece;
            if (first <= last && ClipSeries(topY, double(piece), top, bottom, first, last))
                for (int64_t k = first; k <= last; ++k)
                    DrawGlyph(c, bx, SafeCoord(topY + k * piece), 'E');
            DrawGlyph(c, bx, bottomY, 'E');
        }
        DrawGlyph(c, bx, bottomY, 'L');
        return;
    }
    // Both halves share the tip, 3 sizes left of x at half the height: the top half starts at topY
    // with thickness 6 sizes, the bottom half at bottomY with -6 sizes, their other points
    // mirrored through h/12 and 6h/10.
    const int32_t tipX = SafeCoord(x - 3 * z);
    const int32_t tipY = SafeCoord(bottomY - h / 2);
    DrawSlurShape(c, SafeCoord(int64_t { x } - HeadShift / 3), SafeCoord(x - 4 * z), SafeCoord(x + 2 * z), tipX, topY,
        SafeCoord(topY + h / 12), SafeCoord(bottomY - 6 * h / 10), tipY, SafeCoord(6 * z));
    DrawSlurShape(c, SafeCoord(int64_t { x } - HeadShift / 3), SafeCoord(x - 4 * z), SafeCoord(x + 2 * z), tipX, bottomY,
        SafeCoord(bottomY - h / 12), SafeCoord(topY + 6 * h / 10), SafeCoord(topY + h / 2), SafeCoord(-6 * z));
}

// Sizes below 1 count as 1. The bracket's head shift is taken at music size 8 times size, as the
// drawing sets it. Example for a brace of size 20: 60 for the tip, 120 / 84 = 1 for the pen, plus
// 1, giving 62. Other kinds reach 0.
int32_t SystemBracketReach(int kind, int32_t size, int32_t glyphWidthBlack)
{
    const int64_t z = std::max(1, size);
    // The drawing sets the staff's music size, whose head shift places the
    // bracket's glyphs; the brace's halves meet at its tip, outlined with a
    // pen of a 42nd of their thickness.
    if (kind == JoinSquareBracket)
        return SafeCoord(2 * int64_t { HeadShiftAt(SafeCoord(8 * z), glyphWidthBlack) } / 3);
    if (kind == JoinBrace)
        return SafeCoord(3 * z + 6 * z / 84 + 1);
    return 0;
}

// The font with the given id is chosen at the step, and a pen a quarter step wide is set; both
// guards restore on return. A non-positive step draws nothing.
void DrawVoltaBracket(TDrawContext c, TBar* bar, int32_t leftX, int32_t step, int fontId, int textIndex,
    int flags, int32_t height, int32_t raise, int32_t y, int32_t rightX)
{
    leftX = SafeCoord(leftX);
    y = SafeCoord(y);
    rightX = SafeCoord(rightX);
    if (step <= 0)
        return;
    const TFontGuard font(c);
    TFontRec chosen, saved;
    SelectTextFont(c, FindFontEntryById(WorkHeader(), fontId), 100, step, 0, chosen, saved);
    const TPenGuard pen(c, step / 4, NotationColour, Qt::SolidLine);
    // The hook is height times 8, or with height 0 the height of "1" in the chosen font; the
    // horizontal line stands that far above base, which is raise times 8 above y.
    const int64_t hook = height != 0 ? int64_t { height } * 8 : ContextTextHeight(c, "1");
    const int32_t base = SafeCoord(int64_t { y } - int64_t { raise } * 8);
    const int32_t line = SafeCoord(base - hook);
    if (flags & 4) {
        ContextMoveTo(c, rightX, line);
        ContextLineTo(c, rightX, base);
    }
    if (flags & 2) {
        ContextMoveTo(c, rightX, line);
        ContextLineTo(c, leftX, line);
    }
    if (flags & 1) {
        ContextMoveTo(c, leftX, line);
        ContextLineTo(c, leftX, base);
    }
    // Example: flags 13 is label 1 with bits 0 and 2, so both end strokes and "1." are drawn but
    // no horizontal line. A label of 3 or more without a bar, or with textIndex out of range,
    // draws empty text.
    const int label = flags / 8;
    std::string text;
    if (label == 1)
        text = "1.";
    else if (label == 2)
        text = "2.";
    else if (label >= 3 && bar && textIndex >= 0 && textIndex < static_cast<int>(bar->TextLines.size()))
        text = bar->TextLines[static_cast<size_t>(textIndex)];
    c.Align = 0;
    DrawTextAligned(c, SafeCoord(int64_t { leftX } + HeadShift / 2), base, text);
}

// A non-positive step or unit draws nothing. A count of 0 or more becomes a row of glyphs two
// units apart, centred between leftX and rightX by the width of its last glyph; a negative count
// draws a filled bar between two strokes.
void DrawMultiBarRest(TDrawContext c, int32_t leftX, int32_t thickness, int32_t unit, int32_t step,
    int32_t count, int32_t y, int32_t rightX)
{
    leftX = SafeCoord(leftX);
    y = SafeCoord(y);
    rightX = SafeCoord(rightX);
    if (step <= 0 || unit <= 0)
        return;
    const int64_t w = int64_t { rightX } - leftX;
    const int64_t s = step;
    c.Align = 0;
    if (count >= 0) {
        // A row longer than this would not fit any page; such counts are
        // shown in the bar form by the sheet's limit.
        constexpr int32_t MaxLongas = 64;
        // Example: count 7 gives one glyph 254, then 227 for the remainder 3, then 183 because 7
        // is odd. Count 0 gives an empty row.
        std::string glyphs(static_cast<size_t>(std::min(count / 4, MaxLongas)), static_cast<char>(254));
        if (count % 4 == 2 || count % 4 == 3)
            glyphs += static_cast<char>(227);
        if (count % 2 != 0)
            glyphs += static_cast<char>(183);
        if (!glyphs.empty()) {
            const int64_t n = static_cast<int64_t>(glyphs.size());
            const int64_t lastWidth = ContextTextWidth(c, glyphs.substr(glyphs.size() - 1));
            // With w 200, unit 20, three glyphs and a last glyph 10 wide, the row starts at leftX
            // + (200 - 80 - 10) / 2 = leftX + 55.
            int64_t at = leftX + (w - (n - 1) * 2 * unit - lastWidth) / 2;
            for (char g : glyphs) {
                const uint8_t glyph = static_cast<uint8_t>(g);
                DrawGlyph(c, SafeCoord(at), SafeCoord(y - (glyph == 183 ? 6 : 4) * s), glyph);
                at += 2 * int64_t { unit };
            }
        }
    } else {
        const int64_t x1 = int64_t { leftX } + unit;
        const int64_t x2 = int64_t { rightX } - unit;
        {
            const TPenGuard pen(c, step / 10, NotationColour, Qt::SolidLine);
            for (int64_t px : { x1, x2 }) {
                ContextMoveTo(c, SafeCoord(px), SafeCoord(y - 2 * s));
                ContextLineTo(c, SafeCoord(px), SafeCoord(y - 6 * s));
            }
        }
        const int32_t barY = SafeCoord(y - 4 * s + thickness / 2);
        FillSlantedBar(c, SafeCoord(x1), barY, NotationColour, thickness, barY, SafeCoord(x2));
    }
    // The number shows the magnitude, so a count of -5 is labelled 5, centred 11 steps above y.
    const int64_t magnitude = std::abs(int64_t { count });
    if (magnitude > 1) {
        c.Align = 1;
        DrawTextAligned(c, SafeCoord(leftX + w / 2), SafeCoord(y - 11 * s), std::to_string(magnitude));
    }
}

// The double line the concept view draws after its line start covers the
// first column's first units, and the columns are clipped at the line
// start: a bar that keeps less room at its start than a new bar keeps would
// have its first note's stem and accidental drawn under the line. The line
// start makes up the difference after the double line; new works keep their
// place.
int32_t ConceptLeadRoom(const TBarColumn& column)
{
    // Two start-spacing values and the end spacing's second count in fixed units; the third start
    // value stretches with the system.
    const TParameterSet& p = ParameterSet();
    const std::array<uint8_t, 3> start = StartBarlineSpacing(p, 0);
    // The spacing takes each value at the largest staff's scale, the end
    // barline's room after it at the bar's start.
    const double scale = column.MaxStaffSize / 20.0;
    // Each value is rounded at the largest staff's scale: MaxStaffSize 30 gives scale 1.5, so a
    // value of 4 becomes 6.
    const auto scaled = [scale](int value) { return static_cast<double>(Round(value * scale)); };
    const double stretch = ViewState.SystemStretch;
    const double wanted = (scaled(start[0]) + scaled(start[1]) + scaled(EndBarlineSpacing(p, 0)[1])) * FixedSpaceUnit
        + scaled(start[2]) * stretch;
    // What column 0 already keeps, in the same terms: room before and after in fixed units, its
    // width stretched.
    const TSpacingSlot lead = column.Spacing.Column(0);
    const double kept = (lead.Before + lead.After) * FixedSpaceUnit + lead.Width * stretch;
    // Clamped at 0, so a column keeping as much as wanted, or more, adds nothing.
    return SafeCoord(std::max<int64_t>(0, Round(wanted - kept)));
}

// Room starts at one staff size, adds 8 sizes for a shown clef, the key width at a section start
// or when every line repeats the key, and 6 sizes for a time signature. Example on a sheet other
// than the concept sheet: size 20 at a section start with clef, key width 50 and a time signature
// gives 20 + 160 + 50 + 120 = 350.
int32_t GetBarContentOffset(const TBarColumn* column, const TSystemDef* sheet)
{
    if (!column)
        return 0;
    // If the column's sheet is null too, the clef counts as shown and neither every-line switch is
    // on.
    if (!sheet)
        sheet = column->Sheet;
    const int64_t z = column->MaxStaffSize;
    int64_t room = z;
    // The sheet keeps no separate line-start switches: "clef at every line
    // start" set to 2 leaves the clef out, key and time always take room.
    const bool clefBit = !sheet || sheet->ClefAtLineStart != 2;
    const bool clefEveryLine = sheet && sheet->ClefAtLineStart == 1;
    const bool keyEveryLine = sheet && sheet->KeyAtLineStart != 0;
    if (clefBit && column->HasClef && (column->SectionStart || clefEveryLine))
        room += 8 * z;
    if (column->SectionStart || keyEveryLine)
        room += column->KeyWidth;
    if (column->HasTimeSignature)
        room += 6 * z;
    // Compared by address, so only the concept sheet object itself adds the lead room.
    if (sheet == &ConceptSystemDef())
        room += ConceptLeadRoom(*column);
    return SafeCoord(room);
}

// A null sheet gives 0, and staves whose voice is outside the voice list are skipped.
int32_t GetMaxBarIndex(const TSystemDef* sheet)
{
    int32_t result = 0;
    if (!sheet)
        return result;
    const int voices = VoiceList().Count();
    for (int i = 0; i < sheet->Staves.Count(); ++i) {
        const TStaffEntry* staff = sheet->Staves.Get(i);
        // Staves without a voice (-1) have no bars to count.
        if (!staff || staff->Voice < 0 || staff->Voice >= voices)
            continue;
        // Starting from 0 keeps the result from going negative when a voice has no bars and its
        // count minus one is -1.
        result = std::max(result, VoiceList().Get(staff->Voice)->Bars.Count() - 1);
    }
    return result;
}

} // namespace mvd
