// One element of a voice's bar at its place: position, size and the
// symbols the voice-bar drawing draws itself.
#include "NoteDrawing.h"
#include "VoiceBar.h"

#include "SignFixture.h"

#include <QFont>
#include <QFontMetricsF>
#include <QRectF>

#include <gtest/gtest.h>

#include <cstring>

namespace mvd::test {
namespace {

constexpr int32_t StaffY = 2000;

class VoiceBarTest : public SignTest {
protected:
    TScoreElement* Symbol(int kind, double position)
    {
        TElementPtr e = NewElement();
        SetElementKind(e.get(), kind);
        SetElementPosition(e.get(), 1);
        SetSymbolVerticalPosition(e.get(), position);
        SetSymbolExtent(e.get(), 0);
        TScoreElement* raw = e.get();
        bar->Elements.Add(std::move(e));
        return raw;
    }
    void Draw(TScoreElement* e, int32_t size = 100)
    {
        device.Clear();
        TVoiceBarArgs args;
        args.X = 1000;
        args.SizePercent = size;
        int index = IndexOf(e);
        TBeamPointList beams;
        DrawVoiceBar(c, nullptr, args, index, beams, bar, StaffY);
    }
    int Count(char glyph) const { return static_cast<int>(Glyphs(static_cast<uint8_t>(glyph)).size()); }
};

TEST_F(VoiceBarTest, SymbolPositionsCountStepsFromTheBottomLine)
{
    const int32_t s = StaffStep;
    for (const auto& [position, y] : { std::pair { 16.0, StaffY }, std::pair { 24.0, StaffY - 8 * s } }) {
        TScoreElement* accent = Symbol(KindAccent, position);
        Draw(accent);
        ASSERT_EQ(Texts().size(), 1u);
        EXPECT_EQ(Texts()[0].Y, y) << position;
    }
}

TEST_F(VoiceBarTest, KeyChangesCancelWhatTheNewKeyDrops)
{
    struct Case {
        int from, to, naturals, sharps, flats;
    };
    // Keys are stored + 8.
    const Case cases[] = { { 11, 9, 2, 1, 0 }, { 6, 10, 2, 2, 0 }, { 9, 11, 0, 3, 0 }, { 5, 7, 2, 0, 1 } };
    for (const Case& k : cases) {
        TScoreElement* change = Symbol(KindKeyChange, 16);
        SetElementByte(change, 6, static_cast<uint8_t>(k.from));
        SetElementByte(change, 7, static_cast<uint8_t>(k.to));
        Draw(change);
        EXPECT_EQ(Count('n'), k.naturals) << k.from << ">" << k.to;
        EXPECT_EQ(Count('#'), k.sharps) << k.from << ">" << k.to;
        EXPECT_EQ(Count('b'), k.flats) << k.from << ">" << k.to;
    }
}

TEST_F(VoiceBarTest, SizesAndDynamics)
{
    TScoreElement* dynamic = Symbol(KindDynamics, 10);
    SetElementByte(dynamic, 6, 'm');
    SetElementByte(dynamic, 7, 'f');
    SetElementByte(dynamic, 8, ' ');
    Draw(dynamic);
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_EQ(Texts()[0].Codes.count(u'#'), 1); // one glyph for "mf"

    // Letters the font has no sign for draw nothing, not its empty box.
    struct Case {
        const char* Letters;
        bool Drawn;
    };
    for (const Case& k : { Case { "sfz", true }, Case { "p", true }, Case { "x", false }, Case { "mfn", false },
             Case { "P", false } }) {
        for (int n = 6; n <= 9; ++n)
            SetElementByte(dynamic, n, static_cast<uint8_t>(n - 6 < static_cast<int>(std::strlen(k.Letters)) ? k.Letters[n - 6] : ' '));
        Draw(dynamic);
        EXPECT_EQ(!device.Lines().isEmpty(), k.Drawn) << k.Letters;
    }
    SetElementByte(dynamic, 6, 'm');
    SetElementByte(dynamic, 7, 'f');
    SetElementByte(dynamic, 8, ' ');

    // Nothing at size 0; a cue clef at 80 % whatever the sheet says.
    Draw(dynamic, 0);
    EXPECT_TRUE(device.Lines().isEmpty());
    TScoreElement* clef = Symbol(KindClefChange, 16);
    Draw(clef);
    ASSERT_FALSE(Texts().empty());
    const int normal = Texts()[0].Px;
    SetCueSize(clef, true);
    Draw(clef);
    ASSERT_FALSE(Texts().empty());
    EXPECT_NEAR(Texts()[0].Px, normal * 80 / 100, 1);
}

// Where a recorded glyph or text puts ink: its font's tight box at its place.
QRectF InkOf(const TGlyphAt& g)
{
    QFont font(g.Family);
    font.setPixelSize(g.Px);
    QString chars;
    static const QRegularExpression code(QStringLiteral("#(\\d+)|([^#])"));
    for (auto it = code.globalMatch(g.Codes.trimmed()); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        chars += m.captured(1).isEmpty() ? m.captured(2) : QString(QChar(0xF000 + m.captured(1).toInt()));
    }
    return QFontMetricsF(font).tightBoundingRect(chars).translated(g.X, g.Y);
}

// A tempo mark reads as its note, its dot where the value has one, "=" and
// the number (or the second note), each clear of the one before, at the
// size the mark gives and at full size.
TEST_F(VoiceBarTest, TempoMarksDrawTheirDotAndKeepTheirPartsApart)
{
    const int heads[] = { 119, 250, 207, 207, 207 };
    for (const int size : { 80, 100 })
        for (int value = 0; value <= 4; ++value)
            for (const bool dotted : { false, true })
                for (const int number : { 126, 0 }) {
                    SCOPED_TRACE(testing::Message() << "size " << size << ", value " << value
                                                    << (dotted ? " dotted" : "") << ", number " << number);
                    TScoreElement* mark = Symbol(KindTempo, 34);
                    SetElementByte(mark, 6, static_cast<uint8_t>(value | (dotted ? 0x80 : 0)));
                    SetElementByte(mark, 7, static_cast<uint8_t>(number));
                    SetElementByte(mark, 8, static_cast<uint8_t>(size));
                    SetElementByte(mark, 9, 2); // a quarter after "="
                    SetElementByte(mark, 10, 0);
                    Draw(mark);
                    const std::vector<TGlyphAt> head = Glyphs(heads[value]);
                    const std::vector<TGlyphAt> dots = Glyphs('.');
                    const std::vector<TGlyphAt> equals = Glyphs(34);
                    ASSERT_FALSE(head.empty());
                    ASSERT_EQ(dots.size(), dotted ? 1u : 0u);
                    ASSERT_EQ(equals.size(), 1u);
                    const QRectF note = InkOf(head.front());
                    // A gap of at least a fifth of a head between the parts.
                    const double gap = note.width() / 5;
                    double end = note.right();
                    if (dotted) {
                        const QRectF dot = InkOf(dots.front());
                        EXPECT_GT(dot.left(), end) << "the dot on the head";
                        EXPECT_LT(dot.left(), end + note.width()) << "the dot far from its note";
                        end = dot.right();
                    }
                    const QRectF sign = InkOf(equals.front());
                    EXPECT_GE(sign.left(), end + gap) << "\"=\" on the note";
                    QRectF after;
                    if (number > 0) {
                        std::vector<TGlyphAt> digits;
                        for (const TGlyphAt& t : Texts())
                            if (t.Codes.trimmed() == QStringLiteral("126"))
                                digits.push_back(t);
                        ASSERT_EQ(digits.size(), 1u);
                        after = InkOf(digits.front());
                    } else {
                        const std::vector<TGlyphAt> second = Glyphs(207);
                        ASSERT_FALSE(second.empty());
                        after = InkOf(second.back());
                    }
                    EXPECT_GE(after.left(), sign.right() + gap) << "\"=\" runs into what follows";
                }
}

// The sheet's chord-symbol options hide the chord symbols with bit 4 of
// the diagram byte (12); the same bit of the byte before it, which says
// where "add" goes, hides nothing.
TEST_F(VoiceBarTest, ChordSymbolsHideByTheDiagramByteOfTheSheet)
{
    TSystemDef sheet;
    ViewState.CursorSystemDef = &sheet;
    TScoreElement* chord = Symbol(KindChordSymbol, 24);
    SetElementByte(chord, 6, 2); // C
    const struct {
        size_t Byte;
        uint8_t Value;
        bool Drawn;
    } cases[] = { { 12, 0, true }, { 12, 0x10, false }, { 12, 0x16, false }, { 11, 0x10, true }, { 11, 1, true } };
    for (const auto& c : cases) {
        sheet.SheetOptions = {};
        sheet.SheetOptions[c.Byte] = c.Value;
        Draw(chord);
        EXPECT_EQ(!Texts().empty(), c.Drawn) << "byte " << c.Byte << " = " << int(c.Value);
    }
    ViewState.CursorSystemDef = nullptr;
}

} // namespace
} // namespace mvd::test
