/*
 * Tests FormatBar, which applies the steps named by a format set's codes to one bar. The fixture's
 * parameter set is filled in SetUp with stem lengths, beam groups, rest heights and a patterned
 * space table. Most tests build a bar with the fixture's Note and Symbol helpers, format it with a
 * set built by Set from a list of codes, and check packed element bytes or header fields. Broader
 * tests compare whole bar images: the result does not depend on the order or repetition of codes,
 * it survives saving and loading, and it is stable from the second pass on. Others check
 * references between bars and which bars a format may touch.
 */
#include "FormatTestSupport.h"

#include "BarFormatting.h"
#include "InstallEditingHooks.h"
#include "MemoryStream.h"
#include "PitchArithmetic.h"
#include "TestFiles.h"
#include "WorkFile.h"

#include <random>

namespace mvd {
namespace {

using namespace test;

// The stored state of a bar that formatting may change: element blocks in
// order and the barline spacing of the header.
struct TBarImage {
    std::vector<std::array<uint8_t, 20>> Blocks;
    std::array<uint8_t, 3> End{};
    std::array<uint8_t, 3> Start{};
    // Only the number of directives is compared, not their contents.
    size_t Directives = 0;
    bool operator==(const TBarImage&) const = default;
};

TBarImage Image(const TBar* bar)
{
    TBarImage image;
    for (const auto& e : bar->Elements)
        image.Blocks.push_back(e->Packed);
    image.End = bar->Header.EndBarlineSpacing;
    image.Start = bar->Header.StartBarlineSpacing;
    image.Directives = bar->Directives.size();
    return image;
}

// The codes of an entry set with every step that formats notation.
const std::vector<int> InputCodes = { 1, 3, 2, 25, 11, 5, 6, 8, 17, 18, 4, 13, 9, 10, 14, 26, 27, 28 };

class BarFormattingTest : public FormatTest {
protected:
    void SetUp() override
    {
        FormatTest::SetUp();
        TParameterSet& p = Params();
        // Stem lengths are given in tenths here: 75 and 70 read back as 7.5 and 7.
        p.SetDefaultStemLengthA(75);
        p.SetDefaultStemLengthB(70);
        p.SetStemUpMasks(1, 0x01);
        for (int c = 0; c < 15; ++c)
            p.SetBeamGroupTable(c, 0, 2);
        // 6/8 in two groups of three eighths.
        p.SetBeamGroupTable(10, 0, 7);
        p.SetBeamGroupTable(10, 1, 3);
        p.SetBeamGroupTable(10, 2, 3);
        // Rest heights alternate by layer: even layers get 24, odd layers 16.
        for (int row = 0; row < 4; ++row)
            for (int layer = 0; layer < 6; ++layer)
                p.SetRestHeights(row, layer, static_cast<uint8_t>(layer % 2 ? 16 : 24));
        // Space table values run from 4 to 23 and differ between neighbouring cells, so a lookup
        // in the wrong row or column shows in the expected widths.
        for (int column = 0; column < 56; ++column)
            for (int row = 0; row < 4; ++row)
                p.SetSpaceTable(row, column, static_cast<uint8_t>(4 + (column * 7 + row * 3) % 20));
        p.SetSymbolDefaultByte(KindStaccato, 1, 2);
        p.SetSymbolDefaultByte(KindAccent, 1, static_cast<uint8_t>(-3));
        p.SetSymbolDefaultByte(KindPortato, 1, 2);
        // Read back by the dot-distance check in StandardSpacesRefillWidthsAndBarlineSpacing.
        p.DotDistance = 3;
    }

    // Six eighths in 6/8, a chord with a second and sharps, rests in two
    // layers and a slur with staccatos.
    void FillFixture(TBar* b)
    {
        // Note and Symbol add to the member bar, so it is pointed at b for the fill and restored
        // afterwards.
        TBar* saved = bar;
        bar = b;
        // Clearing first makes every fill start from the same state, which the tests that refill
        // and compare images rely on.
        b->Elements.Clear();
        b->Header.Numerator = 6;
        b->Header.Denominator = 8;
        const int steps[] = { 18, 20, 22, 23, 21, 19 };
        // Notes sixteen apart at 1, 17, up to 81, with stems alternating between -3 and 3, all
        // marked for beaming.
        for (int i = 0; i < 6; ++i)
            SetBeamState(Note(steps[i], 1 + 16.0 * i, 5, i % 2 ? 3 : -3), 1);
        Symbol(KindSlurStart, 1, 18, 1);
        Symbol(KindStaccato, 17, 20, 1);
        Symbol(KindStaccato, 33, 22, -1);
        Symbol(KindSlurEnd, 81, 19, 1);
        // A three-note chord at 97 with accidental 2 on each note.
        for (int step : { 15, 16, 19 })
            SetAccidental(Note(step, 97, 4, 5), 2);
        AddElement(b, KindRest, 1, 3);
        // The layer-1 note and the layer-1 rest give the bar a second layer.
        SetElementLayer(Note(12, 1, 3, 7, 1), 1);
        TScoreElement* rest = AddElement(b, KindRest, 65, 3);
        SetElementLayer(rest, 1);
        Symbol(KindAccent, 97, 19, 2);
        bar = saved;
    }
};

TEST_F(BarFormattingTest, TheOrderAndRepetitionOfCodesDoNotMatter)
{
    FillFixture(bar);
    FormatBar(bar, Set(InputCodes));
    const TBarImage forwards = Image(bar);

    // The codes reversed, then repeated in their first order.
    std::vector<int> reversed(InputCodes.rbegin(), InputCodes.rend());
    reversed.insert(reversed.end(), InputCodes.begin(), InputCodes.end());
    FillFixture(bar);
    FormatBar(bar, Set(reversed));
    EXPECT_EQ(Image(bar), forwards);

    FillFixture(bar);
    const TBarImage unformatted = Image(bar);
    // Formatting must change the fixture, or the comparisons below would prove nothing.
    EXPECT_NE(forwards, unformatted);
    FormatBar(bar, Set({}));
    EXPECT_EQ(Image(bar), unformatted);
    // Codes that no formatting step uses are ignored, just like an empty set.
    FormatBar(bar, Set({ 35, 40, 99, 200 }));
    EXPECT_EQ(Image(bar), unformatted);
}

// The fixture as a work file (also the sample that mvd_format is shown on):
// formatting the loaded work gives what formatting the work before saving
// gave.
TEST_F(BarFormattingTest, AWorkFormatsAlikeAfterSavingAndLoading)
{
    FillFixture(bar);
    Params().FormatSetBytes(FormatSetInput)[0] = 0;
    // The input format set's stored bytes are replaced by those of Set(InputCodes), so the work
    // file carries the same set that the test formats with.
    TFormatSet stored = Set(InputCodes);
    std::copy(stored.Stored.begin(), stored.Stored.end(), Params().FormatSetBytes(FormatSetInput));
    TMemoryStream stream;
    ASSERT_TRUE(WriteWork(CurrentWork(), stream, false));
    WriteFileBytes(std::filesystem::path(MVD_BINARY_DIR) / "format-sample.mvd", stream.Data);

    // The work was written before this formatting, so the loaded copy holds the unformatted bar.
    FormatBar(bar, Set(InputCodes));
    const TBarImage expected = Image(bar);

    TMemoryStream again(stream.Data);
    TWork loaded;
    ASSERT_TRUE(LoadWork(loaded, again, true));
    // The loaded work becomes the current one for this scope, so the formatting below reads its
    // own parameter set.
    TActiveWorkScope scope(loaded);
    TBar* copy = loaded.VoiceList[0]->Bars[0];
    FormatBar(copy, FormatSetByNumber(loaded.ParameterSet, FormatSetInput));
    EXPECT_EQ(Image(copy), expected);
}

TEST_F(BarFormattingTest, ABarIsStableFromTheSecondPassOn)
{
    // A fixed seed makes the 200 random bars the same on every run.
    std::mt19937 random(20261213);
    auto pick = [&](int from, int to) { return std::uniform_int_distribution<int>(from, to)(random); };
    const int metres[][2] = { { 2, 4 }, { 3, 4 }, { 4, 4 }, { 6, 8 }, { 3, 8 } };
    for (int round = 0; round < 200; ++round) {
        bar->Elements.Clear();
        const auto& metre = metres[pick(0, 4)];
        bar->Header.Numerator = static_cast<uint8_t>(metre[0]);
        bar->Header.Denominator = static_cast<uint8_t>(metre[1]);
        // Bar length in position units, 128 to a whole: 6/8 and 3/4 give 96, 2/4 gives 64.
        const double length = metre[0] * 128.0 / metre[1];
        for (int layer = 0; layer < pick(1, 2); ++layer) {
            double position = 1;
            while (position < length) {
                const int value = pick(3, 6);
                const double duration = NoteValueDuration(value);
                // A value that would pass the bar end stops the layer, so a bar may end short.
                if (position - 1 + duration > length)
                    break;
                if (pick(0, 6) == 0) {
                    SetElementLayer(AddElement(bar, KindRest, position, value), layer);
                } else {
                    const int step = pick(8, 32);
                    const double stem = pick(0, 1) ? 7 : -7;
                    TScoreElement* n = Note(step, position, value, stem, layer);
                    SetBeamState(n, 1);
                    if (pick(0, 3) == 0)
                        SetAccidental(n, pick(1, 5));
                    if (pick(0, 3) == 0) {
                        TScoreElement* c = Note(step + pick(1, 4), position, value, stem, layer);
                        SetBeamState(c, 1);
                        if (pick(0, 1))
                            SetAccidental(c, 2);
                    }
                    if (pick(0, 3) == 0)
                        Symbol(pick(0, 1) ? KindStaccato : KindAccent, position, step, pick(-3, 3), layer);
                    if (pick(0, 5) == 0)
                        Symbol(pick(0, 1) ? KindSlurStart : KindSlurEnd, position, step, pick(-3, 3), layer);
                }
                position += duration;
            }
        }
        const TFormatSet set = Set(InputCodes);
        // The first pass may still change what the second pass settles; only the third pass must
        // leave the second's result unchanged.
        FormatBar(bar, set);
        FormatBar(bar, set);
        const TBarImage second = Image(bar);
        FormatBar(bar, set);
        ASSERT_EQ(Image(bar), second) << "round " << round;
    }
}

TEST_F(BarFormattingTest, StandardStemLengthsHonourTheLayerFilter)
{
    TScoreElement* below = Note(15, 1, 4, -3);
    TScoreElement* middle = Note(20, 17, 4, -3);
    TScoreElement* away = Note(25, 33, 4, -3);
    TScoreElement* cue = Note(15, 49, 4, -3, 4);
    // Code 1 sets the standard stem lengths; the layer-4 note stays at -3 unless the set is built
    // with the second argument true.
    FormatBar(bar, Set({ 1 }));
    EXPECT_EQ(GetStemLength(below), -7.5); // towards the middle line: length A
    // Steps 20 and 25 take length B.
    EXPECT_EQ(GetStemLength(middle), -7);
    EXPECT_EQ(GetStemLength(away), -7);
    EXPECT_EQ(GetStemLength(cue), -3);
    FormatBar(bar, Set({ 1 }, true));
    EXPECT_EQ(GetStemLength(cue), -7.5);
}

TEST_F(BarFormattingTest, StemLengthCorrectionReachesTheMiddleLineAndPassesChordNotes)
{
    TScoreElement* n27 = Note(27, 1, 4, 7);
    TScoreElement* n28 = Note(28, 17, 4, 7);
    TScoreElement* n10 = Note(10, 33, 4, -7);
    TScoreElement* top = Note(25, 49, 4, 3);
    Note(15, 49, 4, 3);
    // Code 2 lengthens stems that fall short of the middle line: each expected length is the
    // note's distance from step 20, so 28 needs 8, 10 needs 10, and 27 already has its 7.
    FormatBar(bar, Set({ 2 }));
    EXPECT_EQ(GetStemLength(n27), 7);
    EXPECT_EQ(GetStemLength(n28), 8);
    EXPECT_EQ(GetStemLength(n10), -10);
    EXPECT_EQ(GetStemLength(top), 12); // beyond the lower chord note
}

TEST_F(BarFormattingTest, OneNoteOfAChordCarriesTheBeamAndAllShareTheDirection)
{
    TScoreElement* first = Note(15, 1, 5, -7);
    TScoreElement* second = Note(17, 1, 5, 6);
    TScoreElement* third = Note(19, 1, 5, 5);
    SetBeamState(first, 0);
    SetBeamState(second, 2);
    SetBeamState(third, 3);
    // Code 25 leaves one beam state on the chord: the first note takes 3, the last non-zero state,
    // and the others take 0. Their stems keep their lengths but turn to the first note's downward
    // direction.
    FormatBar(bar, Set({ 25 }));
    EXPECT_EQ(GetBeamState(first), 3);
    EXPECT_EQ(GetBeamState(second), 0);
    EXPECT_EQ(GetBeamState(third), 0);
    EXPECT_EQ(GetStemLength(second), -6);
    EXPECT_EQ(GetStemLength(third), -5);
}

TEST_F(BarFormattingTest, ChordsAreFoundAsAWalkOverTheBarFindsThemWhateverItsOrder)
{
    // Random bars of notes in no particular order, of two layers, full and
    // grace size, two grace columns, some beams locked, at positions the
    // tolerance joins or parts. The reference walks the bar: the first note
    // left takes the notes left of its layer, size and column at its
    // position as its chord.
    const double positions[] = { 1, 1.05, 1.1, 1.15, 1.2, 2 };
    std::mt19937 random(25);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    for (int round = 0; round < 500; ++round) {
        bar->Elements.Clear();
        const int count = 1 + pick(25);
        for (int k = 0; k < count; ++k) {
            // About one element in six is a rest; notes take steps 10 to 29 and a random layer, 0
            // or 1.
            TScoreElement* e = pick(6) == 0 ? AddElement(bar, KindRest, positions[pick(6)])
                                            : Note(10 + pick(20), positions[pick(6)], 4, pick(2) ? 7 : -7, pick(2));
            SetBeamState(e, pick(7));
            SetCueSize(e, pick(3) == 0);
            SetHorizontalOffset(e, pick(2) * 3);
            SetBeamLocked(e, pick(8) == 0);
        }
        // The unformatted bytes, restored after the reference walk changes the elements in place.
        std::vector<std::array<uint8_t, 20>> before;
        for (const TElementPtr& ptr : bar->Elements)
            before.push_back(ptr->Packed);

        // Beam-locked notes are kept out of every chord.
        std::vector<TScoreElement*> left;
        for (const TElementPtr& ptr : bar->Elements)
            if (IsNoteKind(GetElementKind(ptr.get())) && !IsBeamLocked(ptr.get()))
                left.push_back(ptr.get());
        while (!left.empty()) {
            TScoreElement* f = left.front();
            // The tolerance is measured from each chord's first note and is not chained, so the
            // order of the walk decides which nearby notes join.
            std::vector<TScoreElement*> chord;
            for (TScoreElement* e : left)
                if (GetElementLayer(e) == GetElementLayer(f) && GetCueSize(e) == GetCueSize(f)
                    && std::fabs(GetElementPosition(e) - GetElementPosition(f)) < 0.1
                    && (!GetCueSize(e) || GetHorizontalOffset(e, -1) == GetHorizontalOffset(f, -1)))
                    chord.push_back(e);
            int beamed = 0;
            int lastState = 0;
            for (TScoreElement* e : chord)
                if (GetBeamState(e) > 0) {
                    ++beamed;
                    lastState = GetBeamState(e);
                }
            for (TScoreElement* e : chord) {
                // Beam states change only in a chord of two or more notes with at least two of
                // them beamed.
                if (chord.size() >= 2 && beamed >= 2)
                    SetBeamState(e, e == f ? lastState : 0);
                if (e != f)
                    SetStemLength(e, std::fabs(GetStemLength(e)) * (GetStemLength(f) >= 0 ? 1 : -1));
            }
            // Every chord member leaves the walk, so each note is handled once.
            std::erase_if(left, [&](TScoreElement* e) { return std::find(chord.begin(), chord.end(), e) != chord.end(); });
        }
        std::vector<std::array<uint8_t, 20>> expected;
        for (const TElementPtr& ptr : bar->Elements)
            expected.push_back(ptr->Packed);

        // Put the bar back as it was and let FormatBar do the same work.
        for (int i = 0; i < count; ++i)
            bar->Elements[i]->Packed = before[static_cast<size_t>(i)];
        FormatBar(bar, Set({ 25 }));
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(bar->Elements[i]->Packed, expected[static_cast<size_t>(i)]) << "round " << round << ", element " << i;
    }
}

TEST_F(BarFormattingTest, LockStepsClearTheLocksOfOrdinaryNotesOnly)
{
    TScoreElement* low = Note(20, 1);
    TScoreElement* high = Note(48, 17); // kind 53
    TScoreElement* slur = Symbol(KindSlurStart, 1, 20, 2);
    for (TScoreElement* e : { low, high }) {
        SetStemDirectionLocked(e, true);
        SetBeamLocked(e, true);
        SetStemLengthLocked(e, true);
    }
    SetSlurLocked(slur, true);
    // Codes 20 to 23 together clear the locks of the step-20 note and of the slur, while the
    // step-48 note keeps all three of its locks.
    FormatBar(bar, Set({ 20, 21, 22, 23 }));
    EXPECT_FALSE(IsStemDirectionLocked(low) || IsBeamLocked(low) || IsStemLengthLocked(low));
    EXPECT_TRUE(IsStemDirectionLocked(high) && IsBeamLocked(high) && IsStemLengthLocked(high));
    EXPECT_FALSE(IsSlurLocked(slur));
}

TEST_F(BarFormattingTest, StandardSpacesRefillWidthsAndBarlineSpacing)
{
    TScoreElement* n = Note(20, 1, 4);
    SetDots(n, 1);
    SetSpaceAfter(n, 9);
    bar->Header.EndBarline = 2;
    // Code 8 refills the note's width from the space table, capped at 63, clears its space after
    // and sets the dot distance from the parameters; end barline 2 takes its spacing from column
    // 18.
    FormatBar(bar, Set({ 8 }));
    EXPECT_EQ(GetRelativeWidth(n), std::min(63, int(Params().SpaceTable(1, 6))));
    EXPECT_EQ(GetSpaceAfter(n), 0);
    EXPECT_EQ(GetDotDistance(n), 3);
    EXPECT_EQ(bar->Header.EndBarlineSpacing[2], Params().SpaceTable(0, 18));
    EXPECT_EQ(bar->Header.EndBarlineSpacing[1], Params().SpaceTable(2, 18));
}

TEST_F(BarFormattingTest, StandardSpacesKeepTheRoomOfChangesAtTheBarEnd)
{
    // A key change from one to two sharps and a time change at the bar end
    // keep the end room that holds both: 5 + 5 x 2 for the key, 12 for the
    // time signature.
    Note(20, 1, 4);
    TScoreElement* key = AddElement(bar, KindKeyChange, EndOfBarPosition, 0);
    SetElementByte(key, 6, 9);
    SetElementByte(key, 7, 10);
    AddElement(bar, KindTimeSignatureChange, EndOfBarPosition, 0);
    bar->Header.EndBarline = 1;
    FormatBar(bar, Set({ 8 }));
    // End barline 1 takes column 17, plus the 27 units that the key and time changes need.
    EXPECT_EQ(bar->Header.EndBarlineSpacing[1], Params().SpaceTable(2, 17) + 27);
}

TEST_F(BarFormattingTest, PlaybackDirectivesOfTheBarsElementsAreRemoved)
{
    TScoreElement* trill = Symbol(KindOrnament, 1, 20);
    for (int i = 0; i < 3; ++i)
        bar->Directives.push_back({ trill, trill->Id, 0, {} });
    bar->Directives.push_back({ nullptr, 99999, 0, {} });
    FormatBar(bar, Set({ 31 }));
    ASSERT_EQ(bar->Directives.size(), 1u);
    EXPECT_EQ(bar->Directives[0].ElementId, 99999);
}

TEST_F(BarFormattingTest, RedundantAccidentalsAreRemoved)
{
    // Searches steps 14 to 20 for one on which key 1 gives accidental 1, the F step of the cases.
    int fStep = 0;
    for (int s = 14; s < 21 && !fStep; ++s)
        if (KeyAccidentalForStep(ApplyClefOffset(s, 0), 1) == 1)
            fStep = s;
    ASSERT_NE(fStep, 0);
    // Cell (0, 26) of the space table is read back as the space before a note whose accidental is
    // removed.
    Params().SetSpaceTable(0, 26, 2);
    // Notes on the F step in the key with the accidentals given; with
    // accidentals for the rest of the bar what the bar gives is redundant,
    // with accidentals for one note only what the key gives.
    struct TCase {
        uint8_t RestOfBar;
        uint8_t Key;
        std::vector<int> Accidentals;
        std::vector<int> Kept;
    };
    const TCase cases[] = {
        { 1, 9, { 2, 3, 2 }, { 0, 3, 2 } }, // G major: f sharp, f, f sharp
        { 1, 8, { 2, 2 }, { 2, 0 } }, // C major: f sharp twice
        { 0, 9, { 2, 3, 2 }, { 0, 3, 0 } },
        { 0, 8, { 2, 3, 2 }, { 2, 0, 2 } },
    };
    for (const TCase& c : cases) {
        WorkHeader().AccidentalsRestOfBar = c.RestOfBar;
        bar->Elements.Clear();
        bar->Header.Key = c.Key;
        std::vector<TScoreElement*> notes;
        for (size_t i = 0; i < c.Accidentals.size(); ++i) {
            // The notes are 32 apart, so each one is a separate note of the bar.
            notes.push_back(Note(fStep, 1 + 32.0 * static_cast<double>(i)));
            SetAccidental(notes.back(), c.Accidentals[i]);
        }
        FormatBar(bar, Set({ 32 }));
        std::vector<int> kept;
        for (TScoreElement* n : notes)
            kept.push_back(GetAccidental(n));
        EXPECT_EQ(kept, c.Kept) << "rest of bar " << int(c.RestOfBar) << ", key " << int(c.Key);
        if (c.Kept[0] == 0) {
            EXPECT_EQ(GetSpaceBefore(notes[0]), 2);
        }
    }
}

class ReferenceSymbolsTest : public BarFormattingTest {
protected:
    void SetUp() override
    {
        BarFormattingTest::SetUp();
        // A note with an attached staccato in the fixture's bar, and in bar 2 a reference element
        // at 33 that names the note as its source.
        source = Note(22, 1);
        TScoreElement* dot = Symbol(KindStaccato, 1, 22, 2);
        SetSymbolAttached(dot, true);
        dot->PartnerId = source->Id;
        copyBar = voice->Bars[2];
        TElementPtr ref = NewElement();
        reference = ref.get();
        SetElementKind(reference, 22 + 5);
        SetElementPosition(reference, 33);
        SetReferenceFlag(reference, true);
        SetElementSourceId(reference, source->Id);
        copyBar->Elements.Add(std::move(ref));
    }
    TScoreElement* source = nullptr;
    TScoreElement* reference = nullptr;
    TBar* copyBar = nullptr;
};

TEST_F(ReferenceSymbolsTest, SymbolsComeFromTheSourceOnce)
{
    // Code 33 brings the source's attached symbols into the reference's bar at the reference's
    // position; a second pass adds nothing.
    FormatBar(copyBar, Set({ 33 }));
    ASSERT_EQ(copyBar->Elements.Count(), 2);
    TScoreElement* taken = copyBar->Elements[1];
    EXPECT_EQ(GetElementKind(taken), KindStaccato);
    EXPECT_EQ(GetElementPosition(taken), 33);
    EXPECT_EQ(taken->PartnerId, reference->Id);
    EXPECT_TRUE(IsSymbolAttached(taken));
    EXPECT_TRUE(IsReference(taken));
    FormatBar(copyBar, Set({ 33 }));
    EXPECT_EQ(copyBar->Elements.Count(), 2);
}

TEST_F(ReferenceSymbolsTest, SymbolsGoToTheReferencesOnce)
{
    // Code 34 works outward from the source bar, so the reference's bar is among the bars it may
    // change.
    const std::vector<TBar*> bars = BarsFormattingMayChange(bar, Set({ 34 }));
    EXPECT_EQ(bars, std::vector<TBar*>({ bar, copyBar }));
    FormatBar(bar, Set({ 34 }));
    ASSERT_EQ(copyBar->Elements.Count(), 2);
    EXPECT_EQ(copyBar->Elements[1]->PartnerId, reference->Id);
    FormatBar(bar, Set({ 34 }));
    EXPECT_EQ(copyBar->Elements.Count(), 2);
    // The source bar keeps its note and its staccato.
    EXPECT_EQ(bar->Elements.Count(), 2);
}

TEST_F(BarFormattingTest, BarsFormattingMayChangeNamesTheBarsOfSlurEnds)
{
    Note(15, 1);
    Symbol(KindSlurStart, 1, 15, 2);
    TElementPtr end = NewElement();
    SetElementKind(end.get(), KindSlurEnd);
    SetElementPosition(end.get(), 1);
    voice->Bars[2]->Elements.Add(std::move(end));
    // Codes 3 and 4 may reach the bar holding the slur's end; codes 1 and 8 stay within the bar.
    EXPECT_EQ(BarsFormattingMayChange(bar, Set({ 3 })), std::vector<TBar*>({ bar, voice->Bars[2] }));
    EXPECT_EQ(BarsFormattingMayChange(bar, Set({ 4 })), std::vector<TBar*>({ bar, voice->Bars[2] }));
    EXPECT_EQ(BarsFormattingMayChange(bar, Set({ 1, 8 })), std::vector<TBar*>({ bar }));

    // A bar of no voice is formatted alone.
    TBar loose;
    loose.VoiceIndex = 5;
    EXPECT_EQ(BarsFormattingMayChange(&loose, Set({ 3, 4 })), std::vector<TBar*>({ &loose }));
    FormatBar(&loose, Set(InputCodes));
    // Formatting a loose bar and EmptyBar with every input code must return, and EmptyBar stays
    // empty.
    FormatBar(EmptyBar, Set(InputCodes));
    EXPECT_EQ(EmptyBar->Elements.Count(), 0);
}

TEST_F(BarFormattingTest, TheModelsFormatHookFormatsWithTheGivenSet)
{
    TScoreElement* n = Note(15, 1, 4, 3);
    InstallEditingHooks();
    const TFormatSet set = Set({ 1 });
    // The hook takes the set's stored bytes, and the step-15 up stem gets 7. A null set pointer is
    // passed next; the test only requires that call to return.
    EditingHooks().FormatBar(bar, set.Stored.data());
    EXPECT_EQ(GetStemLength(n), 7);
    EditingHooks().FormatBar(bar, nullptr);
}

} // namespace
} // namespace mvd
