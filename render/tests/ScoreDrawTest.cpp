// The drawing pass: the values BeginScoreDraw sets, the music font size
// switch, and text fonts of the work scaled to the staff.
#include "ScoreDraw.h"

#include "DrawContext.h"
#include "FontRec.h"
#include "MusicChar.h"
#include "MusicFont.h"
#include "Work.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QRect>

#include "QtTestApp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>

namespace mvd {
namespace {

using test::App;

// Each test gets a fresh fixture. App() comes first because the font and image calls below need
// the Qt application. The font must register under the family name that the expectations compare
// against, and the shared draw state is cleared so that values left by an earlier test cannot leak
// in.
class ScoreDrawTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        App();
        ASSERT_EQ(RegisterMusicFont(), QStringLiteral("Orvillo"));
        ResetScoreDrawState();
        // The canvas draws into image, and the context is bound to it with divisor 250 and
        // multiplier 50; BeginScoreDraw later overwrites both with its own arguments.
        canvas = std::make_unique<TCanvas>(image);
        InitDrawContext(c, canvas.get(), 250, 50);
    }
    void TearDown() override
    {
        // The canvas is dropped before the shared state is cleared, so the next test starts with
        // neither.
        canvas.reset();
        ResetScoreDrawState();
    }

    // Declared before canvas, so the image outlives the canvas that paints into it.
    QImage image { 200, 200, QImage::Format_RGB32 };
    std::unique_ptr<TCanvas> canvas;
    TDrawContext c;
};

// adv(207) - adv('|') / 2 in thousandths of the height, from the font's
// advances at 1000 pixels.
double BlackHeadMeasure()
{
    // At a pixel size of 1000, each advance reads directly as thousandths of the font height.
    QFont font(QStringLiteral("Orvillo"));
    font.setPixelSize(1000);
    // Kerning is switched off so that the advances are those of the single glyphs.
    font.setKerning(false);
    const QFontMetricsF m(font);
    return m.horizontalAdvance(MusicChar(207)) - m.horizontalAdvance(MusicChar('|')) / 2;
}

// The standard sizes are fixed: a staff step of 20 and a music font of 160 pixels, eight steps,
// given as a negative height. Only the divisor and multiplier follow the zoom.
TEST_F(ScoreDrawTest, BeginScoreDrawSetsTheStandardSizesAtAnyZoom)
{
    struct Zoom {
        int32_t divisor;
        int32_t multiplier;
    };
    // The zooms cover ratios below one, above one and exactly one.
    const Zoom zooms[] = { { 250, 50 }, { 250, 10 }, { 250, 350 }, { 1, 1 }, { 960, 100 } };
    for (const Zoom& z : zooms) {
        // The pen width and alignment are set to other values before each call, so the checks
        // prove that BeginScoreDraw resets them to 4 and 0.
        canvas->Pen.Width = 17;
        SetTextAlignMode(c, 2);
        BeginScoreDraw(c, z.divisor, z.multiplier);
        EXPECT_EQ(c.Divisor, z.divisor);
        EXPECT_EQ(c.Multiplier, z.multiplier);
        EXPECT_EQ(StaffStep, 20);
        EXPECT_EQ(MusicFont.Size, -160);
        EXPECT_EQ(canvas->Font().Height, -160);
        EXPECT_EQ(canvas->Font().Name, QStringLiteral("Orvillo"));
        EXPECT_TRUE(canvas->IsMusicFont());
        EXPECT_EQ(canvas->Pen.Width, 4) << z.multiplier << "/" << z.divisor;
        EXPECT_EQ(c.Align, 0);
    }
    // A tolerance of one thousandth allows for rounding between the library's measure and the one
    // stored by the drawing code.
    EXPECT_NEAR(GlyphWidthBlack, BlackHeadMeasure(), 1.0);
    // Both shifts are the glyph widths measured at 1000, scaled to the 160-pixel font.
    EXPECT_EQ(HeadShift, GlyphWidthBlack * 160 / 1000);
    EXPECT_EQ(WideHeadShift, GlyphWidthBrevis * 160 / 1000);
    EXPECT_GT(HeadShift, 0);
    EXPECT_GT(WideHeadShift, HeadShift / 2);
}

// SetMusicFontSize saves the current font into saved. RestoreMusicFontSize takes the size to
// return to plus that saved record, and brings the glyph step and head shift back with it.
TEST_F(ScoreDrawTest, MusicFontSizeSwitchesAndComesBack)
{
    BeginScoreDraw(c, 250, 50);
    const int32_t standardShift = HeadShift;
    TFontRec saved;
    SetMusicFontSize(c, 96, 0, saved);
    // The glyph step follows the font at eight steps per size: 96 / 8 = 12, and 160 / 8 = 20 after
    // the restore.
    EXPECT_EQ(GlyphStep, 12);
    EXPECT_EQ(MusicFont.Size, -96);
    EXPECT_EQ(canvas->Font().Height, -96);
    EXPECT_EQ(HeadShift, GlyphWidthBlack * 96 / 1000);
    RestoreMusicFontSize(c, 160, saved);
    EXPECT_EQ(GlyphStep, 20);
    EXPECT_EQ(MusicFont.Size, -160);
    EXPECT_EQ(canvas->Font().Height, -160);
    EXPECT_EQ(HeadShift, standardShift);

    // At size 1 the expected shift is still 1, so the head shift stays positive at the smallest
    // size.
    SetMusicFontSize(c, 1, 0, saved);
    EXPECT_EQ(HeadShift, 1);
    RestoreMusicFontSize(c, 160, saved);
}

// The bounding box of everything not white.
QRect Ink(const QImage& image)
{
    // Starts empty and grows by one-pixel rectangles, so an all-white image gives an empty box.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                box |= QRect(x, y, 1, 1);
    return box;
}

TEST_F(ScoreDrawTest, TheWavyLineTurnsTheMusicFontOnlyWhileSwitched)
{
    // White background, so Ink sees only what the draw below puts down.
    image.fill(Qt::white);
    // A zoom of 1/1 makes model units equal image pixels, so the bounds below are in the
    // coordinates passed to DrawTextAligned.
    BeginScoreDraw(c, 1, 1);
    TFontRec saved;
    // An escapement of 900 is the quarter turn that the checks below expect; the restore must set
    // it back to 0.
    SetMusicFontSize(c, 40, 900, saved);
    EXPECT_EQ(canvas->Font().Escapement, 900);
    DrawTextAligned(c, 100, 150, "~~~~");
    const QRect turned = Ink(image);
    RestoreMusicFontSize(c, 160, saved);
    EXPECT_EQ(canvas->Font().Escapement, 0);
    EXPECT_EQ(canvas->Font().Height, -160);

    // A quarter turn counter-clockwise: the trill line runs upward from the
    // point.
    ASSERT_FALSE(turned.isEmpty());
    // The ink runs mostly vertically.
    EXPECT_GT(turned.height(), 2 * turned.width());
    // Nothing lies more than two pixels below the start point at y 150.
    EXPECT_LE(turned.bottom(), 152);
}

// Makes a work active with two font entries. Entry 0 is Arial at -12 with no styles; entry 1 is
// Times New Roman at -300, underlined.
class SelectTextFontTest : public ScoreDrawTest {
protected:
    void SetUp() override
    {
        ScoreDrawTest::SetUp();
        // Emplaced after the base SetUp and reset before the base TearDown, so the work is active
        // only while the drawing state is valid.
        scope.emplace(work);
        AddEntry("Arial", -12, 0, 0);
        AddEntry("Times New Roman", -300, 0, FontStyleOn);
    }
    void TearDown() override
    {
        scope.reset();
        ScoreDrawTest::TearDown();
    }
    void AddEntry(const char* name, int32_t size, uint8_t italic, uint8_t underline)
    {
        TFontTableEntry e;
        // Ids count from 1 in order of addition.
        e.Id = static_cast<uint8_t>(work.Header.FontTable.size() + 1);
        e.Font.Name = name;
        e.Font.Size = size;
        // Every entry has the same colour, so a later check can show that the choice keeps the
        // canvas colour instead.
        e.Font.Colour = 0x0000FF;
        e.Font.Italic = italic;
        e.Font.Underline = underline;
        work.Header.FontTable.push_back(e);
    }

    TWork work;
    std::optional<TActiveWorkScope> scope;
};

// The table fits height = size × step × percent / 250, e.g. -12 × 15 × 75 / 250 = -54. Modes 20
// and 24 give -mode whatever the size, while mode 19 scales as mode 0 does.
TEST_F(SelectTextFontTest, HeightsScaleWithStepAndPercent)
{
    struct Case {
        int index;
        int32_t percent;
        int32_t step;
        int32_t mode;
        int32_t height;
    };
    const Case cases[] = {
        { 0, 100, 20, 0, -96 },
        { -1, 100, 20, 0, -96 }, // a negative index means the first entry
        { 0, 50, 20, 0, -48 },
        { 0, 100, 10, 0, -48 },
        { 0, 75, 15, 0, -54 },
        { 0, 125, 20, 0, -120 },
        { 1, 100, 20, 0, -2040 }, // -300 points clamp to -255 before scaling
        { 0, 100, 20, 24, -24 },
        { 1, 60, 10, 20, -20 },
        { 0, 100, 20, 19, -96 },
    };
    // Each case checks that the returned record, the global CurrentTextFont and the canvas all
    // agree.
    for (const Case& k : cases) {
        TFontRec chosen, saved;
        SelectTextFont(c, k.index, k.percent, k.step, k.mode, chosen, saved);
        EXPECT_EQ(chosen.Size, k.height) << k.index << " " << k.percent << " " << k.step << " " << k.mode;
        EXPECT_EQ(CurrentTextFont.Size, k.height);
        EXPECT_EQ(canvas->Font().Height, k.height);
    }
}

TEST_F(SelectTextFontTest, StylesAreForcedOnTheChoiceButNotTheEntry)
{
    BeginScoreDraw(c, 250, 50);
    // A known font and colour on the canvas, so the saved record and the kept colour can be
    // checked.
    canvas->SetFont(TCanvasFont { QStringLiteral("Orvillo"), -160, 0x123456 });
    // A copy taken before any selection, to prove the table entry is left as it was.
    const TFontTableEntry before = work.Header.FontTable[1];

    TFontRec italic, bold, saved, inner;
    // Mode 1 forces italic, and the entry's own underline carries through; saved receives the
    // music font that was active.
    SelectTextFont(c, 1, 100, 20, 1, italic, saved);
    EXPECT_EQ(italic.Italic, FontStyleOn);
    EXPECT_EQ(italic.Underline, FontStyleOn);
    EXPECT_EQ(saved.Name, "Orvillo");
    EXPECT_EQ(saved.Size, -160);
    // Mode 2 forces bold and does not keep the italic of the previous choice. inner receives that
    // italic choice.
    SelectTextFont(c, 1, 100, 20, 2, bold, inner);
    EXPECT_EQ(bold.Bold, FontStyleOn);
    EXPECT_EQ(bold.Italic, 0);
    EXPECT_EQ(CurrentTextFont.Bold, FontStyleOn);

    const TCanvasFont& f = canvas->Font();
    EXPECT_EQ(f.Name, QStringLiteral("Times New Roman"));
    EXPECT_TRUE(f.Bold);
    EXPECT_FALSE(f.Italic);
    EXPECT_TRUE(f.Underline);
    EXPECT_EQ(f.Colour, 0x123456u); // the colour stays the caller's
    EXPECT_FALSE(canvas->IsMusicFont());

    const TFontTableEntry& after = work.Header.FontTable[1];
    EXPECT_EQ(after.Font.Size, before.Font.Size);
    EXPECT_EQ(after.Font.Italic, before.Font.Italic);
    EXPECT_EQ(after.Font.Bold, before.Font.Bold);
    EXPECT_EQ(after.Font.Name, before.Font.Name);

    // Restoring the outer saved record goes straight back to the music font, skipping the inner
    // one.
    RestoreFont(c, saved);
    EXPECT_TRUE(canvas->IsMusicFont());
}

} // namespace
} // namespace mvd
