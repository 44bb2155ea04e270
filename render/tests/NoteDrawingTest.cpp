// Notes, rests and beams drawn on the recording device at 1:1: where heads,
// ledger lines, stems, flags, dots and accidentals land, and that drawing
// never writes the notes it draws.
#include "NoteDrawing.h"

#include "GlyphStems.h"

#include <QImage>
#include "SignFixture.h"

#include <array>
#include <cstring>
#include <random>

namespace mvd {
namespace {

using test::Code;
using test::TGlyphAt;

// Draws single notes, rests and beam groups through the SignTest context and reads back what the
// recording device captured; step 16 lies on the bottom line and each step is S units.
class NoteDrawingTest : public test::SignTest {
protected:
    // Draws element e of the bar at column x 1000 on a staff with its
    // bottom line at 2000; returns noteY.
    int32_t DrawNote(TScoreElement* e, bool ledger = true, bool dotsApart = false)
    {
        int32_t x = 1000, bottom = Bottom, noteY = 0;
        // The note is found by its index in the bar; noteY receives the head's y, which the tests
        // compare with Bottom minus steps times S.
        DrawNoteOrChord(c, IndexOf(e), x, bottom, bar, beams, noteY, 100, 0, dotsApart, ledger, 0, false);
        return noteY;
    }
    int32_t DrawRestAt(TScoreElement* e, bool ledger = false)
    {
        int32_t x = 1000, restY = 0;
        DrawRest(c, IndexOf(e), x, Bottom, bar, beams, restY, 100, 0, false, ledger, 0);
        return restY;
    }
    // The polygons recorded, as their point lists.
    std::vector<std::vector<QPoint>> Polygons() const
    {
        // Each recorded line starting "polygon " is one beam, and PointsOf turns it into its
        // corner list in recording order.
        std::vector<std::vector<QPoint>> out;
        for (const QString& line : LinesStarting(QStringLiteral("polygon ")))
            out.push_back(PointsOf(line));
        return out;
    }

    // Step 16 lies at this y, so step n is at Bottom - (n - 16) * S; for example, step 20 is at
    // 2000 - 80 = 1920.
    static constexpr int32_t Bottom = 2000;
    const int32_t S = 20;
    // Beam points carry over between draw calls; drawing a group's last note draws the beams and
    // empties the list.
    TBeamPointList beams;
};

TEST_F(NoteDrawingTest, LedgerLinesFollowTheStepOutsideTheStaff)
{
    struct Case {
        int step;
        std::vector<int> ledgerSteps; // staff steps of the lines
    };
    // Lines lie on even steps 16 to 24. Steps 11 and 12 need ledgers at 14 and 12, and 13 and 14
    // need one at 14; 15 to 25 need none; 26 and above take a line every two steps, so an odd step
    // gets the line just inside it.
    const Case cases[] = {
        { 11, { 14, 12 } }, { 12, { 14, 12 } }, { 13, { 14 } }, { 14, { 14 } }, { 15, {} }, { 16, {} },
        { 20, {} }, { 25, {} }, { 26, { 26 } }, { 27, { 26 } }, { 28, { 26, 28 } }, { 30, { 26, 28, 30 } },
    };
    for (const Case& k : cases) {
        bar->Elements.Clear();
        device.Clear();
        TScoreElement* e = Add(6, k.step, 4, -7, 1);
        DrawNote(e);
        std::vector<int> steps;
        for (const TGlyphAt& g : Glyphs('_')) {
            EXPECT_EQ(g.X, 1000) << "step " << k.step;
            // Turns a ledger glyph's y back into a step: y = Bottom gives 16, and y = Bottom - 10
            // * S gives 26.
            steps.push_back(16 + (Bottom - g.Y) / S);
        }
        EXPECT_EQ(steps, k.ledgerSteps) << "step " << k.step;
    }
}

TEST_F(NoteDrawingTest, WholeNotesWidenLedgerLinesAndSomeHeadsHaveNone)
{
    TScoreElement* whole = Add(6, 12, 2, 0, 0);
    DrawNote(whole);
    const auto pieces = Glyphs('_');
    // Step 12 needs two ledger lines, at 14 and 12; the whole note draws four pieces in all, and
    // the second starts HeadShift / 3 + 1 right of the column.
    ASSERT_EQ(pieces.size(), 4u);
    EXPECT_EQ(pieces[0].X, 1000);
    EXPECT_EQ(pieces[1].X, 1000 + HeadShift / 3 + 1);

    device.Clear();
    // Head type 15 draws no ledger lines even at step 12.
    SetNoteHeadType(whole, 15);
    DrawNote(whole);
    EXPECT_TRUE(Glyphs('_').empty());

    device.Clear();
    SetNoteHeadType(whole, 5);
    SetNoteValue(whole, 4);
    SetStemLength(whole, 7);
    // With head type 5, the stem direction picks the glyph: 253 with the stem 7 steps down and 239
    // with it up, each recorded twice.
    DrawNote(whole);
    EXPECT_EQ(Glyphs(253).size(), 2u);
    device.Clear();
    SetStemLength(whole, -7);
    DrawNote(whole);
    EXPECT_EQ(Glyphs(239).size(), 2u);
    // Even with ledger lines turned off, the call still reports a head position.
    EXPECT_FALSE(DrawNote(whole, false) == 0);
}

TEST_F(NoteDrawingTest, HeadsStandOnTheirStepAndSomeTypesALower)
{
    struct Case {
        int head, value, glyph, stepsLower;
    };
    // Fields are the head type, note value, expected glyph code, and the steps the head sits below
    // its written step; types 13 and 16 sit one step lower.
    const Case cases[] = {
        { 0, 2, 119, 0 }, { 0, 3, 250, 0 }, { 0, 4, 207, 0 }, { 0, 0, 116, 0 }, { 2, 4, 32, 0 },
        { 11, 4, 189, 0 }, { 13, 4, 191, 1 }, { 16, 4, 195, 1 }, { 9, 2, 233, 0 },
    };
    for (const Case& k : cases) {
        bar->Elements.Clear();
        device.Clear();
        TScoreElement* e = Add(6, 20, k.value, 0, 0);
        SetNoteHeadType(e, k.head);
        const int32_t noteY = DrawNote(e);
        // Step 20 gives noteY = 2000 - 80 = 1920, or 1940 for the types drawn a step lower.
        EXPECT_EQ(noteY, Bottom - 4 * S + k.stepsLower * S) << k.head;
        const auto heads = Glyphs(k.glyph);
        ASSERT_FALSE(heads.empty()) << k.head;
        EXPECT_EQ(heads.back().Y, noteY);
        EXPECT_EQ(heads.back().X, 1000);
    }
}

TEST_F(NoteDrawingTest, StemsFlagsAndTremolosHangOnTheStemEnd)
{
    // An eighth at step 20 with its stem down 7 steps: "K" at the head's y.
    TScoreElement* e = Add(6, 20, 5, 7, 1);
    const int32_t noteY = DrawNote(e);
    ASSERT_EQ(Glyphs('K').size(), 1u);
    // The stem end is 7 steps below the head, and the 'K' flag's ink reaches 7 steps below its
    // baseline, so the flag is drawn back at the head's y, 1920.
    EXPECT_EQ(Glyphs('K')[0].Y, Bottom - 4 * S + 7 * S - 7 * S);
    // A seven-step piece, drawn again as the final piece at the same place.
    ASSERT_FALSE(Glyphs('|').empty());
    for (const TGlyphAt& g : Glyphs('|'))
        EXPECT_EQ(g.Y, noteY);

    // Stem up: "l" and the flag "k" 7 steps above the stem end's reach.
    device.Clear();
    SetStemLength(e, -7);
    DrawNote(e);
    ASSERT_EQ(Glyphs('k').size(), 1u);
    // With the stem up, the stem end is at noteY - 7S, and the 'k' ink reaches 7 steps above its
    // baseline, so 'k' is drawn at noteY.
    EXPECT_EQ(Glyphs('k')[0].Y, noteY - 7 * S + 7 * S);
    EXPECT_FALSE(Glyphs('l').empty());

    // A grace slash with the flag.
    device.Clear();
    // Beam state 19 adds the grace slash 'v' along with the flag.
    SetBeamState(e, 19);
    DrawNote(e);
    EXPECT_EQ(Glyphs('v').size(), 1u);

    // Tremolos: an eighth played as 32nds takes two strokes, a quarter
    // played as 16ths two as well; other execution values draw none.
    struct Tremolo {
        int value, state, execution;
        double stem;
        int glyph; // 0: none
    };
    // Fields are note value, beam state, execution value (set as the tuplet number), stem length
    // and the expected stroke code; rows with code 0 must draw no stroke.
    const Tremolo tremolos[] = {
        { 5, 1, 7, -7, 201 }, { 5, 1, 7, 7, 216 }, { 5, 1, 10, -7, 204 }, { 4, 0, 6, -7, 201 },
        { 4, 0, 6, 7, 216 }, { 2, 0, 5, 0, 215 }, { 5, 1, 5, -7, 0 }, { 5, 1, 11, -7, 0 }, { 4, 0, 4, -7, 0 },
        { 4, 0, 10, 7, 0 },
    };
    for (const Tremolo& k : tremolos) {
        device.Clear();
        SetNoteValue(e, k.value);
        SetBeamState(e, k.state);
        SetStemLength(e, k.stem);
        SetAbbreviation(e, true);
        SetTupletNumber(e, k.execution);
        DrawNote(e);
        int strokes = 0;
        for (const TGlyphAt& g : Texts()) {
            // Codes holds "#n" for each glyph, so mid(1) drops the '#' and a single-glyph text
            // yields its code.
            const int code = g.Codes.mid(1).toInt();
            // These two ranges hold every stroke code the table expects, so heads and stem pieces
            // fall outside them and are not counted.
            if ((code >= 195 && code <= 204) || (code >= 210 && code <= 219)) {
                EXPECT_EQ(code, k.glyph) << k.value << "/" << k.execution;
                ++strokes;
            }
        }
        // A tremolo is one glyph whatever its stroke count, so exactly one matching text is
        // expected.
        EXPECT_EQ(strokes, k.glyph ? 1 : 0) << k.value << "/" << k.execution;
    }
}

TEST_F(NoteDrawingTest, DotsSitRightOfTheHeadInASpace)
{
    struct Case {
        int step;
        int dots; // count | 4 for above
        int32_t dy; // from noteY
    };
    // Step 21 is a space, so its dot stays level. Step 20 is a line, so the dot moves one step
    // down (+S), or up with bit 4. Step 19 is a space, and it carries two dots.
    const Case cases[] = { { 21, 1, 0 }, { 20, 1, S }, { 20, 1 | 4, -S }, { 19, 2, 0 } };
    for (const Case& k : cases) {
        bar->Elements.Clear();
        device.Clear();
        TScoreElement* e = Add(6, k.step, 4, -7, 1);
        SetDots(e, k.dots);
        const int32_t noteY = DrawNote(e);
        const auto dots = Glyphs('.');
        // `& 3` removes the "above" bit, leaving the dot count.
        ASSERT_EQ(static_cast<int>(dots.size()), k.dots & 3);
        // The first dot sits a quarter HeadShift past the head width, and each further dot is
        // HeadShift / 2 to the right.
        EXPECT_EQ(dots[0].X, 1000 + HeadShift + HeadShift / 4);
        EXPECT_EQ(dots[0].Y, noteY + k.dy);
        if (dots.size() > 1) {
            EXPECT_EQ(dots[1].X - dots[0].X, HeadShift / 2);
        }
    }
}

TEST_F(NoteDrawingTest, AccidentalsEndAtTheColumnLevelWithTheirHead)
{
    struct Case {
        int code, bracket;
        QString codes;
    };
    // Fields are the accidental code, the bracket kind and the expected "#n" text; bracket 1 wraps
    // the sign in '(' ')' and bracket 2 in ':' ';'.
    const Case cases[] = {
        { 2, 0, Code(35) },
        { 4, 0, Code(98) },
        { 6, 0, Code(110) + Code(35) },
        { 7, 0, Code(110) + Code(98) },
        { 8, 0, Code(110) + Code(110) },
        { 2, 1, Code('(') + Code(35) + Code(')') },
        { 4, 2, Code(':') + Code(98) + Code(';') },
    };
    for (const Case& k : cases) {
        bar->Elements.Clear();
        device.Clear();
        TScoreElement* e = Add(6, 21, 4, -7, 1);
        SetAccidental(e, k.code);
        SetAccidentalBracket(e, k.bracket);
        const int32_t noteY = DrawNote(e);
        const auto texts = Texts();
        const auto it = std::find_if(texts.begin(), texts.end(), [&](const TGlyphAt& g) { return g.Codes == k.codes; });
        ASSERT_NE(it, texts.end()) << k.codes.toStdString();
        EXPECT_EQ(it->Y, noteY);
        std::string bytes;
        // The "#n" pieces are rebuilt into the bytes that were drawn, so their width can be
        // measured in the same context.
        for (const QString& part : k.codes.split(u'#', Qt::SkipEmptyParts))
            bytes += static_cast<char>(part.toInt());
        // Drawn widths are measured at the drawing height, model widths at 1000 px.
        EXPECT_NEAR(it->X + ContextTextWidth(c, bytes), 1000, 1) << k.codes.toStdString();
    }
    // Code 10 stands left-aligned before the column at 70 %.
    bar->Elements.Clear();
    device.Clear();
    TScoreElement* e = Add(6, 21, 4, -7, 1);
    SetAccidental(e, 10);
    DrawNote(e);
    const auto signs = Glyphs(182);
    ASSERT_EQ(signs.size(), 1u);
    // Code 10 is placed left of the column by 3.3 thirds of HeadShift, rounded, rather than ending
    // at the column.
    EXPECT_EQ(signs[0].X, 1000 - static_cast<int>(std::nearbyint((HeadShift / 3) * 3.3)));
    EXPECT_EQ(signs[0].Px, 112);
}

TEST_F(NoteDrawingTest, RestsStandInTheirPlaces)
{
    struct Case {
        int value;
        double shift;
        int staffLines;
        int32_t glyphY; // from the bottom line, steps
        int32_t dx;
    };
    const int32_t third = HeadShift / 3;
    // glyphY counts steps from the bottom line, with negative meaning up; a shift of 4 raises the
    // whole rest from -6 to -10.
    const Case cases[] = {
        { 2, 0, 0, -6, 0 }, // whole hangs from line 4
        { 3, 0, 0, -4, 0 }, // half stands on line 3
        { 4, 0, 0, -4, 0 }, // quarter on the middle line
        { 2, 0, 1, -4, 0 }, // one-line staff: whole hangs from the line
        { 6, 0, 0, -3, -third }, // 16th three steps up, a third head left
        { 2, 4, 0, -10, 0 },
    };
    // The rest glyph for each note value, indexed by value.
    const uint8_t glyphs[] = { 254, 227, 183, 238, 206, 228, 229, 230, 231, 232 };
    for (const Case& k : cases) {
        bar->Elements.Clear();
        device.Clear();
        bar->Header.StaffLines = static_cast<uint8_t>(k.staffLines);
        TScoreElement* e = Add(5, 20, k.value, k.shift, 0);
        DrawRestAt(e);
        const auto g = Glyphs(glyphs[k.value]);
        ASSERT_EQ(g.size(), 1u) << k.value;
        EXPECT_EQ(g[0].Y, Bottom + k.glyphY * S) << k.value;
        EXPECT_EQ(g[0].X, 1000 + k.dx) << k.value;
    }
    // Restored so the longa and raised-rest checks below use the default staff.
    bar->Header.StaffLines = 0;
    // A dotted longa adds the brevis rest four steps lower; a whole rest
    // raised four steps hangs from one ledger line.
    bar->Elements.Clear();
    device.Clear();
    TScoreElement* longa = Add(5, 20, 0, 0, 0);
    SetDots(longa, 1);
    DrawRestAt(longa);
    ASSERT_EQ(Glyphs(227).size(), 1u);
    // The dotted longa's extra brevis rest stands four steps below the longa glyph.
    EXPECT_EQ(Glyphs(227)[0].Y, Glyphs(254)[0].Y + 4 * S);
    bar->Elements.Clear();
    device.Clear();
    TScoreElement* raised = Add(5, 20, 2, 4, 0);
    const int32_t restY = DrawRestAt(raised);
    ASSERT_EQ(Glyphs('_').size(), 1u);
    // The ledger line shares the whole rest's y, and restY is 2000 - 200 = 1800.
    EXPECT_EQ(Glyphs('_')[0].Y, Glyphs(183)[0].Y);
    EXPECT_EQ(restY, Bottom - 10 * S);
}

// Ink against the lines: the whole rest hangs from line 4, the half rest
// stands on line 3, the quarter rest centres on the middle line.
TEST_F(NoteDrawingTest, RestInkMeetsItsLine)
{
    struct Case {
        int value;
        int32_t line; // y of the line the ink meets
        enum { Hangs, Stands, Centres } how;
    };
    // The bottom line sits at y 300, so the rest's ink falls inside the 400×400 image.
    const int32_t bottom = 300;
    const Case cases[] = { { 2, bottom - 6 * S, Case::Hangs }, { 3, bottom - 4 * S, Case::Stands },
        { 4, bottom - 4 * S, Case::Centres } };
    for (const Case& k : cases) {
        bar->Elements.Clear();
        TScoreElement* e = Add(5, 20, k.value, 0, 0);
        QImage image(400, 400, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            TCanvas ink(image);
            TDrawContext d;
            InitDrawContext(d, &ink, 1, 1);
            BeginScoreDraw(d, 1, 1);
            int32_t x = 100, restY = 0;
            DrawRest(d, IndexOf(e), x, bottom, bar, beams, restY, 100, 0, false, false, 0);
        }
        // top becomes the first row with dark ink and low the last.
        int top = -1, low = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 128) {
                    top = top < 0 ? y : top;
                    low = y;
                }
        ASSERT_GE(top, 0) << k.value;
        if (k.how == Case::Hangs)
            EXPECT_NEAR(top, k.line, 2) << k.value;
        else if (k.how == Case::Stands)
            EXPECT_NEAR(low, k.line, 2) << k.value;
        else
            EXPECT_NEAR((top + low) / 2.0, k.line, S) << k.value;
    }
}

TEST_F(NoteDrawingTest, TwoSixteenthsHaveTwoBeamsAStepApartTowardTheHeads)
{
    // Beam states 2, 3 and 4 mark the first, inner and last notes of a group, as the long-group
    // test below also uses them.
    TScoreElement* a = Add(6, 18, 6, 7, 2);
    TScoreElement* b = Add(6, 18, 6, 7, 4);
    // The first note's point is recorded as if drawn at 1000; drawing the last note at 1400 draws
    // both beams.
    beams.Add({ 1000, Bottom, static_cast<uint8_t>(IndexOf(a)) });
    int32_t x = 1400, bottom = Bottom, noteY = 0;
    DrawNoteOrChord(c, IndexOf(b), x, bottom, bar, beams, noteY, 100, 0, false, true, 0, false);
    EXPECT_EQ(beams.Count(), 0);
    const auto polys = Polygons();
    ASSERT_EQ(polys.size(), 2u);
    const int32_t g = GlyphStep;
    // Stems down: the beam line at the stem ends, each beam 1.2 g thick.
    const int32_t primary = Bottom - 2 * S + 7 * S;
    EXPECT_EQ(polys[0][0], QPoint(1000, primary - 11 * g / 10));
    EXPECT_EQ(polys[0][1], QPoint(1000, primary + g / 10));
    EXPECT_EQ(polys[0][2], QPoint(1400, primary + g / 10));
    // The second beam lies 34 units above the first, toward the heads, since the stems point down.
    EXPECT_EQ(polys[1][1].y() - polys[0][1].y(), -34);
    EXPECT_EQ(polys[1][0].x(), 1000);
    EXPECT_EQ(polys[1][2].x(), 1400);
}

TEST_F(NoteDrawingTest, ASixteenthAfterADottedEighthGetsALeftStub)
{
    TScoreElement* a = Add(6, 22, 5, -7, 2);
    SetDots(a, 1);
    TScoreElement* b = Add(6, 22, 6, -7, 6);
    beams.Add({ 1000, Bottom, static_cast<uint8_t>(IndexOf(a)) });
    int32_t x = 1400, bottom = Bottom, noteY = 0;
    DrawNoteOrChord(c, IndexOf(b), x, bottom, bar, beams, noteY, 100, 0, false, true, 0, false);
    const auto polys = Polygons();
    ASSERT_EQ(polys.size(), 2u);
    // Stems up: the stub ends at the stem, 3 HeadShift div 4 long.
    EXPECT_EQ(polys[1][2].x(), 1400 + HeadShift);
    EXPECT_EQ(polys[1][0].x(), 1400 + HeadShift - 3 * HeadShift / 4);
}

TEST_F(NoteDrawingTest, ABeamGroupOfMoreThanAHundredNotesRunsFromFirstToLast)
{
    beams.Clear();
    for (int i = 0; i < 120; ++i) {
        TScoreElement* e = Add(6, 18, 6, 7, i == 0 ? 2 : (i == 119 ? 4 : 3));
        const TBeamPoint p { 1000 + 100 * i, Bottom, static_cast<uint8_t>(IndexOf(e)) };
        // The last note is not added; drawing it ends the group.
        if (i < 119)
            beams.Add(p);
    }
    // Points past Capacity are refused, so the list stays full at Capacity.
    EXPECT_EQ(beams.Count(), TBeamPointList::Capacity);
    int32_t x = 1000 + 100 * 119, bottom = Bottom, noteY = 0;
    DrawNoteOrChord(c, 119, x, bottom, bar, beams, noteY, 100, 0, false, true, 0, false);
    const auto polys = Polygons();
    ASSERT_GE(polys.size(), 2u);
    // The beam still runs from the first note to the last one drawn, 1000 to 12900.
    EXPECT_EQ(polys[0][0].x(), 1000);
    EXPECT_EQ(polys[0][2].x(), 1000 + 100 * 119);
}

TEST_F(NoteDrawingTest, InnerStemsEndOnTheBeamLine)
{
    // The outer notes at step 16 with 7-step up stems end at 2000 - 140 = 1860, and that line sets
    // the beam.
    TScoreElement* a = Add(6, 16, 5, -7, 2);
    TScoreElement* m = Add(6, 20, 5, -7, 3);
    TScoreElement* b = Add(6, 16, 5, -7, 4);
    (void)b;
    beams.Add({ 1000, Bottom, static_cast<uint8_t>(IndexOf(a)) });
    beams.Add({ 1200, Bottom, static_cast<uint8_t>(IndexOf(m)) });
    int32_t x = 1400, bottom = Bottom, noteY = 0;
    // Index 2 is b, the group's last note, so this call draws the group.
    DrawNoteOrChord(c, 2, x, bottom, bar, beams, noteY, 100, 0, false, true, 0, false);
    // The outer stems reach 7 steps up to Bottom - 7S; the middle note at
    // step 20 (4 steps higher) needs a 3-step stem of one-step pieces every
    // half step, the last one reaching the beam line.
    std::vector<int> middle;
    for (const TGlyphAt& g : Glyphs('M'))
        if (g.X == 1200)
            middle.push_back(g.Y);
    ASSERT_FALSE(middle.empty());
    EXPECT_EQ(middle.front(), Bottom - 4 * S);
    // The last piece's top, one step above its y, meets the beam line at 1860.
    EXPECT_EQ(middle.back() - S, Bottom - 7 * S);
}

TEST_F(NoteDrawingTest, DrawingAPageOfNotesLeavesEveryElementUnchanged)
{
    // A fixed seed makes every run draw the same notes.
    std::mt19937 random(7);
    std::vector<std::array<uint8_t, 20>> before;
    for (int i = 0; i < 64; ++i) {
        // Steps run 10–33, values 5–7, and stems ±5–9 steps plus 0.375 to try fractional lengths;
        // beam states cycle 2, 3, 3, 4.
        TScoreElement* e = Add(6, 10 + static_cast<int>(random() % 24), 5 + static_cast<int>(random() % 3),
            (random() % 2 ? -1.0 : 1.0) * (5 + random() % 5) + 0.375, (i % 4 == 0) ? 2 : (i % 4 == 3 ? 4 : 3));
        (void)e;
    }
    // The packed bytes of every element are saved, to compare after drawing.
    for (int i = 0; i < bar->Elements.Count(); ++i)
        before.push_back(bar->Elements[i]->Packed);
    for (int i = 0; i < bar->Elements.Count(); ++i) {
        int32_t x = 1000 + 150 * i, bottom = Bottom, noteY = 0;
        TScoreElement* e = bar->Elements[i];
        // Every note but a group's last adds its beam point; drawing the last one draws the beams.
        if (GetBeamState(e) != 4)
            beams.Add({ x + 2 * GetHorizontalOffset(e, -1), bottom, static_cast<uint8_t>(i) });
        DrawNoteOrChord(c, i, x, bottom, bar, beams, noteY, 100, 0, false, true, 0, false);
    }
    for (int i = 0; i < bar->Elements.Count(); ++i)
        EXPECT_EQ(bar->Elements[i]->Packed, before[static_cast<size_t>(i)]) << i;
}

TEST(BeamPointList, RefusesPointsBeyondItsCapacityAndKeepsTheGroupEnd)
{
    TBeamPointList list;
    for (int i = 0; i < 105; ++i)
        EXPECT_EQ(list.Add({ i, 0, 0 }), i < TBeamPointList::Capacity);
    // On a full list, AddGroupEnd takes the last slot, so the group end (X 999) is kept and Count
    // stays the same.
    list.AddGroupEnd({ 999, 0, 7 });
    EXPECT_EQ(list.Count(), TBeamPointList::Capacity);
    EXPECT_EQ(list[0].X, 0);
    EXPECT_EQ(list[TBeamPointList::Capacity - 1].X, 999);
}

class GlyphStemTest : public test::SignTest { };

TEST_F(GlyphStemTest, PiecesStandWhereTheLengthAndStyleSay)
{
    struct Case {
        double length;
        int style;
        int piece;
        std::vector<int> offsets; // model units from y
    };
    // Fields are the length in steps, the style, the expected piece code (0 means none) and each
    // piece's y offset. At a step of 20, '|' reaches 140 and repeats every 120, with a final piece
    // ending the stem: 20 steps gives 0, 120, 240, then 400 - 140 = 260.
    const Case cases[] = {
        { 13, 3, '|', { 0, 120, 120 } },
        { -13, 3, 'l', { 0, -120, -120 } },
        { 13, 1, 161, { 0, 120, 120 } },
        { -13, 0, 160, { 0, -120, -120 } },
        { 3, 1, 0, {} },
        { -3, 3, 'M', { 0, -10, -20, -30, -40, -40 } },
        { 3, 3, 'N', { 0, 10, 20, 30, 40, 40 } },
        { 20, 3, '|', { 0, 120, 240, 260 } },
        { 0.5, 3, 0, {} },
    };
    for (const Case& k : cases) {
        device.Clear();
        // Arguments are x 500, y 1000, colour 0x0000FF, first piece kept, the style, a step of 20,
        // 100, and the length; the colour is recorded as "#ff0000".
        DrawGlyphStem(c, 500, 1000, 0x0000FF, false, k.style, 20, 100, k.length);
        std::vector<int> offsets;
        for (const TGlyphAt& g : Texts()) {
            EXPECT_EQ(g.Codes, Code(k.piece)) << k.length;
            EXPECT_EQ(g.X, 500);
            EXPECT_EQ(g.Colour, QStringLiteral("#ff0000"));
            offsets.push_back(g.Y - 1000);
        }
        EXPECT_EQ(offsets, k.offsets) << k.length << " style " << k.style;
    }
    // Without the first piece; and huge lengths stop at the device's range.
    device.Clear();
    // Skipping the first piece drops offset 0, leaving 5 of the 6 short pieces.
    DrawGlyphStem(c, 500, 1000, 0, true, 3, 20, 100, -3);
    EXPECT_EQ(Texts().size(), 5u);
    device.Clear();
    // A length of -1e12 stops at the device's range, well under 2000 pieces.
    DrawGlyphStem(c, 500, 1000, 0, false, 3, 20, 100, -1e12);
    EXPECT_LT(Texts().size(), 2000u);
    device.Clear();
    // A step of 0, or -5 in place of 100, draws nothing.
    DrawGlyphStem(c, 500, 1000, 0, false, 3, 0, 100, 13);
    DrawGlyphStem(c, 500, 1000, 0, false, 3, 20, -5, 13);
    EXPECT_TRUE(Texts().empty());
}

} // namespace
} // namespace mvd
