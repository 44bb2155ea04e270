// Signs that run from one point to another: slurs and ties, hairpins, note
// brackets with their text, line symbols with their styles, start signs,
// hooks and arrowheads, and arrows.
#pragma once

#include "Canvas.h"
#include "DrawContext.h"

#include <QPoint>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace mvd {

// Support-point offsets of a slur in 1/20 staff step: start dx, start dy,
// end dx, end dy.
using TSlurOffsets = std::array<int32_t, 4>;

inline constexpr int SlurOutlinePoints = 200;
inline constexpr int SlurCurvePoints = 101;

// The control points a slur's curve takes (ends already moved by half a
// head).
struct TSlurCurve {
    int32_t X1 = 0, Y1 = 0, Cx1 = 0, Cy1 = 0, Cx2 = 0, Cy2 = 0, X2 = 0, Y2 = 0;
};
TSlurCurve SlurControlPoints(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const TSlurOffsets& offsets,
    int32_t headShift, int32_t step, bool automatic);

// A head with its stem between a slur's ends: its middle x and the y of
// its highest and lowest ink.
struct TSlurObstacle {
    int32_t X = 0;
    int32_t Top = 0;
    int32_t Bottom = 0;
};
// How far both control points of the curve must move, to the side the
// curve bows to (negative: up), so that the curve passes every obstacle
// strictly between its ends at least `clearance` away; 0 when it does. A
// curve without bow goes to the side away from the notes: from the middle
// y of their ink (`notesMiddle`, by default that of the obstacles).
int32_t SlurLift(const TSlurCurve& k, std::span<const TSlurObstacle> obstacles, int32_t clearance,
    std::optional<double> notesMiddle = std::nullopt);

// Support points are drawn when the work shows them, the slur is not
// automatic and output is clear (set for printing and for slurs not being
// edited). `lift` moves both control points (see SlurLift).
void DrawSlur(TDrawContext c, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t sizePercent,
    const TSlurOffsets& offsets, int32_t headShift, int32_t step, bool dashed, bool metafile, bool output,
    TColour colour, bool automatic, int32_t lift = 0);
// The first count points as a polyline dashed along its length.
void DrawCurvePolyline(TDrawContext c, std::span<const QPoint> points, int count);
// flags bit 1 leaves out the first circle, bit 0 the second.
void DrawCurveEnds(TDrawContext c, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int flags);
int SignOf(int64_t value);
// Openings in fiftieths of a staff step on each side of the line.
void DrawHairpin(TDrawContext c, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t openingStart,
    int32_t openingEnd, TColour colour);
// textPlace 1 above, 2 below, 3 in a gap of the line; style 1 bold, 2 dashed,
// BracketTextOnly the text without line or hooks.
constexpr int BracketTextOnly = 3;
void DrawNoteBracket(TDrawContext c, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t startHook,
    int32_t endHook, bool startHookDown, bool endHookDown, int textPlace, int style, const std::string& text,
    int fontId, TColour colour, int32_t sizePercent);
// A colour with its top bit set draws nothing; dash + gap of 0 or less
// draws the line solid.
void DrawDashedLine(TDrawContext c, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t dash, int32_t gap,
    TColour colour);
// Leaves the canvas font in colour.
void DrawGlyphTrail(TDrawContext c, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t spacing,
    TColour colour);
// styleWord = line style x 256 + start sign; ends 0 nothing, 1 arrowhead,
// 2 hook.
void DrawLineSymbol(TDrawContext c, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t sizePercent,
    int32_t headShift, int32_t step, int styleWord, int startEnd, int endEnd, TColour colour);
// The direction of a line in degrees counter-clockwise (90 upward), as the
// wavy line turns its glyphs and arrowheads point.
double LineSymbolAngle(int32_t x1, int32_t y1, int32_t x2, int32_t y2);

// angle in degrees counter-clockwise; style 0 current pen, 1 bold, 2 dashed.
void DrawArrow(TDrawContext c, int32_t x, int32_t y, int angle, int32_t length, int style, TColour colour);

} // namespace mvd
