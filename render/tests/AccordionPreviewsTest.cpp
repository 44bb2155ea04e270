// The previews of the transposition dialog and the instrument editors on the
// recording device at 1:1.
#include "AccordionPreviews.h"

#include "AccordionInstrument.h"
#include "SignFixture.h"
#include "StaffSigns.h"

namespace mvd {
namespace {

using test::Code;
using test::TGlyphAt;

// Fixture over SignTest that draws with the Orvillo music font at height −200 and clears the
// recording, so each glyph list holds only what the test itself draws.
class AccordionPreviewsTest : public test::SignTest {
protected:
    void SetUp() override
    {
        SignTest::SetUp();
        canvas->SetMusicFontName(QStringLiteral("Orvillo"));
        TCanvasFont font = canvas->Font();
        font.Name = QStringLiteral("Orvillo");
        font.Height = -200; // glyph scale 10
        canvas->SetFont(font);
        device.Clear();
    }
    // Collects the Y of every recorded glyph with this code in drawing order, so ledger lines and
    // key signs compare as whole ordered lists.
    std::vector<int32_t> YsOf(int code) const
    {
        std::vector<int32_t> ys;
        for (const TGlyphAt& g : Glyphs(code))
            ys.push_back(g.Y);
        return ys;
    }
};

TEST_F(AccordionPreviewsTest, NoteWithAccidentalAndLedgerLines)
{
    // Expected Y of staff position n: position 24 sits at 100 and each step is 2.4 × scale 10 = 24
    // units, so y(28) = 100 − 96 = 4 and y(14) = 340.
    const auto y = [](int n) { return static_cast<int32_t>(100 + 10 * (24 - n) * 2.4); };
    DrawPreviewNote(*canvas, 2, 28, 100, 50);
    ASSERT_EQ(Glyphs('#').size(), 1u);
    EXPECT_EQ(Glyphs('#')[0].X, 50);
    EXPECT_EQ(Glyphs('#')[0].Y, y(28));
    ASSERT_EQ(Glyphs(207).size(), 1u);
    // The accidental at x 50 pushes glyph 207 right to 130; with no accidental (below) glyph 207
    // stands at 50 itself.
    EXPECT_EQ(Glyphs(207)[0].X, 130);
    // Ledger lines fall on every second position from the staff outward: 26, then 28; below the
    // staff likewise 14, then 12, with none at 11.
    EXPECT_EQ(YsOf('_'), (std::vector<int32_t> { y(26), y(28) }));

    device.Clear();
    DrawPreviewNote(*canvas, 5, 11, 100, 50);
    EXPECT_EQ(Glyphs(186).size(), 1u);
    EXPECT_EQ(YsOf('_'), (std::vector<int32_t> { y(14), y(12) }));

    device.Clear();
    // Position 20 lies inside the staff, so no ledger line is drawn.
    DrawPreviewNote(*canvas, 0, 20, 100, 50);
    EXPECT_EQ(Glyphs(207)[0].X, 50);
    EXPECT_TRUE(Glyphs('_').empty());
}

TEST_F(AccordionPreviewsTest, SevenSharpsAndFlatsWhereTheScorePutsThem)
{
    // Treble clef: the positions engravers use (0 the bottom line).
    const std::vector<int> sharps = { 8, 5, 9, 6, 3, 7, 4 };
    const std::vector<int> flats = { 4, 7, 3, 6, 2, 5, 1 };
    for (int count : { 7, -7 }) {
        device.Clear();
        // Clef 0 puts the bottom line at 1000 + 10 × 18 = 1180 with steps of 25, so the first
        // sharp, at position 8, lands at 980.
        DrawKeySignatureGlyphs(*canvas, 0, count, 1000, 100);
        std::vector<int32_t> expected;
        for (int p : count > 0 ? sharps : flats)
            expected.push_back(1000 + 10 * 18 - 25 * p);
        EXPECT_EQ(YsOf(count > 0 ? '#' : 'b'), expected) << count;
    }
    // Every clef: the glyphs of the score's own key signature, step 2.5 x scale.
    for (int clef : { 0, 1, 2, 3 }) {
        for (int count : { 7, -7, 3 }) {
            device.Clear();
            // The score's own routine gets count + 8 and a bottom line at 1180, so the preview
            // drawn at origin 1000 must give the same Y list.
            DrawKeySignature(c, 100, 1180, 8, count + 8, clef, false, 25, 100);
            const std::vector<int32_t> score = YsOf(count > 0 ? '#' : 'b');
            device.Clear();
            DrawKeySignatureGlyphs(*canvas, clef, count, 1000, 100);
            EXPECT_EQ(YsOf(count > 0 ? '#' : 'b'), score) << "clef " << clef << " count " << count;
            EXPECT_EQ(score.size(), static_cast<size_t>(std::abs(count)));
        }
    }
    device.Clear();
    // Clef −1 draws no text at all.
    DrawKeySignatureGlyphs(*canvas, -1, 3, 1000, 100);
    EXPECT_TRUE(Texts().empty());
}

TEST_F(AccordionPreviewsTest, KeyboardDrawsEveryFilledButton)
{
    TAccordionInstrument instrument;
    instrument.SetName("Test");
    instrument.SetRowCount(2);
    // Every tone is cleared first, so only the buttons set below are filled.
    for (int row = 1; row <= 5; ++row)
        for (int b = 1; b <= 20; ++b)
            for (int h : { 0, 1 })
                instrument.SetTone(row, h, b, NoButtonTone);
    instrument.SetTone(1, 0, 1, 21);
    instrument.SetTone(1, 1, 1, 22);
    // Row 2 button 3 gets one tone in both halves, while row 1 button 1 got two different tones.
    instrument.SetTone(2, 0, 3, 24);
    instrument.SetTone(2, 1, 3, 24);
    const int bottom = DrawAccordionKeyboard(*canvas, instrument, 2, 10, 20);
    // With 2, 10, 20 the returned bottom is 10 + 2 × 20 × 2 + 18 = 108.
    EXPECT_EQ(bottom, 10 + 2 * 20 * 2 + 18);
    EXPECT_EQ(LinesStarting(QStringLiteral("ellipse")).size(), 3); // two buttons, one split
}

} // namespace
} // namespace mvd
