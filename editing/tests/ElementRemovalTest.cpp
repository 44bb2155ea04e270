// Removing notes, grace notes, symbols and metre, clef and key changes, read
// as a musician reads the bar afterwards.
#include "ElementRemoval.h"

#include "EntryTestSupport.h"

#include "BufferList.h"
#include "OwnedList.h"

#include <array>
#include <map>
#include <set>
#include <sstream>

namespace mvd::test {
namespace {

constexpr int Treble = 0;
constexpr int Bass = 1;
constexpr int Alto = 2;

// One word per element in list order: "n9@33" a note on step 9 at 33,
// "r@1" a rest, "k76@33" a symbol of kind 76.
std::string Describe(TBar* bar)
{
    std::ostringstream out;
    for (const TElementPtr& p : bar->Elements) {
        TScoreElement* e = p.get();
        const int kind = GetElementKind(e);
        if (!out.str().empty())
            out << ' ';
        if (IsNoteKind(kind))
            out << 'n' << GetPitchStep(e);
        else if (kind == KindRest)
            out << 'r';
        else
            out << 'k' << kind;
        out << '@' << GetElementPosition(e);
    }
    return out.str();
}

class ElementRemoval : public EntryTest {
protected:
    TScoreElement* Grace(int step, int offset, double position = 33)
    {
        TScoreElement* g = Note(step, position, 6, -5);
        SetCueSize(g, true);
        SetHorizontalOffset(g, offset);
        SetAccidentalOffset(g, offset);
        return g;
    }
    // A mark entered on the note: same position, size and offset, anchored
    // at its step.
    TScoreElement* Mark(int kind, TScoreElement* note)
    {
        TScoreElement* m = Symbol(kind, GetElementPosition(note), GetPitchStep(note), 0, GetElementLayer(note));
        SetCueSize(m, GetCueSize(note));
        SetHorizontalOffset(m, GetHorizontalOffset(note, -1));
        SetSymbolAttached(m, true);
        m->PartnerId = note->Id;
        return m;
    }
    void Remove(TScoreElement* e) { RemoveElementWithDependants(e->Place.Bar, e->Place.Index); }
    TScoreElement* Change(TBar* b, int kind, double position, int byte6, int byte7 = 0)
    {
        TScoreElement* e = AddElement(b, kind, position);
        SetElementByte(e, 6, static_cast<uint8_t>(byte6));
        SetElementByte(e, 7, static_cast<uint8_t>(byte7));
        return e;
    }
    std::vector<int> Clefs()
    {
        std::vector<int> clefs;
        for (int b = 0; b < voice->Bars.Count(); ++b)
            clefs.push_back(voice->Bars[b]->Header.Clef);
        return clefs;
    }
};

TEST_F(ElementRemoval, AChordNoteTakesOnlyTheMarksAtItsStep)
{
    const struct {
        int RemovedStep;
        std::string Left;
    } cases[] = {
        // E carries the flag: G, the last partner without one, takes it; the
        // staccato at E goes, the slur at C and the dynamics stay.
        { 9, "n7@1 n11@1 k70@1 k83@1 n7@33" },
        // C goes with its slur; the staccato at E stays.
        { 7, "n9@1 n11@1 k76@1 k83@1 n7@33" },
    };
    for (const auto& c : cases) {
        ClearElements(bar);
        TScoreElement* low = Note(7, 1, 5);
        TScoreElement* mid = Note(9, 1, 5);
        TScoreElement* high = Note(11, 1, 5);
        SetBeamState(mid, 1);
        Mark(KindSlurStart, low);
        Mark(KindStaccato, mid);
        Symbol(KindDynamics, 1, 30);
        Note(7, 33, 5);
        Remove(c.RemovedStep == 9 ? mid : low);
        EXPECT_EQ(Describe(bar), c.Left) << c.RemovedStep;
        if (c.RemovedStep == 9) {
            EXPECT_EQ(GetBeamState(high), 1);
            EXPECT_EQ(GetBeamState(low), 0);
        } else {
            EXPECT_EQ(GetBeamState(mid), 1);
        }
    }
}

TEST_F(ElementRemoval, TheOnlyNoteOfABeatTakesItsSymbolsAndTheLaterNotesMoveUp)
{
    Note(7, 1);
    TScoreElement* beat2 = Note(9, 33);
    Symbol(KindDynamics, 33, 30);
    Symbol(KindFermata, 33, 30);
    Note(11, 65);
    Symbol(KindStaccato, 65, 11);
    Note(20, 65, 4, 7, 1); // the second layer keeps its beats
    Note(7, 97);
    Change(bar, KindKeyChange, EndOfBarPosition, 8, 8);
    Remove(beat2);
    EXPECT_EQ(Describe(bar), "n7@1 n11@33 k76@33 n20@65 n7@65 k104@2046");
}

TEST_F(ElementRemoval, GraceNotesCloseTheirColumnAndAreBeamedAgain)
{
    Params().SetSpaceTable(2, 35, 4); // the room of one grace column
    const struct {
        const char* Name;
        std::vector<int> Offsets; // left to right
        int Removed;
        std::vector<int> OffsetsAfter;
        std::vector<int> BeamsAfter;
    } cases[] = {
        { "middle of three", { -60, -40, -20 }, 1, { -40, -20 }, { 2, 4 } },
        { "right of two", { -40, -20 }, 1, { -20 }, { 1 } },
        { "left of two", { -40, -20 }, 0, { -20 }, { 1 } },
    };
    for (const auto& c : cases) {
        ClearElements(bar);
        std::vector<TScoreElement*> graces;
        for (size_t k = 0; k < c.Offsets.size(); ++k) {
            graces.push_back(Grace(9, c.Offsets[k]));
            SetBeamState(graces.back(), k == 0 ? 2 : (k + 1 == c.Offsets.size() ? 4 : 3));
        }
        TScoreElement* main = Note(9, 33);
        SetSpaceBefore(main, 4 + 4 * static_cast<int>(c.Offsets.size()));
        Mark(KindStaccato, main);
        Mark(KindStaccato, graces[static_cast<size_t>(c.Removed)]);
        graces.erase(graces.begin() + c.Removed);
        Remove(bar->Elements[c.Removed]);

        std::vector<int> offsets;
        std::vector<int> beams;
        for (TScoreElement* g : graces) {
            offsets.push_back(GetHorizontalOffset(g, -1));
            beams.push_back(GetBeamState(g));
            EXPECT_EQ(GetAccidentalOffset(g), offsets.back()) << c.Name;
        }
        EXPECT_EQ(offsets, c.OffsetsAfter) << c.Name;
        EXPECT_EQ(beams, c.BeamsAfter) << c.Name;
        // The main note keeps its beam state and its staccato at the same
        // step, and gives back the room of one column.
        EXPECT_EQ(GetBeamState(main), 0) << c.Name;
        EXPECT_EQ(GetSpaceBefore(main), 4 * static_cast<int>(c.Offsets.size())) << c.Name;
        int marks = 0;
        for (const TElementPtr& p : bar->Elements)
            if (GetElementKind(p.get()) == KindStaccato)
                marks += GetCueSize(p.get()) ? 10 : 1;
        EXPECT_EQ(marks, 1) << c.Name;
    }
}

TEST_F(ElementRemoval, AGraceChordKeepsItsColumnAndHandsOnTheBeam)
{
    TScoreElement* left = Grace(9, -40);
    SetBeamState(left, 2);
    TScoreElement* top = Grace(11, -20);
    SetBeamState(top, 4);
    TScoreElement* under = Grace(7, -20);
    Note(9, 33);
    Remove(top);
    EXPECT_EQ(GetHorizontalOffset(left, -1), -40);
    EXPECT_EQ(GetBeamState(under), 4);
}

TEST_F(ElementRemoval, RebeamingLetsTheStemEndNoteOfAGraceChordCarryTheBeam)
{
    TScoreElement* a = Grace(9, -40);
    TScoreElement* b = Grace(11, -20);
    TScoreElement* bLow = Grace(7, -20);
    TScoreElement* otherLayer = Grace(7, -20);
    SetElementLayer(otherLayer, 1);
    SetBeamState(otherLayer, 1);
    RebeamGraceNotes(bar, 33, 0);
    EXPECT_EQ(GetBeamState(a), 2);
    EXPECT_EQ(GetBeamState(b), 4);
    EXPECT_EQ(GetBeamState(bLow), 0);
    EXPECT_EQ(GetBeamState(otherLayer), 1);
}

TEST_F(ElementRemoval, ARemovedClefChangeHandsOnTheClefInForceUpToTheNextChange)
{
    const struct {
        const char* Name;
        bool EarlierAltoInBar3;
        int SectionStartAt; // -1 none
        std::vector<int> ClefsAfter;
    } cases[] = {
        // The next change stands in bar 6; bar 7 follows it.
        { "plain", false, -1, { Treble, Treble, Treble, Treble, Treble, Treble, Bass } },
        { "section start in bar 5", false, 4, { Treble, Treble, Treble, Treble, Alto, Bass, Bass } },
        // Bar 3 keeps its own clef: its header is the clef at its start.
        { "alto before it", true, -1, { Treble, Treble, Treble, Alto, Alto, Alto, Bass } },
    };
    for (const auto& c : cases) {
        while (voice->Bars.Count() > 1)
            voice->Bars.Delete(voice->Bars.Count() - 1);
        GrowVoice(7);
        const std::vector<int> before = { Treble, Treble, Treble, Bass, Bass, Bass, Bass };
        for (int b = 0; b < 7; ++b) {
            ClearElements(BarAt(b));
            BarAt(b)->Header.Clef = static_cast<uint8_t>(before[static_cast<size_t>(b)]);
        }
        if (c.SectionStartAt >= 0) {
            BarAt(c.SectionStartAt)->Header.SectionFlags = 1;
            BarAt(c.SectionStartAt)->Header.Clef = Alto;
        }
        TBar* third = BarAt(2);
        AddElement(third, 25, 1);
        if (c.EarlierAltoInBar3)
            Change(third, KindClefChange, 20, Alto);
        TScoreElement* bass = Change(third, KindClefChange, 50, Bass);
        AddElement(third, 25, 50);
        Change(BarAt(5), KindClefChange, 30, Bass);
        Remove(bass);
        EXPECT_EQ(Clefs(), c.ClefsAfter) << c.Name;
    }
}

TEST_F(ElementRemoval, RemovedMetreAndKeyChangesStopActingOnTheFollowingBars)
{
    GrowVoice(3);
    for (int b = 0; b < 3; ++b) {
        BarAt(b)->Header.Key = 8;
        BarAt(b)->Header.EndBarline = 0;
        BarAt(b)->Header.EndBarlineSpacing[1] = 99;
    }
    Params().SetSpaceTable(2, 16, 6); // after a plain end barline

    // A 3/4 change at the end of bar 1 acted on bars 2 and 3.
    Change(BarAt(0), KindTimeSignatureChange, EndOfBarPosition, 3, 4);
    for (int b = 1; b < 3; ++b) {
        BarAt(b)->Header.Numerator = 3;
        BarAt(b)->Header.NominalLength = 97;
    }
    Remove(BarAt(0)->Elements[0]);
    for (int b = 1; b < 3; ++b) {
        EXPECT_EQ(BarAt(b)->Header.Numerator, 4) << b;
        EXPECT_EQ(BarAt(b)->Header.NominalLength, 129) << b;
    }
    EXPECT_EQ(BarAt(0)->Header.EndBarlineSpacing[1], 6);

    // In the last bar a change acts on nothing else.
    Change(BarAt(2), KindTimeSignatureChange, EndOfBarPosition, 3, 4);
    BarAt(2)->Header.Numerator = 2;
    Remove(BarAt(2)->Elements[0]);
    EXPECT_EQ(BarAt(2)->Header.Numerator, 2);
    EXPECT_EQ(BarAt(1)->Header.Numerator, 4);
    EXPECT_EQ(BarAt(2)->Header.EndBarlineSpacing[1], 6);

    // Two sharps from the end of bar 1 on; the change in bar 3 cancels them.
    Change(BarAt(0), KindKeyChange, EndOfBarPosition, 8, 10);
    TScoreElement* later = Change(BarAt(2), KindKeyChange, EndOfBarPosition, 10, 8);
    BarAt(1)->Header.Key = 10;
    BarAt(2)->Header.Key = 10;
    Remove(BarAt(0)->Elements[0]);
    EXPECT_EQ(BarAt(1)->Header.Key, 8);
    EXPECT_EQ(BarAt(2)->Header.Key, 8);
    EXPECT_EQ(GetElementByte(later, 6), 8);
    EXPECT_EQ(BarAt(0)->Header.EndBarlineSpacing[1], 6);
}

TEST_F(ElementRemoval, AChangeInsideTheBarGivesBackTheRoomItTookAtItsNotes)
{
    Params().SetSpaceTable(0, 26 + 1, 7); // before a sharp
    const struct {
        int Offset;
        int SpaceBefore, SpaceAfter;
    } cases[] = { { -20, 7, 5 }, { 20, 12, 0 }, { 0, 12, 5 } };
    for (const auto& c : cases) {
        ClearElements(bar);
        TScoreElement* n = Note(9, 33);
        SetAccidental(n, 1);
        SetSpaceBefore(n, 12);
        SetSpaceAfter(n, 5);
        TScoreElement* clef = Change(bar, KindClefChange, 33, Bass);
        SetHorizontalOffset(clef, c.Offset);
        Remove(clef);
        EXPECT_EQ(GetSpaceBefore(n), c.SpaceBefore) << c.Offset;
        EXPECT_EQ(GetSpaceAfter(n), c.SpaceAfter) << c.Offset;
    }
}

TEST_F(ElementRemoval, RemovedElementsAndDependantsLeaveTheSelection)
{
    Note(7, 1);
    Note(9, 33);
    Symbol(KindFermata, 33, 30);
    Note(11, 65);
    for (int i = 0; i < 4; ++i)
        Select(bar, i);
    TActiveBuffer other;
    AddToSelection(&other, 0, 0, 0, 2);
    RemoveElementWithDependants(bar, 1);
    ASSERT_EQ(ActiveBuffer().Entries.size(), 2u);
    EXPECT_EQ(ActiveBuffer().Entries[0].Element, bar->Elements[0]);
    EXPECT_EQ(ActiveBuffer().Entries[1].Element, bar->Elements[1]);
    EXPECT_TRUE(other.Entries.empty());
}

TEST_F(ElementRemoval, AnIndexOutsideTheBarIsAListError)
{
    Note(7, 1);
    EXPECT_THROW(RemoveElementWithDependants(bar, 1), EListError);
    EXPECT_THROW(RemoveElementWithDependants(bar, -1), EListError);
    EXPECT_THROW(RemoveElementWithDependants(EmptyBar, 0), EListError);
    EXPECT_EQ(bar->Elements.Count(), 1);
}

TEST_F(ElementRemoval, ACopyOutsideTheVoicesAndStrayIndicesTouchNoBarOfTheWork)
{
    GrowVoice(2);
    BarAt(0)->Header.Clef = Treble;
    BarAt(1)->Header.Clef = Bass;
    const uint64_t before = Digest();
    std::unique_ptr<TBar> copy = CreateBar();
    ClearBar(copy.get());
    Change(copy.get(), KindClefChange, 50, Bass);
    Change(copy.get(), KindTimeSignatureChange, EndOfBarPosition, 3, 4);
    Change(copy.get(), KindKeyChange, EndOfBarPosition, 8, 10);
    while (copy->Elements.Count() > 0)
        RemoveElementWithDependants(copy.get(), 0);
    PropagateClef(-1, 0, 0, Alto);
    PropagateClef(5, 0, 0, Alto);
    PropagateClef(0, 7, 0, Alto);
    EXPECT_EQ(Digest(), before);
    PropagateClef(0, 0, -3, Alto); // a negative index looks from the first element
    EXPECT_EQ(Clefs(), (std::vector<int> { Treble, Alto }));
}

TEST_F(ElementRemoval, TheDeleteCommandRemovesDependantsInOneUndoStep)
{
    EditingHooks().RemoveElementWithDependants = RemoveElementWithDependants;
    TScoreElement* low = Note(7, 1, 5);
    TScoreElement* mid = Note(9, 1, 5);
    Note(11, 1, 5);
    SetBeamState(mid, 1);
    Mark(KindStaccato, mid);
    Mark(KindSlurStart, low);
    Note(9, 33);
    Symbol(KindFermata, 33, 30);
    Note(7, 65);
    SettleWork();
    Cursor.Elak = 0;
    Select(bar, 1); // E of the chord
    Select(bar, 5); // the note on beat 2
    const uint64_t before = Digest();
    Key(130);
    EXPECT_EQ(Describe(bar), "n7@1 n11@1 k70@1 n7@33");
    EXPECT_EQ(UndoList().Count(), 1);
    for (const TSelectionEntry& s : ActiveBuffer().Entries) // the cursor element at most
        EXPECT_GE(bar->Elements.IndexOf(s.Element), 0);
    Undo();
    EXPECT_EQ(Digest(), before);
}

// The time the rests and notes of layer 0 fill, chords counted once.
double LayerSum(TBar* bar)
{
    std::map<double, double> columns;
    for (const TElementPtr& p : bar->Elements)
        if (IsRestOrNoteKind(GetElementKind(p.get())) && GetElementLayer(p.get()) == 0)
            columns[GetElementPosition(p.get())] = GetElementDuration(p.get());
    double sum = 0;
    for (const auto& [position, duration] : columns)
        sum += duration;
    return sum;
}

// Outside note entry nobody writes on after a removal: a note standing
// alone leaves a rest of its value and the bar its sum; in note entry the
// later notes close the gap for the next note, and a chord note leaves its
// time to the notes beside it.
TEST_F(ElementRemoval, OutsideNoteEntryALoneNoteLeavesARest)
{
    const struct {
        const char* Name;
        int InputMode;
        int Removed; // index in the bar below
        const char* After;
        double Sum;
    } cases[] = {
        { "view mode, a sharp quarter with its fermata", 1, 2, "n9@1 n11@1 r@33 n7@65 n8@97 k85@97 n5@121", 128 },
        { "view mode, a note of a chord", 1, 1, "n9@1 n4@33 k85@33 n7@65 n8@97 k85@97 n5@121", 128 },
        { "view mode, a dotted eighth", 1, 5, "n9@1 n11@1 n4@33 k85@33 n7@65 r@97 n5@121", 128 },
        { "note entry, a lone quarter", 0, 2, "n9@1 n11@1 n7@33 n8@65 k85@65 n5@89", 96 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ResetModelForTest();
        SetUp();
        EditingHooks().RemoveElementWithDependants = RemoveElementWithDependants;
        Note(9, 1);
        Note(11, 1);
        SetAccidental(Note(4, 33), 2);
        Symbol(KindFermata, 33, 12);
        Note(7, 65);
        SetDots(Note(8, 97, 5), 1);
        Symbol(KindFermata, 97, 12);
        Note(5, 121, 6);
        SettleWork();
        Modes.InputMode = static_cast<uint8_t>(c.InputMode);
        const uint64_t before = Digest();
        Cursor.Elak = c.Removed;
        Select(bar, c.Removed);
        Key(130);
        EXPECT_EQ(Describe(bar), c.After);
        EXPECT_EQ(LayerSum(bar), c.Sum);
        std::set<int> ids;
        for (const TElementPtr& p : bar->Elements) {
            EXPECT_TRUE(ids.insert(p->Id).second) << "the rest is an element of its own";
            if (GetElementKind(p.get()) == KindRest) {
                EXPECT_EQ(GetAccidental(p.get()), 0);
                EXPECT_EQ(GetBeamState(p.get()), 0);
            }
        }
        ASSERT_EQ(UndoList().Count(), 1);
        Undo();
        EXPECT_EQ(Digest(), before);
    }
}

// The work as a save writes it, the header left as it was (writing counts
// the save in it).
std::vector<uint8_t> WorkBytes()
{
    const TWorkHeader kept = CurrentWork().Header;
    std::vector<uint8_t> bytes = WrittenWork(CurrentWork());
    CurrentWork().Header = kept;
    return bytes;
}

// Delete records the bars it changes, so that a note of a large work costs
// no copy of the whole work; where the removal reaches beyond its bars (a
// bar left without notes goes, an element refers to the removed one, a key
// change carries on) it records the whole work. Either way undo and redo
// give the work back byte for byte.
TEST_F(ElementRemoval, TheDeleteCommandRecordsTheBarsItChanges)
{
    enum TExtra { None, Reference, KeyChange };
    const struct {
        const char* Name;
        std::vector<std::array<int, 3>> Selected; // voice, bar, element
        TExtra Extra;
        int Kind;
    } cases[] = {
        { "a note of a chord", { { 0, 0, 1 } }, None, BufferBars },
        { "a lone note with its staccato", { { 0, 0, 2 } }, None, BufferBars },
        { "a note in each of two voices", { { 0, 0, 2 }, { 1, 0, 0 } }, None, BufferBars },
        { "the only note of a bar", { { 0, 1, 0 } }, None, BufferWholeWork },
        { "a note another voice refers to", { { 0, 0, 2 } }, Reference, BufferWholeWork },
        { "a lone note with a key change", { { 0, 0, 2 } }, KeyChange, BufferWholeWork },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ResetModelForTest();
        SetUp();
        EditingHooks().RemoveElementWithDependants = RemoveElementWithDependants;
        MainWindowHooks().AskYesNo = [](const std::string&) { return false; };
        GrowVoice(2);
        Note(9, 1);
        Note(11, 1);
        Mark(KindStaccato, Note(7, 33));
        AddElement(voice->Bars[1], 14, 1);
        TVoice* second = AddVoice(1);
        AddElement(second->Bars[0], 14, 1);
        AddElement(second->Bars[0], 12, 33);
        if (c.Extra == Reference) {
            TScoreElement* copy = AddElement(second->Bars[0], 12, 65);
            SetReferenceFlag(copy, true);
            SetElementSourceId(copy, bar->Elements[2]->Id);
        } else if (c.Extra == KeyChange) {
            Change(bar, KindKeyChange, 33, 8, 9);
        }
        SettleWork();
        for (const auto& [v, b, e] : c.Selected)
            AddToSelection(&ActiveBuffer(), v, b, 0, e);
        Cursor.Taak = c.Selected[0][1];
        Cursor.Elak = c.Selected[0][2];

        const std::vector<uint8_t> before = WorkBytes();
        Key(130);
        const std::vector<uint8_t> after = WorkBytes();
        ASSERT_NE(after, before);
        ASSERT_EQ(UndoList().Count(), 1);
        EXPECT_EQ(UndoList()[0]->Kind, c.Kind);
        EXPECT_EQ(UndoList()[0]->Caption, "Elemente entfernen");
        Undo();
        EXPECT_EQ(WorkBytes(), before);
        Redo();
        EXPECT_EQ(WorkBytes(), after);
    }
}

} // namespace
} // namespace mvd::test
