// Random key sequences of the change-symbol command and the text-mode keys
// on random selections of a two-voice work: every key records at most one
// undo entry, and one whenever it changed the work; undoing all gives back
// the start and redoing all the end.
#include "EntryTestSupport.h"

#include "BufferList.h"
#include "ChangeSymbol.h"
#include "Settings.h"
#include "TextEntryKeys.h"

#include <random>

namespace mvd::test {
namespace {

// The tags RandomKey draws for each key group; it picks an entry by taking rng() modulo the
// array's element count, so adding, removing or reordering an entry changes the key sequence of
// every seed.
constexpr int32_t ChangeTags[] = { 1001, 1016, 1020, 1021, 1023, 2001, 70001, 70002, 70003, 70004, 70005, 70008,
    70011, 70012, 70019, 72003, 72011, 72013, 72023, 74000, 76000, 76001, 76004, 76006, 76013, 76100, 76101,
    76103, 84001, 84004, 86001, 86003, 87002, 88006, 90005, 93000, 95001, 96001, 97000, 97003, 98006, 99000, 99050,
    99061, 99082, 99090, 102003, 102020, 103000, 104000, 104001, 107002 };
constexpr int32_t ChordTags[] = { 200, 201, 300, 301, 304, 307, 311, 312, 313, 320, 323, 341, 352, 369, 371, 373,
    374, 380, 384, 455, 463, 497, 510, 519, 364 };
constexpr int32_t NumberTags[] = { 390, 392, 399, 400, 401, 403, 404, 406, 573, 200, 301 };
constexpr int32_t FiguredBassTags[] = { 323, 324, 325, 350, 356, 381, 390, 452, 491, 523, 559, 580, 573, 330, 331,
    430, 531, 200, 565 };
constexpr int32_t LyricsTags[] = { 300, 325, 326, 340, 366, 380, 392, 393, 403, 412, 416, 417, 430, 432, 441,
    443, 444, 450 };
constexpr int32_t StepTags[] = { 360, 361, 370, 371, 460, 461, 470, 471, 560, 561, 570, 571, 660, 661 };

class TextKeysPropertyTest : public EntryTest {
protected:
    // The step choices are entry settings kept in the parameter set, like
    // the layer count, not edits of the music.
    uint64_t WorkDigest()
    {
        TParameterSet& p = Params();
        // The three step choices are saved, zeroed for the digest and put back afterwards, so a
        // key that only moves a step choice leaves the digest as it was, and the next key still
        // runs with the choice the last one left.
        const std::array<uint8_t, 3> kept { p.ChordStepChoice(), p.NumberStepChoice(), p.FiguredBassStepChoice() };
        p.SetChordStepChoice(0);
        p.SetNumberStepChoice(0);
        p.SetFiguredBassStepChoice(0);
        const uint64_t digest = Digest();
        p.SetChordStepChoice(kept[0]);
        p.SetNumberStepChoice(kept[1]);
        p.SetFiguredBassStepChoice(kept[2]);
        return digest;
    }

    // Each (n, v) pair writes value v into byte n of the new element; v is cut to uint8_t, so a
    // value above 255 wraps.
    TScoreElement* Add(TBar* b, int kind, double position, std::initializer_list<std::pair<int, int>> bytes = {},
        int layer = 0)
    {
        TScoreElement* e = AddElement(b, kind, position);
        SetElementLayer(e, layer);
        for (const auto& [n, v] : bytes)
            SetElementByte(e, n, static_cast<uint8_t>(v));
        return e;
    }
    // The word's byte 7 holds the zero-based index of the text line it appends, and the header
    // count is kept equal to the list size; the first word of a bar gets index 0.
    TScoreElement* Word(TBar* b, double position, const std::string& text, int verse)
    {
        b->TextLines.push_back(text);
        b->Header.TextLineCount = static_cast<int32_t>(b->TextLines.size());
        return Add(b, KindWord, position, { { 7, static_cast<int>(b->TextLines.size()) - 1 }, { 9, verse } });
    }

    // Builds a four-bar first voice and a three-bar second voice holding one element of each text
    // kind, empty and non-empty words, start/end pairs that cross bars, and metre, clef and key
    // changes; SettleWork runs last, so every seed starts from the same settled work.
    void Build()
    {
        GrowVoice(4);
        for (int b = 0; b < 4; ++b) {
            TBar* bar = BarAt(b);
            for (double position : { 1.0, 33.0, 65.0, 97.0 })
                Add(bar, 20 + b + static_cast<int>(position) / 32, position);
            Add(bar, 27, 1, {}, 1);
            Add(bar, KindChordSymbol, 1, { { 5, b % 2 ? 2 : 0 }, { 6, 2 } });
            Add(bar, KindNumbers, 33, { { 5, 2 }, { 6, 3 } });
            Add(bar, KindFiguredBass, 65, { { 7, 3 } });
            // Odd bars get an empty word and even bars "la", so the lyrics keys meet both.
            Word(bar, 1, b % 2 ? "" : "la", 1);
            Add(bar, KindLetter, 97, { { 7, 'A' } });
            Add(bar, KindArrow, 33, { { 8, 100 } });
        }
        // Each start and its end share a byte 11 value (0, 1 or 2) and lie in different bars.
        Add(BarAt(0), KindSlurStart, 1, { { 11, 0 } });
        Add(BarAt(1), KindSlurEnd, 65, { { 11, 0 } });
        Add(BarAt(1), KindBracketStart, 33, { { 11, 1 } });
        Add(BarAt(2), KindBracketEnd, 1, { { 11, 1 } });
        Add(BarAt(0), KindLineStart, 65, { { 11, 2 } });
        Add(BarAt(3), KindLineEnd, 1, { { 11, 2 } });
        Add(BarAt(1), KindTimeSignatureChange, 2046, { { 6, 3 }, { 7, 4 } });
        Add(BarAt(2), KindClefChange, 33, { { 6, 1 } });
        Add(BarAt(0), KindKeyChange, 2046, { { 6, 8 }, { 7, 9 } });
        Add(BarAt(2), KindStaccato, 65);
        Add(BarAt(3), KindAccordionRegister, 33);
        BarAt(2)->Header.SectionFlags = 1;
        TVoice* second = AddVoice(3);
        for (int b = 0; b < 3; ++b) {
            Add(second->Bars[b], 22, 1);
            Add(second->Bars[b], 24, 65);
            Add(second->Bars[b], KindSlurStart, 1, { { 11, 0 } });
            Add(second->Bars[b], KindSlurEnd, 65, { { 11, 0 } });
        }
        Word(second->Bars[1], 65, "", 1);
        SettleWork();
    }

    // Places a random cursor and selects up to three elements: the cursor's element when count is
    // above zero and one exists, then count - 1 elements in random bars of the same voice, with a
    // one-in-six chance of widening; the input mode is one of five, and the verse is 255 one time
    // in four, otherwise 0 or 1.
    void RandomState(std::mt19937& rng)
    {
        auto pick = [&](int n) { return Pick(rng, n); };
        RandomCursor(rng, false);
        TVoice* v = CurrentWork().VoiceList[Cursor.Stiak];
        TBar* b = v->Bars[Cursor.Taak];
        const int count = pick(4);
        if (count > 0 && Cursor.Elak >= 0)
            Select(b, Cursor.Elak);
        for (int k = 1; k < count; ++k) {
            TBar* sb = v->Bars[pick(v->Bars.Count())];
            if (sb->Elements.Count() > 0)
                Select(sb, pick(sb->Elements.Count()));
        }
        if (pick(6) == 0)
            WidenSelection();
        static constexpr int modes[] = { 1, 2, 3, 4, 7 };
        Modes.InputMode = static_cast<uint8_t>(modes[pick(5)]);
        Entry.CurrentVerse = static_cast<uint8_t>(pick(4) == 0 ? 255 : pick(2));
    }

    // One random key; its name for the messages.
    std::string RandomKey(std::mt19937& rng)
    {
        // tags binds to the array itself, so sizeof(tags) / sizeof(tags[0]) is its element count.
        auto from = [&](const auto& tags) { return tags[rng() % (sizeof(tags) / sizeof(tags[0]))]; };
        // Six groups; the default branch takes 5, the step keys.
        const int group = static_cast<int>(rng() % 6);
        int32_t tag = 0;
        switch (group) {
        // tag is set inside the call so the returned name shows exactly the tag the key was called
        // with.
        case 0: ChangeSymbol(tag = from(ChangeTags)); return "change " + std::to_string(tag);
        case 1: ChordSymbolKey(tag = from(ChordTags), context); return "chord " + std::to_string(tag);
        case 2: NumberKey(tag = from(NumberTags)); return "number " + std::to_string(tag);
        case 3: FiguredBassKey(tag = from(FiguredBassTags), context); return "figured bass " + std::to_string(tag);
        case 4: LyricsKey(tag = from(LyricsTags), context); return "lyrics " + std::to_string(tag);
        default: StepKey(tag = from(StepTags), context); return "step " + std::to_string(tag);
        }
    }

    void Run(unsigned seed)
    {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Build();
        // These settings are set after Build and stay for all 120 keys; UndoMax is raised so no
        // entry is dropped before the final undo-all.
        Settings.DeltaTaktePaarSuche = 5;
        ProgramSettings.UndoMax = 100000;
        // The context keeps a pointer to the fixture's lineNumber; both are members, so the
        // pointer lives as long as the context.
        context.FiguredBassLineNumber = &lineNumber;
        std::mt19937 rng(seed);
        // start is taken after Build and the settings, before any key, and is what undoing every
        // entry has to give back.
        const uint64_t start = WorkDigest();
        int changing = 0;
        for (int i = 0; i < 120; ++i) {
            RandomState(rng);
            const uint64_t before = WorkDigest();
            const int undo = UndoList().Count();
            const std::string key = RandomKey(rng);
            // recorded counts the entries this one key added; a key that changed nothing may still
            // record one.
            const int recorded = UndoList().Count() - undo;
            EXPECT_LE(recorded, 1) << "key " << i << ": " << key;
            // Only a changed digest demands exactly one entry, and only such keys count towards
            // the final threshold.
            if (WorkDigest() != before) {
                EXPECT_EQ(recorded, 1) << "key " << i << ": " << key;
                ++changing;
            }
        }
        // The sequence must exercise the keys, not mostly miss their kinds.
        EXPECT_GT(changing, 15);
        // WorkDigest is passed instead of Digest so step choices left by the keys do not count as
        // differences.
        ExpectUndoAllRedoAll(start, [this] { return WorkDigest(); });
    }

    TTextKeyContext context;
    int32_t lineNumber = 0;
};

// Each seed resets the model and calls SetUp again, so no seed sees the work, selection or undo
// list of the one before; Run builds the work itself.
TEST_F(TextKeysPropertyTest, UndoTakesBackEveryKeyAndRedoRepeatsIt)
{
    for (unsigned seed = 1; seed <= 12; ++seed) {
        ResetModelForTest();
        SetUp();
        Run(seed);
    }
}

} // namespace
} // namespace mvd::test
