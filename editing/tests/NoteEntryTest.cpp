#include "EntryTestSupport.h"

#include "BufferList.h"
#include "EntryContext.h"
#include "Layout.h"
#include "NoteEntry.h"
#include "PitchArithmetic.h"

#include <array>

namespace mvd::test {
namespace {

using Placements = std::vector<std::pair<double, int>>;

TEST_F(EntryTest, WriteModeFillsTheLayersThenOpensANewBarAtTheEndOfTheVoice)
{
    Params().SetEntryLayerCount(2);
    Params().Stored[2033] = 1;
    for (int i = 0; i < 8; ++i)
        Key(14);
    EXPECT_EQ(Placement(bar), (Placements { { 1, 0 }, { 33, 0 }, { 65, 0 }, { 97, 0 }, { 1, 1 }, { 33, 1 }, { 65, 1 }, { 97, 1 } }));
    EXPECT_EQ(voice->Bars.Count(), 1);
    const size_t undoBefore = UndoList().Count();
    const auto result = Key(14);
    EXPECT_TRUE(result.Changed);
    EXPECT_TRUE(result.Refresh);
    ASSERT_EQ(voice->Bars.Count(), 2);
    TBar* next = BarAt(1);
    EXPECT_EQ(Cursor.Taak, 1);
    EXPECT_EQ(Placement(next), (Placements { { 1, 0 } }));
    EXPECT_EQ(next->Header.Numerator, 4);
    EXPECT_EQ(next->Header.Denominator, 4);
    EXPECT_EQ(next->Header.NominalLength, 129);
    EXPECT_EQ(next->Header.BarNumber, 2);
    EXPECT_EQ(next->Header.EndBarline, 1);
    EXPECT_EQ(GetPitchStep(next->Elements[0]), 14);
    EXPECT_EQ(UndoList().Count(), undoBefore + 1);
    EXPECT_EQ(UndoList()[UndoList().Count() - 1]->Kind, BufferWholeWork);
}

TEST_F(EntryTest, CloseBarIncompleteOpensTheNextBarOnce)
{
    Key(14);
    Entry.CloseBarIncomplete = true;
    Key(15);
    EXPECT_FALSE(Entry.CloseBarIncomplete);
    ASSERT_EQ(voice->Bars.Count(), 2);
    EXPECT_EQ(Placement(BarAt(1)), (Placements { { 1, 0 } }));
    Key(16);
    EXPECT_EQ(Placement(BarAt(1)), (Placements { { 1, 0 }, { 33, 0 } }));
}

TEST_F(EntryTest, NextNoteInNewBarInsertsABarAfterTheCursorInEveryLayout)
{
    GrowVoice(2);
    AddElement(BarAt(1), 20, 1);
    CurrentWork().LayoutList.Add(std::make_unique<TLayout>());
    Key(14);
    Entry.NextNoteInNewBar = true;
    Key(15);
    ASSERT_EQ(voice->Bars.Count(), 3);
    EXPECT_EQ(Cursor.Taak, 1);
    EXPECT_EQ(Placement(BarAt(1)), (Placements { { 1, 0 } }));
    EXPECT_EQ(BarAt(2)->Elements.Count(), 1);
    EXPECT_EQ(insertedInLayouts, (std::vector<std::vector<int>> { { 0, 0, 1 } }));
    EXPECT_FALSE(Entry.NextNoteInNewBar);
    EXPECT_EQ(Entry.EntryVariant, 1);
}

TEST_F(EntryTest, ADigitHoldsForTheNotesThatFollowAndItsDotsGoWithIt)
{
    SelectEachEnteredNote();
    using Values = std::vector<std::pair<int, int>>; // value code, dot field of each note
    auto type = [this](std::initializer_list<int> codes) {
        Entry = TEntryState();
        Entry.InputTemplate = DefaultNote;
        Entry.EntryVariant = 1;
        Cursor = TCursorState();
        FreeListWithItems(&ActiveBuffer());
        ClearElements(bar);
        for (int code : codes)
            Key(code);
        Values values;
        for (const auto& e : bar->Elements)
            values.emplace_back(GetNoteValue(e.get()), GetDots(e.get()));
        return values;
    };
    // Next note value of the set: 0 the value entered last, 1 a quarter,
    // 2 an eighth.
    const struct {
        uint8_t Setting;
        Values Eighths; // a note, "Achtel" on it, two notes
        Values AfterDotted; // a quarter, "Viertel" on it (dotted), one note
        Values HalfAfterDotted; // then "Halbe" on that note
        Values EighthsFirst; // "Achtel" in the empty bar, then two notes
    } cases[] = {
        { 0, { { 5, 0 }, { 5, 0 }, { 5, 0 } }, { { 4, 5 }, { 4, 5 } }, { { 4, 5 }, { 3, 0 } }, { { 5, 0 }, { 5, 0 } } },
        { 1, { { 5, 0 }, { 4, 0 }, { 4, 0 } }, { { 4, 5 }, { 4, 0 } }, { { 4, 5 }, { 3, 0 } }, { { 4, 0 }, { 4, 0 } } },
        // Under the eighth the first note is one already: "Achtel" dots it,
        // "Viertel" makes it a plain quarter.
        { 2, { { 5, 5 }, { 5, 0 }, { 5, 0 } }, { { 4, 0 }, { 5, 0 } }, { { 4, 0 }, { 3, 0 } }, { { 5, 0 }, { 5, 0 } } },
    };
    for (const auto& c : cases) {
        Params().SetDefaultNextNoteValue(c.Setting);
        EXPECT_EQ(type({ 14, 54, 15, 16 }), c.Eighths) << int(c.Setting);
        EXPECT_EQ(type({ 14, 53, 15 }), c.AfterDotted) << int(c.Setting);
        EXPECT_EQ(type({ 14, 53, 15, 52 }), c.HalfAfterDotted) << int(c.Setting);
        EXPECT_EQ(type({ 54, 14, 15 }), c.EighthsFirst) << int(c.Setting);
        // The value pressed last holds on for the next note as it stands.
        type({ 14, 53, 15, 52 });
        EXPECT_EQ(GetDots(&Entry.InputTemplate), 0) << int(c.Setting);
    }
}

// A note that the value chosen does not fit into the room left in its bar
// is cut to that room alone: the notes after it take the chosen value
// again, in the next bar. The same when a digit pressed on the last note
// of a full bar cannot lengthen it.
TEST_F(EntryTest, ANoteCutToTheRoomLeftIsCutAloneAndTheChosenValueHolds)
{
    SelectEachEnteredNote();
    Params().SetDefaultNextNoteValue(0);
    constexpr int Half = 52;
    constexpr int Quarter = 53;
    using Notes = std::vector<std::array<int, 4>>; // bar, value code, dot field, staff step
    const struct {
        const char* Keys;
        std::vector<int> Codes;
        Notes Expected;
    } cases[] = {
        // A dotted quarter and a half leave an eighth for d; f is a half.
        { "3 a 3 s 2 d f", { Quarter, 14, Quarter, 15, Half, 16, 17 },
            { { 0, 4, 5, 14 }, { 0, 3, 0, 15 }, { 0, 5, 0, 16 }, { 1, 3, 0, 17 } } },
        // The half does not fit the last quarter, which stays; g and h are halves.
        { "3 a s d f 2 g h", { Quarter, 14, 15, 16, 17, Half, 18, 19 },
            { { 0, 4, 0, 14 }, { 0, 4, 0, 15 }, { 0, 4, 0, 16 }, { 0, 4, 0, 17 }, { 1, 3, 0, 18 }, { 1, 3, 0, 19 } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Keys);
        StartTypingInOneBar();
        for (int code : c.Codes)
            Key(code);
        Notes notes;
        for (int b = 0; b < voice->Bars.Count(); ++b)
            for (const auto& e : BarAt(b)->Elements)
                notes.push_back({ b, GetNoteValue(e.get()), GetDots(e.get()), GetPitchStep(e.get()) });
        EXPECT_EQ(notes, c.Expected);
        EXPECT_EQ(GetNoteValue(&Entry.InputTemplate), 3);
        EXPECT_EQ(GetDots(&Entry.InputTemplate), 0);
    }
}

// Two triplet eighths and three quarters leave 10.67 units at the end of
// the bar: the note cut to them is the triplet eighth that fills them, the
// bar sums to 128 (a dotted sixteenth, 12 units, overfilled it), and the
// notes typed after it go on into the next bar in the value chosen.
TEST_F(EntryTest, ACutNoteTakesNoMoreThanTheTimeLeft)
{
    SelectEachEnteredNote();
    Params().SetDefaultNextNoteValue(0);
    SetNoteValue(&Entry.InputTemplate, 5);
    SetTupletNumber(&Entry.InputTemplate, 3);
    SetTupletBase(&Entry.InputTemplate, 0);
    // c d e, "Viertel" on e, f g a h c
    for (int code : { 14, 15, 16, 53, 17, 18, 19, 20, 21 })
        Key(code);
    using Notes = std::vector<std::array<int, 4>>; // bar, value code, tuplet number, staff step
    Notes notes;
    for (int b = 0; b < voice->Bars.Count(); ++b)
        for (TScoreElement* e : TBarElements(BarAt(b)))
            notes.push_back({ b, GetNoteValue(e), GetTupletNumber(e), GetPitchStep(e) });
    EXPECT_EQ(notes, (Notes { { 0, 5, 3, 14 }, { 0, 5, 3, 15 }, { 0, 4, 1, 16 }, { 0, 4, 1, 17 }, { 0, 4, 1, 18 },
                         { 0, 5, 3, 19 }, { 1, 4, 1, 20 }, { 1, 4, 1, 21 } }));
    double time = 0;
    for (TScoreElement* e : TBarElements(bar))
        time += GetElementDuration(e);
    EXPECT_NEAR(time, 128, 1e-6);
    EXPECT_EQ(texts, std::vector<std::string> {});
    EXPECT_EQ(GetNoteValue(&Entry.InputTemplate), 4);
    EXPECT_EQ(GetTupletNumber(&Entry.InputTemplate), 1);
}

// Where no value, plain, dotted or of the bar's tuplet, fills what is left
// of a layer, the layer is closed as its lock would close it and the note
// goes on into the next layer or bar: typing never stops in a bar.
TEST_F(EntryTest, ARoomNoValueFillsClosesTheLayerAndTheNoteGoesOn)
{
    struct Case {
        const char* What;
        std::vector<std::pair<int, int>> Notes; // value code, tuplet number
        int Layers;
        std::array<int, 3> Placed; // bar, layer, position of the typed note
    };
    const Case cases[] = {
        // Five triplet eighths and a dotted quarter (-1: the dot) leave 26.67.
        { "26.67 left", { { 5, 3 }, { 5, 3 }, { 5, 3 }, { 5, 3 }, { 5, 3 }, { -4, 1 } }, 1, { 1, 0, 1 } },
        { "26.67 left, two layers", { { 5, 3 }, { 5, 3 }, { 5, 3 }, { 5, 3 }, { 5, 3 }, { -4, 1 } }, 2, { 0, 1, 1 } },
        // A half, a quarter, a triplet quarter, a sixteenth and a sixty-fourth
        // leave 0.67: less than any value, yet not a closed layer.
        { "0.67 left", { { 3, 1 }, { 4, 1 }, { 4, 3 }, { 6, 1 }, { 8, 1 } }, 1, { 1, 0, 1 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Entry = TEntryState();
        Entry.InputTemplate = DefaultNote;
        Entry.EntryVariant = 1;
        Params().SetEntryLayerCount(c.Layers);
        while (voice->Bars.Count() > 1)
            voice->Bars.Delete(voice->Bars.Count() - 1);
        ClearElements(bar);
        double position = 1;
        for (auto [value, tuplet] : c.Notes) {
            TScoreElement* e = AddElement(bar, 20, position, std::abs(value));
            SetTupletNumber(e, tuplet);
            SetTupletBase(e, 2);
            if (value < 0)
                SetDots(e, 5);
            position += GetElementDuration(e);
        }
        const int count = bar->Elements.Count();
        Cursor = TCursorState();
        Cursor.Elak = count - 1;
        texts.clear();
        Key(14);
        const int placedBar = Cursor.Taak;
        TScoreElement* placed = ElementAt(BarAt(placedBar), Cursor.Elak);
        ASSERT_NE(placed, nullptr);
        EXPECT_EQ((std::array<int, 3> { placedBar, GetElementLayer(placed), static_cast<int>(GetElementPosition(placed)) }), c.Placed);
        EXPECT_EQ(GetNoteValue(placed), 4);
        EXPECT_EQ(GetPitchStep(placed), 14);
        double time = 0;
        for (TScoreElement* e : TBarElements(bar))
            if (GetElementLayer(e) == 0)
                time += GetElementDuration(e);
        EXPECT_LT(time, 128);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0], "Der Rest des Taktes entspricht keinem Notenwert! Ebene 1 unvollst\xE4ndig abgeschlossen");
    }
}

// The note cut at the end of a bar after an unfinished tuplet takes the
// value of that tuplet, shorter or dotted as well, that fills what is left;
// a plain value near it left a sliver that the next key filled with a
// 1/128 nobody chose and a bar short unnoticed. Where no value of the
// tuplet fills the room the layer is closed at once with its message. Every
// typed note stays, in order, and no bar runs over its length.
TEST_F(EntryTest, ACutNoteAfterAnUnfinishedTupletFillsTheBarWithATupletValue)
{
    SelectEachEnteredNote();
    Params().SetDefaultNextNoteValue(0);
    constexpr int Eighth = 54;
    constexpr int Sixteenth = 55;
    using Notes = std::vector<std::array<int, 5>>; // bar, value code, dot field, tuplet number, staff step
    const std::string closed
        = "Der Rest des Taktes entspricht keinem Notenwert! Ebene 1 unvollst\xE4ndig abgeschlossen";
    const struct {
        const char* What;
        int Numerator, Denominator;
        std::array<int, 3> Chosen; // value code, tuplet number, tuplet base
        std::vector<int> Codes;
        Notes Expected;
        std::vector<std::string> Texts;
    } cases[] = {
        // 10.67 + 4 x 8 leave 5.33 of 48: a triplet sixteenth, not a 32nd.
        { "3/8, a triplet eighth and sixteenths", 3, 8, { 5, 3, 2 },
            { 14, 15, Sixteenth, 16, 17, 18, 19, 20, 21 },
            { { 0, 5, 0, 3, 14 }, { 0, 6, 0, 1, 15 }, { 0, 6, 0, 1, 16 }, { 0, 6, 0, 1, 17 },
                { 0, 6, 0, 1, 18 }, { 0, 6, 0, 3, 19 }, { 1, 6, 0, 1, 20 }, { 1, 6, 0, 1, 21 } },
            {} },
        // Four triplet eighths leave 5.33: the triplet eighth typed next
        // becomes a triplet sixteenth, not two triplet 32nds.
        { "3/8, triplet eighths", 3, 8, { 5, 3, 2 }, { 14, 15, 16, 17, 18, 19 },
            { { 0, 5, 0, 3, 14 }, { 0, 5, 0, 3, 15 }, { 0, 5, 0, 3, 16 }, { 0, 5, 0, 3, 17 },
                { 0, 6, 0, 3, 18 }, { 1, 5, 0, 3, 19 } },
            {} },
        // 6.4 + 7 x 16 leave 9.6: a dotted quintuplet sixteenth, not a
        // sixteenth and a 1/128.
        { "4/4, a quintuplet sixteenth and eighths", 4, 4, { 6, 5, 4 },
            { 14, 15, Eighth, 16, 17, 18, 19, 20, 21, 22, 14, 15, 16 },
            { { 0, 6, 0, 5, 14 }, { 0, 5, 0, 1, 15 }, { 0, 5, 0, 1, 16 }, { 0, 5, 0, 1, 17 },
                { 0, 5, 0, 1, 18 }, { 0, 5, 0, 1, 19 }, { 0, 5, 0, 1, 20 }, { 0, 5, 0, 1, 21 },
                { 0, 6, 5, 5, 22 }, { 1, 5, 0, 1, 14 }, { 1, 5, 0, 1, 15 }, { 1, 5, 0, 1, 16 } },
            {} },
        // A triplet eighth and a dotted eighth ("Achtel" on the triplet
        // eighth dots it) leave 13.33, which no value of the triplet fills:
        // the dotted eighth typed next goes to the next bar, not a dotted
        // sixteenth here.
        { "3/8, 13.33 left", 3, 8, { 5, 3, 2 }, { 14, 15, Eighth, 16, 17 },
            { { 0, 5, 0, 3, 14 }, { 0, 5, 5, 1, 15 }, { 1, 5, 5, 1, 16 }, { 1, 5, 5, 1, 17 } }, { closed } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        StartTypingInOneBar();
        SetNoteValue(&Entry.InputTemplate, c.Chosen[0]);
        SetTupletNumber(&Entry.InputTemplate, c.Chosen[1]);
        SetTupletBase(&Entry.InputTemplate, c.Chosen[2]);
        bar->Header.Numerator = static_cast<uint8_t>(c.Numerator);
        bar->Header.Denominator = static_cast<uint8_t>(c.Denominator);
        bar->Header.NominalLength = static_cast<uint16_t>(NominalBarLength(c.Numerator, c.Denominator));
        texts.clear();
        for (int code : c.Codes)
            Key(code);
        Notes notes;
        for (int b = 0; b < voice->Bars.Count(); ++b) {
            double time = 0;
            for (TScoreElement* e : TBarElements(BarAt(b))) {
                notes.push_back({ b, GetNoteValue(e), GetDots(e), GetTupletNumber(e), GetPitchStep(e) });
                time += GetElementDuration(e);
            }
            EXPECT_LE(time, BarAt(b)->Header.NominalLength - 1 + 1e-6) << "bar " << b;
        }
        EXPECT_EQ(notes, c.Expected);
        EXPECT_EQ(texts, c.Texts);
    }
}

TEST_F(EntryTest, LayerEndsCloseToABeatSnapToIt)
{
    struct Case {
        double position;
        int tuplet;
        double end;
    };
    // A half-note triplet from 22.33 ends at 64.9967: next to the beat at 65.
    for (const Case& c : { Case { 22.33, 3, 65 }, Case { 0.5, 1, 32.5 }, Case { 1.01, 1, 33.01 } }) {
        ClearElements(bar);
        TScoreElement* e = AddElement(bar, 20, c.position, c.tuplet == 3 ? 3 : 4);
        SetTupletNumber(e, c.tuplet);
        SetTupletBase(e, 2);
        Cursor.Elak = 0;
        Entry.InputTemplate = DefaultNote;
        Entry.LayerClosed.fill(false);
        Key(14);
        EXPECT_NEAR(Entry.LayerEnds[0].End, c.end, 1e-9) << c.position;
    }
}

TEST_F(EntryTest, InsertModeRefusalsLeaveTheWorkAndUndoAlone)
{
    struct Case {
        std::vector<std::pair<double, int>> notes; // position, value
        const char* text;
    };
    const Case cases[] = {
        { { { 1, 4 }, { 33, 4 }, { 65, 4 }, { 97, 4 } },
          "Ebene in diesem Takt vollst\xE4ndig! Einf\xFCgen dieses Notenwerts nicht m\xF6glich" },
        // 118 units used leave 10, which no value matches.
        { { { 1, 3 }, { 65, 4 }, { 97, 5 }, { 113, 7 }, { 117, 8 } }, "Einf\xFCgen dieses Notenwerts nicht m\xF6glich" },
        { { { 97, 5 } }, "Einf\xFCgen dieses Notenwerts im Takt nicht mehr m\xF6glich" },
    };
    Entry.EntryVariant = 0;
    for (const Case& c : cases) {
        ClearElements(bar);
        for (auto [position, value] : c.notes)
            AddElement(bar, 20, position, value);
        Cursor.Elak = 0;
        Entry.InputTemplate = DefaultNote;
        Entry.LayerClosed.fill(false);
        texts.clear();
        const uint64_t before = Digest();
        const size_t undo = UndoList().Count();
        const auto result = Key(14);
        EXPECT_FALSE(result.Changed);
        EXPECT_EQ(Digest(), before);
        EXPECT_EQ(UndoList().Count(), undo);
        EXPECT_EQ(texts, std::vector<std::string> { c.text });
    }
}

TEST_F(EntryTest, InsertModeMovesTheLaterElementsOfTheLayerAndUndoPutsThemBack)
{
    AddElement(bar, 20, 1);
    AddElement(bar, 21, 33);
    AddElement(bar, 22, 1);
    SetElementLayer(bar->Elements[2], 1);
    TScoreElement* symbol = AddElement(bar, KindDynamics, 40);
    // Moved on, its stored position would wrap round to the bar start.
    TScoreElement* endSymbol = AddElement(bar, KindClefChange, 2046);
    Entry.EntryVariant = 0;
    Cursor.Elak = 1;
    const uint64_t before = Digest();
    Key(16);
    EXPECT_EQ(GetElementPosition(bar->Elements[1]), 65);
    EXPECT_EQ(GetElementPosition(symbol), 72);
    EXPECT_EQ(GetElementPosition(endSymbol), 2046);
    EXPECT_EQ(GetElementPosition(bar->Elements[2]), 1);
    EXPECT_EQ(GetElementPosition(bar->Elements[Cursor.Elak]), 33);
    EXPECT_EQ(GetPitchStep(bar->Elements[Cursor.Elak]), 16);
    Undo();
    EXPECT_EQ(Digest(), before);
}

TEST_F(EntryTest, AnInsertBeforeTheFirstElementGoesToPositionOne)
{
    AddElement(bar, 20, 1);
    Entry.EntryVariant = 0;
    Cursor.Elak = -1;
    Key(16);
    EXPECT_EQ(GetElementPosition(bar->Elements[0]), 33);
    EXPECT_EQ(GetElementPosition(bar->Elements[1]), 1);
}

TEST_F(EntryTest, ChordEntryJoinsTheNoteAtTheCursorAndTheToggleLastsOneNote)
{
    Params().SetEntryLayerCount(0);
    Entry.ChordEntry = true;
    AddElement(bar, 20, 33);
    Cursor.Elak = 0;
    Key(17);
    EXPECT_EQ(Placement(bar), (Placements { { 33, 0 }, { 33, 0 } }));
    EXPECT_EQ(GetPitchStep(bar->Elements[1]), 17);

    Params().SetEntryLayerCount(0);
    Entry.ChordToggle = true;
    Entry.SavedLayerCount = 2;
    Entry.ChordEntry = true;
    Key(18);
    EXPECT_EQ(Placement(bar).back(), std::make_pair(33.0, 0));
    EXPECT_EQ(Params().EntryLayerCount(), 2);
    EXPECT_FALSE(Entry.ChordEntry);
    EXPECT_FALSE(Entry.ChordToggle);
    Key(19);
    EXPECT_EQ(Placement(bar).back(), std::make_pair(65.0, 0));
}

TEST_F(EntryTest, AMidiKeyPressedWhileAnotherIsHeldJoinsTheChord)
{
    Modes.KeyLayout = 1;
    MidiHooks().MidiKeyToStaffStep = [](int key, int& step, int& accidental) {
        step = (key - 60) / 12 * 7;
        accidental = 0;
    };
    const auto midiKey = [this](int key, bool joinsChord) {
        Entry.MidiKeyJoinsChord = joinsChord;
        Key(key, 3);
        Entry.MidiKeyJoinsChord = false;
    };
    midiKey(60, false);
    midiKey(72, true);
    EXPECT_EQ(Placement(bar), (Placements { { 1, 0 }, { 1, 0 } }));
    EXPECT_EQ(GetPitchStep(bar->Elements[1]), 21);
    // The chord's keys are up: the next key starts a note of its own, and
    // the one pressed while it is held joins that.
    midiKey(72, false);
    midiKey(60, true);
    EXPECT_EQ(Placement(bar), (Placements { { 1, 0 }, { 1, 0 }, { 33, 0 }, { 33, 0 } }));
    EXPECT_EQ(Params().EntryLayerCount(), 1);
    EXPECT_FALSE(Entry.ChordToggle);
    midiKey(67, false);
    EXPECT_EQ(Placement(bar).back(), std::make_pair(65.0, 0));
}

TEST_F(EntryTest, PitchKeysFollowTheOctaveRangeAndTheLayouts)
{
    struct Case {
        int keyLayout;
        int octave;
        int code;
        int step;
    };
    for (const Case& c : { Case { 2, 1, 14, 21 }, Case { 2, 2, 14, 7 }, Case { 2, 1, 50, 0 }, Case { 2, 0, 14, 14 } }) {
        Modes.KeyLayout = static_cast<uint8_t>(c.keyLayout);
        Params().SetOctaveRange(static_cast<uint8_t>(c.octave));
        EXPECT_EQ(PitchFromInputKey(c.code, 0), c.step) << c.code;
    }
    Params().SetOctaveRange(10);
    voice->Header.InputOctave = 1;
    EXPECT_EQ(PitchFromInputKey(14, 0), 21);
}

TEST_F(EntryTest, EveryClefWritesTheKeysLetterAndMiddleCFromMidi)
{
    MidiHooks().MidiKeyToStaffStep = [](int key, int& step, int& accidental) {
        step = (key - 60) / 12 * 7;
        accidental = 0;
    };
    struct Case {
        int clef;
        int midiStep;
    };
    const Case cases[] = { { 0, 14 }, { 1, 26 }, { 2, 20 }, { 3, 22 }, { 4, 16 }, { 5, 12 }, { 6, 18 }, { 7, 24 },
                           { 8, 24 }, { 9, 28 }, { 128, 21 }, { 64 + 1, 19 } };
    for (const Case& c : cases) {
        bar->Header.Clef = static_cast<uint8_t>(c.clef);
        Modes.KeyLayout = 1;
        const int step = PitchFromInputKey(14, 0);
        EXPECT_EQ(ApplyClefOffset(step, c.clef) % 7, 0) << c.clef;
        EXPECT_EQ(PitchFromInputKey(60, 3), c.midiStep) << c.clef;
    }
}

TEST_F(EntryTest, StepsOutsideTheStaffRangeEnterNothing)
{
    Params().SetOctaveRange(2);
    const uint64_t before = Digest();
    Key(6); // step -1
    Key(50 - 1 + 0); // step 42: enters
    EXPECT_EQ(bar->Elements.Count(), 1);
    Params().SetOctaveRange(1);
    Key(45); // step 52
    EXPECT_EQ(bar->Elements.Count(), 1);
    MidiHooks().MidiKeyToStaffStep = [](int, int& step, int& accidental) {
        step = -40;
        accidental = 0;
    };
    Key(10, 3);
    EXPECT_EQ(bar->Elements.Count(), 1);
    EXPECT_NE(Digest(), before);
    EXPECT_EQ(UndoList().Count(), 1u);
}

TEST_F(EntryTest, PercussionAndTablatureKeysGiveTheirSteps)
{
    Params().SetPercussion(2, 3, 6, 0);  // step 20, head 3
    Params().SetPercussion(9, 1, 10, 0); // step 16, head 1
    Params().SetPercussion(4, 0, 30, 0); // step -4: enters nothing
    Modes.KeyLayout = 4;
    Key(3);
    Key(15);
    Key(5);
    ASSERT_EQ(bar->Elements.Count(), 2);
    EXPECT_EQ(GetPitchStep(bar->Elements[0]), 20);
    EXPECT_EQ(GetNoteHeadType(bar->Elements[0]), 3);
    EXPECT_EQ(GetPitchStep(bar->Elements[1]), 16);
    EXPECT_EQ(GetNoteHeadType(bar->Elements[1]), 1);
    Modes.KeyLayout = 10;
    Key(-5);
    ASSERT_EQ(bar->Elements.Count(), 3);
    EXPECT_EQ(GetPitchStep(bar->Elements[2]), 5);
    EXPECT_EQ(GetAccidental(bar->Elements[2]), 1);
}

TEST_F(EntryTest, TemplateVoicesGiveRhythmAndSymbols)
{
    TVoice* lead = voice;
    TVoice* follower = AddVoice(1);
    follower->Header.TemplateVoice = 0;
    AddElement(lead->Bars[0], 20, 1, 5);
    AddElement(lead->Bars[0], KindDynamics, 1);
    AddElement(lead->Bars[0], KindStaccato, 1);
    Params().TemplateVoiceCopyActive = 1;
    Params().Stored[1364] = 1 | 2;
    Cursor.Stiak = 1;
    Key(14);
    TBar* b = follower->Bars[0];
    ASSERT_EQ(b->Elements.Count(), 2);
    EXPECT_EQ(GetNoteValue(b->Elements[0]), 5);
    EXPECT_EQ(GetElementKind(b->Elements[1]), KindDynamics);

    // A template index naming the voice itself counts as none.
    follower->Header.TemplateVoice = 1;
    Entry.InputTemplate = DefaultNote;
    Key(14);
    EXPECT_EQ(GetNoteValue(b->Elements[2]), 4);
}

TEST_F(EntryTest, ANewBarOfAFollowerTakesTheTemplateBarsAttributes)
{
    TVoice* lead = voice;
    lead->Bars.Add(CreateBar());
    ClearBar(lead->Bars[1]);
    lead->Bars[1]->Header.Numerator = 3;
    lead->Bars[1]->Header.Denominator = 4;
    lead->Bars[1]->Header.NominalLength = 97;
    TVoice* follower = AddVoice(1);
    follower->Header.TemplateVoice = 0;
    Cursor.Stiak = 1;
    Entry.CloseBarIncomplete = true;
    Key(14);
    ASSERT_EQ(follower->Bars.Count(), 2);
    EXPECT_EQ(follower->Bars[1]->Header.Numerator, 3);
    EXPECT_EQ(follower->Bars[1]->Header.NominalLength, 97);
}

TEST_F(EntryTest, ViewModeChangesThePitchOfTheSelectedNotesAndTheirSlurEnds)
{
    TScoreElement* n = AddElement(bar, 20, 1);
    TScoreElement* slur = AddElement(bar, KindSlurStart, 1);
    SetSymbolVerticalPosition(slur, 15);
    Modes.InputMode = 1;
    Select(bar, 0);
    Cursor.Elak = 0;
    const uint64_t before = Digest();
    Key(18);
    EXPECT_EQ(GetPitchStep(n), 18);
    EXPECT_EQ(GetSymbolVerticalPosition(slur, -1), 18);
    EXPECT_EQ(UndoList()[UndoList().Count() - 1]->Caption, "Notenh\xF6heneingabe");
    Undo();
    EXPECT_EQ(Digest(), before);
}

// Notes of two voices at one bar index: the step covers both bars.
TEST_F(EntryTest, ViewModePitchOfNotesInTwoVoicesIsUndoneInBoth)
{
    Note(20, 1);
    AddElement(AddVoice(1)->Bars[0], 25, 1);
    SettleWork();
    Modes.InputMode = 1;
    Select(voice->Bars[0], 0);
    Select(CurrentWork().VoiceList[1]->Bars[0], 0);
    Cursor.Elak = 0;
    const uint64_t before = Digest();
    Key(18);
    ASSERT_NE(Digest(), before);
    Undo();
    EXPECT_EQ(Digest(), before);
}

// The cursor on a bar's first symbol, as a work opens: the note keys of
// view mode find no rest or note to give their pitch, change nothing and
// record no step, whatever the key.
TEST_F(EntryTest, NoteKeysOnASymbolLeaveTheUndoListAsItWas)
{
    Symbol(KindDynamics, 1, 10);
    Note(18, 1);
    Modes.InputMode = 1;
    Select(bar, 0);
    Cursor.Elak = 0;
    const uint64_t before = Digest();
    for (int code : { 14, 16, 18, 21, 50 })
        Key(code);
    EXPECT_EQ(Digest(), before);
    EXPECT_EQ(UndoList().Count(), 0);
}

TEST_F(EntryTest, GraceNotesGoBeforeOrAfterTheCursorNote)
{
    AddElement(bar, 20, 97);
    Cursor.Elak = 0;
    Modes.InputMode = 5;
    for (int i = 0; i < 4; ++i) {
        Cursor.Elak = 0;
        Key(16);
    }
    std::vector<int> offsets;
    for (int i = 1; i < bar->Elements.Count(); ++i)
        offsets.push_back(GetHorizontalOffset(bar->Elements[i], -1));
    EXPECT_EQ(offsets, (std::vector<int> { -86, -66, -46, -26 }));
    EXPECT_TRUE(GetCueSize(bar->Elements[4]));
    EXPECT_EQ(GetNoteValue(bar->Elements[4]), 6);
    EXPECT_EQ(UndoList()[UndoList().Count() - 1]->Caption, "Noteneingabe");

    Modes.InputMode = 8;
    Cursor.Elak = 0;
    Key(16);
    EXPECT_EQ(GetElementPosition(bar->Elements[5]), 2046);
}

TEST_F(EntryTest, TheMessageComesOnceAnEarlierGraceNoteStandsAt250)
{
    AddElement(bar, 20, 1);
    TScoreElement* far = AddElement(bar, 21, 1, 6);
    SetCueSize(far, true);
    SetHorizontalOffset(far, -250);
    Modes.InputMode = 5;
    Cursor.Elak = 0;
    Key(16);
    EXPECT_EQ(texts, std::vector<std::string> { "Zuviele Vor/Nachschlagnoten! K\xF6nnen nicht richtig justiert werden!" });
    EXPECT_EQ(GetHorizontalOffset(far, -1), -250);
}

} // namespace
} // namespace mvd::test
