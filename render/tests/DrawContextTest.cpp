// The scaled drawing context: mapping and rounding, pen and font conventions,
// text placement and measuring, the slur crescent and nested clips.
#include "DrawContext.h"
#include "DrawContextGuards.h"
#include "FontRec.h"
#include "MusicChar.h"
#include "MusicFont.h"
#include "RecordingDevice.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "QtTestApp.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mvd {
namespace {

using test::App;

// A context on a fresh recording; the canvas is opened per test so that each
// recording starts empty.
class RecordedDrawing : public ::testing::Test {
protected:
    void SetUp() override
    {
        App();
        canvas = std::make_unique<TCanvas>(device);
        // The 250 and 50 set up here map a model coordinate to device pixels as value * 50 / 250,
        // so 250 model units become 50 pixels; most recorded expectations below follow from that
        // fifth.
        InitDrawContext(c, canvas.get(), 250, 50);
    }

    // Recorded lines that begin with "clip" are dropped, so the expected lists compare only the
    // drawing operations.
    QStringList Recorded() const
    {
        QStringList lines = device.Lines();
        lines.removeIf([](const QString& l) { return l.startsWith(QLatin1String("clip")); });
        return lines;
    }

    TRecordingDevice device;
    std::unique_ptr<TCanvas> canvas;
    TDrawContext c;
};

// Each x below maps through the fifth to x / 5. The rectangle's corner is truncated, while the
// line's end is rounded to nearest.
TEST_F(RecordedDrawing, RectanglesTruncateWhileLinesRoundHalfToEven)
{
    struct Case {
        int32_t x;
        int rectangle;
        int line;
    };
    // For 8 the exact value is 1.6: the rectangle keeps 1 and the line gets 2. For -7 the exact
    // value is -1.4: truncation toward zero and rounding both give -1. The far corner 500 maps to
    // 100 and is recorded as 99,99, since the right and bottom edges stay outside the box.
    const Case cases[] = { { 8, 1, 2 }, { 7, 1, 1 }, { -7, -1, -1 }, { 5, 1, 1 }, { 25, 5, 5 } };
    for (const Case& k : cases) {
        device.Clear();
        ContextRectangle(c, k.x, 0, 500, 500);
        ContextMoveTo(c, 0, 0);
        ContextLineTo(c, k.x, 0);
        const QStringList expected = {
            QStringLiteral("rect %1,0 99,99 pen 0 #000000 brush #ffffff").arg(k.rectangle),
            QStringLiteral("line 0,0 %1,0 pen 1 #000000").arg(k.line),
        };
        EXPECT_EQ(Recorded(), expected) << "x = " << k.x;
    }
}

TEST_F(RecordedDrawing, PenWidthsAreDevicePixelsForLinesAndModelUnitsForBoxes)
{
    // The returned TSavedPen holds the pen that was active before, so it can be handed back to
    // RestoreContextPen.
    const TSavedPen saved = SetContextPen(c, 4, MakeRGB(255, 0, 0), Qt::SolidLine);
    EXPECT_EQ(canvas->Pen.Width, 1); // 4 x 50 div 250 = 0, raised to 1
    // The device width is set directly here, bypassing SetContextPen, to show how each primitive
    // treats the same canvas width.
    canvas->Pen.Width = 10;
    ContextMoveTo(c, 0, 0);
    ContextLineTo(c, 250, 0);
    ContextEllipse(c, 0, 0, 250, 250);
    // The line keeps the device width 10 untouched. The ellipse treats it as model units and
    // records 10 * 50 / 250 = 2, and its box 0..250 becomes 0..49 with the far edge left outside.
    EXPECT_EQ(Recorded(),
        (QStringList { QStringLiteral("line 0,0 50,0 pen 10 #ff0000"),
            QStringLiteral("ellipse 0,0 49,49 pen 2 #ff0000 brush #ffffff") }));

    // Restoring scales the saved width once more.
    RestoreContextPen(c, TSavedPen { 500, saved.Colour, saved.Style });
    // The passed width 500 becomes 500 * 50 / 250 = 100. The colour comes from the saved pen,
    // which was the black canvas default from before the red pen was set.
    EXPECT_EQ(canvas->Pen.Width, 100);
    EXPECT_EQ(canvas->Pen.Colour, 0u);
}

TEST_F(RecordedDrawing, LineEndsAreClampedVerticallyAndProductsNeverOverflow)
{
    // A 1 to 1 zoom leaves coordinates unscaled, so only the clamping is visible.
    SetContextZoom(c, 1, 1);
    ContextMoveTo(c, 0, -40000);
    ContextLineTo(c, 70000, 40000);
    // Only y is clamped to the range -32768..32768; x = 70000 passes through unchanged.
    EXPECT_EQ(Recorded(), QStringList { QStringLiteral("line 0,-32768 70000,32768 pen 1 #000000") });

    // With a multiplier of 1000, 2'000'000'000 * 1000 cannot fit in int32, so both scalings must
    // saturate at the int32 limits instead of wrapping.
    SetContextZoom(c, 1, 1000);
    EXPECT_EQ(ScaleToDevice(c, 2'000'000'000), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(ScaleToDevice(c, -2'000'000'000), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(ScaleToDeviceRounded(c, -2'000'000'000), std::numeric_limits<int32_t>::min());
}

// Polygon points are truncated like rectangle corners: 8 / 5 = 1.6 is recorded as 1.
TEST_F(RecordedDrawing, PolygonsScaleACopyOfTheirFirstCountPoints)
{
    const std::array<QPoint, 3> points = { QPoint(0, 0), QPoint(250, 0), QPoint(8, 500) };
    ContextPolygon(c, points, 3);
    ContextPolyline(c, points, 2);
    EXPECT_EQ(Recorded(),
        (QStringList { QStringLiteral("polygon 0,0 50,0 1,100 pen 1 #000000 brush #ffffff"),
            QStringLiteral("polyline 0,0 50,0 pen 1 #000000") }));
    // The caller's array still holds model coordinates, so the scaling worked on a copy.
    EXPECT_EQ(points[1], QPoint(250, 0));
    // A count larger than the array throws std::out_of_range rather than reading past the span.
    EXPECT_THROW(ContextPolygon(c, points, 4), std::out_of_range);
    EXPECT_THROW(ContextPolyline(c, points, 4), std::out_of_range);
}

// QFontInfo reports the family Qt actually resolved. A substituted fallback gives a different
// name, so false means the font is not installed.
bool HasFont(const QString& family)
{
    App();
    return QFontInfo(QFont(family)).family() == family;
}

TEST_F(RecordedDrawing, TextIsPlacedByAlignmentWithItsBaselineAtY)
{
    if (!HasFont(QStringLiteral("DejaVu Sans")))
        GTEST_SKIP() << "DejaVu Sans is not installed";
    SetContextZoom(c, 1, 1);
    TCanvasFont f;
    f.Name = QStringLiteral("DejaVu Sans");
    // A negative height is taken as a pixel size; the recording shows px 40 for -40.
    f.Height = -40;
    canvas->SetFont(f);
    // A black solid brush is set so the test can check afterwards that drawing text leaves the
    // brush as it was.
    const TSavedBrush brush = SetContextBrush(c, 0, Qt::SolidPattern);

    // The probe has kerning and hinting turned off, so the expected width is the plain sum of
    // advances that DrawTextAligned is expected to place by.
    QFont probe(f.Name);
    probe.setPixelSize(40);
    probe.setKerning(false);
    probe.setHintingPreference(QFont::PreferNoHinting);
    const int w = QFontMetrics(probe, &device).horizontalAdvance(QString::fromUtf8("F\xC3\xB6r"));
    ASSERT_GT(w, 0);

    // Alignment mode 0 puts the text's left edge at x, mode 1 puts its centre there, and mode 2
    // puts its right edge there.
    const int expectedX[] = { 100, 100 - w / 2, 100 - w };
    for (uint8_t align = 0; align < 3; ++align) {
        device.Clear();
        SetTextAlignMode(c, align);
        DrawTextAligned(c, 100, 200, "F\xF6r");
        EXPECT_EQ(Recorded(),
            QStringList {
                QStringLiteral("text %1,200 px 40 DejaVu Sans: F\u00F6r #000000").arg(expectedX[align]) })
            << "align " << int(align);
    }
    device.Clear();
    // An empty string records nothing and, per the checks that follow, changes neither the font
    // height nor the brush.
    DrawTextAligned(c, 100, 200, "");
    EXPECT_TRUE(Recorded().isEmpty());
    EXPECT_EQ(canvas->Font().Height, -40);
    EXPECT_EQ(canvas->Brush.Style, Qt::SolidPattern);
    RestoreContextBrush(c, brush);
}

// Whether a font counts as music depends on its name compared with the canvas's music font name,
// not on the glyphs it has.
TEST_F(RecordedDrawing, MusicFontsDrawCodesAndOtherFontsDrawWindowsText)
{
    SetContextZoom(c, 1, 1);
    const char codes[] = "\xCF\x7C\x80";
    struct Case {
        const char* font;
        const char* musicFont;
        bool music;
    };
    // "Orvillo" counts as music even with no music font name set, but only with that exact
    // capitalisation. Any other family counts as music only when it equals the music font name.
    const Case cases[] = {
        { "Orvillo", "", true },
        { "orvillo", "", false },
        { "Petrucci", "Petrucci", true },
        { "DejaVu Sans", "Petrucci", false },
    };
    for (const Case& k : cases) {
        device.Clear();
        canvas->SetMusicFontName(QString::fromLatin1(k.musicFont));
        canvas->SetFontName(QString::fromLatin1(k.font));
        EXPECT_EQ(canvas->IsMusicFont(), k.music) << k.font;
        DrawTextAligned(c, 0, 100, codes);
        const QString drawn = Recorded().join(u' ');
        // Music drawing records each code as # followed by the byte's decimal value, 0xCF, 0x7C
        // and 0x80 giving 207, 124 and 128. Text drawing records the same bytes as Windows text,
        // spelled here in UTF-8.
        if (k.music)
            EXPECT_TRUE(drawn.contains(QLatin1String(": #207#124#128"))) << drawn.toStdString();
        else
            EXPECT_TRUE(drawn.contains(QString::fromUtf8(": \xC3\x8F|\xE2\x82\xAC"))) << drawn.toStdString();
    }
}

// Each family is measured at a 1000 pixel size, and the expected width at height 160 is that sum
// scaled by 160 / 1000.
TEST_F(RecordedDrawing, TextWidthsAreSumsOfAdvancesScaledFromAFixedHeight)
{
    const char text[] = "Allegro ma non troppo";
    std::string missing;
    for (const char* family : { "Liberation Sans", "DejaVu Sans" }) {
        if (!HasFont(QString::fromLatin1(family))) {
            missing += std::string(" ") + family;
            continue;
        }
        QFont probe(QString::fromLatin1(family));
        probe.setPixelSize(1000);
        probe.setKerning(false);
        probe.setHintingPreference(QFont::PreferNoHinting);
        const QFontMetricsF metrics(probe, &device);
        double sum = 0;
        for (const char ch : std::string_view(text))
            sum += metrics.horizontalAdvance(QChar::fromLatin1(ch));

        TCanvasFont f;
        f.Name = QString::fromLatin1(family);
        f.Height = -160;
        canvas->SetFont(f);
        // The expected width is the same for every multiplier, so ContextTextWidth must not depend
        // on the zoomed device size or its hinting.
        for (const int32_t multiplier : { 50, 250, 1000 }) {
            SetContextZoom(c, 250, multiplier);
            EXPECT_NEAR(ContextTextWidth(c, text), sum * 160 / 1000, 1.0) << family << " at " << multiplier;
        }
        // The centre offset is expected in the units of the 1000 pixel probe itself: the width of
        // W minus half the width of |, within one unit.
        const int32_t bar = static_cast<int32_t>(metrics.horizontalAdvance(u'|'));
        const int32_t w = static_cast<int32_t>(metrics.horizontalAdvance(u'W'));
        EXPECT_NEAR(GetGlyphCentreOffset(c, 'W'), w - bar / 2, 1.0);
        EXPECT_EQ(canvas->Font().Height, -160);
    }
    // Any family that is present is still checked; the test is skipped only after that, naming the
    // missing ones.
    if (!missing.empty())
        GTEST_SKIP() << "not installed (scripts/setup.sh installs them):" << missing;
}

// The same codes in one font measure as music glyphs or as Windows text,
// whichever the font is taken for, however often the two alternate.
TEST_F(RecordedDrawing, WidthsKeepMusicCodesApartFromTextInTheSameFont)
{
    const QString family = QStringLiteral("DejaVu Sans");
    if (!HasFont(family))
        GTEST_SKIP() << "DejaVu Sans is not installed";
    const char codes[] = "\xCF\x7C\x80";
    QFont probe(family);
    probe.setPixelSize(1000);
    probe.setKerning(false);
    probe.setHintingPreference(QFont::PreferNoHinting);
    const QFontMetricsF metrics(probe, &device);
    // The lambda sums unkerned advances at 1000 pixels and scales the total to the 160 height used
    // below.
    const auto advances = [&](const QString& text) {
        double sum = 0;
        for (const QChar ch : text)
            sum += metrics.horizontalAdvance(ch);
        return sum * 160 / 1000;
    };
    QString musicText;
    // MusicChar gives the character each code is measured as when the font is taken for a music
    // font.
    for (const char code : std::string_view(codes))
        musicText += MusicChar(static_cast<uint8_t>(code));
    const double music = advances(musicText);
    const double text = advances(QString::fromUtf8("\xC3\x8F|\xE2\x82\xAC"));
    // If the two readings of the codes measured alike, the loop below could not tell which one
    // ContextTextWidth used.
    ASSERT_GT(std::fabs(music - text), 2.0) << "the fixture needs widths that differ";

    TCanvasFont f;
    f.Name = family;
    f.Height = -160;
    canvas->SetFont(f);
    SetContextZoom(c, 250, 250);
    // Two rounds of alternating music and text catch a width cached for one reading being returned
    // for the other.
    for (int round = 0; round < 2; ++round) {
        for (const bool asMusic : { true, false }) {
            // Naming this same family as the music font makes the canvas font count as music; an
            // empty name makes it text again.
            canvas->SetMusicFontName(asMusic ? family : QString());
            EXPECT_NEAR(ContextTextWidth(c, codes), asMusic ? music : text, 1.0) << "music " << asMusic;
        }
    }
}

TEST_F(RecordedDrawing, MeasuringWithAnotherFontLeavesTheCanvasFontAlone)
{
    TCanvasFont f;
    f.Name = QStringLiteral("DejaVu Sans");
    f.Height = -160;
    f.Bold = true;
    canvas->SetFont(f);
    TFontRec other;
    other.Name = "Liberation Serif";
    other.Size = -80;
    other.Italic = FontStyleOn;
    // Measuring with a TFontRec must give positive sizes without switching the canvas font, as
    // SaveFont shows next.
    EXPECT_GT(TextWidthWithFont(c, other, "Text"), 0);
    EXPECT_GT(TextHeightWithFont(c, other, "Text"), 0);

    TFontRec saved;
    // SaveFont copies the canvas font into the record: Bold true becomes FontStyleOn, Italic false
    // becomes 0, and the height is kept as Size.
    SaveFont(c, saved);
    EXPECT_EQ(saved.Name, "DejaVu Sans");
    EXPECT_EQ(saved.Size, -160);
    EXPECT_EQ(saved.Bold, FontStyleOn);
    EXPECT_EQ(saved.Italic, 0);
    {
        // The guard takes the font in effect when it is built and puts it back when the scope
        // ends, undoing RestoreFont's change.
        TFontGuard guard(c);
        RestoreFont(c, other);
        EXPECT_EQ(canvas->Font().Name, QStringLiteral("Liberation Serif"));
        EXPECT_TRUE(canvas->Font().Italic);
    }
    EXPECT_EQ(canvas->Font().Name, QStringLiteral("DejaVu Sans"));
    EXPECT_FALSE(canvas->Font().Italic);
}

// Bernstein form, independent of the polynomial form the drawing uses.
double Bezier(double p0, double p1, double p2, double p3, double t)
{
    const double u = 1 - t;
    return u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3;
}

// This is the signed area, via the shoelace formula. Its sign gives the winding direction, which
// the slur tests use to tell which side the inner curve lies on.
double ShoelaceArea(std::span<const QPoint> p)
{
    double twice = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        const QPoint& a = p[i];
        // The modulo closes the polygon by pairing the last point with the first.
        const QPoint& b = p[(i + 1) % p.size()];
        twice += double(a.x()) * b.y() - double(b.x()) * a.y();
    }
    return twice / 2;
}

void ExpectRounded(int actual, double exact, const char* what, int index)
{
    // Both forms agree except where the exact value sits on a half.
    const double tolerance = std::abs(std::abs(exact - std::trunc(exact)) - 0.5) < 1e-6 ? 1 : 0;
    // std::nearbyint rounds halves to even under the default rounding mode. For an exact 12.5 the
    // expected value is 12, and the tolerance of one also accepts 13.
    EXPECT_NEAR(actual, std::nearbyint(exact), tolerance) << what << " at index " << index;
}

TEST(ShapedText, RowsOfGlyphsGiveImagesTheSamePixelsAsPieceByPiece)
{
    // Overlapping staff-line pieces and a plain glyph: small enough for Qt's
    // glyph cache and large enough to be drawn as outlines, aligned three
    // ways.
    App();
    // The music font must register before BuiltInMusicFontName can resolve to it.
    ASSERT_FALSE(RegisterMusicFont().isEmpty());
    // The lambda draws one image either as a row through DrawTextAtPoints or as one
    // DrawTextAligned call per point; the loop below expects identical pixels.
    const auto draw = [](int32_t height, uint8_t align, bool row, const char* codes) {
        QImage image(900, 500, QImage::Format_RGB32);
        image.fill(Qt::white);
        TCanvas canvas(image);
        canvas.Painter().setRenderHint(QPainter::Antialiasing);
        TDrawContext c;
        InitDrawContext(c, &canvas, 250, 50);
        TCanvasFont f;
        f.Name = QString::fromUtf16(BuiltInMusicFontName);
        f.Height = height;
        canvas.SetFont(f);
        c.Align = align;
        // Pieces three quarters of a width apart, as staff lines stand, and
        // a column of them, as stems stand.
        const int32_t w = ContextTextWidth(c, "=");
        std::vector<QPoint> points;
        for (int i = 0; i < 12; ++i)
            points.emplace_back(300 + 3 * w / 4 * i, 1000);
        for (int i = 0; i < 6; ++i)
            points.emplace_back(400, 1500 + 70 * i);
        if (row) {
            DrawTextAtPoints(c, points, codes);
        } else {
            for (const QPoint& at : points)
                DrawTextAligned(c, at.x(), at.y(), codes);
        }
        // Ending the painter flushes all drawing into the image before it is returned and
        // compared.
        canvas.Painter().end();
        return image;
    };
    for (const int32_t height : { -120, -600 })
        for (const uint8_t align : { 0, 1, 2 })
            for (const char* codes : { "=", "\x8E" })
                EXPECT_EQ(draw(height, align, true, codes), draw(height, align, false, codes))
                    << height << ' ' << int(align) << ' ' << codes;
}

TEST(ShapedText, RowsOverMarksGiveThePixelsOfPieceByPiece)
{
    // Rows of staff-line pieces, partly over white and partly over marks
    // drawn before them (a bar, a slanted antialiased line, the end of a row
    // before), under a clip and a whole-pixel translation as the score
    // window paints, at several sub-pixel phases, in two colours; each row
    // also stands a second time lower down, where its picture is reused.
    App();
    ASSERT_FALSE(RegisterMusicFont().isEmpty());
    const auto draw = [](int32_t height, int32_t start, TColour colour, bool row) {
        QImage image(700, 400, QImage::Format_RGB32);
        image.fill(Qt::white);
        TCanvas canvas(image);
        QPainter& p = canvas.Painter();
        p.setRenderHint(QPainter::Antialiasing);
        // The whole-pixel translation and clip are applied to the painter before the context is
        // built, so text drawing must respect existing painter state.
        p.translate(-30, 7);
        p.setClipRect(QRect(40, -5, 600, 390));
        p.fillRect(QRect(200, 20, 3, 300), Qt::black);
        p.setPen(QPen(Qt::blue, 1.5));
        p.drawLine(QPointF(300, 10), QPointF(420, 330));
        TDrawContext c;
        InitDrawContext(c, &canvas, 250, 50);
        TCanvasFont f;
        f.Name = QString::fromUtf16(BuiltInMusicFontName);
        f.Height = height;
        f.Colour = colour;
        canvas.SetFont(f);
        const int32_t w = ContextTextWidth(c, "=");
        for (const int32_t y : { 400, 1100 }) {
            // The first row starts 400 units earlier and ends under the second, so the later row
            // is drawn partly over an earlier one.
            for (const int32_t from : { start - 400, start }) {
                std::vector<QPoint> points;
                for (int i = 0; i < 20; ++i)
                    points.emplace_back(from + 3 * w / 4 * i, y);
                if (row) {
                    DrawTextAtPoints(c, points, "=");
                } else {
                    for (const QPoint& at : points)
                        DrawTextAligned(c, at.x(), at.y(), "=");
                }
            }
        }
        p.end();
        return image;
    };
    for (const int32_t height : { -120, -200 })
        for (const int32_t start : { 700, 703, 1006 })
            for (const TColour colour : { TColour { 0 }, TColour { 0x0000FF } })
                EXPECT_EQ(draw(height, start, colour, true), draw(height, start, colour, false))
                    << height << ' ' << start << ' ' << colour;
}

TEST(ShapedText, AGlyphIsBlendedAlikeWhateverWasDrawnBeforeIt)
{
    // A beam the engine fills without a pen, then a text that draws nothing
    // (outside the clip, or a row of staff-line pieces copied from its
    // strip) or a box with an outline of the text's colour, an antialiased
    // fill (a stem) and a glyph: the glyph gets the pixels it gets on a
    // fresh painter.
    App();
    ASSERT_FALSE(RegisterMusicFont().isEmpty());
    enum class TUndrawn { None, OutsideTheClip, CopiedRow, OutlinedBox };
    // Each image gets the same stem and glyph and differs only in what was drawn before them; the
    // comparison needs the glyph's pixels to match the fresh case.
    const auto draw = [](TUndrawn undrawn) {
        QImage image(600, 300, QImage::Format_RGB32);
        image.fill(Qt::white);
        TCanvas canvas(image);
        QPainter& p = canvas.Painter();
        p.setRenderHint(QPainter::Antialiasing);
        p.setClipRect(QRect(0, 0, 600, 300));
        TDrawContext c;
        InitDrawContext(c, &canvas, 250, 50);
        TCanvasFont f;
        f.Name = QString::fromUtf16(BuiltInMusicFontName);
        f.Height = -200;
        canvas.SetFont(f);
        if (undrawn != TUndrawn::None) {
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::black);
            // The beam is drawn with no pen and a black brush directly on the painter, so the
            // context's own pen and brush never see it.
            const std::array<QPointF, 4> beam { QPointF(20, 20), QPointF(120, 10), QPointF(120, 16),
                QPointF(20, 26) };
            p.drawPolygon(beam.data(), int(beam.size()));
        }
        if (undrawn == TUndrawn::OutsideTheClip) {
            // At the 50 / 250 zoom this lands at 1000,200, beyond the 600 by 300 image.
            DrawTextAligned(c, 5000, 1000, "\x8E");
        } else if (undrawn == TUndrawn::CopiedRow) {
            const int32_t w = ContextTextWidth(c, "=");
            std::vector<QPoint> points;
            for (int i = 0; i < 20; ++i)
                points.emplace_back(100 + 3 * w / 4 * i, 1200);
            DrawTextAtPoints(c, points, "=");
        } else if (undrawn == TUndrawn::OutlinedBox) {
            // A width of 5 model units maps to a 1 pixel pen.
            const TSavedPen pen = SetContextPen(c, 5, 0, Qt::SolidLine);
            ContextRectangle(c, 100, 1000, 600, 1400);
            RestoreContextPen(c, pen);
        }
        // The fractional width and edge make an antialiased stem next to the glyph.
        p.fillRect(QRectF(300.5, 40, 1.3, 60), Qt::black);
        // The glyph lands at 400,100 in pixels, inside the crop.
        DrawTextAligned(c, 2000, 500, "\x8E");
        p.end();
        // The crop keeps x from 380 and y up to 200, leaving out the beam, box and row, so any
        // difference can come only from how the glyph and stem are blended.
        return image.copy(380, 0, 220, 200);
    };
    const QImage fresh = draw(TUndrawn::None);
    EXPECT_EQ(draw(TUndrawn::OutsideTheClip), fresh) << "after a text outside the clip";
    EXPECT_EQ(draw(TUndrawn::CopiedRow), fresh) << "after a row copied from its strip";
    EXPECT_EQ(draw(TUndrawn::OutlinedBox), fresh) << "after a box drawn with an outline";
}

TEST(SlurShape, OutlineFollowsBothBezierCurves)
{
    // The outline's first and last points are the outer curve's endpoints (x0,y0) and (x3,y3).
    const int32_t x0 = 100, x1 = 400, x2 = 1300, x3 = 1600;
    const int32_t y0 = 500, y1 = 200, y2 = 170, y3 = 480;
    // 60 and -61 test both signs and truncation in integer division; 0 gives an inner curve equal
    // to the outer one.
    for (const int32_t thickness : { 60, -61, 0 }) {
        std::array<QPoint, SlurShapePoints> out;
        SlurShapeOutline(x0, x1, x2, x3, y0, y1, y2, y3, thickness, out);
        EXPECT_EQ(out[0], QPoint(x0, y0));
        EXPECT_EQ(out[100], QPoint(x3, y3));
        // The integer division comes before the conversion: 60 / 5 and 61 / 5 both give 12, and 0
        // gives 0.
        const double dx = std::abs(thickness) / 5;
        // Points 0 to 100 are the outer curve at t = i / 100 using the given control points.
        for (int i = 1; i <= 100; ++i) {
            const double t = i / 100.0;
            ExpectRounded(out[i].x(), Bezier(x0, x1, x2, x3, t), "outer x", i);
            ExpectRounded(out[i].y(), Bezier(y0, y1, y2, y3, t), "outer y", i);
        }
        // The inner curve is stored backwards at 200 - i. Its inner controls move left by dx and
        // down by thickness / 3 and thickness / 8: for 60 that is +20 and +7, and for -61 it is
        // -20 and -7 after truncation.
        for (int i = 1; i <= 99; ++i) {
            const double t = i / 100.0;
            ExpectRounded(out[200 - i].x(), Bezier(x0, x1 - dx, x2 - dx, x3, t), "inner x", 200 - i);
            ExpectRounded(out[200 - i].y(), Bezier(y0, y1 + thickness / 3, y2 + thickness / 8, y3, t),
                "inner y", 200 - i);
        }
        // With zero thickness the inner curve retraces the outer one, so the enclosed area is
        // exactly zero.
        if (thickness == 0)
            EXPECT_EQ(ShoelaceArea(out), 0.0);
        else
            EXPECT_NE(ShoelaceArea(out), 0.0);
    }
    std::array<QPoint, SlurShapePoints> up, down;
    SlurShapeOutline(x0, x1, x2, x3, y0, y1, y2, y3, 60, up);
    SlurShapeOutline(x0, x1, x2, x3, y0, y1, y2, y3, -60, down);
    // Opposite thicknesses wind the outline in opposite directions, so the product of the signed
    // areas is negative.
    EXPECT_LT(ShoelaceArea(up) * ShoelaceArea(down), 0) << "the sign of the thickness picks the side";
}

// Control points near the ends of the coordinate range: the thickness moves
// the inner curve beyond them, which must neither overflow nor wrap round.
TEST(SlurShape, OutlineNearTheCoordinateLimitsIsClamped)
{
    constexpr int32_t Max = std::numeric_limits<int32_t>::max();
    constexpr int32_t Min = std::numeric_limits<int32_t>::min();
    const struct {
        int32_t Corner; // x and y of all four control points
        int32_t Thickness;
    } cases[] = {
        { Max - 10, Max },
        { Min + 10, Min },
        { Min + 10, Max },
        { Max - 10, -Max },
    };
    // With all control points at one corner, adding Max / 3 to a y near Max, or subtracting near
    // Min, would overflow without clamping.
    for (const auto& k : cases) {
        std::array<QPoint, SlurShapePoints> out;
        SlurShapeOutline(
            k.Corner, k.Corner, k.Corner, k.Corner, k.Corner, k.Corner, k.Corner, k.Corner, k.Thickness, out);
        // The inner curve lies left of the corner and above or below it by
        // the sign of the thickness.
        for (int i = 0; i < SlurShapePoints; ++i) {
            EXPECT_LE(out[i].x(), k.Corner) << i;
            if (k.Thickness > 0)
                EXPECT_GE(out[i].y(), k.Corner) << i;
            else
                EXPECT_LE(out[i].y(), k.Corner) << i;
        }
    }
}

TEST_F(RecordedDrawing, SlurShapeIsOneBlackPolygonAndRestoresPenAndBrush)
{
    SetContextZoom(c, 1, 1);
    canvas->Pen = TCanvasPen { 3, MakeRGB(0, 0, 255), Qt::DashLine };
    // At a 1 to 1 zoom the arguments are device pixels, taken as x0..x3 and then y0..y3, so the
    // polygon must start at (0,400).
    DrawSlurShape(c, 0, 300, 1200, 1500, 400, 100, 100, 400, 84);
    const QStringList lines = Recorded();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith(QLatin1String("polygon 0,400 ")));
    // Each recorded point has exactly one comma, so the count shows every outline point went into
    // a single polygon.
    EXPECT_EQ(lines[0].count(u','), SlurShapePoints);
    EXPECT_TRUE(lines[0].endsWith(QLatin1String(" pen 2 #000000 brush #000000")));
    // After drawing, the dashed pen of width 3 and the default white brush set before the call are
    // back on the canvas.
    EXPECT_EQ(canvas->Pen.Width, 3);
    EXPECT_EQ(canvas->Pen.Style, Qt::DashLine);
    EXPECT_EQ(canvas->Brush.Colour, 0xFFFFFFu);
}

TEST(ContextArc, RunsCounterClockwiseFromTheFirstRayToTheSecond)
{
    App();
    QImage image(101, 101, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        TCanvas canvas(image);
        canvas.Pen = TCanvasPen { 3, 0, Qt::SolidLine };
        TDrawContext c;
        InitDrawContext(c, &canvas, 1, 1);
        // From due east to due north: the upper right quarter only.
        ContextArc(c, 0, 0, 100, 100, 100, 50, 50, 0);
    }
    // Only the upper right probe lies on the quarter that was drawn; the other three quarters must
    // stay white.
    EXPECT_EQ(image.pixelColor(85, 15), Qt::black);
    EXPECT_EQ(image.pixelColor(15, 15), Qt::white);
    EXPECT_EQ(image.pixelColor(85, 85), Qt::white);
    EXPECT_EQ(image.pixelColor(15, 85), Qt::white);
}

// Boxes keep the right and bottom edge outside, whether a shape is outlined,
// filled or used as a clip: the box (10,10)-(20,20) covers pixels 10 to 19.
TEST(ContextBoxes, OutlinesFillsAndClipsCoverTheSamePixels)
{
    App();
    enum class Shape { Rectangle, Ellipse, Fill, Clip };
    const struct {
        Shape What;
        Qt::PenStyle Pen;
        int Zoom;
    } cases[] = {
        { Shape::Rectangle, Qt::SolidLine, 1 },
        { Shape::Rectangle, Qt::NoPen, 1 },
        { Shape::Rectangle, Qt::SolidLine, 3 },
        { Shape::Ellipse, Qt::SolidLine, 1 },
        { Shape::Ellipse, Qt::NoPen, 1 },
        { Shape::Ellipse, Qt::SolidLine, 3 },
        { Shape::Fill, Qt::SolidLine, 1 },
        { Shape::Clip, Qt::SolidLine, 1 },
    };
    for (const auto& k : cases) {
        QImage image(80, 80, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            TCanvas canvas(image);
            canvas.Pen = TCanvasPen { 1, 0, k.Pen };
            canvas.Brush = TCanvasBrush { MakeRGB(255, 0, 0), Qt::SolidPattern };
            TDrawContext c;
            // A divisor of 1 and a multiplier of Zoom make every model unit Zoom pixels.
            InitDrawContext(c, &canvas, 1, k.Zoom);
            switch (k.What) {
            case Shape::Rectangle:
                ContextRectangle(c, 10, 10, 20, 20);
                break;
            case Shape::Ellipse:
                ContextEllipse(c, 10, 10, 20, 20);
                break;
            case Shape::Fill:
                ContextFillRect(c, 10, 10, 20, 20);
                break;
            case Shape::Clip:
                BeginContextClip(c, 10, 10, 20, 20);
                // The fill covers 0..30, but only the clipped box may change colour.
                ContextFillRect(c, 0, 0, 30, 30);
                EndContextClip(c);
                break;
            }
        }
        // A wider pen spreads evenly round the box's edge pixels.
        const int spread
            = k.Pen == Qt::NoPen || k.What == Shape::Fill || k.What == Shape::Clip ? 0 : (k.Zoom - 1) / 2;
        const int first = 10 * k.Zoom - spread;
        const int last = 20 * k.Zoom - 1 + spread;
        // The bounding box of every non-white pixel is collected and compared to the expected
        // first and last pixels on both axes.
        int minX = image.width(), maxX = -1, minY = image.height(), maxY = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y) != Qt::white) {
                    minX = std::min(minX, x);
                    maxX = std::max(maxX, x);
                    minY = std::min(minY, y);
                    maxY = std::max(maxY, y);
                }
        // Rasterising a curve may leave an edge pixel out, never add one.
        const int slack = k.What == Shape::Ellipse ? 1 : 0;
        for (const auto& [low, high] : { std::pair { minX, maxX }, std::pair { minY, maxY } }) {
            const auto where = ::testing::Message()
                << "shape " << static_cast<int>(k.What) << " zoom " << k.Zoom << " pen " << k.Pen;
            EXPECT_GE(low, first) << where;
            EXPECT_LE(low, first + slack) << where;
            EXPECT_LE(high, last) << where;
            EXPECT_GE(high, last - slack) << where;
        }
    }
}

TEST(ContextClip, InnerClipEndsAndTheOuterOneHoldsAgain)
{
    App();
    QImage image(100, 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        TCanvas canvas(image);
        TDrawContext c;
        InitDrawContext(c, &canvas, 1, 1);
        // The brush guard sets the fill colour for one call and restores the previous brush when
        // the lambda returns.
        const auto fill = [&](TColour colour, int l, int t, int r, int b) {
            const TBrushGuard brush(c, colour, Qt::SolidPattern);
            ContextFillRect(c, l, t, r, b);
        };
        // BeginContextClip returns the clip in effect before it; with none set that is the whole
        // 100 by 100 image.
        const QRect none = BeginContextClip(c, 10, 10, 60, 60);
        EXPECT_EQ(none, QRect(0, 0, 100, 100));
        {
            // The inner clip 40..90 is combined with the outer 10..60, so red can only reach
            // pixels 40 to 59. Previous() returns the outer clip as a QRect with width and height
            // 50.
            const TClipGuard inner(c, 40, 40, 90, 90);
            EXPECT_EQ(inner.Previous(), QRect(10, 10, 50, 50));
            fill(MakeRGB(255, 0, 0), 0, 0, 100, 100);
        }
        // Once the guard is gone the outer clip holds again, so this blue strip shows only in x
        // 10..59 and y 10..29.
        fill(MakeRGB(0, 0, 255), 0, 0, 100, 30);
        EndContextClip(c);
        // After EndContextClip nothing clips, so green reaches the image's bottom right corner.
        fill(MakeRGB(0, 255, 0), 0, 90, 100, 100);
    }
    struct Probe {
        int x, y;
        QColor colour;
    };
    // (35,45) lies inside the inner clip but outside the outer one, showing that nested clips
    // intersect rather than replace each other.
    const Probe probes[] = {
        { 45, 45, Qt::red },
        { 59, 59, Qt::red },
        { 60, 60, Qt::white },
        { 35, 45, Qt::white },
        { 15, 15, Qt::blue },
        { 70, 15, Qt::white },
        { 5, 5, Qt::white },
        { 95, 95, Qt::green },
    };
    for (const Probe& p : probes)
        EXPECT_EQ(image.pixelColor(p.x, p.y), p.colour) << p.x << "," << p.y;
}

} // namespace
} // namespace mvd
