// Undo, redo, the clipboard and the memory slots: random command sequences
// undone and redone in full, the list limit and the action captions, and
// the buffer-entry stream through memory slots, the clipboard and damaged
// data.
#include "ModelTestSupport.h"

#include "BufferList.h"
#include "ChangeDetection.h"
#include "LayoutItems.h"
#include "MemorySlot.h"
#include "MemoryStream.h"
#include "RecordCodecs.h"
#include "VoiceChanges.h"
#include "WorkFile.h"
#include "WorkSaving.h"

#include <random>

namespace mvd {
namespace {

using test::AddElement;
using test::AddVoice;

// Holds what the undo or redo hook last received: the caption shown and whether the action is
// enabled.
struct TActionState {
    std::string Caption;
    bool Enabled = false;
};

class BufferListTest : public test::ModelTest {
protected:
    // The main-window hooks are replaced by recorders, so the tests read captions and the layout
    // tab start from these fields instead of from a window.
    void SetUp() override
    {
        ModelTest::SetUp();
        MainWindowHooks().SetUndoAction = [this](const std::string& c, bool on) { undoAction = { c, on }; };
        MainWindowHooks().SetRedoAction = [this](const std::string& c, bool on) { redoAction = { c, on }; };
        MainWindowHooks().SetLayoutTabStart = [this](int tab) { tabStart = tab; };
    }

    TActionState undoAction;
    TActionState redoAction;
    int tabStart = -1;
};

// Params end with the kind, so directives of different kinds also differ in their parameters, and
// a mix-up after undo or reading shows.
void AddDirective(TBar* bar, TScoreElement* e, uint8_t kind)
{
    TPlaybackDirective d;
    d.Element = e;
    d.ElementId = e->Id;
    d.Kind = kind;
    d.Params = { 1, 2, 3, 4, kind };
    bar->Directives.push_back(d);
}

// A word showing the text line it adds to its bar.
TScoreElement* AddWord(TBar* bar, double position, const std::string& text)
{
    bar->TextLines.push_back(text);
    TScoreElement* word = AddElement(bar, KindWord, position);
    // Byte 7 of the word is set to the index of the text line just pushed.
    SetElementByte(word, 7, static_cast<uint8_t>(bar->TextLines.size() - 1));
    return word;
}

// Adds three notes at 1, 33 and 65 whose kinds and pitch steps depend on the seed, then a fermata
// at 1 with a directive, then a word at 33. That makes five elements, with the fermata at index 3.
void FillBar(TBar* bar, int seed)
{
    for (int k = 0; k < 3; ++k)
        SetPitchStep(AddElement(bar, KindFirstNote + 10 + (seed + k) % 7, 1 + 32 * k), 10 + (seed + k) % 7);
    AddDirective(bar, AddElement(bar, KindFermata, 1), 3);
    AddWord(bar, 33, "Sil-" + std::to_string(seed));
}

// Bars leave their voice through DestroyBar, which also drops the selection
// entries pointing into them.
void RemoveBar(TVoice* voice, int index)
{
    DestroyBar(voice->Bars[index]);
    voice->Bars.Delete(index);
}

// OwnIndex is the voice's position in the list, and seeding each bar with b + 7 × OwnIndex keeps
// the contents of the voices apart.
TVoice* AddFilledVoice(int bars)
{
    TVoice* voice = AddVoice(bars);
    voice->Header.OwnIndex = static_cast<uint16_t>(CurrentWork().VoiceList.Count() - 1);
    voice->Header.Name = "Stimme " + std::to_string(voice->Header.OwnIndex);
    voice->Verses = { "erste Strophe" };
    for (int b = 0; b < bars; ++b)
        FillBar(voice->Bars[b], b + 7 * voice->Header.OwnIndex);
    return voice;
}

// Two voices of three bars with notes, a fermata carrying a directive, a
// word, a verse and a per-layout offset.
void BuildWork()
{
    TWork& w = CurrentWork();
    w.Header.Title = "Probe";
    w.ConceptSystemDef.NoteDensity = 130;
    AddFilledVoice(3);
    TVoice* second = AddFilledVoice(3);
    TLayoutOffset offset;
    // The offset is keyed to the first element of the second voice's bar 1.
    offset.ElementId = second->Bars[1]->Elements[0]->Id;
    offset.LayoutIndex = 0;
    offset.Offset = 12;
    second->Offsets.push_back(offset);
}

// The reduced work stream and every element id in voice, bar and element
// order, with the ids the directives name.
struct TWorkState {
    uint64_t Digest = 0;
    std::vector<int32_t> Ids;

    // The defaulted comparison makes EXPECT_EQ compare both the digest and the whole id list.
    bool operator==(const TWorkState&) const = default;
};

TWorkState CaptureState()
{
    TWorkState state;
    state.Digest = ComputeWorkDigest(CurrentWork());
    for (const auto& voice : CurrentWork().VoiceList)
        for (const auto& bar : voice->Bars) {
            for (const auto& e : bar->Elements)
                state.Ids.push_back(e->Id);
            for (const TPlaybackDirective& d : bar->Directives)
                state.Ids.push_back(-d.ElementId);
        }
    return state;
}

// One random command, recording its undo entry first as the commands do.
class TCommandRunner {
public:
    // A seeded mt19937 makes each seed replay the same command sequence.
    explicit TCommandRunner(unsigned seed)
        : m_rng(seed)
    {
    }

    // A fresh random selection comes first, so every recorded entry carries a selection and a
    // cursor. Then one of ten commands is picked with equal chance, and the tenth takes the
    // default branch.
    void RunOne()
    {
        RandomSelection();
        switch (Pick(10)) {
        case 0:
            SetPitch();
            break;
        case 1:
            AddNote();
            break;
        case 2:
            DeleteElement();
            break;
        case 3:
            ChangeBarHeader();
            break;
        case 4:
            AddBar();
            break;
        case 5:
            EditVoice();
            break;
        case 6:
            WholeWork();
            break;
        case 7:
            AppendVoices();
            break;
        case 8:
            NewWork();
            break;
        default:
            SelectionPitch();
            break;
        }
    }

private:
    // The range is 0 to n - 1, so n must be at least 1. The commands keep at least one voice in
    // the work and at least one bar in each voice.
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_rng); }
    int PickVoice() { return Pick(VoiceList().Count()); }
    int PickBar(int v) { return Pick(VoiceList()[v]->Bars.Count()); }

    // Some elements selected and the cursor somewhere, so that entries carry
    // selections and cursor ids through undo.
    void RandomSelection()
    {
        FreeListWithItems(&ActiveBuffer());
        for (int k = Pick(3); k > 0; --k) {
            const int v = PickVoice(), b = PickBar(v);
            // Count + 1 lets the element index fall one past the last element, and it still gives
            // 0 for an empty bar.
            AddToSelection(&ActiveBuffer(), v, b, 0, Pick(GetBar(v, b)->Elements.Count() + 1));
        }
        Cursor.Stiak = PickVoice();
        Cursor.Taak = PickBar(Cursor.Stiak);
        // Elak ranges from -1 to 2.
        Cursor.Elak = Pick(4) - 1;
    }

    // Only the first note of a random bar changes, after an entry for that one element is
    // recorded. A bar without notes records nothing, so no step is added.
    void SetPitch()
    {
        const int v = PickVoice(), b = PickBar(v);
        TBar* bar = GetBar(v, b);
        for (int i = 0; i < bar->Elements.Count(); ++i) {
            TScoreElement* e = bar->Elements[i];
            if (IsNoteKind(GetElementKind(e))) {
                RecordBufferEntry("Tonh\xF6he", BufferElements, 1, v, b, i, { .Element = e }, UndoList(), 0);
                SetPitchStep(e, 5 + Pick(30));
                return;
            }
        }
    }

    // The command needs at least two selected entries, and one recorded entry covers the whole
    // selection. Selected elements that are not notes get byte 12 changed instead, so every
    // selected element differs afterwards.
    void SelectionPitch()
    {
        const int count = static_cast<int>(ActiveBuffer().Entries.size());
        if (count < 2)
            return;
        RecordBufferEntry(
            "Auswahl", BufferElements, count, 0, 0, 0, { .Selection = &ActiveBuffer() }, UndoList(), 0);
        const int step = 5 + Pick(30);
        for (const TSelectionEntry& s : ActiveBuffer().Entries)
            if (IsNoteKind(GetElementKind(s.Element)))
                SetPitchStep(s.Element, step);
            else
                SetElementByte(s.Element, 12, static_cast<uint8_t>(step));
    }

    // The bar is recorded before the note goes in. Half the time an ornament with a directive
    // follows, so undo must also take directives away.
    void AddNote()
    {
        const int v = PickVoice(), b = PickBar(v);
        TBar* bar = GetBar(v, b);
        RecordBufferEntry("Noteneingabe", BufferBars, 1, v, b, 0, { .Bar = bar }, UndoList(), 0);
        AddElement(bar, KindFirstNote + Pick(40), 1 + Pick(120));
        if (Pick(2))
            AddDirective(bar, AddElement(bar, KindOrnament, 1 + Pick(120)), static_cast<uint8_t>(Pick(8)));
    }

    // An empty bar is skipped without recording anything, which leaves the undo list unchanged.
    void DeleteElement()
    {
        const int v = PickVoice(), b = PickBar(v);
        TBar* bar = GetBar(v, b);
        if (bar->Elements.Count() == 0)
            return;
        RecordBufferEntry("L\xF6schen", BufferBars, 1, v, b, 0, { .Bar = bar }, UndoList(), 0);
        DeleteElementAt(bar, Pick(bar->Elements.Count()));
    }

    // Collects every other bar from bar 0. Bar 0 always exists, so bars[0] is valid, and BarList
    // hands all the collected bars to the one entry.
    void ChangeBarHeader()
    {
        std::vector<TBar*> bars;
        const int v = PickVoice();
        for (int b = 0; b < VoiceList()[v]->Bars.Count(); b += 2)
            bars.push_back(GetBar(v, b));
        RecordBufferEntry("Taktparameter", BufferBars, static_cast<int>(bars.size()), v, 0, 0,
            { .Bar = bars[0], .BarList = &bars }, UndoList(), 0);
        for (TBar* bar : bars) {
            bar->Header.Key = static_cast<uint8_t>(1 + Pick(15));
            bar->Header.Numerator = static_cast<uint8_t>(2 + Pick(5));
            bar->TextLines.push_back("Takttext");
        }
    }

    // The voice is recorded first. Then a cleared and filled bar is appended, with its bar index
    // and voice index set by hand.
    void AddBar()
    {
        const int v = PickVoice();
        TVoice* voice = VoiceList()[v];
        RecordBufferEntry("Takt anf\xFCgen", BufferVoice, 1, v, 0, 0, { .Voice = voice }, UndoList(), 0);
        TBar* bar = voice->Bars.Add(CreateBar());
        ClearBar(bar);
        bar->BarIndex = voice->Bars.Count() - 1;
        bar->VoiceIndex = v;
        FillBar(bar, Pick(50));
    }

    // The cursor is put on the voice before the entry is recorded with an empty payload. The step
    // then renames the voice, adds a verse, removes the last bar when there are several and adds
    // an offset.
    void EditVoice()
    {
        const int v = PickVoice();
        TVoice* voice = VoiceList()[v];
        Cursor.Stiak = v;
        RecordBufferEntry("Stimme", BufferVoice, 1, v, 0, 0, {}, UndoList(), 0);
        voice->Header.Name += "+";
        voice->Verses.push_back("Strophe " + std::to_string(Pick(9)));
        if (voice->Bars.Count() > 1)
            RemoveBar(voice, voice->Bars.Count() - 1);
        TLayoutOffset offset;
        // An empty first bar leaves the offset with element id 0.
        offset.ElementId = voice->Bars[0]->Elements.Count() > 0 ? voice->Bars[0]->Elements[0]->Id : 0;
        offset.Kind = 1;
        offset.Offset = Pick(40);
        voice->Offsets.push_back(offset);
    }

    // After recording, the whole work changes in one of three ways: a voice is added, the last
    // voice is removed when more than one exists, or the title changes.
    void WholeWork()
    {
        RecordBufferEntry("Werk", BufferWholeWork, 1, 0, 0, 0, {}, UndoList(), 0);
        TStimmenListe& voices = CurrentWork().VoiceList;
        switch (Pick(3)) {
        case 0:
            AddFilledVoice(1 + Pick(3));
            break;
        case 1:
            if (voices.Count() > 1) {
                DestroyVoice(voices[voices.Count() - 1]);
                voices.Delete(voices.Count() - 1);
            }
            break;
        default:
            CurrentWork().Header.Title += "!";
            break;
        }
    }

    // An import: voices appended, a font added and the concept sheet
    // changed.
    void AppendVoices()
    {
        // The step is recorded before the new voices exist. It covers the voices appended after
        // it, together with the concept sheet and font table changes made here.
        RecordAppendingVoicesEntry("Stimme importieren", UndoList(), 0);
        for (int k = 1 + Pick(2); k > 0; --k)
            AddFilledVoice(1 + Pick(3));
        ConceptSystemDef().DistanceAbove += 10;
        TFontTableEntry font;
        font.Id = static_cast<uint8_t>(20 + Pick(50));
        font.Font.Name = "Import";
        CurrentWork().Header.FontTable.push_back(font);
    }

    // The work given up for a new one of one voice.
    void NewWork()
    {
        // The work is recorded as given up before its voices are freed and a new work of one voice
        // takes its place.
        RecordGivenUpWork("Werk anlegen", UndoList(), 0);
        FreeAllVoices(CurrentWork());
        CurrentWork().Header.Title = "Neu";
        ConceptSystemDef().NoteDensity = 130;
        AddFilledVoice(1);
    }

    std::mt19937 m_rng;
};

// For each of 40 seeds, 14 random commands run. Undoing every recorded step must bring back each
// earlier state in turn, and redoing them all must reach the final state again.
TEST_F(BufferListTest, UndoingEverythingRestoresTheStartAndRedoingRestoresTheEnd)
{
    for (unsigned seed = 1; seed <= 40; ++seed) {
        // Each seed starts from a reset model, with SetUp run again as at the start of a test.
        test::ResetModelForTest();
        SetUp();
        BuildWork();
        // The state before each recorded command, and after the last one.
        std::vector<TWorkState> states;
        TCommandRunner commands(seed);
        for (int step = 0; step < 14; ++step) {
            // The state is captured before each command but kept only when the command added an
            // undo entry, so states[k] is the state before the k-th recorded step.
            TWorkState before = CaptureState();
            const int entries = UndoList().Count();
            commands.RunOne();
            if (UndoList().Count() > entries)
                states.push_back(std::move(before));
        }
        // The state after all commands goes last, so states holds one more entry than there are
        // steps.
        states.push_back(CaptureState());
        // The undo steps must not bring the id counter below this value.
        const int32_t counter = CurrentWork().Header.NextElementId;

        // Undoing the newest step from index k must give states[k - 1]. The caption is read first
        // because the entry leaves the undo list on undo.
        for (size_t k = states.size() - 1; k > 0; --k) {
            const std::string caption = UndoList()[UndoList().Count() - 1]->Caption;
            Undo();
            EXPECT_EQ(CaptureState(), states[k - 1]) << "seed " << seed << ", undo of " << caption;
        }
        EXPECT_TRUE(UndoList().Empty());
        EXPECT_GE(CurrentWork().Header.NextElementId, counter) << "ids are never given twice";
        // Every selection entry left after undo must point at an element that is still in its bar.
        for (const TSelectionEntry& s : ActiveBuffer().Entries)
            EXPECT_GE(s.Bar->Elements.IndexOf(s.Element), 0) << "seed " << seed;

        // Redo goes the other way, and each step must reach states[k].
        for (size_t k = 1; k < states.size(); ++k) {
            Redo();
            EXPECT_EQ(CaptureState(), states[k]) << "seed " << seed << ", redo " << k;
        }
        EXPECT_TRUE(RedoList().Empty());
    }
}

// The undo list keeps at most 50 entries and drops the oldest, and the undo and redo captions
// follow the newest entry of each list.
TEST_F(BufferListTest, ListKeepsTheNewestEntriesAndCaptionsFollowTheLists)
{
    BuildWork();
    // 51 entries push out the first one, so the oldest entry left is "Schritt 2".
    for (int k = 1; k <= 51; ++k)
        RecordBufferEntry("Schritt " + std::to_string(k), BufferBars, 1, 0, 0, 0, {}, UndoList(), 0);
    ASSERT_EQ(UndoList().Count(), 50);
    EXPECT_EQ(UndoList()[0]->Caption, "Schritt 2");
    EXPECT_EQ(undoAction.Caption,
        "R\xFC"
        "ckg\xE4ngig: Schritt 51");
    EXPECT_TRUE(undoAction.Enabled);
    // With nothing to redo, the redo caption is the bare word and the action is disabled.
    EXPECT_EQ(redoAction.Caption, "Wiederherstellen");
    EXPECT_FALSE(redoAction.Enabled);

    // After one undo, the redo caption names the undone step 51 and the undo caption names 50.
    Undo();
    EXPECT_EQ(undoAction.Caption,
        "R\xFC"
        "ckg\xE4ngig: Schritt 50");
    EXPECT_EQ(redoAction.Caption, "Wiederherstellen: Schritt 51");
    EXPECT_TRUE(redoAction.Enabled);

    // A new command ends the redo history; a long caption is cut to 80.
    RecordBufferEntry(std::string(100, 'x'), BufferBars, 1, 0, 0, 0, {}, UndoList(), 0);
    EXPECT_TRUE(RedoList().Empty());
    EXPECT_EQ(UndoList()[UndoList().Count() - 1]->Caption, std::string(80, 'x'));
    EXPECT_FALSE(redoAction.Enabled);

    // Clearing the undo list turns its caption back into the bare prefix and disables the action.
    ClearBufferList(UndoList(), true);
    EXPECT_EQ(undoAction.Caption,
        "R\xFC"
        "ckg\xE4ngig");
    EXPECT_FALSE(undoAction.Enabled);

    // Entries for the clipboard leave the redo history alone.
    RecordBufferEntry("Kopie", BufferBars, 1, 0, 0, 0, {}, RedoList(), 0);
    RecordBufferEntry("Kopie", BufferBars, 1, 0, 0, 0, {}, ClipboardList(), 0);
    // The entry recorded straight into RedoList stays the only one there.
    EXPECT_EQ(RedoList().Count(), 1);
}

// After the recorded bar and the bar before it are removed, undoing the bar entry must rebuild the
// missing bar, restore the recorded one and select its elements and cursor again by id.
TEST_F(BufferListTest, BarUndoRecreatesMissingBarsAndReselectsById)
{
    BuildWork();
    TVoice* voice = CurrentWork().VoiceList[0];
    TBar* last = voice->Bars[2];
    // Ids of the first note and the fermata, which are the two elements selected below.
    const std::vector<int32_t> ids = { last->Elements[0]->Id, last->Elements[3]->Id };
    AddToSelection(&ActiveBuffer(), 0, 2, 0, 0);
    AddToSelection(&ActiveBuffer(), 0, 2, 0, 3);
    Cursor = TCursorState { .Stiak = 0, .Taak = 2, .Elak = 1 };
    // The cursor points at element 1. Its id is checked after undo, when the elements are new
    // objects.
    const int32_t cursorId = last->Elements[1]->Id;
    // Only bar 2 is recorded, so undo has no content for bar 1.
    RecordBufferEntry("Taktinhalt", BufferBars, 1, 0, 2, 0, { .Bar = last }, UndoList(), 0);
    RemoveBar(voice, 2);
    RemoveBar(voice, 1);
    Cursor = TCursorState();

    Undo();
    ASSERT_EQ(voice->Bars.Count(), 3);
    // Bar 1 comes back as an empty cleared bar with ClearBar's key 8, which puts the restored bar
    // back at index 2.
    EXPECT_EQ(voice->Bars[1]->Elements.Count(), 0);
    EXPECT_EQ(voice->Bars[1]->BarIndex, 1);
    EXPECT_EQ(voice->Bars[1]->Header.Key, 8);
    TBar* restored = voice->Bars[2];
    // Bar 2 gets its five elements back, and its directive is linked to the restored fermata at
    // index 3.
    EXPECT_EQ(restored->Elements.Count(), 5);
    ASSERT_EQ(restored->Directives.size(), 1u);
    EXPECT_EQ(restored->Directives[0].Element, restored->Elements[3]);
    ASSERT_EQ(ActiveBuffer().Entries.size(), 2u);
    for (size_t k = 0; k < ids.size(); ++k) {
        EXPECT_EQ(ActiveBuffer().Entries[k].Element->Id, ids[k]);
        EXPECT_EQ(ActiveBuffer().Entries[k].Bar, restored);
    }
    EXPECT_EQ(GetElement(Cursor.Stiak, Cursor.Taak, Cursor.Elak)->Id, cursorId);
    // Rebuilding the bars must not have put anything into the EmptyBar sentinel.
    EXPECT_EQ(EmptyBar->Elements.Count(), 0);
}

TEST_F(BufferListTest, LayoutItemUndoRestoresTheItemsAndTheTabStart)
{
    BuildWork();
    auto layout = std::make_unique<TLayout>();
    for (int32_t space : { 40, 80 }) {
        auto item = std::make_unique<TLayoutItem>();
        item->Kind = ItemVerticalSpace;
        item->Payload = TVerticalSpace { space, 0, {} };
        layout->Items.Add(std::move(item));
    }
    TLayout* shown = CurrentWork().LayoutList.Add(std::move(layout));
    CurrentWork().Header.SettingsValue1 = 40;
    Cursor.CurrentLayout = 0;
    // The step is recorded while layout 0 is shown. Undo reverses the item delete and the cursor
    // move that follow.
    RecordBufferEntry("Layout", BufferLayoutItems, 1, 0, 0, 0, {}, UndoList(), 0);
    shown->Items.Delete(0);
    Cursor.CurrentLayout = -1;

    Undo();
    ASSERT_EQ(shown->Items.Count(), 2);
    EXPECT_EQ(shown->Items[0]->As<TVerticalSpace>()->Space, 40);
    EXPECT_EQ(Cursor.CurrentLayout, 0);
    // Undo passes 15 to the layout tab start hook and leaves NoUpdate off.
    EXPECT_EQ(tabStart, 15);
    EXPECT_FALSE(Modes.NoUpdate);
    // Redo deletes the first item again.
    Redo();
    EXPECT_EQ(shown->Items.Count(), 1);
}

// Halving a voice for the clipboard stores each bar as two bars that share its text lines, with
// the second half moved back to start at 1.
TEST_F(BufferListTest, HalvedVoiceSplitsEachBarAtItsMiddle)
{
    TVoice* voice = AddVoice(1);
    // Four notes at 1, 33, 65 and 97, which the halving splits at 65.
    for (double position : { 1.0, 33.0, 65.0, 97.0 })
        AddElement(voice->Bars[0], KindFirstNote + 10, position);
    voice->Bars[0]->TextLines = { "Text" };
    RecordBufferEntry(
        "Kopieren spezial", BufferVoiceHalved, 1, 0, 0, 0, { .Voice = voice }, ClipboardList(), 0);

    const TBufferEntry& entry = *ClipboardList()[0];
    // The halved entry is stored with kind BufferVoice.
    EXPECT_EQ(entry.Kind, BufferVoice);
    ASSERT_EQ(entry.Voices.Count(), 1);
    const TTakteListe& halves = entry.Voices[0]->Bars;
    ASSERT_EQ(halves.Count(), 2);
    // The second half's notes at 65 and 97 come out at 1 and 33, 64 units earlier.
    const std::vector<std::vector<double>> expected = { { 1, 33 }, { 1, 33 } };
    for (int h = 0; h < 2; ++h) {
        EXPECT_EQ(halves[h]->BarIndex, h);
        EXPECT_EQ(halves[h]->TextLines, voice->Bars[0]->TextLines);
        std::vector<double> positions;
        for (const auto& e : halves[h]->Elements)
            positions.push_back(GetElementPosition(e.get()));
        EXPECT_EQ(positions, expected[static_cast<size_t>(h)]);
    }
}

// Memory slots are written into the work file and come back on loading: bar entries with their
// elements and directives, and whole-work entries with an empty stream.
TEST_F(BufferListTest, MemorySlotsSurviveSavingAndOpening)
{
    BuildWork();
    TBar* bar = CurrentWork().VoiceList[1]->Bars[2];
    TMemorySlots& slots = CurrentWork().MemorySlots;
    // Slot 0 gets an entry for bar 2 of voice 1, and slot 4 gets a whole-work entry.
    RecordBufferEntry("Takte", BufferBars, 1, 1, 2, 0, { .Bar = bar }, slots[0].Buffers, 0);
    slots[0].Caption = "Refrain";
    RecordBufferEntry("Alles", BufferWholeWork, 1, 0, 0, 0, {}, slots[4].Buffers, 0);
    slots[4].Caption = "Werk";

    TMemoryStream file;
    WriteWork(CurrentWork(), file, false);
    TWork copy;
    // The stream is read into a separate work, so the checks cannot pass by looking at the
    // original objects.
    ASSERT_TRUE(LoadWork(copy, file, true));

    ASSERT_EQ(copy.MemorySlots[0].Buffers.Count(), 1);
    const TBufferEntry& bars = *copy.MemorySlots[0].Buffers[0];
    EXPECT_EQ(copy.MemorySlots[0].Caption, "Refrain");
    EXPECT_EQ(bars.Caption, "Takte");
    ASSERT_EQ(bars.Bars.Count(), 1);
    const TBar& kept = *bars.Bars[0];
    EXPECT_EQ(kept.VoiceIndex, 1);
    EXPECT_EQ(kept.BarIndex, 2);
    EXPECT_EQ(kept.TextLines, bar->TextLines);
    ASSERT_EQ(kept.Elements.Count(), bar->Elements.Count());
    for (int i = 0; i < kept.Elements.Count(); ++i) {
        EXPECT_EQ(kept.Elements[i]->Packed, bar->Elements[i]->Packed);
        EXPECT_EQ(kept.Elements[i]->Id, bar->Elements[i]->Id);
        // Loaded elements have no extras source.
        EXPECT_EQ(kept.Elements[i]->Extras.Source(), nullptr);
    }
    ASSERT_EQ(kept.Directives.size(), 1u);
    // The loaded directive is linked again to the fermata at index 3.
    EXPECT_EQ(kept.Directives[0].Element, kept.Elements[3]);
    EXPECT_EQ(kept.Directives[0].Params, bar->Directives[0].Params);

    ASSERT_EQ(copy.MemorySlots[4].Buffers.Count(), 1);
    const TBufferEntry& whole = *copy.MemorySlots[4].Buffers[0];
    EXPECT_EQ(whole.Kind, BufferWholeWork);
    EXPECT_EQ(whole.Caption, "Alles");
    // A whole-work entry kept in a slot comes back with an empty stream.
    EXPECT_EQ(whole.Stream.Size(), 0u);
    // A slot that was never used stays empty.
    EXPECT_TRUE(copy.MemorySlots[1].Buffers.Empty());
}

// Undoing a whole-work step restores the header but keeps the memory slot changes made since the
// step, and it leaves the program settings alone.
TEST_F(BufferListTest, WholeWorkUndoKeepsTheMemorySlotsOfTheOpenWork)
{
    BuildWork();
    RecordBufferEntry("Werk", BufferWholeWork, 1, 0, 0, 0, {}, UndoList(), 0);
    CurrentWork().MemorySlots[2].Caption = "neu";
    RecordBufferEntry("Takte", BufferBars, 1, 0, 0, 0, {}, CurrentWork().MemorySlots[2].Buffers, 0);
    CurrentWork().Header.Title = "anders";
    ProgramSettings.RememberDialogPages = 1;
    Undo();
    EXPECT_EQ(CurrentWork().Header.Title, "Probe");
    EXPECT_EQ(CurrentWork().MemorySlots[2].Caption, "neu");
    EXPECT_EQ(CurrentWork().MemorySlots[2].Buffers.Count(), 1);
    EXPECT_EQ(ProgramSettings.RememberDialogPages, 1);
}

// A work file stores a voice's bar count in 16 signed bits; an undo step
// of the whole work is no file and must bring a longer voice back whole,
// together with every voice after it.
TEST_F(BufferListTest, WholeWorkUndoKeepsAVoiceLongerThanAWorkFileHolds)
{
    // One voice with more bars than MaxStoredBars and an element in its last bar, followed by a
    // second voice that the step must restore as well.
    TVoice* longVoice = AddVoice(MaxStoredBars + 2);
    AddElement(longVoice->Bars[MaxStoredBars + 1], KindFirstNote + 10, 1);
    TVoice* after = AddVoice(2);
    AddElement(after->Bars[1], KindFirstNote + 12, 1);
    after->Header.Name = "danach";
    // Checks both voices in full, with the stage named in any failure message.
    const auto check = [](const char* when) {
        SCOPED_TRACE(when);
        const TStimmenListe& voices = CurrentWork().VoiceList;
        ASSERT_EQ(voices.Count(), 2);
        ASSERT_EQ(voices[0]->Bars.Count(), MaxStoredBars + 2);
        EXPECT_EQ(voices[0]->Bars[MaxStoredBars + 1]->Elements.Count(), 1);
        EXPECT_EQ(voices[1]->Header.Name, "danach");
        ASSERT_EQ(voices[1]->Bars.Count(), 2);
        EXPECT_EQ(voices[1]->Bars[1]->Elements.Count(), 1);
    };

    // The second voice is deleted after recording. Undo must restore both voices, and the long one
    // must come back whole.
    RecordBufferEntry("Werk", BufferWholeWork, 1, 0, 0, 0, {}, UndoList(), 0);
    DestroyVoice(CurrentWork().VoiceList[1]);
    CurrentWork().VoiceList.Delete(1);
    Undo();
    check("undone");
    // Redo deletes the second voice again and keeps the long voice intact.
    Redo();
    ASSERT_EQ(CurrentWork().VoiceList.Count(), 1);
    EXPECT_EQ(CurrentWork().VoiceList[0]->Bars.Count(), MaxStoredBars + 2);
    Undo();
    check("undone again");
}

// What a save writes with the cursor at the start, the header and the
// cursor left as they were.
std::vector<uint8_t> SavedBytes()
{
    // Header and cursor are copied before the bytes are taken and put back afterwards, so taking
    // the bytes leaves no trace in the work.
    const TWorkHeader kept = CurrentWork().Header;
    const TCursorState cursor = Cursor;
    Cursor.Stiak = 0;
    Cursor.Taak = 0;
    std::vector<uint8_t> bytes = test::WrittenWork(CurrentWork());
    CurrentWork().Header = kept;
    Cursor = cursor;
    return bytes;
}

// The change stamps of the voices from index 0 up to the given count, in list order.
std::vector<uint64_t> VoiceStamps(int voices)
{
    std::vector<uint64_t> stamps;
    for (int v = 0; v < voices; ++v)
        stamps.push_back(VoiceChangeStamp(VoiceList()[v]));
    return stamps;
}

// A step of appended voices (an import) takes them away and gives the
// header and concept sheet back, byte for byte, and redo brings them back;
// the voices it keeps are neither copied nor stamped, so what keeps their
// bytes (the rescue image, the change check) writes only those that come
// and go.
TEST_F(BufferListTest, AppendedVoicesComeAndGoAndTheOthersStayUntouched)
{
    BuildWork();
    // Bytes and stamps from before the import, for the comparison after undo.
    const std::vector<uint8_t> before = SavedBytes();
    const std::vector<uint64_t> stamps = VoiceStamps(2);
    const TVoice* first = VoiceList()[0];
    // The cursor sits in voice 1, which exists both before and after the step.
    Cursor.Stiak = 1;
    Cursor.Taak = 0;
    Cursor.Elak = -1;
    RecordAppendingVoicesEntry("Stimme importieren", UndoList(), 30);
    AddFilledVoice(2);
    AddFilledVoice(1);
    // A staff and a font are added the way an import adds them, and undo must remove both.
    ConceptSystemDef().Staves.Add(CreateNewVoiceStaff(2));
    TFontTableEntry font;
    font.Id = 40;
    font.Font.Name = "Import";
    CurrentWork().Header.FontTable.push_back(font);
    // The cursor moves to the appended voice 3, which undo takes away.
    Cursor.Stiak = 3;
    const std::vector<uint8_t> after = SavedBytes();
    // The two voices that are kept still carry their old stamps, so the import did not count as a
    // change to them.
    EXPECT_EQ(VoiceStamps(2), stamps);

    Undo();
    EXPECT_EQ(test::FirstDifference(SavedBytes(), before), -1);
    EXPECT_EQ(VoiceList().Count(), 2);
    EXPECT_EQ(VoiceList()[0], first);
    EXPECT_EQ(VoiceStamps(2), stamps);
    EXPECT_EQ(Cursor.Stiak, 1) << "the cursor stays in a voice of the work";
    // The import was the only step, so after undo nothing is left to undo.
    EXPECT_EQ(undoAction.Enabled, false);
    EXPECT_EQ(redoAction.Caption, "Wiederherstellen: Stimme importieren");

    // Redo must give back exactly the bytes saved after the import, with the kept voices' stamps
    // still unchanged.
    Redo();
    EXPECT_EQ(test::FirstDifference(SavedBytes(), after), -1);
    EXPECT_EQ(VoiceStamps(2), stamps);
    Undo();
    EXPECT_EQ(test::FirstDifference(SavedBytes(), before), -1);
}

// The work given up for a new one moves into its step and back: undo gives
// back the very voices, byte for byte with its memory slots, bound to its
// file and unchanged against it as it was, and redo the new work.
TEST_F(BufferListTest, AWorkGivenUpComesBackAsItWas)
{
    BuildWork();
    CurrentWork().Header.FilePath = "/noten/alt.mvd";
    CurrentWork().Header.SaveCounter = 7;
    TSpeicherstruk& slot = CurrentWork().MemorySlots[0];
    RecordBufferEntry("Takte", BufferBars, 1, 1, 2, 0, { .Bar = VoiceList()[1]->Bars[2] }, slot.Buffers, 0);
    slot.Caption = "Refrain";
    slot.PasteCode = 31;
    // The baseline is taken here, so when undo brings the work back it counts as unchanged against
    // its file.
    TakeChangeBaseline(CurrentWork());
    const std::vector<uint8_t> before = SavedBytes();
    const TVoice* first = VoiceList()[0];
    // A selected element of the old work. It must leave the selection with the step and come back
    // as the same object.
    AddToSelection(&ActiveBuffer(), 0, 0, 0, 0);
    const TScoreElement* selected = ActiveBuffer().Entries.at(0).Element;
    // Recording the given-up work takes its voices and its selection away at once.
    RecordGivenUpWork("Werk anlegen", UndoList(), 0);
    EXPECT_EQ(VoiceList().Count(), 0);
    EXPECT_TRUE(ActiveBuffer().Entries.empty()) << "no entry names an element outside the work";
    // The new work holds copies of the slots, for a new work that takes
    // them over; this one empties them.
    ASSERT_EQ(CurrentWork().MemorySlots[0].Buffers.Count(), 1);
    EXPECT_EQ(CurrentWork().MemorySlots[0].Buffers[0]->Bars.Count(), 1);
    EXPECT_EQ(CurrentWork().MemorySlots[0].Caption, "Refrain");
    // The new work is set up the way a new work would be: slots emptied, header reset, a parameter
    // changed, one voice and its staff added, and its own baseline taken.
    ClearBufferList(CurrentWork().MemorySlots[0].Buffers, true);
    CurrentWork().MemorySlots[0].Caption = "Speicher leer";
    CurrentWork().Header = TWorkHeader();
    CurrentWork().Header.FilePath = "ANONYMUS";
    CurrentWork().ParameterSet.Stored[10] = 99;
    AddFilledVoice(1);
    ConceptSystemDef().Staves.Add(CreateNewVoiceStaff(0));
    TakeChangeBaseline(CurrentWork());
    const std::vector<uint8_t> made = SavedBytes();

    Undo();
    // Undo gives back the very voice and selected element objects, not copies of them.
    EXPECT_EQ(VoiceList()[0], first);
    ASSERT_EQ(ActiveBuffer().Entries.size(), 1u);
    EXPECT_EQ(ActiveBuffer().Entries[0].Element, selected);
    EXPECT_EQ(CurrentWork().Header.FilePath, "/noten/alt.mvd");
    EXPECT_EQ(test::FirstDifference(SavedBytes(), before), -1);
    EXPECT_TRUE(IsWorkUnchanged(CurrentWork())) << "the work equals its file as before";
    // Redo restores the new work byte for byte, and it is still unchanged against its own
    // baseline.
    Redo();
    EXPECT_EQ(test::FirstDifference(SavedBytes(), made), -1);
    EXPECT_TRUE(IsWorkUnchanged(CurrentWork()));
}

// A step made in a layout that replaces the whole work takes the layout
// away ("Neu..." gives a work without layouts, "Layout löschen" deletes
// it): undone, the work comes back in its layout; redone, the work that
// goes back in place is shown as it was when undone, in its concept view,
// not in the layout of the work that went.
TEST_F(BufferListTest, AWholeWorkRedoneShowsTheViewItsWorkWasShownIn)
{
    // Both ways of replacing the work are run, each from a reset model with SetUp run again.
    for (const bool givenUp : { true, false }) {
        test::ResetModelForTest();
        SetUp();
        BuildWork();
        auto layout = std::make_unique<TLayout>();
        auto item = std::make_unique<TLayoutItem>();
        item->Kind = ItemVerticalSpace;
        item->Payload = TVerticalSpace { 40, 0, {} };
        layout->Items.Add(std::move(item));
        CurrentWork().LayoutList.Add(std::move(layout));
        // The step is made while layout 0 is shown. These cursor settings are what undo must
        // restore.
        Cursor.CurrentLayout = 0;
        Cursor.Syzeizeiger = 1;
        if (givenUp) {
            RecordGivenUpWork("Werk anlegen", UndoList(), 0);
            AddFilledVoice(1);
        } else {
            RecordBufferEntry("Layout l\xF6schen", BufferWholeWork, 1, 0, 0, 0, {}, UndoList(), 0);
            CurrentWork().LayoutList.Delete(0);
        }
        // After the step the cursor moves to the concept view, and redo must show that view again.
        Cursor.CurrentLayout = -1;
        Cursor.Syzeizeiger = 0;

        Undo();
        ASSERT_EQ(LayoutList().Count(), 1) << givenUp;
        EXPECT_EQ(Cursor.CurrentLayout, 0) << givenUp;
        EXPECT_EQ(Cursor.Syzeizeiger, 1) << givenUp;
        Redo();
        EXPECT_EQ(LayoutList().Count(), 0) << givenUp;
        EXPECT_EQ(Cursor.CurrentLayout, -1) << givenUp;
        EXPECT_EQ(Cursor.Syzeizeiger, 0) << givenUp;
        // A second undo returns to the layout once more.
        Undo();
        EXPECT_EQ(Cursor.CurrentLayout, 0) << givenUp;
    }
}

// Selected words copied to the clipboard must keep their text lines through writing and reading
// the buffer stream.
TEST_F(BufferListTest, ClipboardWordsKeepTheirTextsThroughTheStream)
{
    TVoice* voice = AddVoice(1);
    TBar* bar = voice->Bars[0];
    const std::vector<std::string> syllables = { "Hal-", "le-", "lu\xE4" };
    for (size_t k = 0; k < syllables.size(); ++k) {
        // Words at 1, 33 and 65, each with its own text line and each selected.
        TScoreElement* word = AddWord(bar, 1 + 32.0 * static_cast<double>(k), syllables[k]);
        AddToSelection(&ActiveBuffer(), 0, 0, 0, bar->Elements.IndexOf(word));
    }
    // The directive goes to the middle word only, so only that word's snapshot may carry one.
    AddDirective(bar, bar->Elements[1], 5);
    RecordBufferEntry(
        "Kopieren", BufferElements, 3, 0, 0, 0, { .Selection = &ActiveBuffer() }, ClipboardList(), 0);

    TMemoryStream s;
    WriteBufferList(ClipboardList(), s);
    TBufferList read;
    s.Position = 0;
    ReadBufferList(read, s);
    // Reading consumes exactly what was written.
    EXPECT_EQ(s.Remaining(), 0u);
    ASSERT_EQ(read.Count(), 1);
    ASSERT_EQ(read[0]->Snapshots.Count(), 3);
    for (int k = 0; k < 3; ++k) {
        const TElementSnapshot& snapshot = *read[0]->Snapshots[k];
        EXPECT_EQ(snapshot.Text, syllables[static_cast<size_t>(k)]);
        // Each snapshot keeps the word's index in its bar and its id.
        EXPECT_EQ(snapshot.ElementIndex, k);
        EXPECT_EQ(snapshot.Element.Id, bar->Elements[k]->Id);
        EXPECT_EQ(snapshot.Directives.size(), k == 1 ? 1u : 0u);
    }
    EXPECT_EQ(read[0]->Snapshots[1]->Directives[0].ElementId, bar->Elements[1]->Id);
}

// Texts longer than MaxBufferStreamText are cut to that length in the stream, and an entry of kind
// BufferVoiceHalved writes nothing of its own.
TEST_F(BufferListTest, StreamTextsAreCutAndForeignKindsWriteNothing)
{
    auto entry = std::make_unique<TBufferEntry>();
    auto snapshot = CreateElementSnapshot();
    // 600 characters, more than the limit allows.
    snapshot->Text = std::string(600, 'a');
    entry->Snapshots.Add(std::move(snapshot));
    TBufferList list;
    list.Add(std::move(entry));
    TMemoryStream s;
    WriteBufferList(list, s);
    TBufferList read;
    s.Position = 0;
    ReadBufferList(read, s);
    EXPECT_EQ(read[0]->Snapshots[0]->Text.size(), MaxBufferStreamText);

    list[0]->Kind = BufferVoiceHalved;
    s.Clear();
    WriteBufferList(list, s);
    // With the halved kind, the whole stream is two zero bytes.
    EXPECT_EQ(s.Data, (std::vector<uint8_t> { 0, 0 }));
}

// Every proper prefix of a written memory slot must make ReadMemorySlot throw EReadError and leave
// the target slot as it was. Only the full stream reads.
TEST_F(BufferListTest, TruncatedStreamsThrowAndLeaveTheListAlone)
{
    BuildWork();
    // Two elements are selected, from voice 0 bar 1 and voice 1 bar 0, so the first entry holds
    // two snapshots.
    AddToSelection(&ActiveBuffer(), 0, 1, 0, 4);
    AddToSelection(&ActiveBuffer(), 1, 0, 0, 3);
    TSpeicherstruk slot;
    slot.Caption = "Speicher";
    RecordBufferEntry(
        "Elemente", BufferElements, 2, 0, 0, 0, { .Selection = &ActiveBuffer() }, slot.Buffers, 0);
    RecordBufferEntry("Takt", BufferBars, 1, 0, 1, 0, {}, slot.Buffers, 0);
    RecordBufferEntry("Werk", BufferWholeWork, 1, 0, 0, 0, {}, slot.Buffers, 0);
    TMemoryStream full;
    WriteMemorySlot(full, slot);

    // Every length from 0 up to one byte short of the whole stream is tried.
    for (size_t size = 0; size < full.Size(); ++size) {
        TMemoryStream cut(
            std::vector<uint8_t>(full.Data.begin(), full.Data.begin() + static_cast<std::ptrdiff_t>(size)));
        TSpeicherstruk target;
        target.Caption = "alt";
        EXPECT_THROW(ReadMemorySlot(cut, target), EReadError) << size;
        EXPECT_TRUE(target.Buffers.Empty()) << size;
        // The caption stays as it was too, so a failed read changes neither the buffers nor the
        // caption.
        EXPECT_EQ(target.Caption, "alt");
    }
    TSpeicherstruk target;
    // Read from the start, the full stream fills the slot with all three entries.
    full.Position = 0;
    ReadMemorySlot(full, target);
    EXPECT_EQ(target.Caption, "Speicher");
    ASSERT_EQ(target.Buffers.Count(), 3);
    EXPECT_EQ(target.Buffers[0]->Snapshots.Count(), 2);
    EXPECT_EQ(target.Buffers[1]->Bars.Count(), 1);
}

} // namespace
} // namespace mvd
