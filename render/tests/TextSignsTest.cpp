// Words and letters, figured bass and accordion registers on the recording
// device at 1:1.
#include "TextSigns.h"

#include "SignFixture.h"

namespace mvd {
namespace {

using test::TGlyphAt;

// Word draws text line or letter at x 1000, y 800 with 700 as the other x reference; byte6 carries
// alignment and x mode, byte10 the frame.
class TextSignsTest : public test::SignTest {
protected:
    void Word(uint8_t byte6, uint8_t byte10 = 0, int32_t offset = 0)
    {
        DrawSyllableOrLetter(c, bar, 1000, 800, 700, offset, nullptr, 0, 100, 100, byte6, 0, 1, byte10, 0);
    }
};

TEST(SyllableConnector, TrailingHyphensOrUnderscoreGo)
{
    const std::pair<const char*, const char*> cases[] = {
        { "Lie--", "Lie" }, { "a-", "a" }, { "la_", "la" }, { "-", "" }, { "x", "x" }, { "--", "" }, { "a_-", "a_" },
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(WithoutTrailingConnector(in), out) << in;
}

TEST_F(TextSignsTest, WordsStandByAlignmentAndXMode)
{
    bar->TextLines = { "Lie--" };
    struct Case {
        uint8_t byte6;
        int32_t offset;
        int anchor; // the x the alignment refers to
        int align;
    };
    // The low two bits of byte6 select left, centred or right, with code 3 drawing left. Bit 2
    // switches the x mode: mode 0 centres on x plus half a head shift, mode 1 on 710, the third
    // coordinate 700 shifted by an offset of 5.
    const Case cases[] = {
        { 0, 0, 1000, 0 },
        { 1, 0, 1000 + HeadShift / 2, 1 }, // centred, x mode 0
        { 1 | (1 << 2), 5, 700 + 10, 1 }, // centred, x mode 1: no shift
        { 2, 0, 1000, 2 },
        { 3, 0, 1000, 0 }, // alignment code 3 draws left
    };
    for (const Case& k : cases) {
        device.Clear();
        Word(k.byte6, 0, k.offset);
        ASSERT_EQ(Texts().size(), 1u);
        const TGlyphAt g = Texts()[0];
        // The connector is drawn as it stands; the hyphens stay.
        EXPECT_EQ(g.Codes, QStringLiteral("Lie--"));
        // The expected width uses font-table entry 0 at size −96, the size the word is drawn with.
        const int32_t w = TextWidthWithFont(c, [&] {
            TFontRec f = WorkHeader().FontTable[0].Font;
            f.Size = -96;
            return f;
        }(), "Lie--");
        const int expected = k.align == 0 ? k.anchor : (k.align == 1 ? k.anchor - w / 2 : k.anchor - w);
        EXPECT_NEAR(g.X, expected, 1) << int(k.byte6);
        EXPECT_EQ(g.Y, 800);
        // SyllableAlignment keeps the alignment actually used, so code 3 reads back as 0.
        EXPECT_EQ(SyllableAlignment, k.align);
    }
    // The canvas font is the music font again afterwards.
    EXPECT_EQ(canvas->Font().Name, QStringLiteral("Orvillo"));
    // A missing text line reads "~"; a letter carries its apostrophe.
    device.Clear();
    // Line index 5 lies past the single text line.
    DrawSyllableOrLetter(c, bar, 1000, 800, 700, 0, nullptr, 0, 100, 100, 0, 5, 1, 0, 0);
    EXPECT_EQ(Texts()[0].Codes, QStringLiteral("~"));
    device.Clear();
    DrawSyllableOrLetter(c, bar, 1000, 800, 700, 0, nullptr, 0, 100, 99, 0, 'a', 1, 0, 1);
    EXPECT_EQ(Texts()[0].Codes, QStringLiteral("a'"));
}

TEST_F(TextSignsTest, FramesEncloseTheWord)
{
    bar->TextLines = { "la" };
    // Frame 1 is a closed five-point polyline starting half a head shift left of x and reaching
    // above and below the baseline 800.
    Word(0, 1);
    ASSERT_EQ(LinesStarting(QStringLiteral("polyline ")).size(), 1);
    const auto box = PointsOf(LinesStarting(QStringLiteral("polyline "))[0]);
    ASSERT_EQ(box.size(), 5u);
    EXPECT_EQ(box[0].x(), 1000 - HeadShift / 2);
    EXPECT_EQ(box[0], box[4]);
    EXPECT_LT(box[0].y(), 800);
    EXPECT_GT(box[2].y(), 800);

    device.Clear();
    Word(0, 2);
    const auto margin = PointsOf(LinesStarting(QStringLiteral("polyline "))[0]);
    // Frame 2 adds a margin of another half head shift on the left.
    EXPECT_EQ(margin[0].x(), 1000 - HeadShift / 2 - HeadShift / 2);

    device.Clear();
    Word(0, 8 | 1);
    const QStringList rects = LinesStarting(QStringLiteral("rect "));
    ASSERT_EQ(rects.size(), 1);
    // Bit 8 adds a white filled rectangle along with the outline.
    EXPECT_TRUE(rects[0].contains(u"brush #ffffff"));
    EXPECT_EQ(LinesStarting(QStringLiteral("polyline ")).size(), 1);
    // Frame codes 3 to 7 draw the box without margin.
    device.Clear();
    Word(0, 5);
    EXPECT_EQ(PointsOf(LinesStarting(QStringLiteral("polyline "))[0])[0].x(), 1000 - HeadShift / 2);
}

TEST_F(TextSignsTest, FiguredBassStrokesAndAccidentals)
{
    // Row 3 (bottom) a 6 with its stroke; then a 7 with its stroke.
    TFiguredBassFields f {};
    // Fields 11 and 13 set the bottom row's figure and its stroke; the stroke of a 7 lies a fifth
    // of a row lower than that of a 6.
    f[11] = 6;
    f[13] = 1;
    DrawFiguredBass(c, 1000, 800, 0, 8, f);
    const auto six = PointsOf(LinesStarting(QStringLiteral("line "))[0]);
    device.Clear();
    f[11] = 7;
    DrawFiguredBass(c, 1000, 800, 0, 8, f);
    const auto seven = PointsOf(LinesStarting(QStringLiteral("line "))[0]);
    TFontRec figure = WorkHeader().FontTable[5].Font;
    figure.Size = -96;
    // A row is the height of "1" in font-table entry 5 at size −96.
    const int row = static_cast<int>(std::nearbyint(TextHeightWithFont(c, figure, "1")));
    EXPECT_NEAR(seven[0].y() - six[0].y(), row / 5.0, 1);

    // The accidental with the third flag stands left of the figure.
    device.Clear();
    f = {};
    f[11] = 6;
    // Field 12 is the accidental and field 15 the flag that puts it left of the figure; the
    // accidental is recorded second.
    f[12] = 1;
    f[15] = 1;
    DrawFiguredBass(c, 1000, 800, 0, 8, f);
    const auto texts = Texts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_LT(texts[1].X, texts[0].X);
    EXPECT_EQ(texts[1].Codes, test::Code('#'));
    // Accidentals beyond 8 draw nothing; the placeholder draws its triangle.
    device.Clear();
    f[12] = 9;
    DrawFiguredBass(c, 1000, 800, 0, 8, f);
    EXPECT_EQ(Texts().size(), 1u);
    device.Clear();
    // Field 0 turns the row into the placeholder: one polygon and no text.
    f[0] = 1;
    DrawFiguredBass(c, 1000, 800, 0, 8, f);
    EXPECT_EQ(LinesStarting(QStringLiteral("polygon ")).size(), 1);
    EXPECT_TRUE(Texts().empty());
}

TEST_F(TextSignsTest, RegisterDotsSideBySideInTheMiddleBand)
{
    TScoreElement* e = Add(90, 0, 0, 0, 0);
    // Bits 2, 4 and 8 of byte 7 each select one dot.
    SetElementByte(e, 6, 1);
    SetElementByte(e, 7, 2 | 4 | 8);
    SetElementByte(e, 8, 100);
    DrawAccordionRegister(c, 1000, 500, 0, 8, e);
    const QStringList ellipses = LinesStarting(QStringLiteral("ellipse "));
    ASSERT_EQ(ellipses.size(), 4u);
    const int d = 120;
    std::vector<QPoint> tops;
    // The first ellipse is skipped; the three after it are the selected dots.
    for (int i = 1; i < 4; ++i)
        tops.push_back(PointsOf(ellipses[i])[0]);
    EXPECT_EQ(tops[0].y(), tops[1].y());
    EXPECT_EQ(tops[1].y(), tops[2].y());
    // With d at 120 the dots' tops lie at 500 + 40 + 13 = 553, and they run left to right.
    EXPECT_EQ(tops[0].y(), 500 + d / 3 + d / 9);
    EXPECT_LT(tops[0].x(), tops[1].x());
    EXPECT_LT(tops[1].x(), tops[2].x());
    EXPECT_EQ(LinesStarting(QStringLiteral("line ")).size(), 2);
}

} // namespace
} // namespace mvd
