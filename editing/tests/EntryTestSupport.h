// Helpers of the note-entry tests: a one-voice work in 4/4 at the cursor,
// write mode with the plain pitch keys, and hooks that record what the
// engine asks of the main window.
#pragma once

#include "FormatTestSupport.h"

#include "ChangeDetection.h"
#include "InputCommands.h"
#include "NoteValues.h"
#include "ProcessState.h"

#include <random>
#include <string>
#include <vector>

namespace mvd::test {

class EntryTest : public FormatTest {
protected:
    void SetUp() override
    {
        FormatTest::SetUp();
        while (voice->Bars.Count() > 1)
            voice->Bars.Delete(voice->Bars.Count() - 1);
        Entry = TEntryState();
        Entry.InputTemplate = DefaultNote;
        Entry.EntryVariant = 1;
        MidiKeysHeld = 0;
        Modes.KeyLayout = 2;
        Params().SetEntryLayerCount(1);
        bar->Header.Clef = 0;
        bar->Header.BarNumber = 1;
        MainWindowHooks().warnung = [this](const std::string& text) {
            if (!text.empty())
                texts.push_back(text);
        };
        EditingHooks().InsertBarInLayout = [this](int layout, int voice, int barIndex) {
            insertedInLayouts.push_back({ layout, voice, barIndex });
        };
        EditingHooks().RemoveElementWithDependants = [](TBar* b, int index) { DeleteElementAt(b, index); };
        SettleWork();
    }

    // A work built in memory carries header values that reading a work
    // stream fills in; one pass through a whole-work entry gives it the
    // form every opened work has, so that undo comparisons see only what
    // the commands changed.
    void SettleWork()
    {
        RecordBufferEntry("", BufferWholeWork, 1, 0, 0, 0, {}, UndoList(), 0);
        Undo();
        UndoList().Clear();
        RedoList().Clear();
        voice = CurrentWork().VoiceList[0];
        bar = voice->Bars[0];
        Cursor = TCursorState();
    }
    void TearDown() override
    {
        Entry = TEntryState();
        MidiKeysHeld = 0;
        FormatTest::TearDown();
    }

    TInputCommandResult Key(int code, int mode = 0) { return ApplyInputCommand(code, -1, mode, -1); }
    static uint64_t Digest() { return ComputeWorkDigest(CurrentWork()); }
    // Empties the bar, keeping its header.
    static void ClearElements(TBar* b)
    {
        while (b->Elements.Count() > 0)
            DeleteElementAt(b, b->Elements.Count() - 1);
    }
    // Appends cleared 4/4 bars to the cursor voice until it has count bars.
    void GrowVoice(int count)
    {
        while (voice->Bars.Count() < count) {
            TBar* b = voice->Bars.Add(CreateBar());
            ClearBar(b);
            b->Header.Numerator = 4;
            b->Header.Denominator = 4;
            b->Header.NominalLength = 129;
        }
    }
    TBar* BarAt(int index) { return voice->Bars.Get(index); }
    // The window selects each note entered; the digits act on the selection.
    static void SelectEachEnteredNote()
    {
        MainWindowHooks().SelectSymbol = [](int v, int b, int e, int staff, bool) {
            FreeListWithItems(&ActiveBuffer());
            AddToSelection(&ActiveBuffer(), v, b, staff, e);
        };
    }
    // Typing starts afresh in write mode, in the voice's one empty bar.
    void StartTypingInOneBar()
    {
        Entry = TEntryState();
        Entry.InputTemplate = DefaultNote;
        Entry.EntryVariant = 1;
        Cursor = TCursorState();
        FreeListWithItems(&ActiveBuffer());
        while (voice->Bars.Count() > 1)
            voice->Bars.Delete(voice->Bars.Count() - 1);
        ClearElements(bar);
    }
    // A random cursor in a random voice and bar of the work, on an element
    // or (when allowed) before the first; the selection emptied.
    static void RandomCursor(std::mt19937& rng, bool beforeFirst)
    {
        TStimmenListe& voices = CurrentWork().VoiceList;
        Cursor.Stiak = Pick(rng, voices.Count());
        TVoice* v = voices[Cursor.Stiak];
        Cursor.Taak = Pick(rng, v->Bars.Count());
        const int count = v->Bars[Cursor.Taak]->Elements.Count();
        Cursor.Elak = count == 0 ? -1 : Pick(rng, count + (beforeFirst ? 1 : 0)) - (beforeFirst ? 1 : 0);
        FreeListWithItems(&ActiveBuffer());
    }
    // Undoing every entry gives back the start, redoing them all the end.
    template <typename Digest>
    static void ExpectUndoAllRedoAll(uint64_t start, Digest digest)
    {
        const uint64_t end = digest();
        const int entries = UndoList().Count();
        for (int i = 0; i < entries; ++i)
            Undo();
        EXPECT_EQ(digest(), start);
        for (int i = 0; i < entries; ++i)
            Redo();
        EXPECT_EQ(digest(), end);
    }
    static int Pick(std::mt19937& rng, int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }
    void Select(TBar* b, int index)
    {
        AddToSelection(&ActiveBuffer(), b->VoiceIndex, b->BarIndex, 0, index);
    }

    std::vector<std::string> texts;
    std::vector<std::vector<int>> insertedInLayouts;
};

// Position and layer of each rest or note of the bar, in list order.
inline std::vector<std::pair<double, int>> Placement(TBar* bar)
{
    std::vector<std::pair<double, int>> out;
    for (int i = 0; i < bar->Elements.Count(); ++i)
        if (IsRestOrNoteKind(GetElementKind(bar->Elements[i])))
            out.push_back({ GetElementPosition(bar->Elements[i]), GetElementLayer(bar->Elements[i]) });
    return out;
}

} // namespace mvd::test
