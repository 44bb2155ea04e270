// Clefs, key and time signatures, barlines, brackets, voltas and multi-bar
// rests on the recording device at 1:1 (recorded points are model units).
#include "StaffSigns.h"

#include "BarColumn.h"
#include "SignFixture.h"
#include "SystemDef.h"

#include <QImage>
#include <QPainter>

namespace mvd {
namespace {

using test::Code;
using test::TGlyphAt;

// Y is the bottom staff line and S the staff step. StepsOf turns each glyph's baseline back into
// whole steps above Y, in recorded order, so a glyph at y 1840 gives (2000 − 1840) / 20 = 8.
class StaffSignsTest : public test::SignTest {
protected:
    static constexpr int32_t Y = 2000; // bottom line
    const int32_t S = 20;
    // Staff steps above the bottom line of every glyph of code.
    std::vector<int> StepsOf(int code) const
    {
        std::vector<int> out;
        for (const TGlyphAt& g : Glyphs(code))
            out.push_back((Y - g.Y) / S);
        return out;
    }
};

TEST_F(StaffSignsTest, ClefsStandOnTheLineOfTheirNote)
{
    struct Case {
        int clef;
        int glyph;
        int line; // 1 bottom .. 5 top; 0 the bottom line as reference
    };
    const Case cases[] = {
        { 0, '&', 2 }, { 1, '?', 4 }, { 2, 'B', 3 }, { 3, 'B', 4 }, { 4, 'B', 1 }, { 6, 'B', 2 },
        { 7, 'B', 5 }, { 5, '&', 1 }, { 8, '?', 3 }, { 9, '?', 5 }, { 10, 'A', 2 }, { 12, 'O', 1 }, { 13, 149, 1 },
        { 14, 149, 1 }, { 15, 149, 1 },
    };
    for (const Case& k : cases) {
        device.Clear();
        DrawClef(c, k.clef, 100, Y);
        ASSERT_EQ(Texts().size(), 1u) << k.clef;
        EXPECT_EQ(Texts()[0].Codes, Code(k.glyph)) << k.clef;
        EXPECT_EQ(Texts()[0].X, 100);
        EXPECT_EQ(Texts()[0].Y, Y - 2 * (k.line - 1) * S) << k.clef;
    }
    for (int none : { 11, 16, 31 }) {
        device.Clear();
        // Unknown clef codes draw nothing even with both octave bits set.
        DrawClef(c, none | 0xC0, 100, Y);
        EXPECT_TRUE(Texts().empty()) << none;
    }
    // Octave marks: below for bit 7, above for bit 6.
    device.Clear();
    DrawClef(c, 0x80, 100, Y);
    ASSERT_EQ(Glyphs(248).size(), 1u);
    // The lower octave mark stands half a head shift right of x and 6 steps below the bottom line
    // (2120); the upper one stands a full head shift right and 12 steps above it (1760).
    EXPECT_EQ(Glyphs(248)[0].X, 100 + HeadShift / 2);
    EXPECT_EQ(Glyphs(248)[0].Y, Y + 6 * S);
    device.Clear();
    DrawClef(c, 0x40, 100, Y);
    EXPECT_EQ(Glyphs(248)[0].X, 100 + HeadShift);
    EXPECT_EQ(Glyphs(248)[0].Y, Y - 12 * S);
}

TEST_F(StaffSignsTest, KeySignaturesZigzagAsTheClefWants)
{
    struct Case {
        int key, clef;
        bool naturals;
        int glyph;
        std::vector<int> steps;
    };
    // Key 15 gives seven sharps and key 10 two, while key 1 gives seven flats and key 2 six; key
    // 11 with naturals set draws three naturals on the sharp positions.
    const Case cases[] = {
        { 15, 0, false, '#', { 8, 5, 9, 6, 3, 7, 4 } },
        { 1, 0, false, 'b', { 4, 7, 3, 6, 2, 5, 1 } },
        { 2, 1, false, 'b', { 2, 5, 1, 4, 0, 3 } },
        { 1, 2, false, 'b', { 3, 6, 2, 5, 1, 4, 0 } },
        { 11, 0, true, 'n', { 8, 5, 9 } },
        { 10, 0x80, false, '#', { 8, 5 } }, // a treble clef an octave down
        // The walk keeps every sign between the bottom line and the space
        // above the top line, an octave away from the usual place here.
        { 15, 1, false, '#', { 6, 3, 7, 4, 8, 5, 9 } },
    };
    for (const Case& k : cases) {
        device.Clear();
        const int32_t end = DrawKeySignature(c, 100, Y, 8, k.key, k.clef, k.naturals, S, 50);
        EXPECT_EQ(StepsOf(k.glyph), k.steps) << k.key << " clef " << k.clef;
        const auto signs = Glyphs(k.glyph);
        // Signs follow each other every 40 units from x 100.
        for (size_t i = 0; i < signs.size(); ++i)
            EXPECT_EQ(signs[i].X, 100 + static_cast<int>(i) * 40);
        // The returned end is x plus 40 per sign plus the trailing 50, so seven sharps end at 100
        // + 280 + 50 = 430.
        EXPECT_EQ(end, 100 + static_cast<int>(k.steps.size()) * 40 + 50);
    }
    device.Clear();
    // With 6 instead of 8 as the fourth argument, key 5 on clef 1 draws a single flat at step 1.
    DrawKeySignature(c, 100, Y, 6, 5, 1, false, S, 50);
    EXPECT_EQ(StepsOf('b'), std::vector<int>({ 1 }));
    // Key 8 draws no sign and returns x unchanged, without the trailing gap.
    EXPECT_EQ(DrawKeySignature(c, 100, Y, 8, 8, 0, false, S, 50), 100);
    // Key 9 returns x + 40 + 50 = 190, the end for one sign.
    EXPECT_EQ(DrawKeySignature(c, 100, Y, 8, 9, 0, false, S, 50), 100 + 50 * 4 / 5 + 50);
    device.Clear();
    for (int bad : { -1, 16, 247 })
        EXPECT_EQ(DrawKeySignature(c, 100, Y, 8, bad, 0, false, S, 50), 100);
    // Clef 12, which DrawClef draws, gets no key signature: x is returned and no text is recorded.
    EXPECT_EQ(DrawKeySignature(c, 100, Y, 8, 15, 12, false, S, 50), 100);
    EXPECT_TRUE(Texts().empty());
}

TEST_F(StaffSignsTest, TimeSignaturesCentreTheirNumbersInTheStaffHalves)
{
    c.Align = 0;
    // For 12/8 the call returns x + 120; the denominator is recorded first, 2 steps above the
    // bottom line (1960), and the numerator 6 steps above it (1880), each centred in its half of
    // the 8-step staff.
    EXPECT_EQ(DrawTimeSignature(c, 100, Y, 0, 12, 8, 0, S, 40, false), 100 + 120);
    auto texts = Texts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].Codes, Code('8'));
    EXPECT_EQ(texts[0].Y, Y - 2 * S);
    EXPECT_EQ(texts[1].Y, Y - 6 * S);
    const int32_t w12 = ContextTextWidth(c, "12");
    // The two-digit numerator is centred on x + 40, while a single digit (next check) is centred
    // on x + 20.
    EXPECT_NEAR(texts[1].X, 140 - w12 / 2, 1);

    device.Clear();
    DrawTimeSignature(c, 100, Y, 0, 3, 4, 0, S, 40, false);
    texts = Texts();
    EXPECT_NEAR(texts[1].X, 120 - ContextTextWidth(c, "3") / 2, 1);

    for (int form : { 1, 2 }) {
        device.Clear();
        // Forms 1 and 2 replace the numbers with one glyph on the middle line (4 steps up) and
        // return 220.
        EXPECT_EQ(DrawTimeSignature(c, 100, Y, form, 4, 4, 0, S, 40, false), 220);
        ASSERT_EQ(Texts().size(), 1u);
        EXPECT_EQ(Texts()[0].Codes, Code(form == 1 ? 'c' : 'C'));
        EXPECT_EQ(Texts()[0].Y, Y - 4 * S);
    }
    device.Clear();
    // A numerator of 0 draws nothing and returns x.
    EXPECT_EQ(DrawTimeSignature(c, 100, Y, 0, 0, 4, 0, S, 40, false), 100);
    EXPECT_TRUE(Texts().empty());

    // Display 1: the denominator as a note at 90 %, the size put back.
    DrawTimeSignature(c, 100, Y, 0, 3, 16, 1, S, 40, false);
    texts = Texts();
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[0].Codes + texts[1].Codes + texts[2].Codes, Code(207) + Code('l') + Code('j'));
    // The first three codes are drawn at 144 px, 90 % of the 160 px size, 10 steps up; the fourth
    // text is back at 160 px, and the canvas font height and GlyphStep are restored afterwards.
    EXPECT_EQ(texts[0].Px, 144);
    EXPECT_EQ(texts[0].Y, Y - 10 * S);
    EXPECT_EQ(texts[3].Px, 160);
    EXPECT_EQ(canvas->Font().Height, -160);
    EXPECT_EQ(GlyphStep, 20);
    device.Clear();
    DrawTimeSignature(c, 100, Y, 0, 3, 12, 1, S, 40, false);
    // A denominator of 12 in display 1 yields only one text.
    EXPECT_EQ(Texts().size(), 1u);

    // A mensuration sign with its digit.
    device.Clear();
    // The packed eighth argument with the final flag set draws glyph 33 followed by the numerator
    // digit.
    DrawTimeSignature(c, 100, Y, 0, 3, 4, (5 << 3) | 3, S, 40, true);
    texts = Texts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].Codes, Code(33));
    EXPECT_EQ(texts[1].Codes, Code('3'));
}

TEST_F(StaffSignsTest, BarlineGlyphsAlignByTheirCode)
{
    struct Case {
        int code;
        int first, overlay;
        int align; // 0 start, 2 right, 1 centred
    };
    // Align 0 starts the first glyph at x, 2 ends it at x and 1 centres it, judged by that glyph's
    // width; overlay is a second glyph drawn over the first, 0 when there is none. Code −1 is the
    // start repeat checked in pixels further down.
    const Case cases[] = { { 1, '\\', 0, 0 }, { 2, 'Y', 0, 2 }, { 3, 211, '}', 2 }, { 7, 'Y', 'Z', 2 },
        { 87, 'V', 'W', 1 }, { 144, 146, 144, 1 }, { -1, 210, ']', 0 } };
    for (const Case& k : cases) {
        device.Clear();
        DrawVerticalSymbol(c, k.code, 1000, Y, 0);
        const auto texts = Texts();
        ASSERT_EQ(texts.size(), k.overlay ? 2u : 1u) << k.code;
        const int32_t w = ContextTextWidth(c, std::string(1, static_cast<char>(k.first)));
        const int expected = k.align == 0 ? 1000 : (k.align == 2 ? 1000 - w : 1000 - w / 2);
        EXPECT_NEAR(texts[0].X, expected, 1) << k.code;
        if (k.overlay) {
            EXPECT_EQ(texts[1].Codes, Code(k.overlay));
        }
    }
    device.Clear();
    // Codes 0 and 99 draw nothing.
    DrawVerticalSymbol(c, 0, 1000, Y, 0);
    DrawVerticalSymbol(c, 99, 1000, Y, 0);
    EXPECT_TRUE(Texts().empty());
}

TEST_F(StaffSignsTest, AColumnOverThreeStavesLeavesNoGapAndStaysInItsBand)
{
    // Three staves of 8 steps, 12 steps apart: 32 steps from the bottom.
    const int32_t height = 32 * S;
    DrawGlyphColumn(c, 1, 5000, Y, height, S, false);
    std::vector<int> tops;
    for (const TGlyphAt& g : Glyphs('\\'))
        tops.push_back(g.Y - 8 * S);
    std::sort(tops.begin(), tops.end());
    ASSERT_FALSE(tops.empty());
    // The topmost piece must reach the column top at Y − height, the gaps between tops must not
    // exceed one piece, and the bottom piece must end exactly on Y.
    EXPECT_LE(tops.front(), Y - height);
    // Each piece covers 8 steps; consecutive pieces overlap.
    for (size_t i = 1; i < tops.size(); ++i)
        EXPECT_LE(tops[i] - tops[i - 1], 8 * S);
    EXPECT_EQ(tops.back() + 8 * S, Y);
    // The clip is the band, far to both sides at any x.
    bool clipped = false;
    for (const QString& line : device.Lines())
        if (line.startsWith(u"clip ") && line != u"clip none") {
            clipped = true;
            const QStringList parts = line.split(u' ');
            EXPECT_EQ(parts[1].section(u',', 1, 1).toInt(), Y - height);
            EXPECT_EQ(parts[2].section(u',', 1, 1).toInt(), Y);
            EXPECT_LT(parts[1].section(u',', 0, 0).toInt(), 0);
        }
    EXPECT_TRUE(clipped);
    // A downward column is clipped to its band below.
    device.Clear();
    DrawGlyphColumn(c, 1, 5000, Y, -height, S, false);
    EXPECT_FALSE(Glyphs('\\').empty());
    for (const QString& line : device.Lines())
        if (line.startsWith(u"clip ") && line != u"clip none") {
            const QStringList parts = line.split(u' ');
            // Drawn downward, the band starts 8 steps below Y and extends height further down.
            EXPECT_EQ(parts[1].section(u',', 1, 1).toInt(), Y + 8 * S);
            EXPECT_EQ(parts[2].section(u',', 1, 1).toInt(), Y + 8 * S + height);
        }
    device.Clear();
    DrawGlyphColumn(c, 1, 5000, Y, 2000000000, S, false);
    // A two-billion-unit column records fewer than 2000 pieces.
    EXPECT_LT(Glyphs('\\').size(), 2000u);
}

TEST_F(StaffSignsTest, BracesAndBracketsJoinTheirStaves)
{
    DrawSystemBracket(c, nullptr, 0, JoinBrace, 20, 1400, 1000, 500);
    int tips = 0;
    for (const QString& line : device.Lines())
        if (line.startsWith(u"polygon ")) {
            // Both brace halves are polygons sharing the tip 440,1200, whose y lies midway between
            // 1000 and 1400.
            EXPECT_TRUE(line.contains(u" 440,1200 "));
            ++tips;
        }
    EXPECT_EQ(tips, 2);
    device.Clear();
    DrawSystemBracket(c, nullptr, 0, JoinSquareBracket, 20, 1640, 1000, 500);
    // The square bracket is built from one glyph 194, one 'L' at y 1640 and five 'E' pieces
    // between them.
    EXPECT_EQ(Glyphs(194).size(), 1u);
    EXPECT_EQ(Glyphs('L').size(), 1u);
    EXPECT_EQ(Glyphs('L')[0].Y, 1640);
    EXPECT_EQ(Glyphs('E').size(), 5u);
    device.Clear();
    // Join code 7 and a step of 0 both draw nothing, and StaffStep is left at 20.
    DrawSystemBracket(c, nullptr, 0, 7, 20, 1640, 1000, 500);
    DrawSystemBracket(c, nullptr, 0, JoinBrace, 0, 1640, 1000, 500);
    EXPECT_TRUE(device.Lines().isEmpty());
    EXPECT_EQ(StaffStep, 20);
}

TEST_F(StaffSignsTest, VoltasDrawTheirPartsByFlagBits)
{
    bar->TextLines = { "Fine" };
    struct Case {
        int flags;
        int lines;
        QString text;
    };
    // Each of the three low flag bits adds one line, so 7 draws three and 3 draws two. The bits
    // from 3 up select the label: 1 and 2 give "1." and "2.", 3 the bar's first text line, and 0
    // no label.
    const Case cases[] = { { 7 | (1 << 3), 3, QStringLiteral("1.") }, { 3 | (2 << 3), 2, QStringLiteral("2.") },
        { 2 | (3 << 3), 1, QStringLiteral("Fine") }, { 4, 1, QString() } };
    for (const Case& k : cases) {
        device.Clear();
        DrawVoltaBracket(c, bar, 1000, S, 1, 0, k.flags, 5, 0, Y - 200, 3000);
        int lines = 0;
        for (const QString& line : device.Lines())
            lines += line.startsWith(u"line ") ? 1 : 0;
        EXPECT_EQ(lines, k.lines) << k.flags;
        const auto texts = Texts();
        if (k.text.isEmpty()) {
            EXPECT_TRUE(texts.empty());
        } else {
            ASSERT_EQ(texts.size(), 1u);
            EXPECT_EQ(texts[0].Codes, k.text);
            // The label stands half a head shift right of the bracket start, on the bracket's y.
            EXPECT_EQ(texts[0].X, 1000 + HeadShift / 2);
            EXPECT_EQ(texts[0].Y, Y - 200);
        }
    }
}

TEST_F(StaffSignsTest, MultiBarRestsShowChurchRestsOrABarWithItsNumber)
{
    // Seven bars draw three rest glyphs, the second 100 right of the first at 4 steps and the
    // third at 6 steps, then the count '7' 11 steps above the bottom line (1780).
    DrawMultiBarRest(c, 1000, 40, 50, S, 7, Y, 3000);
    auto texts = Texts();
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[0].Codes, Code(254));
    EXPECT_EQ(texts[1].Codes, Code(227));
    EXPECT_EQ(texts[2].Codes, Code(183));
    EXPECT_EQ(texts[2].Y, Y - 6 * S);
    EXPECT_EQ(texts[1].Y, Y - 4 * S);
    EXPECT_EQ(texts[1].X - texts[0].X, 100);
    EXPECT_EQ(texts[3].Codes, Code('7'));
    EXPECT_EQ(texts[3].Y, Y - 11 * S);

    device.Clear();
    // A negative count draws the bar form instead: one polygon, two lines and the magnitude "12"
    // as one text.
    DrawMultiBarRest(c, 1000, 40, 50, S, -12, Y, 3000);
    texts = Texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].Codes, Code('1') + Code('2'));
    int polygons = 0, lines = 0;
    for (const QString& line : device.Lines()) {
        polygons += line.startsWith(u"polygon ");
        lines += line.startsWith(u"line ");
    }
    EXPECT_EQ(polygons, 1);
    EXPECT_EQ(lines, 2);

    device.Clear();
    // A count of 1 draws the single rest glyph 183 with no number.
    DrawMultiBarRest(c, 1000, 40, 50, S, 1, Y, 3000);
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_EQ(Texts()[0].Codes, Code(183));

    device.Clear();
    DrawMultiBarRest(c, 1000, 40, 50, S, INT32_MIN, Y, 3000);
    // The last text holds ten '#', as many as the digits of 2147483648; the INT32_MAX call after
    // it only has to return.
    EXPECT_EQ(Texts().back().Codes.count(u'#'), 10); // 2147483648
    DrawMultiBarRest(c, 1000, 40, 50, S, INT32_MAX, Y, 3000);
}

TEST_F(StaffSignsTest, LineStartRoomAndTheLargestBarIndex)
{
    TSystemDef sheet;
    sheet.ClefAtLineStart = 1;
    sheet.KeyAtLineStart = 1;
    TBarColumn column;
    column.MaxStaffSize = 20;
    column.KeyWidth = 76;
    column.HasClef = 1;
    column.HasTimeSignature = 1;
    EXPECT_EQ(GetBarContentOffset(nullptr, &sheet), 0);
    // The room is the column's MaxStaffSize 20, plus 160 for the clef, its KeyWidth 76 and 120 for
    // the time signature: 376 in all.
    EXPECT_EQ(GetBarContentOffset(&column, &sheet), 20 + 160 + 76 + 120);
    sheet.ClefAtLineStart = 0;
    sheet.KeyAtLineStart = 0;
    EXPECT_EQ(GetBarContentOffset(&column, &sheet), 20 + 120);
    column.SectionStart = 1;
    // A section start brings the clef and key back even when the sheet drops them at line starts.
    EXPECT_EQ(GetBarContentOffset(&column, &sheet), 20 + 160 + 76 + 120);
    sheet.ClefAtLineStart = 2;
    // ClefAtLineStart 2 drops only the clef's 160.
    EXPECT_EQ(GetBarContentOffset(&column, &sheet), 20 + 76 + 120);

    // Staves without a voice are passed over.
    TStaffEntry staff;
    staff.Voice = -1;
    sheet.Staves.Add(std::make_unique<TStaffEntry>(staff));
    // A staff with voice −1 is passed over, so the result stays 0.
    EXPECT_EQ(GetMaxBarIndex(&sheet), 0);
    for (int i = 0; i < 4; ++i)
        voice->Bars.Add(CreateBar());
    staff.Voice = 0;
    sheet.Staves.Add(std::make_unique<TStaffEntry>(staff));
    staff.Voice = 7;
    sheet.Staves.Add(std::make_unique<TStaffEntry>(staff));
    // The voice-0 staff with its four bars yields 4, and adding a staff with voice 7 leaves it at
    // 4.
    EXPECT_EQ(GetMaxBarIndex(&sheet), 4);
}

// Ink against the lines: the repeat dots of a start repeat sit in the
// second and third spaces.
TEST_F(StaffSignsTest, RepeatDotsSitInTheMiddleSpaces)
{
    QImage image(600, 400, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        TCanvas ink(image);
        TDrawContext d;
        InitDrawContext(d, &ink, 1, 1);
        BeginScoreDraw(d, 1, 1);
        DrawVerticalSymbol(d, -1, 100, 300, 0);
    }
    // Rows with ink right of the thick and thin lines.
    const int x0 = 100 + ContextTextWidth(c, std::string(1, static_cast<char>(210))) + 1;
    std::vector<int> rows;
    for (int y = 100; y < 320; ++y) {
        bool ink = false;
        for (int x = x0; x < x0 + 60; ++x)
            ink = ink || qGray(image.pixel(x, y)) < 128;
        if (ink)
            rows.push_back(y);
    }
    ASSERT_FALSE(rows.empty());
    // Lines at 300, 260, 220, 180 and 140: space 2 runs from 260 to 220,
    // space 3 from 220 to 180.
    int dotRows = 0;
    for (int y : rows) {
        // Every inked row must fall strictly inside space 2 or space 3, keeping two pixels clear
        // of each staff line.
        EXPECT_TRUE((y > 222 && y < 258) || (y > 182 && y < 218)) << y;
        ++dotRows;
    }
    // More than ten inked rows shows the dots are actually drawn.
    EXPECT_GT(dotRows, 10);
}

} // namespace
} // namespace mvd
