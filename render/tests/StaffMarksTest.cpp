// Staff lines, bar numbers, the running count label, background rectangles
// and the page watermark.
#include "StaffMarks.h"

#include "Layout.h"
#include "SignFixture.h"

#include <QImage>

#include <cmath>

namespace mvd {
namespace {

using test::Code;
using test::TGlyphAt;

class StaffMarksTest : public test::SignTest { };

// Each piece is expected at baseline 2000, the first at exactly x 1000, and the rightmost piece
// plus one glyph width must end within one unit of 3000, so the final piece is placed to end at
// the span end rather than past it.
TEST_F(StaffMarksTest, StaffLinesRunFromStartToExactlyTheEnd)
{
    struct Case {
        int style, glyph, extraSteps;
    };
    // Each case pairs a staff-line style with the glyph code its pieces use and the number of
    // staff steps below y at which one extra line is expected (0 for none); styles 8 and 9 reuse
    // the glyph of style 0. With a step of 20, style 8 expects a line from (1000, 2240) to (3000,
    // 2240).
    const Case cases[] = { { 0, 61, 0 }, { 1, 150, 0 }, { 2, 151, 0 }, { 3, 152, 0 }, { 4, 153, 0 }, { 5, 154, 0 },
        { 6, 155, 0 }, { 8, 61, 12 }, { 9, 61, 16 } };
    for (const Case& k : cases) {
        device.Clear();
        DrawStaffLines(c, 1000, 2000, k.style, 3000);
        const auto pieces = Glyphs(k.glyph);
        ASSERT_GT(pieces.size(), 2u) << k.style;
        // gw is the advance of one piece, the same string the drawing code repeats along the span.
        const int32_t gw = ContextTextWidth(c, std::string(1, static_cast<char>(k.glyph)));
        int lastEnd = 0;
        for (const TGlyphAt& g : pieces) {
            EXPECT_GE(g.X, 1000);
            // Tracks the rightmost piece start, so the end check below does not depend on the
            // order the pieces were recorded.
            lastEnd = std::max(lastEnd, g.X);
            EXPECT_EQ(g.Y, 2000);
        }
        EXPECT_EQ(pieces.front().X, 1000);
        EXPECT_NEAR(lastEnd + gw, 3000, 1) << k.style;
        const QStringList lines = LinesStarting(QStringLiteral("line "));
        if (k.extraSteps) {
            ASSERT_EQ(lines.size(), 1);
            EXPECT_EQ(PointsOf(lines[0]), std::vector<QPoint>({ QPoint(1000, 2000 + k.extraSteps * 20),
                                              QPoint(3000, 2000 + k.extraSteps * 20) }));
        } else {
            EXPECT_TRUE(lines.isEmpty());
        }
    }
    device.Clear();
    // Styles 7 and 10 record nothing at all, neither glyphs nor lines, since the device was
    // cleared just before.
    DrawStaffLines(c, 1000, 2000, 7, 3000);
    DrawStaffLines(c, 1000, 2000, 10, 3000);
    EXPECT_TRUE(device.Lines().isEmpty());
    // A font too small to measure "=" draws only the first piece.
    canvas->SetFontHeight(-1);
    DrawStaffLines(c, 1000, 2000, 0, 3000);
    EXPECT_EQ(Texts().size(), 1u);
    // Huge spans only draw what the device shows.
    canvas->SetFontHeight(-160);
    device.Clear();
    // The span covers the whole int32 range, which would take billions of pieces; fewer than 2000
    // recorded texts shows only part of the span is drawn.
    DrawStaffLines(c, INT32_MIN, 2000, 0, INT32_MAX);
    EXPECT_LT(Texts().size(), 2000u);
}

TEST_F(StaffMarksTest, BarNumbersStandByFrameAndAlignment)
{
    const std::string text = "12";
    // d is the width of "12"; g, the box size, is 120 % of its height, rounded down by integer
    // division.
    const int32_t d = ContextTextWidth(c, text);
    const int32_t g = ContextTextHeight(c, text) * 120 / 100;
    struct Case {
        int frame;
        uint8_t align;
        int boxLeft, boxRight; // 0 0: no box
        int textCentre;
    };
    // Without a frame, align 8 starts the text at x, 12 centres it and 4 ends it there. With frame
    // 1, align 8 puts the box left of x, 12 centres it and 0 puts it right; frame 3 widens the box
    // to 4g/3, so with g 60 it runs from 920 to 1000 with the text centred at 960.
    const Case cases[] = {
        { 0, 8, 0, 0, 1000 + d / 2 }, { 0, 12, 0, 0, 1000 }, { 0, 4, 0, 0, 1000 - d / 2 },
        { 1, 8, 1000 - g, 1000, 1000 - g / 2 }, { 1, 12, 1000 - g / 2, 1000 + g / 2, 1000 },
        { 1, 0, 1000, 1000 + g, 1000 + g / 2 }, { 3, 8, 1000 - 4 * g / 3, 1000, 1000 - 2 * g / 3 },
    };
    for (const Case& k : cases) {
        device.Clear();
        DrawBarNumber(c, 1000, 500, text, k.frame, k.align);
        ASSERT_EQ(Texts().size(), 1u);
        EXPECT_NEAR(Texts()[0].X + d / 2, k.textCentre, 1) << k.frame << "/" << int(k.align);
        // Frame 1 is recorded as a rectangle, every other frame code here as an ellipse.
        const QStringList boxes = k.frame == 1 ? LinesStarting(QStringLiteral("rect ")) : LinesStarting(QStringLiteral("ellipse "));
        if (k.boxRight) {
            ASSERT_EQ(boxes.size(), 1);
            const auto p = PointsOf(boxes[0]);
            // An outline keeps to the pixels of its box: its recorded right
            // edge is the last pixel inside.
            EXPECT_EQ(p[0].x(), k.boxLeft);
            EXPECT_EQ(p[1].x(), k.boxRight - 1);
        }
    }
    device.Clear();
    // Frame code 4 records neither box nor text, and the pen width read afterwards is 4.
    DrawBarNumber(c, 1000, 500, text, 4, 8);
    EXPECT_TRUE(device.Lines().isEmpty());
    EXPECT_EQ(canvas->Pen.Width, 4);
}

TEST_F(StaffMarksTest, SectionLabelInCourier)
{
    DrawSectionLabel(c, 100, 200, 11);
    ASSERT_EQ(Texts().size(), 1u);
    // The label shows one more than the number passed: 11 becomes "§12", drawn at 50 px while the
    // canvas font is left on Orvillo.
    EXPECT_EQ(Texts()[0].Codes, QStringLiteral("\u00A712"));
    EXPECT_EQ(Texts()[0].Px, 50);
    EXPECT_EQ(canvas->Font().Name, QStringLiteral("Orvillo"));
    // This call carries no expectation; the test only requires that it returns.
    DrawSectionLabel(c, 100, 200, INT32_MAX);
}

TEST_F(StaffMarksTest, BackgroundRectanglesFillInOrderAndAreFreed)
{
    BeginBackgroundRects();
    // The first four values give left, top, width and height, recorded as the corners 10,20 and
    // 110,70.
    AddBackgroundRect({ 10, 20, 100, 50, 0, 0x00FF00 });
    AddBackgroundRect({ 200, 20, 100, 50, 1, 0x0000FF });
    FlushBackgroundRects(c);
    const QStringList rects = LinesStarting(QStringLiteral("rect "));
    ASSERT_EQ(rects.size(), 2);
    EXPECT_TRUE(rects[0].startsWith(u"rect 10,20 110,70 pen none brush #00ff00"));
    // The colour 0x0000FF is recorded as #ff0000, so its low byte becomes the red component;
    // green, in the middle byte, does not show the order.
    EXPECT_TRUE(rects[1].contains(u"brush #ff0000"));
    // Flushing both draws the list in insertion order and empties it.
    EXPECT_TRUE(BackgroundRects.empty());
    // A line that never flushed leaves nothing for the next one.
    AddBackgroundRect({ 1, 1, 1, 1, 0, 0 });
    BeginBackgroundRects();
    EXPECT_TRUE(BackgroundRects.empty());
    device.Clear();
    FlushBackgroundRects(c);
    EXPECT_TRUE(device.Lines().isEmpty());
}

TEST_F(StaffMarksTest, WatermarkCrossesTheA4PageAt55Degrees)
{
    // One layout with one page-setup item of 595 by 842 points, selected through
    // Cursor.CurrentLayout, gives DrawWatermarkText page index 0 to work with.
    auto layout = std::make_unique<TLayout>();
    auto item = std::make_unique<TLayoutItem>();
    item->Kind = ItemPageSetup;
    TPageSetup page;
    page.PageHeight = 842;
    page.PageWidth = 595;
    item->Payload = page;
    layout->Items.Add(std::move(item));
    work.LayoutList.Add(std::move(layout));
    Cursor.CurrentLayout = 0;

    // The page at an eighth: one pixel per point.
    QImage image(595, 842, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        TCanvas ink(image);
        TDrawContext d;
        InitDrawContext(d, &ink, 8, 1);
        DrawWatermarkText(d, 0, "Entwurf", 7);
    }
    // First pass: count the non-white pixels and sum their coordinates for the centroid; the
    // second pass sums the centred second moments.
    double n = 0, sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
    bool grey = true;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (p == qRgb(255, 255, 255))
                continue;
            // Every ink pixel must be a light grey, with equal channels of at least 200.
            grey = grey && qRed(p) == qGreen(p) && qGreen(p) == qBlue(p) && qRed(p) >= 200;
            n += 1;
            sx += x;
            sy += y;
        }
    // Requires enough ink for the centroid and orientation to mean something.
    ASSERT_GT(n, 1000);
    EXPECT_TRUE(grey);
    const double mx = sx / n, my = sy / n;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255)) {
                sxx += (x - mx) * (x - mx);
                syy += (y - my) * (y - my);
                sxy += (x - mx) * (y - my);
            }
    EXPECT_NEAR(mx, 595 / 2.0, 30);
    EXPECT_NEAR(my, 842 / 2.0, 30);
    // The principal direction of the ink rises at about 55 degrees.
    const double angle = -0.5 * std::atan2(2 * sxy, sxx - syy) * 180 / 3.14159265;
    EXPECT_NEAR(angle, 55, 4);

    // Nothing for an index that is no page set-up, a page of size 0 or no text.
    device.Clear();
    DrawWatermarkText(c, 1, "Entwurf", 7);
    DrawWatermarkText(c, -1, "Entwurf", 7);
    DrawWatermarkText(c, 0, "Entwurf", 0);
    // Shrinks the page held in the variant payload to width 0 to reach the zero-size case with an
    // otherwise valid index.
    std::get<TPageSetup>(work.LayoutList.Get(0)->Items.Get(0)->Payload).PageWidth = 0;
    DrawWatermarkText(c, 0, "Entwurf", 7);
    EXPECT_TRUE(device.Lines().isEmpty());
}

} // namespace
} // namespace mvd
