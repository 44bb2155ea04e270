// Seeded random element blocks, bar headers and field sets through every
// sign routine: each must finish without a crash, hang, read outside a
// table or undefined behaviour (the sanitizers watch), and leave the music
// font, the staff step and the elements as they were.
#include "ChordSymbols.h"
#include "GlyphStems.h"
#include "NoteDrawing.h"
#include "SignFixture.h"
#include "SpanSigns.h"
#include "StaffMarks.h"
#include "StaffSigns.h"
#include "TextSigns.h"

#include "BarColumn.h"
#include "Layout.h"
#include "SystemDef.h"

#include <random>

namespace mvd {
namespace {

// The fixed seed makes every run draw the same sequence, so a failure's round number reproduces
// it.
class SignsRandomTest : public test::SignTest {
protected:
    void SetUp() override
    {
        // The base builds the work first; the base canvas is then replaced by one on the window,
        // and c is set up again for it.
        test::SignTest::SetUp();
        // A window-sized device: repeated pieces are cut to what it shows.
        canvas = std::make_unique<TCanvas>(window);
        InitDrawContext(c, canvas.get(), 1, 1);
        BeginScoreDraw(c, 1, 1);
    }

    // Declared in the derived class, so it is destroyed before the base's canvas member; TearDown
    // resets that canvas first.
    TRecordingDevice window { 800, 600 };
    std::mt19937 random { 20261213 };

    // One draw in four takes a listed extreme, one in four takes a raw 32-bit word, and two in
    // four take -1000 to 2999 (a remainder of 0 gives -1000, and 3999 gives 2999).
    int32_t Value()
    {
        static constexpr int32_t Extremes[] = { 0, 1, -1, 7, 20, -20, 160, 1000, -1000, 32767, -32768, 100000,
            INT32_MAX, INT32_MIN, INT32_MAX / 2, INT32_MIN / 2 };
        switch (random() % 4) {
        case 0:
            return Extremes[random() % std::size(Extremes)];
        case 1:
            // Words above INT32_MAX come out negative.
            return static_cast<int32_t>(random());
        default:
            return static_cast<int32_t>(random() % 4000) - 1000;
        }
    }
    // Returns 0 to n-1; n must be positive. Small(3) - 1 gives -1, 0 or 1.
    int Small(int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); }
    uint8_t Byte() { return static_cast<uint8_t>(random()); }
    bool Bit() { return random() % 2 != 0; }
};

TEST_F(SignsRandomTest, RandomInputDrawsSomethingDefinedEverywhere)
{
    // Three staves with voice numbers -1, 0 and 5.
    TStaffEntry staff;
    TSystemDef sheet;
    for (int v : { -1, 0, 5 }) {
        staff.Voice = v;
        sheet.Staves.Add(std::make_unique<TStaffEntry>(staff));
    }
    // Layout 0 gets a page setup as its item 0, which the std::get below reads; any other payload
    // would throw.
    auto layout = std::make_unique<TLayout>();
    auto item = std::make_unique<TLayoutItem>();
    item->Kind = ItemPageSetup;
    item->Payload = TPageSetup {};
    layout->Items.Add(std::move(item));
    work.LayoutList.Add(std::move(layout));
    TBarColumnList columns;
    columns.Items.push_back(std::make_unique<TBarColumn>());
    TBarColumn& column = *columns.First();
    // Cycled by round % 4: {1, 1} is 1:1, and 576000 / 600 is 960 over 1000.
    const int32_t zooms[][2] = { { 250, 50 }, { 1, 1 }, { 250, 350 }, { 576000 / 600, 1000 } };

    // 800 rounds, so each zoom is used 200 times.
    for (int round = 0; round < 800; ++round) {
        const auto& zoom = zooms[round % 4];
        BeginScoreDraw(c, zoom[0], zoom[1]);
        // Cleared each round, so indexes 0 to 7 are always the eight new elements.
        bar->Elements.Clear();
        bar->TextLines.clear();
        for (int i = Small(4); i > 0; --i)
            bar->TextLines.push_back(std::string(static_cast<size_t>(Small(12)), static_cast<char>(Byte() | 1)));
        bar->Header.StaffLines = Byte();
        bar->Header.Clef = Byte();
        bar->Header.Key = Byte();
        voice->Header.NotationKind = static_cast<uint8_t>(Small(6));
        // Each element's packed bytes as set up, checked unchanged after all drawing.
        std::vector<std::array<uint8_t, 20>> blocks;
        for (int i = 0; i < 8; ++i) {
            TElementPtr e = NewElement();
            for (int n = 1; n <= 20; ++n)
                SetElementByte(e.get(), n, Byte());
            // Loading resolves references or drops them; a dangling one
            // would be dropped by the first accessor that reads it.
            SetReferenceFlag(e.get(), false);
            bar->Elements.Add(std::move(e));
            blocks.push_back(bar->Elements[i]->Packed);
        }
        TBeamPointList beams;
        // 0 to 119 beam points, each with a third field of 0 to 11.
        for (int i = Small(120); i > 0; --i)
            beams.Add({ Value(), Value(), static_cast<uint8_t>(Small(12)) });

        // Ranges -1 to 8, so it reaches one below and one past the eight elements.
        const int index = Small(10) - 1;
        int32_t x = Value(), y = Value(), noteY = 0;
        DrawNoteOrChord(c, index, x, y, bar, beams, noteY, Value(), Small(3), Bit(), Bit(), Byte(), Bit());
        x = Value();
        DrawRest(c, index, x, Value(), bar, beams, noteY, Value(), Small(3), Bit(), Bit(), Byte());
        DrawBeamGroup(c, bar, 0, Value(), beams, Small(10), Small(10), Value(), Value());
        DrawBeamPart(c, Value(), Value(), 0, Value(), Value(), Value(), Value(), Value());
        DrawGlyphStem(c, Value(), Value(), 0, Bit(), Small(12) - 1, Value(), Value(),
            static_cast<double>(Value()) / (1 + Small(8)));
        // Elements 0, 1 and 2 are passed as the three stemmed elements.
        DrawBeamedStems(c, bar, 0, bar->Elements[0], Value(), Value(), Value() / 7.0, bar->Elements[1], Value(),
            Value(), Value() / 3.0, bar->Elements[2], Value(), Value(), Value(), Value());

        DrawClef(c, Byte(), Value(), Value());
        // Value() % 300 keeps the sign, so it lies from -299 to 299.
        DrawKeySignature(c, Value(), Value(), Small(20) - 2, Value() % 300, Small(20) - 2, Bit(), Value(), Value());
        DrawTimeSignature(c, Value(), Value(), Small(5) - 1, Value() % 300, Value() % 300, Byte(), Value(), Value(), Bit());
        DrawVerticalSymbol(c, Small(160) - 10, Value(), Value(), Small(12) - 1);
        DrawGlyphColumn(c, Small(12) - 4, Value(), Value(), Value(), Value() % 100, Bit());
        DrawStackedSlashes(c, Value(), Value(), Value(), Value());
        column.MaxStaffSize = Value() % 50;
        column.KeyWidth = Value();
        DrawSystemBracket(c, &column, Small(3) - 1, Small(6), Value() % 60, Value(), Value(), Value());
        DrawVoltaBracket(c, bar, Value(), Value(), Byte(), Small(6) - 1, Byte(), Value() % 300, Value() % 300, Value(), Value());
        DrawMultiBarRest(c, Value(), Value(), Value() % 200, Value() % 200, Value(), Value(), Value());
        column.HasClef = Byte();
        column.SectionStart = Byte();
        column.HasTimeSignature = Byte();
        sheet.ClefAtLineStart = static_cast<uint8_t>(Small(4));
        // Alternates between passing the sheet and passing null.
        GetBarContentOffset(&column, Bit() ? &sheet : nullptr);
        GetMaxBarIndex(&sheet);

        const TSlurOffsets offsets = { Value() % 9000, Value() % 9000, Value() % 9000, Value() % 9000 };
        DrawSlur(c, Value(), Value(), Value(), Value(), Value(), offsets, Value() % 1000, Value() % 1000, Bit(),
            false, Bit(), 0, Bit());
        DrawHairpin(c, Value(), Value(), Value(), Value(), Byte(), Byte(), 0);
        DrawNoteBracket(c, Value(), Value(), Value(), Value(), Value(), Value(), Bit(), Bit(), Small(5), Small(4),
            Bit() ? "3" : "", Byte(), 0, Value() % 500);
        // The colour is either 0 or 0x80000000; SpanSignsTest shows the latter draws nothing.
        DrawDashedLine(c, Value(), Value(), Value(), Value(), Value() % 500, Value() % 500, Bit() ? 0 : 0x80000000u);
        DrawGlyphTrail(c, Value(), Value(), Value(), Value(), Value(), 0);
        // Style 0 to 11 and sign 0 to 13, which goes past the styles and the signs 1 to 10 that
        // the line symbol test checks.
        DrawLineSymbol(c, Value(), Value(), Value(), Value(), Value() % 500, Value() % 500, Value() % 200,
            Small(12) * 256 + Small(14), Small(4), Small(4), 0);
        DrawArrow(c, Value(), Value(), Value(), Value() % 5000, Small(5), 0);

        // Passes either the column list or null, and then 99 or 100.
        DrawSyllableOrLetter(c, bar, Value(), Value(), Value(), Value(), Bit() ? &columns : nullptr, Small(3) - 1,
            Value() % 1000, 99 + Small(2), Byte(), Byte(), Byte(), Byte(), Byte(), Small(9) - 1, Small(4));
        TFiguredBassFields bass;
        for (uint8_t& b : bass)
            b = Byte();
        // Replaces the random first byte with 1 in one round of eight, and with 0 otherwise.
        bass[0] = Small(8) == 0;
        DrawFiguredBass(c, Value(), Value(), 0, Value() / 100.0, bass);
        DrawAccordionRegister(c, Value(), Value(), 0, Value() / 50.0, bar->Elements[3]);

        TChordSymbolFields fields;
        for (uint8_t& b : fields)
            b = static_cast<uint8_t>(Byte() % 20);
        fields[0] = Small(8) == 0;
        TSheetOptions options;
        for (uint8_t& b : options)
            b = Byte();
        TGuitarChordDiagram diagram;
        for (uint8_t& b : diagram)
            b = Byte();
        // A global list; it is cleared after the loop, so other tests never see this diagram.
        GuitarChordDiagramList = { diagram };
        DrawChordSymbol(c, Value(), Value(), 0, Value() % 40, options, fields);
        DrawChordDiagram(c, Value(), Value(), 0, Value() / 10.0, options, diagram);

        DrawStaffLines(c, Value(), Value(), Small(12) - 1, Value());
        DrawBarNumber(c, Value(), Value(), "12", Small(6) - 1, Byte());
        DrawSectionLabel(c, Value(), Value(), Value());
        BeginBackgroundRects();
        AddBackgroundRect({ Value(), Value(), Value(), Value(), 0, 0 });
        FlushBackgroundRects(c);
        TPageSetup& page = std::get<TPageSetup>(work.LayoutList.Get(0)->Items.Get(0)->Payload);
        page.PageHeight = static_cast<uint16_t>(random());
        // The page width can be zero.
        page.PageWidth = static_cast<uint16_t>(random() % 3);
        // CurrentLayout is -1, 0 or 1 for this call only, then set back to -1.
        Cursor.CurrentLayout = Small(3) - 1;
        DrawWatermarkText(c, Small(3) - 1, "Entwurf", Small(9) - 1);
        Cursor.CurrentLayout = -1;

        // Each draw routine must leave the staff step, the music font size and the canvas font
        // height as they were; the round number is printed for reproduction.
        ASSERT_EQ(StaffStep, 20) << round;
        ASSERT_EQ(MusicFont.Size, -160) << round;
        ASSERT_EQ(canvas->Font().Height, -160) << round;
        for (int i = 0; i < 8; ++i)
            ASSERT_EQ(bar->Elements[i]->Packed, blocks[static_cast<size_t>(i)]) << round;
        // Keeps the recording from growing over 800 rounds.
        window.Clear();
    }
    GuitarChordDiagramList.clear();
}

// A music font that is not there lets every routine finish.
TEST_F(SignsRandomTest, AMissingMusicFontLetsEverySignFinish)
{
    // Set before BeginScoreDraw, so the context is begun with the missing font.
    MusicFont.Name = "NoSuchMusicFont";
    BeginScoreDraw(c, 250, 50);
    TBeamPointList beams;
    // Two notes with beam states 2 and 4 and one beam point, so DrawNoteOrChord has a group to
    // draw from.
    TScoreElement* e = Add(6, 20, 6, -7, 2);
    TScoreElement* f = Add(6, 22, 6, -7, 4);
    beams.Add({ 100, 500, 0 });
    int32_t x = 300, y = 500, noteY = 0;
    DrawNoteOrChord(c, 1, x, y, bar, beams, noteY, 100, 0, false, true, 0, false);
    DrawStaffLines(c, 0, 500, 0, 3000);
    DrawKeySignature(c, 0, 500, 8, 15, 0, false, 20, 50);
    DrawTimeSignature(c, 0, 500, 0, 3, 4, 1, 20, 50, false);
    DrawLineSymbol(c, 0, 500, 900, 300, 100, HeadShift, 20, 3 * 256 + 2, 1, 1, 0);
    DrawMultiBarRest(c, 0, 40, 50, 20, 7, 500, 1000);
    (void)e;
    (void)f;
    // The test passes when every call above returns.
    SUCCEED();
}

} // namespace
} // namespace mvd
