// The paste engine and the copy and cut commands over small works built
// here: direct codes, the bar, voice and element branches, the undo entry
// of each paste, and the faults the engine guards against.
#include "EntryTestSupport.h"

#include "ClefAtPosition.h"
#include "ClipboardCopy.h"
#include "ElementIds.h"
#include "EntryContext.h"
#include "Layout.h"
#include "LayoutBarUpkeep.h"
#include "LayoutItem.h"
#include "MemorySlot.h"
#include "PageLayouts.h"
#include "PasteEngine.h"
#include "RecordCodecs.h"
#include "Selection.h"
#include "SystemDef.h"
#include "WorkFile.h"
#include "WorkSaving.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

namespace mvd::test {
namespace {

// Tests the paste engine and the copy and cut commands on a voice grown to four bars of four
// quarter notes each. Each note's kind value is a step number naming its bar and beat, so list
// order and position after a paste show where every note came from. The fixture swaps the message,
// yes/no and paste-dialog hooks for recorders, so a test can script the dialog's answer and choice
// and read back what it was shown. A test copies with CopyBars or SelectElements plus
// CopySelectionToClipboard, places the cursor with At, calls PasteBuffer with a code, then checks
// bars, selection, undo list and digest.
constexpr int Quarter = 4; // value code of a quarter note (32 units)

// SetUp clears messages, questions and the dialog count but leaves answerYes, dialogAnswer and
// dialogChoice as they are, so a table case that depends on those sets them itself.
class PasteEngine : public EntryTest {
public:
    // The table of element cases arranges and checks through these.
    using EntryTest::BarAt;
    using FormatTest::voice;

    void SetUp() override
    {
        EntryTest::SetUp();
        // A bar is 128 units, so positions 1, 33, 65 and 97 are the four beats; for example, step
        // 32 is bar 2, beat 3, at position 65.
        GrowVoice(4);
        // Every bar holds four quarter notes; the step tells bar and beat.
        for (int b = 0; b < 4; ++b)
            for (int q = 0; q < 4; ++q)
                AddElement(BarAt(b), 10 * (b + 1) + q, 1 + 32 * q, Quarter);
        // Messages go into a list instead of a window, so refusals can be compared word for word.
        MainWindowHooks().ShowMessage = [this](const std::string& text) { messages.push_back(text); };
        // Every yes/no question is recorded and answered with answerYes, which the cut test
        // switches per case.
        MainWindowHooks().AskYesNo = [this](const std::string& text) {
            questions.push_back(text);
            return answerYes;
        };
        // The stub keeps the choice the engine offered in shownChoice and, when dialogAnswer is
        // nonzero, overwrites it with dialogChoice; returning 0 acts as cancel.
        DialogHooks().PasteSpecial = [this](const TBufferList&, TPasteChoice& c) {
            ++dialogs;
            shownChoice = c;
            if (dialogAnswer != 0)
                c = dialogChoice;
            return dialogAnswer;
        };
        // Removals the engine asks for go straight to DeleteElementAt by index.
        EditingHooks().RemoveElementWithDependants = [](TBar* b, int index) { DeleteElementAt(b, index); };
        SettleWork();
        // The clipboard and recorders are cleared last, so nothing done during setup counts toward
        // a test's expectations.
        ClearBufferList(ClipboardList(), true);
        messages.clear();
        questions.clear();
        dialogs = 0;
    }
    void TearDown() override
    {
        // Table tests call TearDown themselves for each case, so the clipboard is freed with its
        // items here before the next SetUp.
        ClearBufferList(ClipboardList(), true);
        EntryTest::TearDown();
    }

    // Replaces the selection with voice-0 elements given as (bar, element index) pairs, both
    // counted from zero.
    void SelectElements(std::initializer_list<std::pair<int, int>> places)
    {
        FreeListWithItems(&ActiveBuffer());
        for (auto [b, i] : places)
            AddToSelection(&ActiveBuffer(), 0, b, 0, i);
    }
    // Copy choice 2 copies whole bars; FirstBar and LastBar count from 1, so CopyBars(2, 2) copies
    // bar index 1, steps 20 to 23.
    void CopyBars(int first, int last)
    {
        TCopyChoice c;
        c.Choice = 2;
        c.FirstBar = first;
        c.LastBar = last;
        ASSERT_TRUE(CopyOrCut(c, false));
    }
    // Puts the cursor in voice 0 at a bar and element index counted from zero.
    void At(int bar, int element)
    {
        Cursor.Stiak = 0;
        Cursor.Taak = bar;
        Cursor.Elak = element;
    }
    // The third note of bar 0 three times, before the second note: the
    // last three notes of the voice move into a new bar.
    void PasteThirdNoteThreeTimesBeforeTheSecond()
    {
        SelectElements({ { 0, 2 } });
        ASSERT_TRUE(CopySelectionToClipboard());
        At(0, 1);
        dialogChoice.Tab = PasteTabElements;
        dialogChoice.Variant = 0;
        // Three quarters inserted at the second note push 11, 12 and 13 forward by 96 units and
        // across the bar lines, so the voice's last three notes overflow into an appended bar.
        dialogChoice.Count = 3;
        // Code 0 opens the stubbed dialog, which answers with dialogChoice because dialogAnswer
        // starts at 1.
        PasteBuffer(ClipboardList(), 0);
    }
    // The steps of the notes of the bar in list order (a step names the
    // bar and beat it was written in).
    std::vector<int> Steps(int b)
    {
        std::vector<int> steps;
        // A note's step is stored as its kind, so non-note elements such as ties or staccatos are
        // skipped here.
        for (TScoreElement* e : TBarElements(BarAt(b)))
            if (IsNoteKind(GetElementKind(e)))
                steps.push_back(GetElementKind(e));
        return steps;
    }
    std::vector<std::pair<int, double>> StepsAndPositions(int b)
    {
        std::vector<std::pair<int, double>> out;
        for (TScoreElement* e : TBarElements(BarAt(b)))
            if (IsNoteKind(GetElementKind(e)))
                out.push_back({ GetElementKind(e), GetElementPosition(e) });
        // The sort is stable, so notes sharing a position keep their list order.
        std::stable_sort(out.begin(), out.end(), [](auto a, auto b) { return a.second < b.second; });
        return out;
    }
    // Serialises a buffer list, so a test can prove a paste left its source unchanged byte for
    // byte.
    std::vector<uint8_t> SlotBytes(const TBufferList& list)
    {
        TMemoryStream s;
        WriteBufferList(list, s);
        return s.Data;
    }

    std::vector<std::string> messages, questions;
    bool answerYes = true;
    int dialogs = 0;
    int dialogAnswer = 1;
    // shownChoice holds what the engine passed into the dialog; dialogChoice is what the stub
    // hands back.
    TPasteChoice dialogChoice, shownChoice;
};

TEST_F(PasteEngine, DirectCodesPickBranchAndVariantWithoutTheDialog)
{
    // Bar1Steps are the steps expected in the probed bar, Bars the voice length after the paste,
    // and Reference whether that bar's first element is a reference.
    struct TCase {
        int Code;
        bool BarsClipboard;
        std::vector<int> Bar1Steps; // the bar after the cursor bar 0
        int Bars;
        bool Reference;
    };
    // The codes read by digit: tens pick the branch (1 elements, 3 bars), units pick the variant,
    // and an added 100 asks for references; 131 is bars after the current one, as references.
    const TCase cases[] = {
        { 31, true, { 20, 21, 22, 23 }, 5, false }, // bars after the current one, copies
        { 131, true, { 20, 21, 22, 23 }, 5, true }, // the same as references
        { 30, true, { 20, 21, 22, 23 }, 5, false }, // before the current bar
        { 11, false, { 23, 20, 21, 22 }, 5, false }, // the note after the position, following notes moved
        { 31, false, { 13, 20, 21, 22 }, 5, false }, // an element entry under the bars tab: first variant, no gaps
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Code);
        // Each case rebuilds the fixture; after the last case's TearDown the fixture's own
        // TearDown still runs.
        SetUp();
        if (c.BarsClipboard) {
            CopyBars(2, 2);
        } else {
            SelectElements({ { 1, 3 } });
            ASSERT_TRUE(CopySelectionToClipboard());
        }
        const auto clipboard = SlotBytes(ClipboardList());
        // Bar pastes put the cursor on bar 0's first element; element pastes put it on its last
        // note, step 13.
        At(0, c.BarsClipboard ? 0 : 3);
        PasteBuffer(ClipboardList(), c.Code);
        EXPECT_EQ(dialogs, 0);
        EXPECT_EQ(UndoList().Count(), 1);
        EXPECT_EQ(voice->Bars.Count(), c.Bars);
        // Pasted bars land at index 1 for codes ending in 1 (after bar 0) and at index 0 for code
        // 30; element cases look at bar 1, where the pushed notes end up.
        const int probe = c.BarsClipboard ? (c.Code % 10 == 1 ? 1 : 0) : 1;
        EXPECT_EQ(Steps(probe), c.Bar1Steps);
        EXPECT_EQ(IsReference(BarAt(probe)->Elements[0]), c.Reference);
        EXPECT_EQ(SlotBytes(ClipboardList()), clipboard) << "the clipboard is never written to";
        // The paste leaves a selection behind; other tests count it as exactly the pasted
        // elements.
        EXPECT_FALSE(ActiveBuffer().Entries.empty());
        TearDown();
    }
}

TEST_F(PasteEngine, CodesEndingInTwoZerosAskTheDialogAndCancelChangesNothing)
{
    CopyBars(1, 1);
    const uint64_t before = Digest();
    // 0, 100 and 200 all open the dialog, and so does a negative code; the reference default is
    // offered only for codes from 100 up.
    for (int code : { 0, 100, 200, -5 }) {
        SCOPED_TRACE(code);
        dialogs = 0;
        // An answer of 0 cancels, so the digest, the one-element selection and the undo list must
        // all stay as they were.
        dialogAnswer = 0;
        SelectElements({ { 0, 0 } });
        PasteBuffer(ClipboardList(), code);
        EXPECT_EQ(dialogs, 1);
        EXPECT_EQ(shownChoice.ReferenceDefault, code >= 100);
        EXPECT_EQ(shownChoice.Tab, PasteTabBars);
        EXPECT_EQ(Digest(), before);
        EXPECT_EQ(ActiveBuffer().Entries.size(), 1u) << "the selection stays";
        EXPECT_EQ(UndoList().Count(), 0);
    }
}

TEST_F(PasteEngine, BarsReplacingFromTheSecondToLastAppendOneWithLayoutEntries)
{
    // The layout's line entries are checked after the paste; bar 4 does not exist until the paste
    // appends it.
    TLayout* added = test::AddOneLineLayout(CurrentWork(), 1, 4);

    CopyBars(1, 3);
    At(2, 0);
    // Bar indexes 0 to 2 replace bars 2 and 3 and the third is appended, so 4 + 1 = 5 bars.
    PasteBuffer(ClipboardList(), 32);
    ASSERT_EQ(voice->Bars.Count(), 5);
    EXPECT_EQ(Steps(2), (std::vector<int> { 10, 11, 12, 13 }));
    EXPECT_EQ(Steps(3), (std::vector<int> { 20, 21, 22, 23 }));
    EXPECT_EQ(Steps(4), (std::vector<int> { 30, 31, 32, 33 }));
    // Counts the entries for bar 4 across every system line of the added layout.
    int shown = 0;
    for (const auto& item : added->Items)
        if (const TSystemLine* l = item->As<TSystemLine>())
            for (const TBarEntry& e : l->BarEntries)
                shown += e.Bar == 4;
    EXPECT_EQ(shown, 1) << "the appended bar has its entry";
    // Three pasted bars of four notes each are selected: 12 entries.
    EXPECT_EQ(ActiveBuffer().Entries.size(), 12u);
}

TEST_F(PasteEngine, BarsAppendedByAPasteEnterTheLayoutsAsBarByBar)
{
    // Two lines, each entry with values of its own, and a second layout
    // that adds no bars by itself.
    const auto addLayouts = [] {
        for (bool autoAdd : { true, false }) {
            TLayout* layout = test::AddOneLineLayout(CurrentWork(), 1, 4);
            // The two layouts differ only in this byte, so both settings are checked to receive
            // the appended bars the same way.
            layout->Bytes417[1] = autoAdd ? 1 : 0;
            TSystemLine& line = *layout->Items[1]->As<TSystemLine>();
            for (TBarEntry& e : line.BarEntries)
                e.Values = std::vector<int32_t> { e.Bar + 100 };
            TSystemLine second;
            // The line's entries from the third on move to a second line, leaving two on each
            // line.
            second.BarEntries.assign(line.BarEntries.begin() + 2, line.BarEntries.end());
            second.BarEntryCount = 2;
            line.BarEntries.resize(2);
            line.BarEntryCount = 2;
            test::AddLayoutItem(*layout, ItemSystemLine, std::move(second));
        }
    };
    struct TCase {
        const char* Name;
        bool Bars; // else the first note of bar From and the last of bar To
        int From, To, At, Tab, Variant, Count;
    };
    const TCase cases[] = {
        { "notes of bars 0 and 3 ten times from bar 3", false, 0, 3, 3, PasteTabElements, 0, 10 },
        { "bars 1 to 3 replacing from bar 2, five times", true, 1, 3, 2, PasteTabBars, 2, 5 },
        { "bars 0 to 3 as layers from bar 3, five times", true, 0, 3, 3, PasteTabBars, 3, 5 },
        { "bars 1 and 2 after the last bar, five times", true, 1, 2, 3, PasteTabBars, 1, 5 },
    };
    // Arranges one case: copies bars or the two notes, puts the cursor on element 3 for element
    // pastes, and scripts the dialog.
    const auto arrange = [this](const TCase& c) {
        if (c.Bars)
            CopyBars(c.From, c.To);
        else {
            SelectElements({ { c.From, 0 }, { c.To, 3 } });
            ASSERT_TRUE(CopySelectionToClipboard());
        }
        At(c.At, c.Bars ? 0 : 3);
        dialogChoice.Tab = c.Tab;
        dialogChoice.Variant = c.Variant;
        dialogChoice.Count = c.Count;
    };
    const auto layoutsText = [] {
        return test::LineEntriesText(*CurrentWork().LayoutList[0]) + test::LineEntriesText(*CurrentWork().LayoutList[1]);
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        SetUp();
        addLayouts();
        // Text of both layouts before the paste, used to check that undo restores them.
        const std::string original = layoutsText();
        arrange(c);
        const int before = voice->Bars.Count();
        PasteBuffer(ClipboardList(), 0);
        const int after = voice->Bars.Count();
        // At least two bars are appended, so more than one insertion into the layouts is compared.
        EXPECT_GT(after, before + 1);
        const std::string pasted = layoutsText();
        // Undo must take out every layout entry the paste added.
        Undo();
        EXPECT_EQ(layoutsText(), original);

        // The layouts are rebuilt from scratch, and each new bar index is inserted into both of
        // them one at a time; the paste's layouts must read exactly like this bar-by-bar result.
        CurrentWork().LayoutList.Clear();
        addLayouts();
        {
            // The batch object closes at the brace, after all insertions are made.
            TBatchedLayoutRefresh batch;
            for (int b = before; b < after; ++b)
                for (int l = 0; l < 2; ++l)
                    InsertBarInLayout(l, 0, b);
        }
        EXPECT_EQ(pasted, layoutsText());
        TearDown();
    }
}

TEST_F(PasteEngine, BarsAfterTheCurrentOneTwiceComeInOrderAllSelected)
{
    CopyBars(1, 2);
    At(0, 0);
    dialogChoice.Tab = PasteTabBars;
    dialogChoice.Variant = 1;
    dialogChoice.Count = 2;
    PasteBuffer(ClipboardList(), 0);
    // Bars 0 and 1 pasted twice after bar 0 give 4 + 2 × 2 = 8 bars: copies in bars 1 to 4, and
    // the original bars 1 to 3 shifted to 5 to 7.
    ASSERT_EQ(voice->Bars.Count(), 8);
    const std::vector<std::vector<int>> expected { { 10, 11, 12, 13 }, { 10, 11, 12, 13 }, { 20, 21, 22, 23 },
        { 10, 11, 12, 13 }, { 20, 21, 22, 23 }, { 20, 21, 22, 23 } };
    for (int b = 0; b < 6; ++b)
        EXPECT_EQ(Steps(b), expected[static_cast<size_t>(b)]) << b;
    EXPECT_EQ(ActiveBuffer().Entries.size(), 16u);
    // The cursor ends on the last pasted bar, index 4.
    EXPECT_EQ(Cursor.Taak, 4);
    // BarIndex is renumbered for every bar behind the insertion.
    for (int b = 0; b < voice->Bars.Count(); ++b)
        EXPECT_EQ(BarAt(b)->BarIndex, b);
}

TEST_F(PasteEngine, BarsAddedAsLayersBringWordsAndDirectives)
{
    TBar* source = BarAt(1);
    TScoreElement* word = AddElement(source, KindWord, 33);
    source->TextLines = { "Fa", "la" };
    SetElementByte(word, 7, 1);
    TPlaybackDirective d;
    // A playback directive bound to bar 1's first note, both by pointer and by id.
    d.Element = source->Elements[0];
    d.ElementId = source->Elements[0]->Id;
    d.Kind = 3;
    source->Directives.push_back(d);
    // The target bar already has three text lines, so the word's line index must be rewritten to
    // wherever its text lands.
    BarAt(2)->TextLines = { "x", "y", "z" };
    CopyBars(2, 2);
    At(2, 0);
    dialogChoice.Tab = PasteTabBars;
    // Variant 3 lays the bar over the existing bar 2 on layer 1 instead of inserting it.
    dialogChoice.Variant = 3;
    dialogChoice.BarLayers = 1;
    PasteBuffer(ClipboardList(), 0);
    TBar* target = BarAt(2);
    // Four original notes, four pasted notes and the word make 9 elements, with the word last.
    ASSERT_EQ(target->Elements.Count(), 9);
    TScoreElement* pasted = target->Elements[8];
    ASSERT_EQ(GetElementKind(pasted), KindWord);
    EXPECT_EQ(target->TextLines[GetElementByte(pasted, 7)], "la");
    // Index 4 is the first pasted note.
    EXPECT_EQ(GetElementLayer(target->Elements[4]), 1);
    ASSERT_EQ(target->Directives.size(), 1u);
    // The copied directive follows the pasted note's new id, not the source note's.
    EXPECT_EQ(target->Directives[0].ElementId, target->Elements[4]->Id);
}

TEST_F(PasteEngine, EveryPasteGivesNewIdsAndReferencesNameTheOriginals)
{
    CopyBars(1, 1);
    std::vector<int32_t> originals;
    for (TScoreElement* e : TBarElements(BarAt(0)))
        originals.push_back(e->Id);
    At(3, 0);
    // Two reference pastes of bar index 0 after bar 3 fill bars 4 and 5.
    PasteBuffer(ClipboardList(), 131);
    PasteBuffer(ClipboardList(), 131);
    std::map<int32_t, int> seen;
    for (const auto& b : voice->Bars)
        for (TScoreElement* e : TBarElements(b.get()))
            ++seen[e->Id];
    // No id occurs twice in the voice, even though both pastes came from the same source.
    for (const auto& [id, count] : seen)
        EXPECT_EQ(count, 1) << id;
    for (int b : { 4, 5 })
        for (int i = 0; i < 4; ++i) {
            EXPECT_TRUE(IsReference(BarAt(b)->Elements[i]));
            // Each reference records its source element's id in SourceId, in element order.
            EXPECT_EQ(BarAt(b)->Elements[i]->SourceId, originals[static_cast<size_t>(i)]);
        }
}

TEST_F(PasteEngine, AReferenceFromAnotherWorkIsPastedAsACopy)
{
    CopyBars(1, 1);
    // The clipboard now belongs to an earlier work generation, so its elements cannot be referred
    // to.
    RaiseWorkGeneration();
    At(0, 0);
    PasteBuffer(ClipboardList(), 131);
    // Code 131 falls back to a plain copy and tells the user so.
    EXPECT_FALSE(IsReference(BarAt(1)->Elements[0]));
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), "Einf\xFCgen als Referenz nicht m\xF6glich: als eigenst\xE4ndige Kopie eingef\xFCgt");
}

TEST_F(PasteEngine, ASlotSavedWithTheWorkComesBackAndPastesAReferenceCodeAsCopies)
{
    CopyBars(1, 1);
    TSpeicherstruk& slot = MemorySlots()[2];
    TMemoryStream clip;
    WriteBufferList(ClipboardList(), clip);
    clip.Position = 0;
    ReadBufferList(slot.Buffers, clip);
    for (const auto& entry : slot.Buffers)
        entry->Generation = ClipboardList()[0]->Generation;
    slot.PasteCode = 131;
    // In the run that filled it the slot pastes references.
    At(3, 0);
    PasteBuffer(slot.Buffers, slot.PasteCode);
    EXPECT_TRUE(IsReference(BarAt(4)->Elements[0]));

    // The work goes through a real file in the test temp directory and is reopened whole; the slot
    // and its code come back with it.
    const std::string path = (std::filesystem::path(::testing::TempDir()) / "slots.mvd").string();
    TMemoryStream saved;
    ASSERT_TRUE(WriteWork(CurrentWork(), saved, false));
    std::string problem;
    ASSERT_TRUE(SaveWorkStreamToFile(saved, path, problem)) << problem;
    ASSERT_TRUE(OpenWorkWhole(path, false));
    std::filesystem::remove(path);

    // Reopened, the element ids the slot names belong to another work.
    TSpeicherstruk& back = MemorySlots()[2];
    ASSERT_EQ(back.Buffers.Count(), 1);
    EXPECT_EQ(back.PasteCode, 131);
    // The reopened work has its own voices, so bars are fetched afresh from VoiceList.
    TBar* first = VoiceList()[0]->Bars[0];
    const int before = first->Elements.Count();
    At(0, 0);
    texts.clear();
    // Same code 131, but the reopened work is another work, so every pasted element is a copy and
    // the fallback notice repeats.
    PasteBuffer(back.Buffers, back.PasteCode);
    TBar* pasted = VoiceList()[0]->Bars[1];
    ASSERT_GT(pasted->Elements.Count(), 0);
    for (TScoreElement* e : TBarElements(pasted))
        EXPECT_FALSE(IsReference(e));
    // Bar 0 is untouched; the slot's bar went in after it.
    EXPECT_EQ(VoiceList()[0]->Bars[0]->Elements.Count(), before);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), "Einf\xFCgen als Referenz nicht m\xF6glich: als eigenst\xE4ndige Kopie eingef\xFCgt");
}

TEST_F(PasteEngine, AVoiceBecomesTheLastVoiceOrNewLayersUpToTheVoicesEnd)
{
    TCopyChoice c;
    // Choice 3 copies the cursor's whole voice.
    c.Choice = 3;
    ASSERT_TRUE(CopyOrCut(c, false));
    int asked = 0;
    // The voice-parameters dialog is stubbed to accept and to name the new voice.
    DialogHooks().Stimmenparameter = [&](TVoiceHeader& h) {
        ++asked;
        h.Name = "Neu";
        return true;
    };
    // Code 40 appends the copy as a new voice and asks for its parameters once.
    PasteBuffer(ClipboardList(), 40);
    ASSERT_EQ(VoiceList().Count(), 2);
    EXPECT_EQ(VoiceList()[1]->Header.Name, "Neu");
    EXPECT_EQ(VoiceList()[1]->Bars.Count(), 4);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(texts.back(), "Stimme wurde neu in Werk aufgenommen!");

    // Pasted as layers into the shorter second voice, bars past its end are
    // dropped.
    while (VoiceList()[1]->Bars.Count() > 2)
        VoiceList()[1]->Bars.Delete(VoiceList()[1]->Bars.Count() - 1);
    Cursor.Stiak = 1;
    Cursor.Taak = 0;
    // Code 41 lays the four-bar voice over voice 1 as layers: source bars 2 and 3 have nowhere to
    // go, and each remaining bar holds 4 + 4 = 8 elements.
    PasteBuffer(ClipboardList(), 41);
    EXPECT_EQ(VoiceList()[1]->Bars.Count(), 2);
    EXPECT_EQ(VoiceList()[1]->Bars[0]->Elements.Count(), 8);
    EXPECT_EQ(VoiceList()[1]->Bars[1]->Elements.Count(), 8);
}

// Element pastes: the clipboard, where it goes, what the bars hold after.
TEST_F(PasteEngine, ElementsMoveTheFollowingNotesSplitAtBarLinesAndStopAtMovements)
{
    PasteThirdNoteThreeTimesBeforeTheSecond();
    // Bar 0 keeps 10 at 1 and gets the three pasted 12s at 33, 65 and 97.
    EXPECT_EQ(StepsAndPositions(0), (std::vector<std::pair<int, double>> { { 10, 1 }, { 12, 33 }, { 12, 65 }, { 12, 97 } }));
    EXPECT_EQ(Steps(1), (std::vector<int> { 11, 12, 13, 20 }));
    EXPECT_EQ(voice->Bars.Count(), 5);
    // Bar 4 was appended to take the overflow.
    EXPECT_EQ(Steps(4), (std::vector<int> { 41, 42, 43 }));
    // Only the three pasted notes are selected.
    EXPECT_EQ(ActiveBuffer().Entries.size(), 3u);
}

TEST_F(PasteEngine, ABarAppendedByAPasteStartsInTheClefAndKeyTheLastBarLeft)
{
    // The real clef lookup, so an appended bar reads its clef and key from the changes at the end
    // of bar 3.
    EditingHooks().ClefAtPosition = ClefAtPosition;
    // The last bar ends with a change to the bass clef and two flats.
    TScoreElement* clef = AddElement(BarAt(3), KindClefChange, EndOfBarPosition);
    SetElementByte(clef, 6, 1);
    TScoreElement* key = AddElement(BarAt(3), KindKeyChange, EndOfBarPosition);
    SetElementByte(key, 6, 8);
    SetElementByte(key, 7, 6);
    SettleWork();
    PasteThirdNoteThreeTimesBeforeTheSecond();
    ASSERT_EQ(voice->Bars.Count(), 5);
    EXPECT_EQ(Steps(4), (std::vector<int> { 41, 42, 43 }));
    // Bar 3 itself still starts in clef 0; its end-of-bar changes take effect only from the next
    // bar.
    EXPECT_EQ(BarAt(3)->Header.Clef, 0);
    EXPECT_EQ(BarAt(4)->Header.Clef, 1);
    // Key 6 in the header comes from byte 7 of the key change.
    EXPECT_EQ(BarAt(4)->Header.Key, 6);
}

TEST_F(PasteEngine, MovingIntoTheNextMovementIsRefusedWithNothingChanged)
{
    // The flag puts a movement boundary after bar 2, so notes pushed out of bar 2 would enter the
    // next movement.
    BarAt(2)->Header.SectionFlags = 1;
    SelectElements({ { 3, 0 }, { 3, 1 }, { 3, 2 } });
    ASSERT_TRUE(CopySelectionToClipboard());
    const uint64_t before = Digest();
    At(0, 1);
    // Code 10 inserts at the cursor note, pushing three quarters' worth of notes through bars 0 to
    // 2.
    PasteBuffer(ClipboardList(), 10);
    EXPECT_EQ(Digest(), before);
    EXPECT_EQ(UndoList().Count(), 0);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Einf\xFCgen nicht m\xF6glich: die verschobenen Noten w\xFCrden in den n\xE4"
                           "chsten Satz reichen!");
    // One note fits into the room the movement leaves.
    DeleteElementAt(BarAt(1), 3);
    SelectElements({ { 3, 0 } });
    ASSERT_TRUE(CopySelectionToClipboard());
    // One quarter pushed from bar 0 is taken up by the gap at 97 in bar 1, so bar 2 keeps 30 to
    // 33.
    PasteBuffer(ClipboardList(), 10);
    EXPECT_EQ(UndoList().Count(), 1);
    EXPECT_EQ(Steps(2), (std::vector<int> { 30, 31, 32, 33 }));
}

// A work file stores at most MaxStoredBars bars a voice: a bar paste that
// would make the voice longer is refused before anything changes; one that
// ends exactly there, or only overwrites bars, goes ahead.
TEST_F(PasteEngine, ABarPastePastTheStoredBarCountIsRefusedWithNothingChanged)
{
    struct TCase {
        const char* Name;
        int Code;
        int Bars; // the voice's bars before the paste
        int At;   // the cursor bar, counted from the voice's end
        int After; // 0: refused
    };
    // Inserting three bars: MaxStoredBars − 3 + 3 reaches the limit exactly and MaxStoredBars − 2
    // + 3 passes it by one; replacing from the last bar of a MaxStoredBars − 1 voice overwrites
    // one bar and appends two, one too many; replacing the last three bars of a full voice adds
    // none.
    const TCase cases[] = {
        { "insert up to the limit", 30, MaxStoredBars - 3, 4, MaxStoredBars },
        { "insert one bar past it", 30, MaxStoredBars - 2, 4, 0 },
        { "replace, appending past it", 32, MaxStoredBars - 1, 1, 0 },
        { "replace within the voice", 32, MaxStoredBars, 3, MaxStoredBars },
    };
    // The refusal names the count the voice would reach and the limit.
    const std::string refusal = "Einf\xFCgen abgebrochen! Die Stimme h\xE4tte danach 32768 Takte; eine Werkdatei "
                                "h\xE4lt h\xF6" "chstens 32767 Takte je Stimme.";
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        SetUp();
        CopyBars(1, 3);
        // The voice is grown after the copy, so the clipboard holds the original bars 0 to 2.
        GrowVoice(c.Bars);
        const uint64_t before = Digest();
        // At counts back from the voice's end: 1 is the last bar.
        At(c.Bars - c.At, 0);
        PasteBuffer(ClipboardList(), c.Code);
        if (c.After == 0) {
            EXPECT_EQ(Digest(), before);
            EXPECT_EQ(voice->Bars.Count(), c.Bars);
            EXPECT_EQ(UndoList().Count(), 0);
            EXPECT_EQ(messages, std::vector<std::string> { refusal });
        } else {
            EXPECT_EQ(voice->Bars.Count(), c.After);
            EXPECT_EQ(UndoList().Count(), 1);
            EXPECT_TRUE(messages.empty());
        }
        TearDown();
    }
}

TEST_F(PasteEngine, ElementEdgeCases)
{
    struct TCase {
        const char* Name;
        std::function<void(PasteEngine&)> Arrange;
        int Code;
        TPasteChoice Choice;
        std::function<void(PasteEngine&)> Check;
    };
    // Builds a dialog choice from tab, variant, the layer value for pasted elements and whether
    // gaps in the source are closed.
    const auto choice = [](int tab, int variant, int layers = 0, bool gaps = true) {
        TPasteChoice c;
        c.Tab = tab;
        c.Variant = variant;
        c.ElementLayers = layers;
        c.CloseGaps = gaps;
        return c;
    };
    const TCase cases[] = {
        { "gaps close between notes taken from 1 and 65",
            [](PasteEngine& t) {
                // Steps 30 at 1 and 32 at 65, 64 units apart.
                t.SelectElements({ { 2, 0 }, { 2, 2 } });
                ASSERT_TRUE(CopySelectionToClipboard());
                t.At(0, 1);
            },
            0, choice(1, 2),
            [](PasteEngine& t) {
                // With gaps closed, variant 2 lays the two notes on consecutive notes from the
                // cursor note, at 33 beside 11 and at 65 beside 12, not 64 units apart.
                EXPECT_EQ(t.StepsAndPositions(0), (std::vector<std::pair<int, double>> { { 10, 1 }, { 11, 33 }, { 30, 33 }, { 12, 65 }, { 32, 65 }, { 13, 97 } }));
            } },
        { "a note over the bar line is split and tied into an appended bar",
            [](PasteEngine& t) {
                SetNoteValue(t.BarAt(1)->Elements[0], 3); // a half note
                t.SelectElements({ { 1, 0 } });
                ASSERT_TRUE(CopySelectionToClipboard());
                t.At(3, 3);
            },
            0, choice(1, 0),
            [](PasteEngine& t) {
                // Variant 0 inserts at the cursor note, 43 at 97: the half note keeps 32 units in
                // bar 3 and ties 32 into an appended bar, where the pushed 43 follows.
                ASSERT_EQ(t.voice->Bars.Count(), 5);
                TBar* last = t.BarAt(3);
                int ties = 0;
                for (TScoreElement* e : TBarElements(last))
                    ties += GetElementKind(e) == KindSlurStart;
                EXPECT_EQ(ties, 1);
                TBar* added = t.BarAt(4);
                // The tied remainder, the slur end and the pushed 43.
                ASSERT_EQ(added->Elements.Count(), 3);
                int ends = 0;
                for (TScoreElement* e : TBarElements(added))
                    ends += GetElementKind(e) == KindSlurEnd;
                EXPECT_EQ(ends, 1);
                EXPECT_EQ(t.Steps(4), (std::vector<int> { 20, 43 }));
            } },
        { "a note whose rest past the bar line has no single value ties over exactly the bars it spans",
            [](PasteEngine& t) {
                // 768 units from the last beat: 32 fit, and no value is 736 long.
                SetNoteValue(t.BarAt(1)->Elements[0], 0);
                SetDots(t.BarAt(1)->Elements[0], 5);
                t.SelectElements({ { 1, 0 } });
                ASSERT_TRUE(CopySelectionToClipboard());
                t.At(3, 3);
            },
            0, choice(1, 0),
            [](PasteEngine& t) {
                // 768 units from 97 split as 32 in bar 3, five full bars of 128 and 96 in bar 9,
                // so 6 bars are appended (4 + 6 = 10) and each of the 6 bar lines it crosses gets
                // one tie.
                ASSERT_EQ(t.voice->Bars.Count(), 10);
                std::vector<double> parts;
                int starts = 0, ends = 0;
                for (int b = 3; b < t.voice->Bars.Count(); ++b) {
                    double part = 0;
                    for (TScoreElement* e : TBarElements(t.BarAt(b))) {
                        // 20 is the pasted note's step.
                        if (GetElementKind(e) == 20)
                            part += GetElementDuration(e);
                        starts += GetElementKind(e) == KindSlurStart;
                        ends += GetElementKind(e) == KindSlurEnd;
                    }
                    parts.push_back(part);
                }
                EXPECT_EQ(parts, (std::vector<double> { 32, 128, 128, 128, 128, 128, 96 }));
                EXPECT_EQ(starts, 6);
                EXPECT_EQ(ends, 6);
                // The pushed 43 follows the 96-unit remainder, at 1 + 96 = 97.
                EXPECT_EQ(t.StepsAndPositions(9).back(), (std::pair<int, double> { 43, 97 }));
            } },
        { "whole notes from the second beat tie over each bar line",
            [](PasteEngine& t) {
                SetNoteValue(t.BarAt(1)->Elements[0], 2);
                SetNoteValue(t.BarAt(2)->Elements[0], 2);
                t.SelectElements({ { 1, 0 }, { 2, 0 } });
                ASSERT_TRUE(CopySelectionToClipboard());
                t.At(0, 0);
            },
            11, {},
            [](PasteEngine& t) {
                // Each tie start has its end, with its number, in the next
                // bar; the second tie stands at the first one's end, whose
                // number is taken there.
                std::vector<std::pair<int, int>> starts, ends; // bar, number
                // Whole note 20 from 33 keeps 96 units in bar 0 and 32 in bar 1; 30 then starts at
                // 33 in bar 1 and ties 32 into bar 2. Starts are stored as bar + 1 so they line up
                // with their ends.
                for (int b = 0; b < t.voice->Bars.Count(); ++b)
                    for (TScoreElement* e : TBarElements(t.BarAt(b))) {
                        if (GetElementKind(e) == KindSlurStart)
                            starts.push_back({ b + 1, GetElementByte(e, 11) });
                        if (GetElementKind(e) == KindSlurEnd)
                            ends.push_back({ b, GetElementByte(e, 11) });
                    }
                EXPECT_EQ(starts, (std::vector<std::pair<int, int>> { { 1, 0 }, { 2, 1 } }));
                EXPECT_EQ(ends, starts);
                EXPECT_EQ(t.StepsAndPositions(0).front(), (std::pair<int, double> { 10, 1 }));
                EXPECT_EQ(t.StepsAndPositions(0).back(), (std::pair<int, double> { 20, 33 }));
                EXPECT_EQ(t.StepsAndPositions(2).front(), (std::pair<int, double> { 30, 1 }));
            } },
        { "the note at exactly the end of the current note survives",
            [](PasteEngine& t) {
                AddElement(t.BarAt(0), KindStaccato, 32); // the last unit of the first note
                t.SelectElements({ { 2, 0 } });
                ASSERT_TRUE(CopySelectionToClipboard());
                t.At(0, 0);
            },
            11, {},
            [](PasteEngine& t) {
                // Inserting after note 10 neither duplicates nor drops the staccato at 32.
                int staccatos = 0;
                for (TScoreElement* e : TBarElements(t.BarAt(0)))
                    staccatos += GetElementKind(e) == KindStaccato;
                EXPECT_EQ(staccatos, 1);
                EXPECT_EQ(t.Steps(0)[0], 10);
            } },
        { "end-of-bar and position-0 rows are left out",
            [](PasteEngine& t) {
                // The two fermatas become elements 4 and 5 of bar 2, after its four notes.
                AddElement(t.BarAt(2), KindFermata, 2046);
                AddElement(t.BarAt(2), KindFermata, 0);
                t.SelectElements({ { 2, 0 }, { 2, 4 }, { 2, 5 } });
                ASSERT_TRUE(CopySelectionToClipboard());
                t.At(0, 3);
            },
            0, choice(1, 2),
            [](PasteEngine& t) {
                // Only the note is pasted and selected; neither fermata reaches bar 0.
                EXPECT_EQ(ActiveBuffer().Entries.size(), 1u);
                for (TScoreElement* e : TBarElements(t.BarAt(0)))
                    EXPECT_NE(GetElementKind(e), KindFermata);
            } },
        { "staccatos along the notes from the second-to-last note",
            [](PasteEngine& t) {
                for (double p : { 1.0, 33.0, 65.0 })
                    AddElement(t.BarAt(3), KindStaccato, p);
                // The three staccatos are elements 4 to 6 of bar 3.
                t.SelectElements({ { 3, 4 }, { 3, 5 }, { 3, 6 } });
                ASSERT_TRUE(CopySelectionToClipboard());
                t.At(0, 2);
            },
            0, choice(2, 1),
            [](PasteEngine& t) {
                // From the cursor note 12 at 65, tab 2 variant 1 puts them on successive notes:
                // 65, 97, then the first note of bar 1.
                std::vector<double> at0, at1;
                for (TScoreElement* e : TBarElements(t.BarAt(0)))
                    if (GetElementKind(e) == KindStaccato)
                        at0.push_back(GetElementPosition(e));
                for (TScoreElement* e : TBarElements(t.BarAt(1)))
                    if (GetElementKind(e) == KindStaccato)
                        at1.push_back(GetElementPosition(e));
                EXPECT_EQ(at0, (std::vector<double> { 65, 97 }));
                EXPECT_EQ(at1, (std::vector<double> { 1 }));
            } },
        { "layer 6 for every pasted element",
            [](PasteEngine& t) {
                // The second copied note sits on layer 2, which the choice's layer value
                // overrides.
                SetElementLayer(t.BarAt(2)->Elements[1], 2);
                t.SelectElements({ { 2, 0 }, { 2, 1 } });
                ASSERT_TRUE(CopySelectionToClipboard());
                t.At(0, 0);
            },
            0, choice(1, 2, 5),
            [](PasteEngine& t) {
                // Layer value 5 is stored on each pasted element, whatever its source layer.
                for (const TSelectionEntry& s : ActiveBuffer().Entries)
                    EXPECT_EQ(GetElementLayer(s.Element), 5);
                EXPECT_EQ(ActiveBuffer().Entries.size(), 2u);
            } },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        SetUp();
        c.Arrange(*this);
        dialogChoice = c.Choice;
        // Every case must leave exactly one undo entry, and undoing it restores the digest taken
        // just before the paste.
        const uint64_t before = Digest();
        PasteBuffer(ClipboardList(), c.Code);
        c.Check(*this);
        EXPECT_EQ(UndoList().Count(), 1);
        Undo();
        EXPECT_EQ(Digest(), before);
        TearDown();
    }
}

TEST_F(PasteEngine, CutsAskAboutEmptyBarsAndKeepAVoicesLastBar)
{
    for (bool yes : { true, false }) {
        SCOPED_TRACE(yes);
        SetUp();
        answerYes = yes;
        // All of bar 1 plus the first note of bar 2, cut with the default copy choice.
        SelectElements({ { 1, 0 }, { 1, 1 }, { 1, 2 }, { 1, 3 }, { 2, 0 } });
        TCopyChoice c;
        ASSERT_TRUE(CopyOrCut(c, true));
        EXPECT_EQ(questions, (std::vector<std::string> { "Leere Takte entfernen?" }));
        // Answering yes removes the emptied bar 1; no keeps it.
        EXPECT_EQ(voice->Bars.Count(), yes ? 3 : 4);
        EXPECT_EQ(UndoList().Count(), 1);
        // Five snapshots, one for each cut element.
        EXPECT_EQ(ClipboardList()[0]->Snapshots.Count(), 5);
        TearDown();
    }
    SetUp();
    TCopyChoice all;
    all.Choice = 2;
    all.FirstBar = 1;
    all.LastBar = 4;
    // Cutting all four bars leaves one empty bar, because a voice keeps its last bar.
    ASSERT_TRUE(CopyOrCut(all, true));
    ASSERT_EQ(voice->Bars.Count(), 1);
    EXPECT_EQ(BarAt(0)->Elements.Count(), 0);
    // Voice cuts with choices 3 and 4 are refused, and the bar clipboard from the cut above stays.
    for (int choiceOfVoice : { 3, 4 }) {
        TCopyChoice v;
        v.Choice = choiceOfVoice;
        EXPECT_FALSE(CopyOrCut(v, true));
    }
    EXPECT_EQ(ClipboardList()[0]->Kind, BufferBars);
}

TEST_F(PasteEngine, ACopyWithNothingSelectedChangesNothing)
{
    CopyBars(1, 1);
    FreeListWithItems(&ActiveBuffer());
    // Both copy paths fail on an empty selection and leave the earlier bar clipboard in place.
    EXPECT_FALSE(CopySelectionToClipboard());
    TCopyChoice c;
    EXPECT_FALSE(CopyOrCut(c, true));
    EXPECT_EQ(ClipboardList()[0]->Kind, BufferBars);
    EXPECT_EQ(UndoList().Count(), 0);
}

TEST_F(PasteEngine, AVoiceClipboardInASlotPastesNothing)
{
    TCopyChoice c;
    c.Choice = 3;
    ASSERT_TRUE(CopyOrCut(c, false));
    TSpeicherstruk slot;
    TMemoryStream s;
    WriteBufferList(ClipboardList(), s);
    s.Position = 0;
    // Read back from its stream into a local slot, the voice clipboard is one entry.
    ReadBufferList(slot.Buffers, s);
    ASSERT_EQ(slot.Buffers.Count(), 1);
    const uint64_t before = Digest();
    // Code 40 from a slot leaves the work and the undo list as they were.
    PasteBuffer(slot.Buffers, 40);
    EXPECT_EQ(Digest(), before);
    EXPECT_EQ(UndoList().Count(), 0);
}

// The fuzz target of the paste engine starts from the buffer-entry streams
// of an element clipboard and a bar clipboard.
TEST_F(PasteEngine, WritesFuzzSeeds)
{
    // Seed files go under the build directory, where the fuzz target can find them.
    const auto seeds = std::filesystem::path(MVD_BINARY_DIR) / "fuzz-seeds-paste";
    std::filesystem::create_directories(seeds);
    const auto write = [&](const std::string& name) {
        TMemoryStream s;
        WriteBufferList(ClipboardList(), s);
        // The raw buffer-list bytes, as WriteBufferList produces them.
        std::ofstream(seeds / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(s.Data.data()), static_cast<std::streamsize>(s.Data.size()));
        return s.Data.size();
    };
    SelectElements({ { 0, 0 }, { 0, 1 }, { 1, 2 } });
    ASSERT_TRUE(CopySelectionToClipboard());
    // Each stream is over 100 bytes, so both seeds carry real element or bar data.
    EXPECT_GT(write("elements.weg"), 100u);
    CopyBars(1, 2);
    EXPECT_GT(write("bars.weg"), 100u);
}

// Random pastes of every kind and way at random cursors: one undo entry
// for each paste that changes the work, undo and redo give back every
// state, the sources never change, and the work saves and loads throughout.
TEST_F(PasteEngine, RandomPastesUndoRedoAndSave)
{
    // A second voice of three bars, each with two half notes (steps 30 and 31 at 1 and 65), gives
    // voice pastes and layers a differently shaped target.
    AddVoice(3);
    for (int b = 0; b < 3; ++b)
        for (int q = 0; q < 2; ++q)
            AddElement(VoiceList()[1]->Bars[b], 30 + q, 1 + 64 * q, 3);
    // Copying a voice writes its index into its header, as every voice
    // copy does.
    for (int v = 0; v < VoiceList().Count(); ++v)
        VoiceList()[v]->Header.OwnIndex = static_cast<uint16_t>(v);
    SettleWork();
    // Leaves room for every paste's entry across 60 rounds, so none is dropped before the final
    // undo sweep.
    ProgramSettings.UndoMax = 1000;
    const uint64_t start = Digest();
    // A fixed seed makes any failure replay the same way.
    std::mt19937 rng(37);
    std::vector<std::pair<uint64_t, int>> history;
    TSpeicherstruk slot;
    int runs = 0;
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        const int entriesBefore = UndoList().Count();
        // A source: the selection, bars or a voice of a random place.
        RandomCursor(rng, false);
        // 0 copies a random selection (choice 0), 1 copies bars (choice 2) and 2 copies the voice
        // (choice 3).
        const int kind = Pick(rng, 3);
        TCopyChoice copy;
        copy.Choice = kind == 0 ? 0 : kind == 1 ? 2 : 3;
        // FirstBar is 1 or 2, and LastBar is at most one more.
        copy.FirstBar = 1 + Pick(rng, 2);
        copy.LastBar = copy.FirstBar + Pick(rng, 2);
        if (kind == 0) {
            TBar* b = GetBar(Cursor.Stiak, Cursor.Taak);
            for (int i = 0; i < b->Elements.Count(); ++i)
                if (Pick(rng, 2))
                    AddToSelection(&ActiveBuffer(), Cursor.Stiak, Cursor.Taak, 0, i);
        }
        const uint64_t beforeCopy = Digest();
        // A copy can fail, for example on an empty selection; such rounds skip the paste and do
        // not count as runs.
        if (!CopyOrCut(copy, false))
            continue;
        EXPECT_EQ(Digest(), beforeCopy) << "copying changes nothing";
        TBufferList* from = &ClipboardList();
        // Half of the bar and element clipboards are pasted from a slot read back from their
        // stream; voice clipboards are always pasted from the clipboard.
        if (Pick(rng, 2) && ClipboardList()[0]->Kind != BufferVoice) {
            ClearBufferList(slot.Buffers, true);
            TMemoryStream s;
            WriteBufferList(ClipboardList(), s);
            s.Position = 0;
            ReadBufferList(slot.Buffers, s);
            from = &slot.Buffers;
        }
        const auto sourceBytes = SlotBytes(*from);
        RandomCursor(rng, true);
        dialogChoice = TPasteChoice();
        dialogChoice.Tab = 1 + Pick(rng, 4);
        dialogChoice.Variant = Pick(rng, 4);
        dialogChoice.Count = 1 + Pick(rng, 3);
        dialogChoice.ElementLayers = Pick(rng, 6);
        dialogChoice.BarLayers = Pick(rng, 4);
        dialogChoice.CloseGaps = Pick(rng, 2);
        // Answers 0 to 4 fold to 0 one time in five, 2 one time in five and 1 three times in five.
        dialogAnswer = Pick(rng, 5);
        dialogAnswer = dialogAnswer > 2 ? 1 : dialogAnswer;
        // Two times in three the code is 0 (the dialog); otherwise tens 10 to 40, units 0 to 3,
        // plus 100 half the time, as in 131.
        const int code = Pick(rng, 3) ? 0 : 10 * (1 + Pick(rng, 4)) + Pick(rng, 4) + 100 * Pick(rng, 2);
        const uint64_t beforePaste = Digest();
        PasteBuffer(*from, code);
        // Pasting leaves the source buffers byte for byte as they were.
        EXPECT_EQ(SlotBytes(*from), sourceBytes);
        const int added = UndoList().Count() - entriesBefore;
        EXPECT_LE(added, 1);
        // Any change to the work brings exactly one undo entry; a cancelled dialog brings none.
        if (Digest() != beforePaste) {
            EXPECT_EQ(added, 1);
        }
        if (code == 0 && dialogAnswer == 0) {
            EXPECT_EQ(added, 0);
        }
        if (added == 1) {
            // The second value packs code, tab and variant for failure output: code 31, tab 2,
            // variant 1 gives 3121.
            history.push_back({ beforePaste, code * 100 + dialogChoice.Tab * 10 + dialogChoice.Variant });
            const uint64_t afterPaste = Digest();
            Undo();
            EXPECT_EQ(Digest(), beforePaste) << "code " << code << " tab " << dialogChoice.Tab << " variant "
                                             << dialogChoice.Variant << " kind " << (*from)[0]->Kind;
            Redo();
            EXPECT_EQ(Digest(), afterPaste);
        }
        // Saved as a whole-work entry does it (a plain save stamps the
        // header), then loaded.
        TBufferList saved;
        RecordBufferEntry("", BufferWholeWork, 1, 0, 0, 0, {}, saved, 0);
        saved[0]->Stream.Position = 0;
        TWork reread;
        // Loading into a separate work checks that each state stays loadable without touching the
        // open one.
        EXPECT_TRUE(LoadWork(reread, saved[0]->Stream, true));
        ++runs;
    }
    EXPECT_GT(runs, 20);
    // Only pastes add undo entries, so the undo list matches history one to one.
    ASSERT_EQ(static_cast<size_t>(UndoList().Count()), history.size());
    // Undo walks history backwards, each step matching the digest taken before that paste.
    for (size_t i = history.size(); i-- > 0;) {
        Undo();
        EXPECT_EQ(Digest(), history[i].first) << i << " " << history[i].second;
    }
    for (size_t i = 0; i < history.size(); ++i)
        Redo();
    // Finally everything is undone back to the start digest and then redone.
    ExpectUndoAllRedoAll(start, [] { return Digest(); });
}

} // namespace
} // namespace mvd::test
