// Drawing in model units (1/8 point) on any paint device: every primitive maps
// model values to device pixels as value x Multiplier div Divisor at the
// moment it draws, so one drawing routine serves screen, printer, PDF and
// metafile alike. The painter itself is never transformed.
#pragma once

#include "Canvas.h"

#include <QPoint>
#include <QRect>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace mvd {

struct TFontRec;

// A plain value: drawing routines take it by value, so a routine that changes
// the alignment or zoom of its copy leaves its caller's context untouched.
struct TDrawContext {
    TCanvas* Canvas = nullptr; // not owned
    uint8_t Align = 0; // DrawTextAligned: 0 left, 1 centre, 2 right
    int32_t Reserved = 0;
    int32_t Divisor = 1;
    int32_t Multiplier = 1;
};

struct TSavedPen {
    int32_t Width = 0; // as the canvas held it
    TColour Colour = 0;
    Qt::PenStyle Style = Qt::SolidLine;
};

struct TSavedBrush {
    TColour Colour = 0;
    Qt::BrushStyle Style = Qt::SolidPattern;
};

// Device coordinates of lines are clamped vertically to this range.
inline constexpr int32_t LineYLimit = 32768;

// value x Multiplier div Divisor, formed in 64 bits and clamped to 32 bits.
int32_t ScaleToDevice(const TDrawContext& c, int64_t value);
// value / Divisor x Multiplier rounded half to even, clamped to 32 bits: the
// mapping of ContextMoveTo and ContextLineTo.
int32_t ScaleToDeviceRounded(const TDrawContext& c, int64_t value);

void InitDrawContext(TDrawContext& c, TCanvas* canvas, int32_t divisor, int32_t multiplier);
void DoneDrawContext(TDrawContext& c);
void SetContextZoom(TDrawContext& c, int32_t divisor, int32_t multiplier);
void SetTextAlignMode(TDrawContext& c, uint8_t align);

void ContextMoveTo(TDrawContext c, int32_t x, int32_t y);
void ContextLineTo(TDrawContext c, int32_t x, int32_t y);
// An upright or level line in the pen's colour, dotted as a dotted pen
// dots it (a pixel every third one from its start), whatever part of it
// the painter's clip lets through; the pen stays at its start.
void ContextDottedLine(TDrawContext c, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// Only the first count points are drawn; count greater than points.size()
// throws std::out_of_range.
void ContextPolyline(TDrawContext c, std::span<const QPoint> points, int count);
void ContextPolygon(TDrawContext c, std::span<const QPoint> points, int count);
// The shape between two cubic curves of the same ends (control points in
// model units: the outer curve from start to end, the inner one likewise),
// outlined with the pen and filled with the brush, on devices that keep
// curves (PDF pages and printers). False, with nothing drawn, elsewhere:
// there the caller draws the curves as a polygon.
bool ContextCurvedOutline(TDrawContext c, std::span<const QPointF, 4> outer, std::span<const QPointF, 4> inner);
void ContextRectangle(TDrawContext c, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void ContextEllipse(TDrawContext c, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// Counter-clockwise from the ray toward (x3, y3) to the ray toward (x4, y4).
void ContextArc(TDrawContext c, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3,
    int32_t x4, int32_t y4);
void ContextFillRect(TDrawContext c, int32_t left, int32_t top, int32_t right, int32_t bottom);

// The 200 outline points of the crescent (model units) that DrawSlurShape
// fills: the outer curve at 0..100, the inner one backwards at 101..199.
inline constexpr int SlurShapePoints = 200;
void SlurShapeOutline(int32_t x0, int32_t x1, int32_t x2, int32_t x3, int32_t y0, int32_t y1, int32_t y2,
    int32_t y3, int32_t thickness, std::span<QPoint, SlurShapePoints> out);
void DrawSlurShape(TDrawContext c, int32_t x0, int32_t x1, int32_t x2, int32_t x3, int32_t y0, int32_t y1,
    int32_t y2, int32_t y3, int32_t thickness);

// codes are music codes when the canvas font is a music font, Windows-1252
// text otherwise; y is the baseline.
void DrawTextAligned(TDrawContext c, int32_t x, int32_t y, std::string_view codes);
// The same text at each point, in order, as DrawTextAligned draws it there;
// an image gets them as one glyph run (staff lines and stems are long rows
// of one glyph).
void DrawTextAtPoints(TDrawContext c, std::span<const QPoint> points, std::string_view codes);
// Pieces of one glyph made of full-width horizontal strokes (staff lines),
// at points on one row. An image gets the glyph stretched over each group
// of pieces that overlap or touch: anti-aliased strokes drawn twice where
// pieces overlap would show as darker dashes. With strokesAsLines a vector
// device (PDF, metafile, printer) gets each stroke of the glyph as one
// filled box over each group, as thick as the glyph draws it; otherwise
// other devices get DrawTextAtPoints.
void DrawJoinedPieces(TDrawContext c, std::span<const QPoint> points, std::string_view code,
    bool strokesAsLines = false);
int32_t ContextTextWidth(TDrawContext c, std::string_view text);
int32_t ContextTextHeight(TDrawContext c, std::string_view text);
int32_t TextWidthWithFont(TDrawContext c, const TFontRec& font, std::string_view text);
// The width of a text in a text font without a canvas to draw on, measured
// as a screen measures it: what the spacing of a bar knows of its syllables.
int32_t TextWidthUnpainted(const TFontRec& font, std::string_view text);
int32_t TextHeightWithFont(TDrawContext c, const TFontRec& font, std::string_view text);
// Width of the glyph less half the width of '|', in thousandths of the font
// height.
int32_t GetGlyphCentreOffset(TDrawContext c, uint8_t code);
// The same of the music font named (its name from the work), without a
// canvas to draw on.
int32_t GlyphCentreOffsetUnpainted(const std::string& musicFontName, uint8_t code);

TSavedPen SetContextPen(TDrawContext c, int32_t width, TColour colour, Qt::PenStyle style);
void RestoreContextPen(TDrawContext c, const TSavedPen& saved);
TSavedBrush SetContextBrush(TDrawContext c, TColour colour, Qt::BrushStyle style);
void RestoreContextBrush(TDrawContext c, const TSavedBrush& saved);
void SaveFont(TDrawContext c, TFontRec& font);
void RestoreFont(TDrawContext c, const TFontRec& font);
// The parts are not masked: out-of-range parts carry into the next one.
TColour MakeRGB(int32_t red, int32_t green, int32_t blue);

// Returns the clip in force before (device pixels; the whole device when
// there is none) and narrows the clip to the scaled rectangle until the
// matching EndContextClip. Pairs nest.
QRect BeginContextClip(TDrawContext c, int32_t left, int32_t top, int32_t right, int32_t bottom);
void EndContextClip(TDrawContext c);

} // namespace mvd
