// Chord symbols with German naming, and chord diagrams, on the recording
// device at 1:1.
#include "ChordSymbols.h"

#include "SignFixture.h"

namespace mvd {
namespace {

using test::Code;
using test::TGlyphAt;

// Fixture for chord symbols; the diagram list is global, so TearDown empties it before the base
// teardown and no diagram reaches the next test.
class ChordSymbolsTest : public test::SignTest {
protected:
    void TearDown() override
    {
        GuitarChordDiagramList.clear();
        test::SignTest::TearDown();
    }
    // Everything the symbol wrote, in drawing order.
    QString Written() const
    {
        // Joins the Codes of every text record, so a symbol drawn in several pieces reads as one
        // string.
        QString all;
        for (const TGlyphAt& g : Texts())
            all += g.Codes;
        return all;
    }
    QString Draw(const TSheetOptions& o, const TChordSymbolFields& f)
    {
        // Clears first so that Written returns only this symbol; each call draws at 1000, 1000
        // with 0 and 8.
        device.Clear();
        DrawChordSymbol(c, 1000, 1000, 0, 8, o, f);
        return Written();
    }
};

// One root-naming case: root and modifier go to fields 1 and 2, style to sheet byte 0, and written
// is the expected text.
struct TNameCase {
    int root, modifier, style, naming; // naming: field 11 + 2 x field 12
    QString written;
};

TEST_F(ChordSymbolsTest, GermanRootNames)
{
    // With style 0, root 1 and modifier 2 write H followed by this flat glyph, where style 1
    // writes B.
    const QString flat = Code('b');
    const TNameCase cases[] = {
        { 4, 2, 1, 0, QStringLiteral("Es") },
        { 0, 2, 1, 0, QStringLiteral("As") },
        { 3, 2, 1, 0, QStringLiteral("Des") },
        { 6, 2, 1, 0, QStringLiteral("Ges") },
        { 2, 1, 1, 0, QStringLiteral("Cis") },
        { 5, 1, 1, 0, QStringLiteral("Fis") },
        { 1, 1, 1, 0, QStringLiteral("His") },
        { 1, 2, 1, 0, QStringLiteral("B") },
        { 1, 2, 1, 2, QStringLiteral("B") },
        { 1, 2, 0, 0, QStringLiteral("H") + flat },
        { 1, 2, 0, 2, QStringLiteral("B") },
        { 1, 0, 0, 1, QStringLiteral("B") },
        { 1, 0, 0, 0, QStringLiteral("H") },
        { 10, 0, 0, 0, QStringLiteral(" ") },
    };
    // Options and fields start zeroed for each case, so only the bytes a case sets matter; naming
    // 2, for example, puts 0 in field 11 and 1 in field 12.
    for (const TNameCase& k : cases) {
        TSheetOptions o {};
        o[0] = static_cast<uint8_t>(k.style);
        TChordSymbolFields f {};
        f[1] = static_cast<uint8_t>(k.root);
        f[2] = static_cast<uint8_t>(k.modifier);
        f[11] = static_cast<uint8_t>(k.naming & 1);
        f[12] = static_cast<uint8_t>(k.naming >> 1);
        EXPECT_EQ(Draw(o, f), k.written) << k.root << "/" << k.modifier << " style " << k.style;
    }
    // Field 13 takes the naming of the sheet's byte 14.
    TSheetOptions o {};
    // Style is 0 here, which alone would write H and a flat, but field 13 takes byte 14's naming 2
    // and so writes B.
    o[14] = 2;
    TChordSymbolFields f {};
    f[1] = 1;
    f[2] = 2;
    f[13] = 1;
    EXPECT_EQ(Draw(o, f), QStringLiteral("B"));
}

TEST_F(ChordSymbolsTest, GermanBassNames)
{
    struct Case {
        int bass, modifier;
        QString written;
    };
    // Bass numbers run one above root numbers: bass 5 with modifier 2 writes Es as root 4 does,
    // bass 1 writes As as root 0, and 15 writes a space as root 10 does.
    const Case cases[] = { { 5, 2, QStringLiteral("C/Es") }, { 2, 2, QStringLiteral("C/B") },
        { 2, 0, QStringLiteral("C/H") }, { 1, 2, QStringLiteral("C/As") }, { 15, 0, QStringLiteral("C/ ") } };
    for (const Case& k : cases) {
        TSheetOptions o {};
        // Root 2 writes the C before the slash.
        o[10] = 1;
        TChordSymbolFields f {};
        f[1] = 2;
        f[5] = static_cast<uint8_t>(k.bass);
        f[6] = static_cast<uint8_t>(k.modifier);
        EXPECT_EQ(Draw(o, f), k.written) << k.bass;
    }
}

TEST_F(ChordSymbolsTest, ChordTypesAndTheirForms)
{
    TSheetOptions o {};
    o[0] = 1;
    TChordSymbolFields f {};
    f[1] = 5;
    f[2] = 1;
    f[10] = 1;
    // Sheet byte 2 picks the form: 1 gives Fis-Moll, 6 a-Moll with a small letter, 8 Am and 12 the
    // bare A.
    o[2] = 1;
    EXPECT_EQ(Draw(o, f), QStringLiteral("Fis-Moll"));
    f[1] = 0;
    f[2] = 0;
    o[2] = 6;
    EXPECT_EQ(Draw(o, f), QStringLiteral("a-Moll"));
    o[2] = 8;
    EXPECT_EQ(Draw(o, f), QStringLiteral("Am"));
    // Form 8 records two texts; the second is raised by 0.35 × the height of "1" in font 1 at size
    // −96.
    const auto texts = Texts();
    ASSERT_EQ(texts.size(), 2u);
    TFontRec full = WorkHeader().FontTable[1].Font;
    full.Size = -96;
    const int C = TextHeightWithFont(c, full, "1");
    EXPECT_EQ(texts[1].Y, 1000 - static_cast<int>(std::nearbyint(0.35 * C)));
    o[2] = 12;
    EXPECT_EQ(Draw(o, f), QStringLiteral("A"));

    // Type 3 with sheet byte 4 at 3 adds glyph 'o', type 4 with byte 5 at 3 adds glyph 142, and
    // type 9 adds nothing.
    f[10] = 3;
    o[4] = 3;
    EXPECT_EQ(Draw(o, f), QStringLiteral("A") + Code('o'));
    f[10] = 4;
    o[5] = 3;
    EXPECT_EQ(Draw(o, f), QStringLiteral("A") + Code(142));
    f[10] = 9;
    EXPECT_EQ(Draw(o, f), QStringLiteral("A"));
}

TEST_F(ChordSymbolsTest, AnIntervalSignFollowsTheWholeGroup)
{
    TSheetOptions o {};
    TChordSymbolFields f {};
    f[1] = 2;
    f[17] = 1; // group 1: 11 with a sharp
    f[18] = 11;
    f[20] = 1;
    EXPECT_EQ(Draw(o, f), QStringLiteral("C11") + Code('#'));
    const auto texts = Texts();
    TFontRec small = WorkHeader().FontTable[1].Font;
    // Font 1 at 0.6 × 96 = 57.6, rounded to 58; the sign stands one width of "11" after the
    // number, so it follows the whole group, not a single digit.
    small.Size = -static_cast<int32_t>(std::nearbyint(96 * 0.6));
    EXPECT_NEAR(texts[2].X - texts[1].X, TextWidthWithFont(c, small, "11"), 1);
}

TEST_F(ChordSymbolsTest, RestFormAndPlaceholder)
{
    TSheetOptions o {};
    TChordSymbolFields f {};
    f[1] = 7;
    f[18] = 2;
    // Root 7 with field 18 at 2 writes glyph 206 alone; field 19 adds a '.', and field 18 at 9
    // writes nothing.
    EXPECT_EQ(Draw(o, f), Code(206));
    f[19] = 1;
    EXPECT_EQ(Draw(o, f), Code(206) + Code('.'));
    f[18] = 9;
    EXPECT_EQ(Draw(o, f), QString());
    f[0] = 1;
    Draw(o, f);
    // Field 0 set adds one recorded polygon.
    EXPECT_EQ(LinesStarting(QStringLiteral("polygon ")).size(), 1);
}

class ChordDiagramTest : public ChordSymbolsTest {
protected:
    // C major on the guitar: x32010, fingers 3 2 - 1 -.
    static TGuitarChordDiagram CMajor()
    {
        TGuitarChordDiagram d {};
        d[0] = 2;
        d[19] = 1;
        const uint8_t marks[6] = { 2, 3, 2, 4, 5, 1 }; // strings 1..6
        const uint8_t fingers[6] = { 0, 2, 0, 3, 4, 0 };
        for (int k = 0; k < 6; ++k)
            d[static_cast<size_t>(21 + k)] = static_cast<uint8_t>(marks[k] << 3 | fingers[k]);
        return d;
    }
    static TChordSymbolFields C()
    {
        TChordSymbolFields f {};
        f[1] = 2;
        return f;
    }
};

TEST_F(ChordDiagramTest, UprightGuitarHasTheLowStringOnTheLeft)
{
    // The symbol drawn below takes this single diagram from the global list.
    GuitarChordDiagramList = { CMajor() };
    TSheetOptions o {};
    o[12] = 1 | 2 | 4 | 8;
    o[13] = 1;
    o[15] = 0;
    const TSheetOptions before = o;
    DrawChordSymbol(c, 1000, 1000, 0, 8, o, C());
    // Drawing leaves the options passed in unchanged.
    EXPECT_EQ(o, before);
    // b = 0.45 × 8 = 3.6, so the string spacing S = round(25.2) = 25, the fret spacing F =
    // round(57.6) = 58 and the top T = 1000 − 4 × 58 = 768.
    const double b = 0.45 * 8;
    const int S = static_cast<int>(std::nearbyint(7 * b));
    const int F = static_cast<int>(std::nearbyint(16 * b));
    const int T = 1000 - 4 * F;
    // Six strings, four fret lines, the nut the thickest.
    int strings = 0, frets = 0, strokes = 0;
    for (const QString& line : LinesStarting(QStringLiteral("line "))) {
        const auto p = PointsOf(line);
        // Vertical records count as strings, horizontal ones as fret lines, and slanted ones as
        // strokes.
        if (p[0].x() == p[1].x())
            ++strings;
        else if (p[0].y() == p[1].y())
            ++frets;
        else
            ++strokes;
    }
    EXPECT_EQ(strings, 6);
    EXPECT_EQ(frets, 4);
    EXPECT_EQ(strokes, 2); // the muted string's cross
    // The cross of the muted low E stands over the leftmost string.
    const auto crossLines = LinesStarting(QStringLiteral("line "));
    bool crossAtLeft = false;
    for (const QString& line : crossLines) {
        const auto p = PointsOf(line);
        if (p[0].x() != p[1].x() && p[0].y() != p[1].y())
            crossAtLeft = crossAtLeft || (std::abs((p[0].x() + p[1].x()) / 2 - 1000) <= 1 && p[0].y() < T);
    }
    EXPECT_TRUE(crossAtLeft);
    // Dots: fret 3 on string 5 (second from the left), fret 1 on string 2.
    std::vector<QPoint> centres;
    for (const QString& line : LinesStarting(QStringLiteral("ellipse "))) {
        const auto p = PointsOf(line);
        centres.emplace_back((p[0].x() + p[1].x()) / 2, (p[0].y() + p[1].y()) / 2);
    }
    // Outlined circles keep to the pixels of their box, so a recorded
    // centre may lie half a pixel up and left.
    const auto hasDotAt = [&](QPoint at) {
        return std::any_of(centres.begin(), centres.end(),
            [&](QPoint c) { return std::abs(c.x() - at.x()) <= 1 && std::abs(c.y() - at.y()) <= 1; });
    };
    // String 5's dot lies at x 1025, y 768 + 145 = 913; string 2's lies at x 1100, y 768 + 29 =
    // 797.
    EXPECT_TRUE(hasDotAt(QPoint(1000 + S, T + F * 5 / 2)));
    EXPECT_TRUE(hasDotAt(QPoint(1000 + 4 * S, T + F / 2)));
    QString fingers;
    for (const TGlyphAt& g : Texts())
        fingers += g.Codes;
    EXPECT_EQ(fingers, QStringLiteral("321C")); // the symbol follows above the diagram
}

TEST_F(ChordDiagramTest, FretLinesStartFretsAndLyingDiagrams)
{
    TGuitarChordDiagram d = CMajor();
    // Starting at fret 3 gives six fret lines, a nut no thicker than the others, and III as the
    // last text.
    d[19] = 3;
    d[21] = static_cast<uint8_t>(7 << 3); // a dot on fret row 4
    TSheetOptions o {};
    o[12] = 8;
    o[15] = 100;
    device.Clear();
    DrawChordDiagram(c, 1000, 1000, 0, 8, o, d);
    int frets = 0;
    QStringList widths;
    for (const QString& line : LinesStarting(QStringLiteral("line "))) {
        const auto p = PointsOf(line);
        if (p[0].y() == p[1].y()) {
            ++frets;
            // The pen width is the word after " pen " in a line record.
            widths << line.section(QStringLiteral(" pen "), 1).section(u' ', 0, 0);
        }
    }
    EXPECT_EQ(frets, 6);
    EXPECT_EQ(widths[0], widths[1]); // a thin nut above fret 3
    EXPECT_EQ(Texts().back().Codes, QStringLiteral("III"));

    // Lying: string 1 on top, string 6 at the bottom.
    device.Clear();
    // Sheet byte 12 at 0 lays the diagram down, so the strings become the horizontal records whose
    // Ys are collected here.
    o[12] = 0;
    d[19] = 1;
    DrawChordDiagram(c, 1000, 1000, 0, 8, o, d);
    std::vector<int> stringYs;
    for (const QString& line : LinesStarting(QStringLiteral("line "))) {
        const auto p = PointsOf(line);
        if (p[0].y() == p[1].y())
            stringYs.push_back(p[0].y());
    }
    ASSERT_EQ(stringYs.size(), 6u);
    EXPECT_EQ(stringYs.front(), 1000); // place 0: string 6
    EXPECT_LT(stringYs.back(), stringYs.front());

    // Four strings for the ukulele; no geometry beyond kind 2.
    device.Clear();
    // Sheet byte 16 at 1 gives four strings, 4 + 6 line records in all; 3 gives no lines.
    o[16] = 1;
    DrawChordDiagram(c, 1000, 1000, 0, 8, o, d);
    EXPECT_EQ(LinesStarting(QStringLiteral("line ")).size(), 4u + 6u);
    device.Clear();
    o[16] = 3;
    DrawChordDiagram(c, 1000, 1000, 0, 8, o, d);
    EXPECT_TRUE(device.Lines().isEmpty());
    // Nor does a symbol move up for a diagram of such an instrument.
    d[33] = 3;
    GuitarChordDiagramList = { d };
    o[12] = 1;
    DrawChordSymbol(c, 1000, 1000, 0, 8, o, C());
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_EQ(Texts()[0].Y, 1000);
}

} // namespace
} // namespace mvd
