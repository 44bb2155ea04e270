// Slurs, hairpins, note brackets, dashed lines, line symbols and arrows on
// the recording device at 1:1.
#include "SpanSigns.h"

#include "SignFixture.h"

#include <QBuffer>
#include <QPdfWriter>

#include <cmath>

namespace mvd {
namespace {

using test::Code;
using test::TGlyphAt;

// Gives these tests their own suite name over the shared fixture.
class SpanSignsTest : public test::SignTest {
protected:
};

TEST_F(SpanSignsTest, SlurControlPointsFollowTheirMode)
{
    const int32_t h = 46;
    // Automatic mode from x 0 to 400 puts the control x at 80 and 320 (a fifth in from each end)
    // plus h / 2 = 23. The offsets -5 and -5 give both control y as -50.
    const TSlurCurve automatic = SlurControlPoints(0, 0, 400, 0, { 0, -5, 0, -5 }, h, 20, true);
    EXPECT_EQ(automatic.Cx1, h / 2 + 80);
    EXPECT_EQ(automatic.Cx2, h / 2 + 320);
    EXPECT_EQ(automatic.Cy1, -50);
    EXPECT_EQ(automatic.Cy2, -50);
    // Manual mode with only the last offset set still puts both control y at -100, with x at 100
    // and 300 (quarters) plus 23.
    const TSlurCurve endOnly = SlurControlPoints(0, 0, 400, 0, { 0, 0, 0, -100 }, h, 20, false);
    EXPECT_EQ(endOnly.Cy1, -100);
    EXPECT_EQ(endOnly.Cy2, -100);
    EXPECT_EQ(endOnly.Cx1, h / 2 + 100);
    EXPECT_EQ(endOnly.Cx2, h / 2 + 300);
    // Here the first offset, 20, is added to h / 2 for the first control x.
    const TSlurCurve both = SlurControlPoints(0, 0, 400, 0, { 20, -40, -20, -60 }, h, 20, false);
    EXPECT_EQ(both.Cx1, h / 2 + 20);
    EXPECT_EQ(both.Cy2, -60);
}

TEST_F(SpanSignsTest, AFilledSlurIsOnePolygonAndADashedOneDashes)
{
    // The 200 points are the outer curve's 100 and then the inner curve's 100. Point 0 is the
    // start and point 100 is the end, each shifted by HeadShift / 2.
    DrawSlur(c, 1000, 1000, 1400, 1000, 100, { 0, -5, 0, -5 }, HeadShift, 20, false, false, false, 0x0000FF, true);
    const QStringList polygons = LinesStarting(QStringLiteral("polygon "));
    ASSERT_EQ(polygons.size(), 1);
    const auto pts = PointsOf(polygons[0]);
    ASSERT_EQ(pts.size(), 200u);
    EXPECT_EQ(pts[0], QPoint(1000 + HeadShift / 2, 1000));
    EXPECT_EQ(pts[100], QPoint(1400 + HeadShift / 2, 1000));
    EXPECT_LT(pts[50].y(), 1000); // arched upward
    EXPECT_GT(pts[150].y(), pts[50].y()); // the inner curve lies below
    // The colour value 0x0000FF is recorded as #ff0000, its low byte standing for red.
    EXPECT_TRUE(polygons[0].contains(u"pen 2 #ff0000"));
    EXPECT_EQ(canvas->Pen.Width, 4);

    device.Clear();
    // With the ninth argument true, the slur is drawn as dashes: polylines and no polygon.
    DrawSlur(c, 1000, 1000, 1400, 1000, 100, { 0, -5, 0, -5 }, HeadShift, 20, true, false, false, 0, true);
    EXPECT_TRUE(LinesStarting(QStringLiteral("polygon ")).isEmpty());
    EXPECT_GT(LinesStarting(QStringLiteral("polyline ")).size(), 3);

    device.Clear();
    // An end at the same x as the start draws nothing, even though y differs.
    DrawSlur(c, 1000, 1000, 1000, 900, 100, { 0, -5, 0, -5 }, HeadShift, 20, false, false, false, 0, true);
    EXPECT_TRUE(device.Lines().isEmpty());
}

// A PDF page keeps a slur's two curves instead of the 200-point polygon:
// the outline starts and turns at the polygon's ends, and both curves bow
// the same way the polygon does.
TEST_F(SpanSignsTest, APdfPageTakesTheSlurAsItsTwoCurves)
{
    DrawSlur(c, 1000, 1000, 1400, 1000, 100, { 0, -5, 0, -5 }, HeadShift, 20, false, false, false, 0, true);
    // The polygon from the recording device is the reference the PDF path is checked against.
    const auto polygon = PointsOf(LinesStarting(QStringLiteral("polygon ")).value(0));
    ASSERT_EQ(polygon.size(), 200u);

    QByteArray bytes;
    {
        // The block's end destroys the canvas and the writer, which finishes the PDF in bytes
        // before it is searched.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        // 72 dpi with no margins, so the page's coordinates can be compared with the recorded
        // points.
        writer.setResolution(72);
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        TCanvas pdfCanvas(writer);
        TDrawContext pdf;
        InitDrawContext(pdf, &pdfCanvas, 1, 1);
        BeginScoreDraw(pdf, 1, 1);
        DrawSlur(pdf, 1000, 1000, 1400, 1000, 100, { 0, -5, 0, -5 }, HeadShift, 20, false, false, false, 0, true);
    }
    // The page's content is the first compressed stream that draws a path.
    QString content;
    for (qsizetype at = bytes.indexOf("stream\n"); at >= 0; at = bytes.indexOf("stream\n", at + 1)) {
        // begin skips the seven characters of "stream\n".
        const qsizetype begin = at + 7, end = bytes.indexOf("endstream", begin);
        QByteArray packed = bytes.mid(begin, end - begin);
        // qUncompress wants a 4-byte big-endian expected size before the zlib data that a PDF
        // stream holds.
        packed.prepend(QByteArray("\0\x10\0\0", 4)); // qUncompress's size hint: 1 MiB
        const QString text = QString::fromLatin1(qUncompress(packed));
        // A line ending in " m" is a move-to, so this stream draws a path.
        if (text.contains(QStringLiteral(" m\n"))) {
            content = text;
            break;
        }
    }
    ASSERT_FALSE(content.isEmpty());
    QList<QList<double>> curves;
    QList<double> start;
    for (const QString& line : content.split(u'\n')) {
        QList<double> numbers;
        // mid(0, count of spaces) drops the last word, the operator: "1 2 3 4 5 6 c" has six
        // spaces and leaves six numbers.
        for (const QString& word : line.split(u' ', Qt::SkipEmptyParts).mid(0, line.count(u' ')))
            numbers.append(word.toDouble());
        // "c" is a cubic curve (two control points and an end point), and "m" is the path's start.
        if (line.endsWith(QStringLiteral(" c")) && numbers.size() == 6)
            curves.append(numbers);
        else if (line.endsWith(QStringLiteral(" m")) && numbers.size() == 2)
            start = numbers;
        // No "l" line operator may appear, so the slur is not written as the flattened polygon.
        EXPECT_FALSE(line.endsWith(QStringLiteral(" l"))) << content.toStdString();
    }
    ASSERT_EQ(curves.size(), 2) << content.toStdString();
    ASSERT_EQ(start.size(), 2);
    // The outline starts at polygon point 0, runs to point 100 on the outer curve, and returns to
    // point 0 on the inner curve.
    EXPECT_EQ(QPointF(start[0], start[1]), QPointF(polygon[0]));
    EXPECT_EQ(QPointF(curves[0][4], curves[0][5]), QPointF(polygon[100]));
    EXPECT_EQ(QPointF(curves[1][4], curves[1][5]), QPointF(polygon[0]));
    // Upward: the outer curve's control points above the ends, the inner
    // curve's below the outer's, as the polygon's points lie.
    EXPECT_LT(curves[0][1], polygon[0].y());
    EXPECT_GT(curves[1][1], curves[0][3]);
}

TEST_F(SpanSignsTest, HairpinsOpenByFiftiethsOfAStep)
{
    // The ends open by 100 fiftieths of a step, which is two steps or 40 units, giving 460 and 540
    // at x2. The start opens by 0.
    DrawHairpin(c, 1000, 500, 2000, 500, 0, 100, 0);
    const QStringList lines = LinesStarting(QStringLiteral("line "));
    ASSERT_EQ(lines.size(), 2);
    const int x1 = 1000 + HeadShift / 2, x2 = 2000 + HeadShift / 2;
    EXPECT_EQ(PointsOf(lines[0]), std::vector<QPoint>({ QPoint(x1, 500), QPoint(x2, 460) }));
    EXPECT_EQ(PointsOf(lines[1]), std::vector<QPoint>({ QPoint(x1, 500), QPoint(x2, 540) }));
}

TEST_F(SpanSignsTest, BracketTextStandsInAGapOfTheLine)
{
    // A text of about 100 units: find one, then check the gap around it.
    const std::string text = "3";
    DrawNoteBracket(c, 1000, 500, 1500, 500, 40, 40, false, false, 3, 0, text, 1, 0, 100);
    const QStringList lines = LinesStarting(QStringLiteral("line "));
    ASSERT_EQ(lines.size(), 4); // two hooks and two pieces
    // w is the gap between the two middle pieces, without the HeadShift between them.
    const int w = PointsOf(lines[2])[0].x() - PointsOf(lines[1])[1].x() - HeadShift;
    EXPECT_GT(w, 0);
    // The gap is centred: the left piece ends at 1000 + (500 - w - HeadShift) / 2.
    EXPECT_EQ(PointsOf(lines[1])[1].x(), 1000 + (500 - w - HeadShift) / 2);
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_EQ(Texts()[0].Codes, QStringLiteral(" 3 "));

    // A text wider than the bracket leaves the backward pieces out.
    device.Clear();
    // With ends only 10 apart, only the two hooks are drawn.
    DrawNoteBracket(c, 1000, 500, 1010, 500, 40, 40, true, true, 3, 0, "a long bracket text", 1, 0, 100);
    EXPECT_EQ(LinesStarting(QStringLiteral("line ")).size(), 2);

    device.Clear();
    // A bracket of zero length draws nothing.
    DrawNoteBracket(c, 1000, 500, 1000, 500, 40, 40, false, false, 1, 0, text, 1, 0, 100);
    EXPECT_TRUE(device.Lines().isEmpty());
}

TEST_F(SpanSignsTest, DashedLinesAlternateFromADrawnPiece)
{
    // Drawn from the lower x even though it is given from 1100 to 1000. Dashes of 10 with gaps of
    // 10 give five pieces: 1000 to 1010, 1020 to 1030, and so on up to 1080 to 1090.
    DrawDashedLine(c, 1100, 300, 1000, 300, 10, 10, 0);
    const QStringList lines = LinesStarting(QStringLiteral("line "));
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(PointsOf(lines[0]), std::vector<QPoint>({ QPoint(1000, 300), QPoint(1010, 300) }));
    EXPECT_EQ(PointsOf(lines[4]), std::vector<QPoint>({ QPoint(1080, 300), QPoint(1090, 300) }));
    device.Clear();
    // A dash and a gap of 0 give one solid line.
    DrawDashedLine(c, 1000, 300, 1100, 300, 0, 0, 0);
    EXPECT_EQ(LinesStarting(QStringLiteral("line ")).size(), 1);
    device.Clear();
    DrawDashedLine(c, 1000, 300, 1100, 300, 10, 10, 0x80000000u);
    EXPECT_TRUE(device.Lines().isEmpty());
    // A span over the whole int32 range with dash 1 and gap 0 must still return.
    DrawDashedLine(c, INT32_MIN, 0, INT32_MAX, 0, 1, 0, 0);
}

TEST_F(SpanSignsTest, ArrowsPointAlongTheirAngle)
{
    // An angle of 90 points up the screen, so the tip is 400 above the start, at y 600. The head's
    // other two corners lie below the tip on one y.
    DrawArrow(c, 1000, 1000, 90, 400, 0, 0);
    const QStringList polygons = LinesStarting(QStringLiteral("polygon "));
    ASSERT_EQ(polygons.size(), 1);
    const auto head = PointsOf(polygons[0]);
    EXPECT_EQ(head[0], QPoint(1000, 600));
    EXPECT_GT(head[1].y(), 600);
    EXPECT_EQ(head[1].y(), head[2].y());
    // Angles are measured with y growing upward: going from (0,100) to (100,0) is +45. Straight up
    // and straight down are exactly 90 and 270.
    EXPECT_NEAR(LineSymbolAngle(0, 100, 100, 0), 45, 0.01);
    EXPECT_NEAR(LineSymbolAngle(0, 0, 100, 100), -45, 0.01);
    EXPECT_NEAR(LineSymbolAngle(100, 0, 0, -100), 135, 0.01);
    EXPECT_EQ(LineSymbolAngle(0, 100, 0, 0), 90);
    EXPECT_EQ(LineSymbolAngle(0, 0, 0, 100), 270);
}

TEST_F(SpanSignsTest, LineSymbolsDrawTheirStyleAndStartSign)
{
    struct Case {
        int style;
        const char* expect; // a line kind that must appear
    };
    // Each style with start sign 0 must draw its listed kind of record.
    const Case cases[] = { { 0, "line " }, { 1, "line " }, { 2, "line " }, { 5, "line " }, { 4, "text " },
        { 6, "rect " }, { 8, "rect " }, { 3, "text " } };
    for (const Case& k : cases) {
        device.Clear();
        DrawLineSymbol(c, 1000, 500, 2000, 500, 100, HeadShift, 20, k.style * 256, 0, 0, 0);
        EXPECT_FALSE(LinesStarting(QString::fromLatin1(k.expect)).isEmpty()) << k.style;
    }
    device.Clear();
    // Style 7 with no start sign draws nothing at all.
    DrawLineSymbol(c, 1000, 500, 2000, 500, 100, HeadShift, 20, 7 * 256, 0, 0, 0);
    EXPECT_TRUE(device.Lines().isEmpty());

    // The glyph code for each start sign 1 to 10, in order.
    const int signs[] = { 164, 168, 169, 170, 171, 172, 173, 166, 165, 162 };
    for (int sign = 1; sign <= 10; ++sign) {
        device.Clear();
        DrawLineSymbol(c, 1000, 500, 2000, 500, 100, HeadShift, 20, 7 * 256 + sign, 0, 0, 0);
        ASSERT_EQ(Texts().size(), 1u);
        const TGlyphAt g = Texts()[0];
        EXPECT_EQ(g.Codes, Code(signs[sign - 1]));
        // The sign's right edge stands at the line start x of 1000, within 1 unit.
        EXPECT_NEAR(g.X + ContextTextWidth(c, std::string(1, static_cast<char>(signs[sign - 1]))), 1000, 1);
        // Signs 1, 8 and 9 sit on the line's y; the others sit 56 lower.
        EXPECT_EQ(g.Y, (sign == 1 || sign == 8 || sign == 9) ? 500 : 556);
    }
    // Hooks and arrowheads at the ends.
    device.Clear();
    // With end signs 2 and 1, the line gets two more line records and one polygon.
    DrawLineSymbol(c, 1000, 500, 2000, 500, 100, HeadShift, 20, 0, 2, 1, 0);
    EXPECT_EQ(LinesStarting(QStringLiteral("line ")).size(), 3);
    EXPECT_EQ(LinesStarting(QStringLiteral("polygon ")).size(), 1);
}

} // namespace
} // namespace mvd
