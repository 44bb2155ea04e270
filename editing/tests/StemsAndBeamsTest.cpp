/*
 * Checks stem and beam formatting on the test bar and voice of FormatTest. Each test clears the
 * bar or sets parameters through Params(), builds notes, rests and symbols, then calls one
 * formatting entry point. That is either FormatBar with a set of codes, or a single pass such as
 * FormatStemDirections, ApplyBeamGrouping or BuildBeamGroups. The results are read back as stem
 * lengths, which are positive for stems down and negative for stems up, as beam states and as
 * symbol extents. The randomized test holds BuildBeamGroups to an independent walk over the whole
 * bar.
 */
#include "FormatTestSupport.h"

#include "BarFormatting.h"
#include "DefaultParameterSet.h"
#include "StemsAndBeams.h"

#include <algorithm>
#include <random>

namespace mvd {
namespace {

using namespace test;

// Adds nothing to FormatTest; the tests use its bar, voice and its Note and Symbol helpers.
class StemsAndBeamsTest : public FormatTest {};

// One bar per case: the metre, the row of the beam group table written for the metre's class, the
// notes to place, the beam states expected after FormatBar with Codes, and those codes.
struct TBeamCase {
    const char* Name;
    int Numerator;
    int Denominator;
    int Class;
    // Written field by field to SetBeamGroupTable under Class before the notes are placed.
    std::array<int, 4> Table; // type, g1, g2, g3
    std::vector<double> Positions;
    // Note values as passed to Note: 4 for a quarter, 5 for an eighth and 6 for a sixteenth, with
    // eighths 16 units apart.
    std::vector<int> Values;  // -1: an eighth rest
    // Expected states: 1 for a flag alone, 2 opening a beam, 3 inside it, 4 closing it, and 0 for
    // a rest.
    std::vector<int> Expected;
    std::vector<int> Codes;
};

TEST_F(StemsAndBeamsTest, EighthsAreBeamedByTheMetre)
{
    const std::vector<TBeamCase> cases = {
        { "6/8 in groups 3+3", 6, 8, 10, { 7, 3, 3, 0 }, { 1, 17, 33, 49, 65, 81 }, { 5, 5, 5, 5, 5, 5 },
          { 2, 3, 4, 2, 3, 4 }, { 11 } },
        { "4/4 in groups 2+2", 4, 4, 5, { 7, 2, 2, 0 }, { 1, 17, 33, 49, 65, 81, 97, 113 },
          { 5, 5, 5, 5, 5, 5, 5, 5 }, { 2, 3, 3, 4, 2, 3, 3, 4 }, { 11 } },
        { "3/4 in one group of 3", 3, 4, 6, { 7, 3, 0, 0 }, { 1, 17, 33, 49, 65, 81 }, { 5, 5, 5, 5, 5, 5 },
          { 2, 3, 3, 3, 3, 4 }, { 11 } },
        { "2/4 by beats", 2, 4, 7, { 2, 0, 0, 0 }, { 1, 17, 33, 49 }, { 5, 5, 5, 5 }, { 2, 4, 2, 4 }, { 11 } },
        { "an eighth between quarters keeps its flag", 4, 4, 5, { 2, 0, 0, 0 }, { 1, 33, 49 }, { 4, 5, 4 },
          { 1, 1, 1 }, { 11 } },
        { "a rest breaks the beam under code 11", 2, 4, 7, { 6, 0, 0, 0 }, { 1, 17, 33, 49 }, { 5, 5, -1, 5 },
          { 2, 4, 0, 1 }, { 11 } },
        { "a rest does not break it under code 15", 2, 4, 7, { 6, 0, 0, 0 }, { 1, 17, 33, 49 }, { 5, 5, -1, 5 },
          { 2, 3, 0, 4 }, { 15 } },
        // A layer that skips the start of a group (an imported voice's
        // gap) begins a new beam after the gap.
        { "a gap over the beat ends the group", 2, 4, 7, { 2, 0, 0, 0 }, { 1, 9, 17, 41 }, { 6, 6, 6, 5 },
          { 2, 3, 4, 1 }, { 11 } },
        { "a gap over a group of 3+3 ends it", 6, 8, 10, { 7, 3, 3, 0 }, { 1, 17, 65, 81 }, { 5, 5, 5, 5 },
          { 2, 4, 2, 4 }, { 11 } },
    };
    for (const TBeamCase& c : cases) {
        SCOPED_TRACE(c.Name);
        bar->Elements.Clear();
        bar->Header.Numerator = static_cast<uint8_t>(c.Numerator);
        bar->Header.Denominator = static_cast<uint8_t>(c.Denominator);
        // The table is written for this case's class, so a row left by an earlier case cannot leak
        // in.
        for (int f = 0; f < 4; ++f)
            Params().SetBeamGroupTable(c.Class, f, static_cast<uint8_t>(c.Table[static_cast<size_t>(f)]));
        for (size_t i = 0; i < c.Positions.size(); ++i) {
            if (c.Values[i] < 0) {
                // The rest is added with value 5 and no beam state set.
                AddElement(bar, KindRest, c.Positions[i], 5);
                continue;
            }
            // Every note starts in state 1, so only the formatter forms the beams.
            SetBeamState(Note(25, c.Positions[i], c.Values[i]), 1);
        }
        FormatBar(bar, Set(c.Codes));
        EXPECT_EQ(BeamStates(bar), c.Expected);
    }
}

// NominalLength 65 makes a pickup of two quarters, and the class 5 table groups three beats and
// then one. With code 24 the pickup is read as beats 3 and 4 of a full bar, so the eighths at 1
// and 17 close the three-beat group and those at 33 and 49 form the last beat: 2,4,2,4. Without
// code 24 the pickup starts at beat 1, and all four eighths fall in the first group: 2,3,3,4.
TEST_F(StemsAndBeamsTest, APickupIsBeamedLikeTheEndOfAFullBarUnderCode24)
{
    for (const bool pickupCode : { true, false }) {
        bar->Elements.Clear();
        bar->Header.Incomplete = 1;
        bar->Header.NominalLength = 65; // two quarters: offset 64
        Params().SetBeamGroupTable(5, 0, 7);
        Params().SetBeamGroupTable(5, 1, 3);
        Params().SetBeamGroupTable(5, 2, 1);
        for (double position : { 1.0, 17.0, 33.0, 49.0 })
            SetBeamState(Note(22, position, 5), 1);
        FormatBar(bar, pickupCode ? Set({ 11, 24 }) : Set({ 11 }));
        EXPECT_EQ(BeamStates(bar), pickupCode ? std::vector<int>({ 2, 4, 2, 4 }) : std::vector<int>({ 2, 3, 3, 4 }));
    }
}

// A note shorter than its neighbours in a group takes a variant state. A sixteenth between eighths
// turns 3 into 7, or into 8 after a dotted first note. A closing sixteenth turns 4 into 6, and an
// opening one turns 2 into 5.
TEST_F(StemsAndBeamsTest, ShorterNotesInsideAGroupTakeTheirVariants)
{
    struct TCase {
        bool DottedFirst;
        std::vector<int> Values;
        std::vector<int> States;
        std::vector<int> Expected;
    };
    const std::vector<TCase> cases = {
        { false, { 5, 6, 5 }, { 2, 3, 4 }, { 2, 7, 4 } },
        { true, { 5, 6, 5 }, { 2, 3, 4 }, { 2, 8, 4 } },
        { false, { 5, 6 }, { 2, 4 }, { 2, 6 } },
        { false, { 6, 5 }, { 2, 4 }, { 5, 4 } },
    };
    for (const TCase& c : cases) {
        bar->Elements.Clear();
        for (size_t i = 0; i < c.Values.size(); ++i) {
            TScoreElement* n = Note(22, 1 + 16.0 * static_cast<double>(i), c.Values[i]);
            SetBeamState(n, c.States[i]);
            if (i == 0 && c.DottedFirst)
                SetDots(n, 1);
        }
        // The grouping pass alone, over element indices 0 to Count-1, without FormatBar.
        ApplyBeamGrouping(bar, 0, bar->Elements.Count() - 1);
        EXPECT_EQ(BeamStates(bar), c.Expected);
    }
}

// A quarter at index 0 in state 1, then an eighth group at indices 1 to 3 in states 2, 3 and 4.
// Arguments are the element index, the layer and the direction. Looking back from the opener or
// ahead from the closer gives the group's boundary codes. Looking back from the lone quarter gives
// NeighbourBoundaryB, and layer 1, which has no notes, gives NeighbourNone.
TEST_F(StemsAndBeamsTest, NeighboursInAGroupAndItsBoundaries)
{
    TScoreElement* q = Note(22, 1, 4);
    SetBeamState(q, 1);
    SetBeamState(Note(22, 33, 5), 2);
    SetBeamState(Note(22, 49, 5), 3);
    SetBeamState(Note(22, 57, 5), 4);
    EXPECT_EQ(NeighbourNoteInLayer(bar, 1, 0, -1), NeighbourOpensGroup);
    EXPECT_EQ(NeighbourNoteInLayer(bar, 1, 0, +1), 2);
    EXPECT_EQ(NeighbourNoteInLayer(bar, 2, 0, -1), 1);
    EXPECT_EQ(NeighbourNoteInLayer(bar, 3, 0, +1), NeighbourClosesGroup);
    EXPECT_EQ(NeighbourNoteInLayer(bar, 0, 0, -1), NeighbourBoundaryB);
    EXPECT_EQ(NeighbourNoteInLayer(bar, 3, 1, +1), NeighbourNone);
}

// Half-note metres get a beat of 64, quarter metres 32 and eighth metres 16. A 5/8 with flags 1 is
// classed like 4/4, with beat 32 and class 5. Both 0/0 and 12/8 fall into class 14.
TEST_F(StemsAndBeamsTest, MetreClassesAndBeats)
{
    struct TCase {
        int Numerator, Denominator, Flags, Beat, Class;
    };
    const TCase cases[] = {
        { 4, 2, 0, 64, 0 }, { 2, 2, 0, 64, 2 }, { 3, 4, 2, 64, 2 }, { 4, 4, 0, 32, 5 }, { 5, 8, 1, 32, 5 },
        { 2, 4, 0, 32, 7 }, { 6, 8, 0, 16, 10 }, { 3, 8, 0x80, 16, 13 }, { 0, 0, 0, 16, 14 }, { 12, 8, 0, 16, 14 },
    };
    for (const TCase& c : cases) {
        const TMeterGrouping g = BeamGroupingForMeter(c.Numerator, c.Denominator, c.Flags);
        EXPECT_EQ(g.Beat, c.Beat) << c.Numerator << "/" << c.Denominator;
        EXPECT_EQ(g.Class, c.Class) << c.Numerator << "/" << c.Denominator;
    }
}

// A single note above the middle line stems down and one below stems up. In a chord the outer note
// further from the middle decides: in 15, 20, 27, step 27 lies 7 above 20 and step 15 only 5
// below, so the stems go down.
TEST_F(StemsAndBeamsTest, AutomaticStemsFollowTheReferenceStep)
{
    struct TCase {
        std::vector<int> Steps;
        double Expected;
    };
    const std::vector<TCase> cases = {
        { { 25 }, 7 },          // above the middle line: down
        { { 15 }, -7 },         // below: up
        { { 15, 20, 27 }, 7 },  // the outer note above is further away
        { { 13, 20, 25 }, -7 },
    };
    for (const TCase& c : cases) {
        bar->Elements.Clear();
        for (int step : c.Steps)
            Note(step, 1, 4, 7);
        // Targeting element 0 sets the stem of every note in the chord at its position, as the
        // loop over all elements checks.
        FormatStemDirections(bar, 0, 0);
        for (const auto& e : bar->Elements)
            EXPECT_EQ(GetStemLength(e.get()), c.Expected) << c.Steps.size() << " notes from " << c.Steps[0];
    }
}

// Rests and symbols have no stem: as targets of a whole-bar call they leave
// the notes at their position, and a rest keeps its place.
TEST_F(StemsAndBeamsTest, AWholeBarCallSetsTheStemsOfNotesOnly)
{
    // The note is given -7 so that turning it down to 7 is visible.
    TScoreElement* note = Note(25, 1, 4, -7);
    Symbol(KindFermata, 1, 25);
    TScoreElement* rest = AddElement(bar, KindRest, 33);
    SetStemLength(rest, 4);
    // Layer 7 has no stem rule, so the automatic call leaves its -5.
    TScoreElement* high = Note(25, 49, 4, -5, 7); // a layer without a rule
    FormatStemDirections(bar, -1, 0);
    EXPECT_EQ(GetStemLength(note), 7);
    EXPECT_EQ(GetStemLength(rest), 4);
    EXPECT_EQ(GetStemLength(high), -5);
    // With 1 as third argument the layer-7 stem goes from -5 to 5: the sign turns and the length
    // is kept.
    FormatStemDirections(bar, -1, 1);
    EXPECT_EQ(GetStemLength(high), 5);
    FormatStemDirections(bar, 0, -6); // a length of its own
    EXPECT_EQ(GetStemLength(note), -6);
}

TEST_F(StemsAndBeamsTest, LayersDecideTheStemsWhenTheyAreSoundingTogether)
{
    // Layer 0 is given step 15 and layer 1 step 25; alone, these would stem down and up
    // respectively. Sounding together under these parameters, the upper layer stems up and the
    // lower down instead.
    Params().SetStemReferenceSteps(1, 0);
    Params().SetStemUpMasks(1, 0x01);
    TScoreElement* upper = Note(15, 1, 4, 7, 0);
    TScoreElement* lower = Note(25, 1, 4, -7, 1);
    FormatStemDirections(bar, -1, 0);
    EXPECT_LT(GetStemLength(upper), 0);
    EXPECT_GT(GetStemLength(lower), 0);

    // Cue layers follow their own entries.
    bar->Elements.Clear();
    // Cue layers 4 and 5 take their own reference entries. Here the layer-4 note at 25 stems up
    // and the layer-5 note at 15 stems down, each opposite to the single-note rule.
    Params().SetStemReferenceSteps(4, 1);
    Params().SetStemReferenceSteps(5, 0);
    TScoreElement* cue4 = Note(25, 1, 4, 7, 4);
    TScoreElement* cue5 = Note(15, 33, 4, -7, 5);
    FormatStemDirections(bar, -1, 0);
    EXPECT_EQ(GetStemLength(cue4), -7);
    EXPECT_EQ(GetStemLength(cue5), 7);
}

TEST_F(StemsAndBeamsTest, MarksOfASingleNoteTurnWithItsStem)
{
    TScoreElement* note = Note(15, 1, 4, 7);
    TScoreElement* close = Symbol(KindStaccato, 1, 15, 0.5);
    TScoreElement* far = Symbol(KindAccent, 1, 15, 2);
    TScoreElement* slur = Symbol(KindSlurStart, 1, 15, 2);
    SetSymbolWordB(slur, 30);
    // The end lies two bars later; the bar between holds nothing.
    TBar* third = voice->Bars[2];
    TElementPtr endPtr = NewElement();
    TScoreElement* end = endPtr.get();
    SetElementKind(end, KindSlurEnd);
    SetElementPosition(end, 1);
    SetSymbolExtent(end, 2);
    third->Elements.Add(std::move(endPtr));

    FormatStemDirections(bar, 0, 0);
    EXPECT_EQ(GetStemLength(note), -7);
    EXPECT_EQ(GetSymbolExtent(close), -0.5);
    EXPECT_EQ(GetSymbolExtent(far), 2);
    EXPECT_EQ(GetSymbolExtent(slur), -2);
    EXPECT_EQ(GetSymbolWordB(slur), -30);
    EXPECT_EQ(GetSymbolExtent(end), -2);

    // A bar that opens a section ends the search for the end.
    voice->Bars[1]->Header.SectionFlags = 1;
    // The call turns the slur back to 2. Bar 1 now opens a section, so the search for the end
    // stops there and the end keeps -2.
    FormatStemDirections(bar, 0, 1);
    EXPECT_EQ(GetSymbolExtent(slur), 2);
    EXPECT_EQ(GetSymbolExtent(end), -2);
}

// A locked slur keeps its side, both ends of it, whichever stem turns.
TEST_F(StemsAndBeamsTest, ALockedSlurKeepsItsSideWhenItsStemsTurn)
{
    TScoreElement* first = Note(15, 1, 4, 7);
    TScoreElement* slur = Symbol(KindSlurStart, 1, 15, -2);
    TScoreElement* last = Note(15, 33, 4, 7);
    TScoreElement* end = Symbol(KindSlurEnd, 33, 15, -2);
    SetSlurLocked(slur, true);
    SetSlurLocked(end, true);
    SetSymbolWordB(slur, -30);
    FormatStemDirections(bar, -1, 0);
    EXPECT_EQ(GetStemLength(first), -7);
    EXPECT_EQ(GetStemLength(last), -7);
    EXPECT_EQ(GetSymbolExtent(slur), -2);
    EXPECT_EQ(GetSymbolWordB(slur), -30);
    EXPECT_EQ(GetSymbolExtent(end), -2);
}

TEST_F(StemsAndBeamsTest, BeamSlopeValues)
{
    // The sign of the third argument carries to the result. Moving the first two arguments from 20
    // and 0 to 21 and 1 lowers 3.875 to 3.375, and 21 and 0 with a zero slope still give 0.875.
    EXPECT_DOUBLE_EQ(BeamSlopeValue(20, 0, 3.6), 3.875);
    EXPECT_DOUBLE_EQ(BeamSlopeValue(20, 0, -3.6), -3.875);
    EXPECT_DOUBLE_EQ(BeamSlopeValue(21, 1, 3.6), 3.375);
    EXPECT_DOUBLE_EQ(BeamSlopeValue(21, 0, 0), 0.875);
}

// Builds one beamed group of eighths 16 units apart, states 2, 3 and so on up to 4, each with the
// same stem.
class BeamSlopesTest : public StemsAndBeamsTest {
protected:
    std::vector<TScoreElement*> Group(std::vector<int> steps, double stem)
    {
        std::vector<TScoreElement*> notes;
        for (size_t i = 0; i < steps.size(); ++i) {
            TScoreElement* n = Note(steps[i], 1 + 16.0 * static_cast<double>(i), 5, stem);
            SetBeamState(n, i == 0 ? 2 : (i + 1 == steps.size() ? 4 : 3));
            notes.push_back(n);
        }
        return notes;
    }
    // The step where the stem ends, since positive lengths point down. A note at 28 whose tip
    // reaches 20 has a stem of 8.
    static double Tip(TScoreElement* n) { return GetPitchStep(n) - GetStemLength(n); }
};

// Four equal notes keep a level beam: end tips equal and the inner stem unchanged at -7.
TEST_F(BeamSlopesTest, RepeatedNotesGetALevelBeam)
{
    const auto notes = Group({ 15, 15, 15, 15 }, -7);
    FormatBar(bar, Set({ 6 }));
    EXPECT_EQ(Tip(notes.front()), Tip(notes.back()));
    EXPECT_EQ(GetStemLength(notes[1]), -7);
}

// Notes far above the staff get stems long enough for both end tips to reach step 20. For the
// first note at 28 that is 8, for the last at 31 it is 11, while the inner stems keep 7.
TEST_F(BeamSlopesTest, AGroupFarAboveTheStaffReachesTheMiddleLineLevel)
{
    const auto notes = Group({ 28, 30, 29, 31 }, 7);
    FormatBar(bar, Set({ 6 }));
    EXPECT_EQ(Tip(notes.front()), 20);
    EXPECT_EQ(Tip(notes.back()), 20);
    EXPECT_EQ(GetStemLength(notes[1]), 7);
    EXPECT_EQ(GetStemLength(notes[2]), 7);
}

// Under code 7 the rising notes get a rising beam whose lowest end tip is still at least step 20.
// Code 19 then levels it.
TEST_F(BeamSlopesTest, ARisingGroupGetsARisingBeamReachingTheMiddleLine)
{
    const auto notes = Group({ 14, 16, 18, 21 }, -7);
    FormatBar(bar, Set({ 7 }));
    EXPECT_LT(Tip(notes.front()), Tip(notes.back()));
    EXPECT_GE(Tip(notes.front()), 20);
    EXPECT_EQ(GetStemLength(notes[1]), -7);
    // Level beams under code 19.
    FormatBar(bar, Set({ 19 }));
    EXPECT_EQ(Tip(notes.front()), Tip(notes.back()));
}

// The built-in parameter set turns stems at the middle line: single notes
// above it and groups lying mostly above it point down; where two layers
// sound, the first stems up and the second down.
TEST_F(StemsAndBeamsTest, TheBuiltInSetTurnsStemsAtTheMiddleLine)
{
    // The built-in parameter set, formatted with its set number 2.
    CurrentWork().ParameterSet = DefaultParameterSet();
    const TFormatSet entry = FormatSetByNumber(Params(), 2);
    // Every step up to 20 stems up alone, and every step from 21 stems down.
    for (int step = 14; step <= 27; ++step) {
        bar->Elements.Clear();
        TScoreElement* n = Note(step, 1, 4, 0);
        FormatBar(bar, entry);
        EXPECT_EQ(GetStemLength(n) < 0, step <= 20) << "step " << step;
    }
    struct TGroup {
        const char* Name;
        int First, Second;
        bool Up;
    };
    // Taking step 20 as the divide, 16 and 23 lie 4 below and 3 above, so the group stems up. For
    // 18 and 23 the distances are 2 below and 3 above, so it stems down.
    for (const TGroup& g : { TGroup { "below", 14, 17, true }, { "across, mostly below", 16, 23, true },
             { "across, mostly above", 18, 23, false }, { "above", 22, 25, false } }) {
        bar->Elements.Clear();
        TScoreElement* first = Note(g.First, 1, 5, 0);
        TScoreElement* second = Note(g.Second, 17, 5, 0);
        SetBeamState(first, 1);
        SetBeamState(second, 1);
        FormatBar(bar, entry);
        EXPECT_EQ(BeamStates(bar), (std::vector<int> { 2, 4 })) << g.Name;
        EXPECT_EQ(GetStemLength(first) < 0, g.Up) << g.Name;
        EXPECT_EQ(GetStemLength(second) < 0, g.Up) << g.Name;
    }
    bar->Elements.Clear();
    // Two layers at one position keep the two-voice rule even against the pitch: layer 0 at 14
    // stems up, as it would alone, and layer 1 at 24 stems down, as it would alone.
    TScoreElement* upper = Note(14, 1, 4, 0, 0);
    TScoreElement* lower = Note(24, 1, 4, 0, 1);
    FormatBar(bar, entry);
    EXPECT_LT(GetStemLength(upper), 0);
    EXPECT_GT(GetStemLength(lower), 0);
}

// A layer sounding alone, while the others are silent or hidden, takes the
// stems of a single voice: a low second voice stems up, not down through
// the ledger lines below it. A visible rest of the first layer keeps the
// two-voice rule.
TEST_F(StemsAndBeamsTest, ALayerSoundingAloneStemsAsASingleVoice)
{
    CurrentWork().ParameterSet = DefaultParameterSet();
    const TFormatSet entry = FormatSetByNumber(Params(), 2);
    enum class TFirst { Silent, HiddenRest, Rest };
    struct TCase {
        const char* Name;
        std::vector<int> Steps; // of the second layer; two are beamed eighths
        TFirst First;
        bool Up;
    };
    const std::vector<TCase> cases = {
        { "low half, first layer silent", { 8 }, TFirst::Silent, true },
        { "high half, first layer silent", { 25 }, TFirst::Silent, false },
        { "low half under a hidden rest", { 8 }, TFirst::HiddenRest, true },
        { "low half under a rest", { 8 }, TFirst::Rest, false },
        { "low eighths, first layer silent", { 10, 12 }, TFirst::Silent, true },
        { "low eighths under a rest", { 10, 12 }, TFirst::Rest, false },
    };
    for (const TCase& k : cases) {
        bar->Elements.Clear();
        if (k.First != TFirst::Silent) {
            // A half-note-length rest (value 3) on the first layer at the notes' position. When
            // hidden, it counts as silence.
            TScoreElement* rest = AddElement(bar, KindRest, 1, 3);
            SetInvisible(rest, k.First == TFirst::HiddenRest);
        }
        std::vector<TScoreElement*> notes;
        for (size_t i = 0; i < k.Steps.size(); ++i) {
            // Two steps become beamed eighths 16 apart; a single step becomes a half (value 3).
            const bool beamed = k.Steps.size() > 1;
            notes.push_back(Note(k.Steps[i], 1 + 16.0 * static_cast<double>(i), beamed ? 5 : 3, 0, 1));
            SetBeamState(notes.back(), 1);
        }
        FormatBar(bar, entry);
        for (TScoreElement* n : notes)
            EXPECT_EQ(GetStemLength(n) < 0, k.Up) << k.Name;
    }
}

// Where the other layer rests, the two layers keep the stems of two voices:
// the upper layer's notes stem up and the lower one's down wherever they
// stand, also under a whole-bar rest of a bar longer than a whole note,
// which rests to the bar's end. Only a silent layer leaves the other one a
// single voice.
TEST_F(StemsAndBeamsTest, ALayerBesideRestsKeepsTheStemsOfItsVoice)
{
    CurrentWork().ParameterSet = DefaultParameterSet();
    const TFormatSet entry = FormatSetByNumber(Params(), 2);
    enum class TOther { Silent, Rests, WholeBarRest };
    struct TCase {
        const char* Name;
        int Numerator;
        int Layer;              // of the notes; the other layer is the other of 0 and 1
        std::vector<int> Steps; // beamed eighths at the third half note
        TOther Other;
        bool Up;
    };
    const std::vector<TCase> cases = {
        { "high upper pair, lower layer silent", 4, 0, { 25, 24 }, TOther::Silent, false },
        { "high upper pair over rests", 4, 0, { 25, 24 }, TOther::Rests, true },
        { "high upper pair over a whole-bar rest in 6/4", 6, 0, { 25, 24 }, TOther::WholeBarRest, true },
        { "high upper half over a whole-bar rest in 6/4", 6, 0, { 25 }, TOther::WholeBarRest, true },
        { "low lower pair under rests", 4, 1, { 12, 13 }, TOther::Rests, false },
        { "low lower pair under a whole-bar rest in 6/4", 6, 1, { 12, 13 }, TOther::WholeBarRest, false },
        { "low lower pair, upper layer silent", 6, 1, { 12, 13 }, TOther::Silent, true },
    };
    for (const TCase& k : cases) {
        SCOPED_TRACE(k.Name);
        bar->Elements.Clear();
        bar->Header.Numerator = static_cast<uint8_t>(k.Numerator);
        bar->Header.Denominator = 4;
        // A quarter is 32 units, so 4/4 gives 129 and 6/4 gives 193.
        bar->Header.NominalLength = static_cast<uint16_t>(k.Numerator * 32 + 1);
        const int other = 1 - k.Layer;
        // Two half rests at 1 and 65 cover a 4/4 bar. The whole-bar rest has value 2, shorter than
        // a 6/4 bar, yet it is taken to rest to the bar's end.
        if (k.Other == TOther::Rests) {
            SetElementLayer(AddElement(bar, KindRest, 1, 3), other);
            SetElementLayer(AddElement(bar, KindRest, 65, 3), other);
        } else if (k.Other == TOther::WholeBarRest) {
            SetElementLayer(AddElement(bar, KindRest, 1, 2), other);
        }
        // The layer's own notes before the pair fill the bar up to it.
        SetElementLayer(AddElement(bar, KindRest, 1, k.Numerator == 6 ? 2 : 3), k.Layer);
        std::vector<TScoreElement*> notes;
        const double start = k.Numerator == 6 ? 129 : 65;
        for (size_t i = 0; i < k.Steps.size(); ++i) {
            const bool beamed = k.Steps.size() > 1;
            notes.push_back(Note(k.Steps[i], start + 16.0 * static_cast<double>(i), beamed ? 5 : 3, 0, k.Layer));
            SetBeamState(notes.back(), 1);
        }
        FormatBar(bar, entry);
        for (TScoreElement* n : notes)
            EXPECT_EQ(GetStemLength(n) < 0, k.Up);
    }
}

// A grace note at the position of the first note of a beamed group forms
// a chord of its own: the main notes keep their beams and stems however
// the grace note is formatted.
TEST_F(StemsAndBeamsTest, AGraceNoteLeavesTheMainNotesBeamsAndStemsAlone)
{
    CurrentWork().ParameterSet = DefaultParameterSet();
    const TFormatSet entry = FormatSetByNumber(Params(), 2);
    // A 2/4 bar of 64 units.
    bar->Header.Numerator = 2;
    bar->Header.NominalLength = 65;
    // A cue-size eighth in state 1 at position 1, the same position as the first sixteenth.
    TScoreElement* grace = Note(20, 1, 5, 0); // h one-line
    SetCueSize(grace, true);
    SetBeamState(grace, 1);
    std::vector<TScoreElement*> sixteenths;
    for (int i = 0; i < 4; ++i) { // c two-line to f two-line
        // Four sixteenths 8 apart, at steps 21 to 24, all starting in state 1.
        sixteenths.push_back(Note(21 + i, 1 + 8.0 * i, 6, 0));
        SetBeamState(sixteenths.back(), 1);
    }
    const auto mainNotes = [&] {
        std::vector<std::pair<int, bool>> states;
        for (TScoreElement* n : sixteenths)
            states.emplace_back(GetBeamState(n), GetStemLength(n) < 0);
        return states;
    };
    // One beam 2,3,3,4 with stems down, checked after every call in the sequence below.
    const std::vector<std::pair<int, bool>> expected = { { 2, false }, { 3, false }, { 3, false }, { 4, false } };
    FormatBar(bar, entry);
    EXPECT_EQ(mainNotes(), expected);
    // Target 0 is the grace note, which shares position 1 with the first sixteenth.
    FormatStemDirections(bar, 0, 0);
    EXPECT_EQ(mainNotes(), expected);
    FormatStemDirections(bar, -1, 0);
    EXPECT_EQ(mainNotes(), expected);
    FormatBar(bar, entry);
    EXPECT_EQ(mainNotes(), expected);
}

TEST_F(StemsAndBeamsTest, AVoiceWithoutBeamsKeepsItsStemsAndGetsNoBeams)
{
    // Under this notation kind, codes 1, 2, 11 and 6 change neither stem 3 nor state 1, even with
    // a beam table set for class 5.
    voice->Header.NotationKind = 4;
    Params().SetBeamGroupTable(5, 0, 2);
    std::vector<TScoreElement*> notes;
    for (double position : { 1.0, 17.0, 33.0, 49.0 }) {
        notes.push_back(Note(30, position, 5, 3));
        SetBeamState(notes.back(), 1);
    }
    FormatBar(bar, Set({ 1, 2, 11, 6 }));
    for (TScoreElement* n : notes) {
        EXPECT_EQ(GetStemLength(n), 3);
        EXPECT_EQ(GetBeamState(n), 1);
    }
}

TEST_F(StemsAndBeamsTest, BeamGroupsTakeTheirMembersWhateverTheOrderOfTheBar)
{
    // Random bars of two layers, with rests and slurs between the notes, in
    // position order or shuffled; every group is held to a walk over the
    // whole bar: the notes of the opener's layer from its position on, up
    // to the position of the last closing note met.
    const double positions[] = { 1, 1.05, 1.1, 17, 33, 33.08, 49, 65 };
    // States 1 and 15 lie outside 0 and 2 to 14, so the reference walk keeps them out of every
    // group.
    const int states[] = { 0, 1, 2, 3, 4, 5, 6, 13, 14, 15 };
    // A fixed seed, so every run draws the same 300 bars.
    std::mt19937 random(72);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    auto opens = [](int state) { return state == 2 || state == 5 || state == 13; };
    auto closes = [](int state) { return state == 4 || state == 6 || state == 14; };
    // Positions within 0.1 of each other count as one, so 1.05 is not before 1, and 33.08 joins
    // 33.
    auto clearlyBefore = [](double a, double b) { return a < b && std::fabs(a - b) >= 0.1; };
    for (int round = 0; round < 300; ++round) {
        bar->Elements.Clear();
        const int count = 1 + pick(20);
        std::vector<double> at;
        for (int k = 0; k < count; ++k)
            at.push_back(positions[pick(8)]);
        // Even rounds place the elements in position order, odd rounds in draw order.
        if (round % 2 == 0)
            std::sort(at.begin(), at.end());
        for (const double p : at) {
            const int what = pick(8);
            // One draw in eight gives a rest, one a slur start at step 20, and the rest notes at
            // steps 10 to 29.
            TScoreElement* e = what == 0 ? AddElement(bar, KindRest, p) : what == 1 ? Symbol(KindSlurStart, p, 20) : Note(10 + pick(20), p);
            SetElementLayer(e, pick(2));
            SetBeamState(e, states[pick(10)]);
        }

        std::vector<TBeamGroup> expected;
        const TElementList& elements = bar->Elements;
        // Reference groups: for each opening note in index order, every element of the bar is
        // scanned. A member is a note of the opener's layer, not clearly before it, in state 0 or
        // 2 to 14, and not clearly after the last closing note met so far. The opener itself, and
        // any later opener, is a member too. Each closer met moves LastNote to itself.
        for (int i = 0; i < count; ++i) {
            if (!IsNoteKind(GetElementKind(elements[i])) || !opens(GetBeamState(elements[i])))
                continue;
            TBeamGroup g;
            g.FirstNote = g.LastNote = i;
            const double start = GetElementPosition(elements[i]);
            for (int j = 0; j < count; ++j) {
                TScoreElement* o = elements[j];
                const int state = GetBeamState(o);
                const double p = GetElementPosition(o);
                if (!IsNoteKind(GetElementKind(o)) || GetElementLayer(o) != GetElementLayer(elements[i])
                    || clearlyBefore(p, start) || (state != 0 && (state < 2 || state > 14))
                    || (g.LastNote != i && clearlyBefore(GetElementPosition(elements[g.LastNote]), p)))
                    continue;
                g.Members.push_back(j);
                if (closes(state))
                    g.LastNote = j;
            }
            expected.push_back(g);
        }

        // BuildBeamGroups must yield the same groups in the same order, one per opener in index
        // order, with the same members.
        const std::vector<TBeamGroup> groups = BuildBeamGroups(bar);
        ASSERT_EQ(groups.size(), expected.size()) << "round " << round;
        for (size_t k = 0; k < groups.size(); ++k) {
            EXPECT_EQ(groups[k].FirstNote, expected[k].FirstNote) << "round " << round;
            EXPECT_EQ(groups[k].LastNote, expected[k].LastNote) << "round " << round;
            ASSERT_EQ(groups[k].Members, expected[k].Members) << "round " << round << ", group " << k;
        }
    }
}

} // namespace
} // namespace mvd
