/*
 * Holds the score-drawing state shared by every call here: staff and glyph steps, head shifts,
 * measured glyph widths, the music font, the current text font and the notation colour.
 * BeginScoreDraw sets the zoom and the standard music height, measures two glyphs on the canvas
 * and derives the head shifts from them. SetMusicFontSize and RestoreMusicFontSize move the same
 * state to another height and back. SelectTextFont scales a work's font-table entry onto the
 * canvas, and ResetScoreDrawState puts each global back to its start-up value.
 */
#include "ScoreDraw.h"

#include "Delphi.h"
#include "DrawContext.h"
#include "TextCodec.h"
#include "Work.h"

#include <algorithm>
#include <iterator>

namespace mvd {

namespace {

constexpr int32_t StandardStep = 20;
constexpr int32_t StandardMusicHeight = 160;
constexpr int32_t StartHeadShift = 45;
constexpr int32_t StartWideHeadShift = 50;
constexpr uint8_t BlackHead = 207;
constexpr uint8_t BrevisHead = 116;

// The measures that give the start-up head shifts at the standard height.
constexpr int32_t StartGlyphWidthBlack = StartHeadShift * 1000 / StandardMusicHeight;
// Integer division gives 281 and 312, so HeadShiftAt at height 160 gives 44 and 49 back, not
// exactly 45 and 50.
constexpr int32_t StartGlyphWidthBrevis = StartWideHeadShift * 1000 / StandardMusicHeight;

constexpr int32_t FixedHeightMode = 20;
constexpr int32_t ItalicMode = 1;
constexpr int32_t BoldMode = 2;
constexpr int32_t MaxStoredSize = 255;

// HeadShift goes through HeadShiftAt and so is never below 1; WideHeadShift has no such floor.
void SetHeadShifts(int32_t size)
{
    HeadShift = HeadShiftAt(size);
    WideHeadShift = GlyphWidthBrevis * size / 1000;
}

void SetMusicHeight(int32_t size)
{
    // At the standard height of 160 this gives 20, the same as StandardStep.
    GlyphStep = size / 8;
    MusicFont.Size = -size;
}

TFontRec DefaultMusicFont()
{
    TFontRec font;
    // Built from the ASCII literal: this runs during static initialisation.
    font.Name.assign(std::begin(BuiltInMusicFontName), std::end(BuiltInMusicFontName) - 1);
    font.Size = -StandardMusicHeight;
    return font;
}

// A work without that entry (or without any) falls back to its first entry,
// then to a 12-point Arial, rather than reading past the table.
TFontRec FontTableEntry(int index)
{
    const auto& table = WorkHeader().FontTable;
    if (table.empty()) {
        TFontRec font;
        font.Name = "Arial";
        font.Size = -12;
        return font;
    }
    // A negative index reads entry 0, the same as an index past the end.
    const size_t i = static_cast<size_t>(std::max(index, 0));
    return table[i < table.size() ? i : 0].Font;
}

int32_t ScaledTextHeight(int32_t stored, int32_t percent, int32_t step, int32_t mode)
{
    // Modes of 20 or more are a fixed height that ignores the stored size, the percent and the
    // step.
    if (mode >= FixedHeightMode)
        return -mode;
    const double clamped = std::clamp(stored, -MaxStoredSize, MaxStoredSize);
    // In reals throughout: a step or percent from damaged data must not
    // overflow before the clamp.
    const double height = clamped * (step * 8.0 / 20.0) * percent / 100.0;
    return static_cast<int32_t>(Round(std::clamp(height, double(INT32_MIN), double(INT32_MAX))));
}

} // namespace

int32_t StaffStep = StandardStep;
int32_t GlyphStep = StandardStep;
int32_t HeadShift = StartHeadShift;
int32_t WideHeadShift = StartWideHeadShift;
int32_t GlyphWidthBlack = StartGlyphWidthBlack;
int32_t GlyphWidthBrevis = StartGlyphWidthBrevis;

// A head shift of 0 would let stems and heads collapse onto each other.
int32_t HeadShiftAt(int32_t musicHeight, int32_t glyphWidthBlack)
{
    // The product is taken in 64 bits so that a large height or width cannot overflow before the
    // division.
    return static_cast<int32_t>(std::max<int64_t>(int64_t { glyphWidthBlack } * musicHeight / 1000, 1));
}

int32_t MeasureGlyphWidthBlack()
{
    // Measures from the font name alone, without drawing on a canvas, unlike the context measures
    // in BeginScoreDraw.
    return GlyphCentreOffsetUnpainted(MusicFont.Name, BlackHead);
}
TFontRec MusicFont = DefaultMusicFont();
TFontRec CurrentTextFont;
TColour NotationColour = 0;

void ResetScoreDrawState()
{
    StaffStep = StandardStep;
    GlyphStep = StandardStep;
    HeadShift = StartHeadShift;
    WideHeadShift = StartWideHeadShift;
    GlyphWidthBlack = StartGlyphWidthBlack;
    GlyphWidthBrevis = StartGlyphWidthBrevis;
    MusicFont = DefaultMusicFont();
    CurrentTextFont = TFontRec {};
    NotationColour = 0;
}

void BeginScoreDraw(TDrawContext& c, int32_t divisor, int32_t multiplier)
{
    SetContextZoom(c, divisor, multiplier);
    MusicFont.Size = -StandardMusicHeight;
    StaffStep = StandardStep;

    TCanvas& canvas = *c.Canvas;
    const QString name = ToQString(MusicFont.Name);
    canvas.SetMusicFontName(name);
    TCanvasFont font = canvas.Font();
    font.Name = name;
    font.Height = -StandardMusicHeight;
    font.Colour = NotationColour;
    canvas.SetFont(font);

    // The canvas font must already be the music font at the standard height, so the widths are
    // measured in that font.
    GlyphWidthBlack = GetGlyphCentreOffset(c, BlackHead);
    GlyphWidthBrevis = GetGlyphCentreOffset(c, BrevisHead);
    SetHeadShifts(StandardMusicHeight);

    // A model width: rectangles and ellipses scale it when they draw.
    canvas.Pen.Width = StaffStep / 5;
    canvas.Pen.Style = Qt::SolidLine;
    canvas.Brush.Colour = NotationColour;
    SetTextAlignMode(c, 0);
}

void EndScoreDraw(TDrawContext&)
{
}

// The old canvas font goes into saved first, so the caller can restore it after drawing glyphs.
void SelectMusicFont(TDrawContext c, TFontRec& saved)
{
    SaveFont(c, saved);
    c.Canvas->SetFontHeight(MusicFont.Size);
    c.Canvas->SetFontName(ToQString(MusicFont.Name));
}

void SetMusicFontSize(TDrawContext c, int32_t size, int32_t angle, TFontRec& saved)
{
    TCanvas& canvas = *c.Canvas;
    // Records the canvas font from before the change, for RestoreMusicFontSize to put back.
    saved.Name = FromQString(canvas.Font().Name);
    saved.Size = canvas.Font().Height;
    SetMusicHeight(size);
    TCanvasFont font = canvas.Font();
    font.Height = -size;
    font.Name = ToQString(MusicFont.Name);
    font.Escapement = angle;
    canvas.SetFont(font);
    SetHeadShifts(size);
}

void RestoreMusicFontSize(TDrawContext c, int32_t size, const TFontRec& saved)
{
    TCanvas& canvas = *c.Canvas;
    // The size passed in is the music height to return to; the canvas gets the saved text font
    // back with no escapement.
    SetMusicHeight(size);
    TCanvasFont font = canvas.Font();
    font.Height = saved.Size;
    font.Name = ToQString(saved.Name);
    font.Escapement = 0;
    canvas.SetFont(font);
    SetHeadShifts(size);
}

TFontRec ScaledTextFont(int index, int32_t percent, int32_t step, int32_t mode)
{
    TFontRec font = FontTableEntry(index);
    font.Size = ScaledTextHeight(font.Size, percent, step, mode);
    // Only modes 1 and 2 add a style. A fixed-height mode keeps the entry's own styles.
    if (mode == ItalicMode)
        font.Italic = FontStyleOn;
    if (mode == BoldMode)
        font.Bold = FontStyleOn;
    return font;
}

void SelectTextFont(
    TDrawContext c, int index, int32_t percent, int32_t step, int32_t mode, TFontRec& chosen, TFontRec& saved)
{
    const TFontRec font = ScaledTextFont(index, percent, step, mode);
    // The same scaled font is kept globally and handed to the caller. The canvas keeps its other
    // font fields, such as colour.
    CurrentTextFont = font;
    chosen = font;

    SaveFont(c, saved);
    TCanvasFont canvasFont = c.Canvas->Font();
    canvasFont.Height = font.Size;
    canvasFont.Italic = font.Italic != 0;
    canvasFont.Underline = font.Underline != 0;
    canvasFont.Bold = font.Bold != 0;
    canvasFont.Name = ToQString(font.Name);
    c.Canvas->SetFont(canvasFont);
}

} // namespace mvd
