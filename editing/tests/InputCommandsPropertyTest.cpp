// Random command sequences at the input cursor: every command records at
// most one undo entry, and one whenever it changed the work; undoing all
// gives back the start and redoing all the end.
#include "EntryTestSupport.h"

#include "BufferList.h"
#include "ElementRemoval.h"

#include <random>

namespace mvd::test {
namespace {

// Command codes for two of the four command kinds drawn in Run; they are used as they stand, with
// no meaning assumed here.
constexpr int Codes[] = { 51, 52, 53, 54, 55, 56, 59, 68, 69, 70, 101, 102, 103, 105, 106, 130, 135, 137, 140,
                          141, 142, 143, 150, 151, 152, 201, 240, 242, 243, 1029, 1030, 70009, 76011 };

class EntryPropertyTest : public EntryTest {
protected:
    // The chord/voice toggle switches the layer count for entry, a setting
    // kept in the parameter set rather than an edit of the music.
    uint64_t WorkDigest()
    {
        // The layer count is saved, forced to 2 while digesting and then restored. A chord toggle
        // that changes only this count therefore never counts as a change of the work.
        const uint8_t count = Params().EntryLayerCount();
        Params().SetEntryLayerCount(2);
        const uint64_t digest = Digest();
        Params().SetEntryLayerCount(count);
        return digest;
    }

    // Gives bars 0 and 1 a chord at position 1 plus a cue-size grace note and a further element at
    // 33. A slur runs across both bars, and an optional second voice uses voice 0 as its template.
    // Parameter bytes and the input format set are then written before the work is settled.
    void Build(bool twoVoices)
    {
        GrowVoice(3);
        for (int b = 0; b < 2; ++b) {
            AddElement(voice->Bars[b], 20, 1);
            AddElement(voice->Bars[b], 22, 1); // a chord
            TScoreElement* grace = AddElement(voice->Bars[b], 23, 33, 6);
            SetCueSize(grace, true);
            AddElement(voice->Bars[b], 21, 33);
        }
        // A slur from bar 1 into bar 2.
        TScoreElement* start = AddElement(voice->Bars[0], KindSlurStart, 33);
        SetSymbolVerticalPosition(start, 16);
        TScoreElement* end = AddElement(voice->Bars[1], KindSlurEnd, 1);
        SetSymbolVerticalPosition(end, 15);
        if (twoVoices) {
            TVoice* second = AddVoice(2);
            second->Header.OwnIndex = 1;
            second->Header.TemplateVoice = 0;
            AddElement(second->Bars[0], 18, 1);
        }
        Params().TemplateVoiceCopyActive = 1;
        Params().Stored[1364] = 15;
        Params().Stored[1432] = 4;
        Params().SetEntryLayerCount(2);
        // These codes become the input format set via SetFormatCodes.
        SetFormatCodes({ 1, 2, 3, 5, 9, 11, 12, 16 });
        SettleWork();
    }

    void SetFormatCodes(const std::vector<int>& codes)
    {
        // The codes are encoded in a fresh TFormatSet, and its whole Stored array is copied over
        // the parameter set's input-set bytes.
        TFormatSet set;
        set.SetCodes(codes);
        std::copy(set.Stored.begin(), set.Stored.end(), Params().FormatSetBytes(FormatSetInput));
    }

    void RandomState(std::mt19937& rng)
    {
        auto pick = [&](int n) { return Pick(rng, n); };
        TStimmenListe& voices = CurrentWork().VoiceList;
        // Beyond the cursor, up to two more elements are selected (pick(3)) from random bars.
        RandomCursor(rng, true);
        for (int k = pick(3); k > 0; --k) {
            TVoice* sv = voices[pick(voices.Count())];
            TBar* sb = sv->Bars[pick(sv->Bars.Count())];
            // Bars without elements are skipped, since there is no element index to pick there.
            if (sb->Elements.Count() > 0)
                AddToSelection(&ActiveBuffer(), sb->VoiceIndex, sb->BarIndex, 0, pick(sb->Elements.Count()));
        }
        // Mode 0 fills three of the six slots, so half the commands run in mode 0.
        const int modes[] = { 0, 0, 0, 1, 5, 8 };
        Modes.InputMode = static_cast<uint8_t>(modes[pick(6)]);
        Entry.EntryVariant = pick(3) == 0 ? 0 : 1;
        Entry.CloseBarIncomplete = pick(10) == 0;
        Entry.NextNoteInNewBar = pick(15) == 0;
        // In one draw out of ten the chord toggle is left switched on: the saved count is kept and
        // the entry layer count is set to 0.
        if (pick(10) == 0) {
            Entry.SavedLayerCount = Params().EntryLayerCount();
            Params().SetEntryLayerCount(0);
            Entry.ChordToggle = true;
            Entry.ChordEntry = true;
        }
    }

    void Run(unsigned seed, bool twoVoices)
    {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Build(twoVoices);
        // The undo limit is raised so no entry is dropped over 60 commands and undo-all can reach
        // the start.
        ProgramSettings.UndoMax = 100000;
        // Removal with its dependants: a removal records its bars, or the
        // whole work where it reaches beyond them.
        EditingHooks().RemoveElementWithDependants = RemoveElementWithDependants;
        EditingHooks().EnterSymbol = [](TBar* b, int, int& p, int, int& q) {
            q = p;
            TElementPtr e = NewElement();
            SetElementKind(e.get(), KindStaccato);
            SetElementPosition(e.get(), GetElementPosition(b->Elements[p]));
            b->Elements.Add(std::move(e));
            p = b->Elements.Count() - 1;
            return true;
        };
        // Maps a MIDI key to the staff step key - 60 with no accidental; key 62 gives step 2.
        MidiHooks().MidiKeyToStaffStep = [](int key, int& step, int& accidental) {
            step = key - 60;
            accidental = 0;
        };
        std::mt19937 rng(seed);
        const uint64_t start = WorkDigest();
        for (int i = 0; i < 60; ++i) {
            RandomState(rng);
            const uint64_t before = WorkDigest();
            const int undo = UndoList().Count();
            // Kind 0 sends MIDI-style codes 50 to 79 with argument 3. Kind 1 sends codes 1 to 50.
            // Kinds 2 and 3 draw from the Codes table.
            const int kind = static_cast<int>(rng() % 4);
            int code = 0;
            if (kind == 0) {
                // A key struck while others are held joins their chord.
                Entry.MidiKeyJoinsChord = rng() % 3 == 2;
                code = 50 + static_cast<int>(rng() % 30);
                ApplyInputCommand(code, -1, 3, -1);
                Entry.MidiKeyJoinsChord = false;
            } else {
                code = kind == 1 ? static_cast<int>(rng() % 50) + 1
                                 : Codes[rng() % (sizeof(Codes) / sizeof(Codes[0]))];
                ApplyInputCommand(code, -1, 0, -1);
            }
            // Each command may record at most one undo entry. Any change to the digest must have
            // recorded exactly one.
            const int recorded = UndoList().Count() - undo;
            EXPECT_LE(recorded, 1) << "command " << i << " code " << code;
            if (WorkDigest() != before)
                EXPECT_EQ(recorded, 1) << "command " << i << " code " << code;
        }
        // Undoing every entry must give back the start digest, and redoing them all must give back
        // the end.
        ExpectUndoAllRedoAll(start, [this] { return WorkDigest(); });
    }
};

TEST_F(EntryPropertyTest, OneVoice)
{
    // Each seed starts from a reset model with SetUp run again, so seeds do not share state.
    for (unsigned seed = 1; seed <= 6; ++seed) {
        ResetModelForTest();
        SetUp();
        Run(seed, false);
    }
}

TEST_F(EntryPropertyTest, TwoVoicesWithATemplateVoice)
{
    // The same run with a second voice whose template is voice 0.
    for (unsigned seed = 101; seed <= 106; ++seed) {
        ResetModelForTest();
        SetUp();
        Run(seed, true);
    }
}

} // namespace
} // namespace mvd::test
