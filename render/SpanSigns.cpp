/*
 * Draws the span signs of a score: slurs, hairpins, note brackets and line symbols, together with
 * the dashed lines, glyph trails and arrows they are built from. A slur's two Bezier control
 * points come from SlurControlPoints. SlurLift gives a vertical shift that clears obstacles, and
 * the caller hands it to DrawSlur, which adds it to both control points. The curve is then sampled
 * into a polygon or dashed polyline, unless the context takes the two curves directly. Every
 * coordinate passes SafeCoord before drawing. Series of dashes, glyphs and waves are narrowed by
 * ClipSeries2 to the pieces inside the visible model rectangle.
 */
#include "SpanSigns.h"

#include "Delphi.h"
#include "DrawContextGuards.h"
#include "FontTable.h"
#include "ScoreDraw.h"
#include "SignSupport.h"
#include "ViewState.h"
#include "Work.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace mvd {

namespace {

constexpr double Pi = 3.1415; // the program's own constant, kept for equal angles
// Sampled curve points are clamped to plus or minus this value on both axes.
constexpr int32_t CurveLimit = 32000;
// Points 1 to CurveSteps of a curve are taken at t = i / 100.
constexpr int CurveSteps = 100;

// A cubic Bezier in power form, so that a + b t + c t² + d t³ equals the Bernstein form over
// p0..p3; for example p0 = p1 = p2 = 0 and p3 = 1 give a = b = c = 0 and d = 1, that is t³.
struct TCubic {
    double a, b, c, d;
    TCubic(double p0, double p1, double p2, double p3)
        : a(p0)
        , b(3 * p1 - 3 * p0)
        , c(3 * p0 - 6 * p1 + 3 * p2)
        , d(p3 - 3 * p2 + 3 * p1 - p0)
    {
    }
    int At(double t) const
    {
        return static_cast<int>(std::clamp<int64_t>(
            Round(ClampReal(a + b * t + c * t * t + d * t * t * t)), -CurveLimit, CurveLimit));
    }
};

// A zero pair of offsets marks the slur end that has no offset of its own.
bool Both0(int32_t a, int32_t b)
{
    return a == 0 && b == 0;
}

} // namespace

// Returns degrees counter-clockwise with y growing downward: (0,0) to (10,-10) gives atan(10 /
// -10) = -45, negated to 45; a leftward line gives 180, and a vertical one 90 going up or 270
// going down.
double LineSymbolAngle(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    if (x1 == x2)
        return y2 < y1 ? 90 : 270;
    const double a = std::atan((double(y1) - y2) / (double(x1) - x2)) * 180 / Pi;
    return x1 < x2 ? -a : 180 - a;
}

int SignOf(int64_t value)
{
    return value > 0 ? 1 : (value < 0 ? -1 : 0);
}

// Both ends move right by half the head shift. Mode 2 means the start has no offsets, 1 means the
// end has none, and 0 means both have them. With automatic set, the control points lie at a fifth
// of the width from each end, moved by h along the chord's normal. With dx = 400, m = 0 and sdy
// negative, h = -1 x 20 x 1 x 2.5 = -50, so Cx1 = X1 + 80 and Cy1 = y1 - 50. In mode 0 the chord
// term kk x m follows the slope; in the other modes it enters with the opposite sign.
TSlurCurve SlurControlPoints(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const TSlurOffsets& offsets,
    int32_t headShift, int32_t step, bool automatic)
{
    TSlurCurve k;
    k.X1 = SafeCoord(int64_t { x1 } + headShift / 2);
    k.X2 = SafeCoord(int64_t { x2 } + headShift / 2);
    k.Y1 = y1;
    k.Y2 = y2;
    const auto [sdx, sdy, edx, edy] = offsets;
    const int mode = Both0(sdx, sdy) ? 2 : (Both0(edx, edy) ? 1 : 0);
    const auto off = [step](int32_t v) { return int64_t { v } * step / 20; };
    if (automatic) {
        const double dx = double(k.X2) - k.X1;
        const double m = dx == 0 ? 0 : (double(y2) - y1) / dx;
        // When both ends lack offsets, edy is 0, h is 0 and the curve is flat.
        const double h = SignOf(mode == 2 ? edy : sdy) * std::sqrt(std::fabs(dx)) * (std::fabs(m) + 1) * 2.5;
        const double cs = std::sqrt(1 / (1 + m * m));
        const double t1 = h * m * cs;
        const double t2 = h * cs;
        k.Cx1 = RoundTo32(k.X1 + 0.2 * dx - t1);
        k.Cx2 = RoundTo32(k.X2 - 0.2 * dx - t1);
        const double kk = k.Cx1 + t1 - k.X1;
        if (mode == 0) {
            k.Cy1 = RoundTo32(y1 + kk * m + t2);
            k.Cy2 = RoundTo32(y2 - kk * m + t2);
        } else {
            k.Cy1 = RoundTo32(y1 - kk * m + t2);
            k.Cy2 = RoundTo32(y2 + kk * m + t2);
        }
        return k;
    }
    // Offsets are in twentieths of a step: v = 40 at step 50 gives 100. When only one end has
    // offsets, both control points take that end's y and stand at a quarter of the width in from
    // each end.
    const int64_t quarter = (int64_t { k.X2 } - k.X1) / 4;
    if (Both0(sdx, sdy) && !Both0(edx, edy)) {
        k.Cx1 = SafeCoord(k.X1 + quarter);
        k.Cx2 = SafeCoord(k.X2 - quarter);
        k.Cy1 = k.Cy2 = SafeCoord(y2 + off(edy));
    } else if (!Both0(sdx, sdy) && Both0(edx, edy)) {
        k.Cx1 = SafeCoord(k.X1 + quarter);
        k.Cx2 = SafeCoord(k.X2 - quarter);
        k.Cy1 = k.Cy2 = SafeCoord(y1 + off(sdy));
    } else {
        k.Cx1 = SafeCoord(k.X1 + off(sdx));
        k.Cy1 = SafeCoord(y1 + off(sdy));
        k.Cx2 = SafeCoord(k.X2 + off(edx));
        k.Cy2 = SafeCoord(y2 + off(edy));
    }
    return k;
}

// Returns the shift for both control points that keeps the curve at least clearance away from
// every obstacle between 5% and 95% of its width. The shift is negative (upward) for a slur above.
// Each obstacle's t is taken linearly from its x. At t = 0.5 the share is 0.75, so a deficit of 15
// asks for a lift of 20; the largest such lift wins.
int32_t SlurLift(const TSlurCurve& k, std::span<const TSlurObstacle> obstacles, int32_t clearance,
    std::optional<double> notesMiddle)
{
    const double dx = double(k.X2) - k.X1;
    if (dx <= 0)
        return 0;
    // The side the curve bows to: its control points against its chord; a
    // curve without bow lies on the side of the notes its ends stand on.
    const double bow = (double(k.Cy1) + k.Cy2 - k.Y1 - k.Y2) / 2;
    bool above = bow < 0;
    // Without a bow, the side is found from the ends' mean y against notesMiddle, or else against
    // the mean of the obstacles' middles. With neither of these, the slur goes above.
    if (std::fabs(bow) < 1) {
        if (!notesMiddle && !obstacles.empty()) {
            double middles = 0;
            for (const TSlurObstacle& o : obstacles)
                middles += (double(o.Top) + o.Bottom) / 2;
            notesMiddle = middles / static_cast<double>(obstacles.size());
        }
        above = !notesMiddle || (double(k.Y1) + k.Y2) / 2 < *notesMiddle;
    }
    const TCubic oy(k.Y1, k.Cy1, k.Cy2, k.Y2);
    double lift = 0;
    for (const TSlurObstacle& o : obstacles) {
        const double t = (o.X - k.X1) / dx;
        if (t <= 0.05 || t >= 0.95)
            continue;
        // Both control points moved by d move the curve at t by 3t(1-t)d.
        const double share = 3 * t * (1 - t);
        const double y = oy.At(t);
        const double deficit = above ? y - (double(o.Top) - clearance) : (double(o.Bottom) + clearance) - y;
        if (deficit > 0)
            lift = std::max(lift, deficit / share);
    }
    return RoundTo32(above ? -lift : lift);
}

// A slur whose ends share an x draws nothing. A pen of width step / 7 is set only for the solid
// outline. The lift moves both control points, but the end points stay put.
void DrawSlur(TDrawContext c, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t sizePercent,
    const TSlurOffsets& offsets, int32_t headShift, int32_t step, bool dashed, bool metafile, bool output,
    TColour colour, bool automatic, int32_t lift)
{
    x1 = SafeCoord(x1);
    y1 = SafeCoord(y1);
    x2 = SafeCoord(x2);
    y2 = SafeCoord(y2);
    (void)metafile;
    if (x1 == x2)
        return;
    std::optional<TPenGuard> pen;
    if (!dashed)
        pen.emplace(c, step / 7, colour, Qt::SolidLine);
    TSlurCurve k = SlurControlPoints(x1, y1, x2, y2, offsets, headShift, step, automatic);
    k.Cy1 = SafeCoord(int64_t { k.Cy1 } + lift);
    k.Cy2 = SafeCoord(int64_t { k.Cy2 } + lift);
    const auto [sdx, sdy, edx, edy] = offsets;
    // Editing marks are shown only on screen and for manual slurs: circles at the offset handles.
    // The mode bits leave out the circle of an end without offsets.
    if (WorkHeader().ViewSettings.Switches[0] && !output && !ViewState.RenderingOutput && !automatic) {
        const int mode = Both0(sdx, sdy) ? 2 : (Both0(edx, edy) ? 1 : 0);
        const auto off = [step](int32_t v) { return int64_t { v } * step / 20; };
        DrawCurveEnds(c, SafeCoord(k.X1 + off(sdx)), SafeCoord(y1 + off(sdy)), SafeCoord(k.X2 + off(edx)),
            SafeCoord(y2 + off(edy)), mode);
    }
    std::array<QPoint, SlurOutlinePoints> points;
    const TCubic ox(k.X1, k.Cx1, k.Cx2, k.X2), oy(k.Y1, k.Cy1, k.Cy2, k.Y2);
    // points[0] is the start, and points 1..100 are the outer curve at t = 0.01..1.
    points[0] = QPoint(std::clamp(k.X1, -CurveLimit, CurveLimit), std::clamp(k.Y1, -CurveLimit, CurveLimit));
    for (int i = 1; i <= CurveSteps; ++i)
        points[static_cast<size_t>(i)] = QPoint(ox.At(i / 100.0), oy.At(i / 100.0));
    if (dashed) {
        DrawCurvePolyline(c, points, SlurCurvePoints);
        return;
    }
    // The inner curve lies thick lower and g / 5 further in at each control point: g = 40 at 100%
    // gives thick = 20 and a shift of 8.
    const int32_t g = GlyphStep;
    const int64_t thick = int64_t { g / 2 } * sizePercent / 100;
    const TCubic ix(k.X1, double(k.Cx1) - g / 5, double(k.Cx2) + g / 5, k.X2);
    const TCubic iy(k.Y1, double(k.Cy1 + thick), double(k.Cy2 + thick), k.Y2);
    // A PDF page takes the two curves themselves: the same outline as the
    // polygon, in a tenth of the page's content.
    const auto limited = [](double x, double y) {
        return QPointF(std::clamp<double>(x, -CurveLimit, CurveLimit), std::clamp<double>(y, -CurveLimit, CurveLimit));
    };
    const std::array<QPointF, 4> outer = { limited(k.X1, k.Y1), limited(k.Cx1, k.Cy1), limited(k.Cx2, k.Cy2),
        limited(k.X2, k.Y2) };
    const std::array<QPointF, 4> inner = { outer[0], limited(double(k.Cx1) - g / 5, double(k.Cy1 + thick)),
        limited(double(k.Cx2) + g / 5, double(k.Cy2 + thick)), outer[3] };
    if (ContextCurvedOutline(c, outer, inner))
        return;
    // The inner curve is filled backwards from the outline's last slot, t = 0.01 going to
    // SlurOutlinePoints - 1. The polygon thus runs along the outer curve and back along the inner
    // one to the start.
    for (int i = 1; i <= 99; ++i)
        points[static_cast<size_t>(SlurOutlinePoints - i)] = QPoint(ix.At(i / 100.0), iy.At(i / 100.0));
    ContextPolygon(c, points, SlurOutlinePoints);
}

// Cuts the polyline into dashes by arc length: each time the length walked passes HeadShift / 2,
// drawing and skipping swap. A new run starts at the point where the swap happened. Points beyond
// the run's capacity of CurveSteps + 2 are dropped from that run. Fewer than two points draw
// nothing.
void DrawCurvePolyline(TDrawContext c, std::span<const QPoint> points, int count)
{
    count = std::min<int>(count, static_cast<int>(points.size()));
    if (count < 2)
        return;
    const double limit = HeadShift / 2;
    std::array<QPoint, CurveSteps + 2> run;
    int collected = 0;
    bool drawing = true;
    double sum = 0;
    run[static_cast<size_t>(collected++)] = points[0];
    for (int i = 1; i < count; ++i) {
        const QPoint d = points[static_cast<size_t>(i)] - points[static_cast<size_t>(i - 1)];
        sum += std::hypot(double(d.x()), double(d.y()));
        if (collected < static_cast<int>(run.size()))
            run[static_cast<size_t>(collected++)] = points[static_cast<size_t>(i)];
        if (sum > limit) {
            sum = 0;
            if (drawing && collected >= 2)
                ContextPolyline(c, std::span<const QPoint>(run.data(), run.size()), collected);
            drawing = !drawing;
            collected = 0;
            run[static_cast<size_t>(collected++)] = points[static_cast<size_t>(i)];
        }
    }
    if (drawing && collected >= 2)
        ContextPolyline(c, std::span<const QPoint>(run.data(), run.size()), collected);
}

// Flag bit 2 leaves out the circle at the start and bit 1 the one at the end. Each circle has
// radius 20 and its arc starts and ends at its top point.
void DrawCurveEnds(TDrawContext c, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int flags)
{
    constexpr int32_t r = 20;
    const auto circle = [&](int32_t x, int32_t y) {
        ContextArc(c, SafeCoord(int64_t { x } - r), SafeCoord(int64_t { y } - r), SafeCoord(int64_t { x } + r),
            SafeCoord(int64_t { y } + r), x, SafeCoord(int64_t { y } - r), x, SafeCoord(int64_t { y } - r));
    };
    if (!(flags & 2))
        circle(x1, y1);
    if (!(flags & 1))
        circle(x2, y2);
}

// The openings are in fiftieths of a staff step on each side: openingStart 50 puts the two lines
// one StaffStep above and below y1. An opening of 0 makes the lines meet. Both ends move right by
// half the head shift, as a slur's do.
void DrawHairpin(TDrawContext c, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t openingStart,
    int32_t openingEnd, TColour colour)
{
    x1 = SafeCoord(x1);
    y1 = SafeCoord(y1);
    x2 = SafeCoord(x2);
    y2 = SafeCoord(y2);
    const TPenGuard pen(c, HeadShift / 10, colour, Qt::SolidLine);
    const int64_t s = StaffStep;
    const int64_t a = int64_t { openingStart } * s / 50;
    const int64_t b = int64_t { openingEnd } * s / 50;
    const int32_t sx = SafeCoord(int64_t { x1 } + HeadShift / 2);
    const int32_t ex = SafeCoord(int64_t { x2 } + HeadShift / 2);
    DrawLine(c, sx, SafeCoord(y1 - a), ex, SafeCoord(y2 - b));
    DrawLine(c, sx, SafeCoord(y1 + a), ex, SafeCoord(y2 + b));
}

// Style 1 takes a pen of six tenths of a step, and the others three tenths. Hooks run vertically
// from each end, down or up by their length.
void DrawNoteBracket(TDrawContext c, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t startHook,
    int32_t endHook, bool startHookDown, bool endHookDown, int textPlace, int style, const std::string& text,
    int fontId, TColour colour, int32_t sizePercent)
{
    x1 = SafeCoord(x1);
    y1 = SafeCoord(y1);
    x2 = SafeCoord(x2);
    y2 = SafeCoord(y2);
    if (x1 == x2)
        return;
    const int64_t s = StaffStep;
    const int32_t h = HeadShift;
    const TFontGuard font(c);
    const TPenGuard pen(c, SafeCoord(style == 1 ? s * 6 / 10 : s * 3 / 10), colour, Qt::SolidLine);
    // Style 3 shows the text alone, as a tuplet number over a beamed group.
    const bool lines = style != BracketTextOnly;
    if (lines)
        DrawLine(c, x1, SafeCoord(startHookDown ? int64_t { y1 } + startHook : int64_t { y1 } - startHook), x1, y1);

    // The text font is chosen only when there is text, so that its width and height below are
    // measured in it.
    if (!text.empty()) {
        TFontRec chosen, saved;
        SelectTextFont(c, FindFontEntryById(WorkHeader(), fontId), sizePercent, StaffStep, 0, chosen, saved);
    }
    const auto piece = [&](int32_t ax, int32_t ay, int32_t bx, int32_t by) {
        if (style == 2)
            DrawDashedLine(c, ax, ay, bx, by, h / 4, h / 4, colour);
        else
            DrawLine(c, ax, ay, bx, by);
    };
    // Place 3 cuts a gap of text width plus one head shift, centred in the line. With x1 = 0, x2 =
    // 1000, w = 200 and h = 40, gx = 380 and ge = 620, so pieces run 0..380 and 620..1000. The y
    // of each gap end follows the line's slope.
    if (lines && textPlace == 3 && !text.empty()) {
        const int64_t w = ContextTextWidth(c, text);
        const int64_t span = int64_t { x2 } - x1;
        const int64_t gx = x1 + (span - w - h) / 2;
        const int64_t ge = gx + w + h;
        const double slope = (double(y2) - y1) / double(span);
        const auto yAt = [&](int64_t px) { return RoundTo32(y1 + (double(px) - x1) * slope); };
        // A text wider than the bracket puts the gap beyond the line's ends;
        // a piece that would run backwards is left out.
        if ((gx - x1) * SignOf(span) >= 0)
            piece(x1, y1, SafeCoord(gx), yAt(gx));
        if ((int64_t { x2 } - ge) * SignOf(span) >= 0)
            piece(SafeCoord(ge), yAt(ge), x2, y2);
    } else if (lines) {
        piece(x1, y1, x2, y2);
    }
    if (lines)
        DrawLine(c, x2, y2, x2, SafeCoord(endHookDown ? int64_t { y2 } + endHook : int64_t { y2 } - endHook));

    // Text-only style 3 still reaches the text. Any place outside 1..3 draws no text.
    if (text.empty() || textPlace < 1 || textPlace > 3)
        return;
    const int32_t cx = SafeCoord(int64_t { x1 } + (int64_t { x2 } - x1) / 2);
    const int64_t my = (int64_t { y1 } + y2) / 2;
    const int64_t one = ContextTextHeight(c, "1");
    c.Align = 1;
    // Place 1 stands one step above the middle, and place 2 one digit height below it. Place 3 is
    // padded with spaces and sits in the line's gap.
    if (textPlace == 1)
        DrawTextAligned(c, cx, SafeCoord(my - s), text);
    else if (textPlace == 2)
        DrawTextAligned(c, cx, SafeCoord(my + one), text);
    else
        DrawTextAligned(c, cx, SafeCoord(my + one / 2 - s), " " + text + " ");
}

// A negative colour draws nothing. Ends are swapped so the series runs left to right. A zero
// period or zero length draws a solid line. With length 100, dash 10 and gap 10, pieces = 10 and
// last = 4, so dashes start at 0, 20, ..., 80 and the last one ends at 90. Each dash and gap is
// rounded on each axis, so that rounding adds up along the line.
void DrawDashedLine(TDrawContext c, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t dash, int32_t gap,
    TColour colour)
{
    x1 = SafeCoord(x1);
    y1 = SafeCoord(y1);
    x2 = SafeCoord(x2);
    y2 = SafeCoord(y2);
    if (static_cast<int32_t>(colour) < 0)
        return;
    if (x2 < x1) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    const TPenGuard pen(c, HeadShift / 8, colour, Qt::SolidLine);
    const double dx = double(x2) - x1;
    const double dy = double(y2) - y1;
    const double length = std::hypot(dx, dy);
    const int64_t period = int64_t { dash } + gap;
    const int64_t pieces = period > 0 ? static_cast<int64_t>(length) * 2 / period : 0;
    if (period <= 0 || length == 0) {
        DrawLine(c, x1, y1, x2, y2);
        return;
    }
    const double ux = dx / length, uy = dy / length;
    const int64_t dashX = Round(ux * dash), dashY = Round(uy * dash);
    const int64_t gapX = Round(ux * gap), gapY = Round(uy * gap);
    // Pair j of a dash and a gap starts at j x (dash + gap) from the start;
    // pairs no device shows are skipped.
    int64_t first = 0, last = (pieces - 1) / 2;
    const TModelRect visible = VisibleModelRect(c, std::abs(int64_t { dash }) + 1);
    // ClipSeries2 narrows first and last to the pairs near the visible rectangle; when it returns
    // false, nothing of the series is shown.
    if (!ClipSeries2(x1, y1, double(dashX + gapX), double(dashY + gapY), visible, first, last))
        return;
    for (int64_t j = first; j <= last; ++j) {
        const int64_t px = x1 + j * (dashX + gapX);
        const int64_t py = y1 + j * (dashY + gapY);
        DrawLine(c, SafeCoord(px), SafeCoord(py), SafeCoord(px + dashX), SafeCoord(py + dashY));
    }
}

// Draws the glyph '/' at the start and then every spacing along the line, with the font in the
// given colour. Length 100 and spacing 20 give glyphs at 0, 20, ..., 100. The start glyph is drawn
// even for zero length or spacing.
void DrawGlyphTrail(TDrawContext c, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t spacing,
    TColour colour)
{
    x1 = SafeCoord(x1);
    y1 = SafeCoord(y1);
    x2 = SafeCoord(x2);
    y2 = SafeCoord(y2);
    {
        TCanvasFont f = c.Canvas->Font();
        f.Colour = colour;
        c.Canvas->SetFont(f);
    }
    const TMusicSizeGuard size(c, -MusicFont.Size * 6 / 10);
    if (x2 < x1) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    c.Align = 0;
    DrawGlyph(c, x1, y1, '/');
    const double dx = double(x2) - x1;
    const double dy = double(y2) - y1;
    const double length = std::hypot(dx, dy);
    if (spacing <= 0 || length == 0)
        return;
    int64_t first = 1, last = static_cast<int64_t>(length) / spacing;
    const TModelRect visible = VisibleModelRect(c, -MusicFont.Size);
    if (!ClipSeries2(x1, y1, dx * spacing / length, dy * spacing / length, visible, first, last))
        return;
    for (int64_t i = first; i <= last; ++i) {
        const double t = double(i) * spacing / length;
        DrawGlyph(c, RoundTo32(x1 + dx * t), RoundTo32(y1 + dy * t), '/');
    }
}

// The style word holds the line style in its high byte and the start sign in its low byte: 515
// gives style 2 and sign 3. Styles 0, 1, 2, 4 and 5 are lines with downward hooks where an end
// kind is 2. Styles 6 and 8 are filled rectangles whose top lies 1.5 or 2.5 steps above y1. Style
// 3 is a run of '~' glyphs turned to the line's angle. End kind 1 adds an arrow.
void DrawLineSymbol(TDrawContext c, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t sizePercent,
    int32_t headShift, int32_t step, int styleWord, int startEnd, int endEnd, TColour colour)
{
    x1 = SafeCoord(x1);
    y1 = SafeCoord(y1);
    x2 = SafeCoord(x2);
    y2 = SafeCoord(y2);
    const int style = styleWord / 256;
    const int sign = styleWord % 256;
    const int64_t s = step;
    const int32_t h = headShift;
    c.Align = 0;
    if (style == 0 || style == 1 || style == 2 || style == 4 || style == 5) {
        const TPenGuard pen(c, SafeCoord(style == 1 ? s / 2 : s / 5), colour, Qt::SolidLine);
        const int32_t hook = SafeCoord(int64_t { sizePercent } * s * 4 / 100);
        const auto hookAt = [&](int32_t x, int32_t y, int32_t length) {
            const int32_t to = SafeCoord(int64_t { y } + length);
            if (style == 2 || style == 5)
                DrawDashedLine(c, x, y, x, to, style == 2 ? h / 4 : h / 2, style == 2 ? h / 2 : 5 * h, colour);
            else if (style == 4)
                DrawGlyphTrail(c, x, y, x, to, h / 2, colour);
            else
                DrawLine(c, x, y, x, to);
        };
        if (style == 2 || style == 5)
            DrawDashedLine(c, x1, y1, x2, y2, style == 2 ? h / 4 : h / 2, style == 2 ? h / 2 : 5 * h, colour);
        else if (style == 4)
            DrawGlyphTrail(c, x1, y1, x2, y2, h / 2, colour);
        else
            DrawLine(c, x1, y1, x2, y2);
        // Styles 0 and 1 take hooks of three steps, and the others sizePercent x 4 / 100 steps.
        const int32_t hookLength = (style == 0 || style == 1) ? SafeCoord(3 * s) : hook;
        if (startEnd == 2)
            hookAt(x1, y1, hookLength);
        if (endEnd == 2)
            hookAt(x2, y2, hookLength);
    } else if (style == 6 || style == 8) {
        const TPenGuard pen(c, SafeCoord(s / 5), colour, Qt::SolidLine);
        const TBrushGuard brush(c, colour, Qt::SolidPattern);
        ContextRectangle(c, x1, SafeCoord(y1 - (style == 6 ? 3 * s / 2 : 5 * s / 2)), x2, y2);
    } else if (style == 3) {
        const double angle = LineSymbolAngle(x1, y1, x2, y2);
        const int32_t wave = ContextTextWidth(c, "~");
        const double length = std::hypot(double(x2) - x1, double(y2) - y1);
        if (wave > 0) {
            // The run starts at its first glyph on the device and ends at
            // its last one there.
            const double r = angle * Pi / 180;
            const double ux = std::cos(r) * wave, uy = -std::sin(r) * wave;
            // Round(length / wave) glyphs fill the line, and ClipSeries2 keeps the visible ones.
            // The run is drawn from the first kept glyph, with the angle times ten handed to the
            // size guard.
            int64_t first = 0, last = Round(length / wave) - 1;
            const TModelRect visible = VisibleModelRect(c, 2 * int64_t { wave } - MusicFont.Size);
            if (last >= 0 && ClipSeries2(x1, y1, ux, uy, visible, first, last)) {
                const TMusicSizeGuard turned(c, -MusicFont.Size, static_cast<int32_t>(Round(angle * 10)));
                DrawTextAligned(c, RoundTo32(x1 + first * ux), RoundTo32(y1 + first * uy),
                    std::string(static_cast<size_t>(last - first + 1), '~'));
            }
        }
    }

    static constexpr std::array<uint8_t, 11> StartSigns = { 0, 164, 168, 169, 170, 171, 172, 173, 166, 165, 162 };
    if (sign >= 1 && sign <= 10) {
        // Signs 1, 8 and 9 stand at y1; the others stand 56 units lower at 100% size. Every sign
        // is drawn with alignment 2 at the line's start.
        const int32_t sy = (sign == 1 || sign == 8 || sign == 9)
            ? y1
            : SafeCoord(int64_t { y1 } + 56 * int64_t { sizePercent } / 100);
        TDrawContext right = c;
        right.Align = 2;
        DrawGlyph(right, x1, sy, StartSigns[static_cast<size_t>(sign)]);
    }
    if (startEnd == 1 || endEnd == 1) {
        const int angle = static_cast<int>(Round(LineSymbolAngle(x1, y1, x2, y2)));
        // The start arrow points back along the line, at the angle plus 180.
        if (startEnd == 1)
            DrawArrow(c, x1, y1, angle + 180, 0, style, colour);
        if (endEnd == 1)
            DrawArrow(c, x2, y2, angle, 0, style, colour);
    }
}

// The head's tip stands length along the angle from (x, y). Its base lies g further back, with a
// half-width of g / 3, and g is 1.5 head shifts for style 1. With h = 40, length 0 and angle 0,
// the tip is at x, the base at x - 40 and the half-width 13. Styles 0 to 2 also draw a shaft to
// half a head shift short of the tip. With length 0 that shaft lies behind the tip, inside the
// head. Other styles draw the head alone.
void DrawArrow(TDrawContext c, int32_t x, int32_t y, int angle, int32_t length, int style, TColour colour)
{
    x = SafeCoord(x);
    y = SafeCoord(y);
    const double a = -double(angle) * Pi / 180;
    const int32_t h = HeadShift;
    const double g = style == 1 ? 3 * h / 2 : h;
    const double ca = std::cos(a), sa = std::sin(a);
    const double shaft = double(length) - h / 2;
    const int32_t ex = RoundTo32(x + ca * shaft);
    const int32_t ey = RoundTo32(y + sa * shaft);
    if (style == 0) {
        DrawLine(c, x, y, ex, ey);
    } else if (style == 1) {
        const TPenGuard pen(c, StaffStep / 2, colour, Qt::SolidLine);
        DrawLine(c, x, y, ex, ey);
    } else if (style == 2) {
        DrawDashedLine(c, x, y, ex, ey, h / 2, h / 2, colour);
    }
    const double bx = x + ca * (length - g);
    const double by = y + sa * (length - g);
    const double ox = Round(sa * g / 3);
    const double oy = Round(ca * g / 3);
    const std::array<QPoint, 3> head = {
        QPoint(RoundTo32(x + ca * length), RoundTo32(y + sa * length)),
        QPoint(RoundTo32(Round(bx) - ox), RoundTo32(Round(by) + oy)),
        QPoint(RoundTo32(Round(bx) + ox), RoundTo32(Round(by) - oy)),
    };
    const TBrushGuard brush(c, colour, Qt::SolidPattern);
    const TPenGuard pen(c, 0, colour, Qt::SolidLine);
    ContextPolygon(c, head, static_cast<int>(head.size()));
}

} // namespace mvd
