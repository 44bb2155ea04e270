// The widget-free rules of the element dialogs: tuplet lists and offers,
// beam buttons, pitch letters, chord codes and the chord-diagram grid.
#include "ElementDialogRules.h"

#include <gtest/gtest.h>

#include <vector>

namespace mvd {
namespace {

// Each row pairs a tuplet number and base with the note entry and rest entry they must give. The
// rest entry is looked up by number alone, so 3/2 and 3/4 share rest entry 2, while only the note
// entry for 3/4 falls to TupletSpecialIndex. Number 10 gets the special entry for rests too, while
// 0, 11 and 255 get -1.
TEST(TupletRulesTest, NoteAndRestEntries)
{
    struct Case {
        int number, base, note, rest;
    };
    const std::vector<Case> cases {
        { 1, 0, 0, 0 }, { 0, 0, 0, -1 }, { 3, 2, 2, 2 }, { 3, 4, TupletSpecialIndex, 2 }, { 2, 3, 1, 1 },
        { 9, 8, 8, 8 }, { 5, 6, TupletSpecialIndex, 4 }, { 10, 8, TupletSpecialIndex, TupletSpecialIndex },
        { 11, 8, TupletSpecialIndex, -1 }, { 255, 255, TupletSpecialIndex, -1 },
    };
    for (const Case& c : cases) {
        // The message names the failing pair as number/base.
        EXPECT_EQ(TupletIndexForNote(c.number, c.base), c.note) << c.number << "/" << c.base;
        EXPECT_EQ(TupletIndexForRest(c.number), c.rest) << c.number;
    }
    // The chooser's text and key are fixed for entry 2, and the special entry's key is 1.
    EXPECT_STREQ(TupletChooserText(2), "Triole (3 statt 2)");
    EXPECT_EQ(TupletChooserKey(2), 3002);
    EXPECT_EQ(TupletChooserKey(TupletSpecialIndex), 1);
}

// The offer rule, derived independently: m is offered when it is a tuplet
// base of the power-of-two or the three-times-power-of-two family next to
// n, and n is not itself of that family.
std::vector<int> DerivedOffer(int n)
{
    // Any number of 2 or less, negative ones included, is offered only 3.
    if (n <= 2)
        return { 3 };
    std::vector<int> offer;
    // For each family, top doubles from 2 or from 3 until it reaches n. Landing exactly on n means
    // n is of that family, which then offers nothing; otherwise the two bases around n are
    // offered. Example n = 6: the 2-family stops at 8 and offers 4 and 8, while the 3-family hits
    // 6 exactly and offers nothing.
    for (int first : { 2, 3 }) {
        int top = first;
        while (top < n)
            top *= 2;
        if (top != n) {
            offer.push_back(top / 2);
            offer.push_back(top);
        }
    }
    return offer;
}

TEST(TupletRulesTest, OfferedBasesFollowTheRuleForEveryNumber)
{
    // Hand-made rows, e.g. 50: the 2-family stops at 64 and offers 32 and 64, the 3-family stops
    // at 96 and offers 48 and 96.
    const std::vector<std::pair<int, std::vector<int>>> rows {
        { 2, { 3 } }, { 3, { 2, 4 } }, { 4, { 3, 6 } }, { 5, { 4, 8, 3, 6 } }, { 6, { 4, 8 } }, { 7, { 4, 8, 6, 12 } },
        { 8, { 6, 12 } }, { 9, { 8, 16, 6, 12 } }, { 12, { 8, 16 } }, { 16, { 12, 24 } }, { 50, { 32, 64, 48, 96 } },
    };
    // OfferedTupletBases may carry zeros, so only the nonzero bases are compared, in their order.
    auto shown = [](int n) {
        std::vector<int> v;
        for (int m : OfferedTupletBases(n))
            if (m)
                v.push_back(m);
        return v;
    };
    for (const auto& [n, offer] : rows)
        EXPECT_EQ(shown(n), offer) << n;
    for (int n = 2; n <= 50; ++n)
        EXPECT_EQ(shown(n), DerivedOffer(n)) << n;
    // A negative number falls into the same branch as 2.
    EXPECT_EQ(shown(-1), std::vector<int> { 3 });
}

TEST(BeamRulesTest, EveryStateShowsAndStores)
{
    // state -> stored on OK, -1: no button shown
    const int stored[21] = { 0, 1, 2, 7, 4, 2, 4, 7, 8, 11, 7, 11, 7, 15, 4, 15, 7, 0, 0, 19, -1 };
    // Each state goes to buttons and back again. Many states store a different one, e.g. 3 stores
    // 7 and 17 stores 0, and state 20 shows no button and stores -1.
    for (int state = 0; state <= 20; ++state)
        EXPECT_EQ(BeamStateForButtons(BeamButtonsForState(state)), stored[state]) << state;
    const TBeamButtons three = BeamButtonsForState(3);
    EXPECT_EQ(three.Main, BeamMiddle);
    EXPECT_EQ(three.Structure, 0);
    EXPECT_EQ(three.Side, 1);
    EXPECT_EQ(BeamButtonsForState(8).Side, 0);
    EXPECT_EQ(BeamButtonsForState(17).Single, 0);
    // A state far past the table shows no main button.
    EXPECT_EQ(BeamButtonsForState(255).Main, BeamNone);
}

TEST(PitchRulesTest, DegreeLetterOctaveBothWays)
{
    int letter = -1;
    int octave = -1;
    ASSERT_TRUE(DegreeToLetterOctave(32, letter, octave));
    EXPECT_EQ(letter, 2); // "G"
    EXPECT_EQ(octave, 5); // "1 gestr. (c1)"
    EXPECT_EQ(LetterOctaveToDegree(1, 5), 33); // "A" one step higher
    ASSERT_TRUE(DegreeToLetterOctave(0, letter, octave));
    EXPECT_EQ(letter, 6); // "C"
    EXPECT_EQ(octave, 9); // "Subkontraoktav (C2)"
    // Every degree from 0 to 69 converts and comes back to itself. The values above show both
    // letter and octave numbers falling as the degree rises: degree 0 is letter 6, octave 9, and
    // degree 32 is letter 2, octave 5.
    for (int u = 0; u < 70; ++u) {
        ASSERT_TRUE(DegreeToLetterOctave(u, letter, octave));
        EXPECT_EQ(LetterOctaveToDegree(letter, octave), u);
    }
    // Degrees outside 0 to 69 fail.
    EXPECT_FALSE(DegreeToLetterOctave(-1, letter, octave));
    EXPECT_FALSE(DegreeToLetterOctave(70, letter, octave));
}

TEST(ChordRulesTest, RootAndBassCodesBothWays)
{
    struct Case {
        int entry, root, bass;
    };
    const std::vector<Case> cases { { 0, 2, 0 }, { 5, 0, 7 }, { 6, 1, 1 }, { 7, 7, 2 }, { 8, 8, 3 }, { 10, 9, 10 } };
    // With false, entry 5 gives root 0 but bass 7, so one entry can carry different root and bass
    // codes.
    for (const Case& c : cases) {
        EXPECT_EQ(ChordRootCode(c.entry, false), c.root);
        EXPECT_EQ(ChordBassCode(c.entry, false), c.bass);
    }
    // Code to entry takes the first entry of a code; unknown codes none.
    const int rootEntry[16] = { 5, 6, 0, 1, 2, 3, 4, 7, 8, 10, -1, -1, -1, -1, -1, -1 };
    const int bassEntry[16] = { 0, 6, 7, 1, 2, 3, 4, 5, -1, -1, 10, -1, -1, -1, -1, -1 };
    // Codes 10 to 15 have no root entry, and codes 8, 9 and 11 to 15 have no bass entry. With
    // true, the root entry equals the code up to 10.
    for (int code = 0; code < 16; ++code) {
        EXPECT_EQ(ChordRootEntry(code, false), rootEntry[code]) << code;
        EXPECT_EQ(ChordBassEntry(code, false), bassEntry[code]) << code;
        EXPECT_EQ(ChordRootEntry(code, true), code <= 10 ? code : -1);
    }
    EXPECT_EQ(ChordRootCode(10, true), 10);
    EXPECT_EQ(ChordRootCode(11, false), -1);
    EXPECT_EQ(ChordVariantForPosition(-1), 7);
    EXPECT_EQ(ChordVariantForPosition(8), 0);
    EXPECT_EQ(ChordVariantForPosition(3), 3);
}

TEST(ChordDiagramGridTest, StoreAndLoadRoundTrips)
{
    TChordSymbolFields chord {};
    chord[1] = 6;
    TGuitarChordDiagram d = NewChordDiagram(chord, GuitarInstrument, "G-Dur offen und sehr lang");
    // The name keeps only its first 20 characters.
    EXPECT_EQ(DiagramName(d), "G-Dur offen und sehr");
    EXPECT_EQ(d[19], 1);
    TChordDiagramGrid grid;
    LoadDiagramGrid(d, grid);
    // A guitar diagram loads with six strings.
    EXPECT_EQ(grid.Strings, 6);
    grid.StringState[0] = 1;             // cross: not struck
    grid.StringState[1] = 0;             // nothing: stored as open string
    grid.Cells[2][2] = 1;                // dot on row 3
    grid.Finger[2] = 3;
    grid.Cells[3][1] = 2;                // only a square: mark 0
    grid.StringState[3] = 1;
    grid.Finger[4] = 0;                  // finger 0: code 1, shown empty
    grid.Finger[5] = 9;                  // never spills into the mark
    grid.BaseFret = "3";
    // The stored bytes are checked one by one, then loaded back into a fresh grid.
    StoreDiagramGrid(grid, d);
    EXPECT_EQ(d[21], 8);
    EXPECT_EQ(d[22], 16);
    EXPECT_EQ(d[23], 5 * 8 + 4);
    EXPECT_EQ(d[24], 0);
    EXPECT_EQ(d[30], 2);
    EXPECT_EQ(d[25], 16 + 1);
    EXPECT_EQ(d[26], 16 + 7);
    EXPECT_EQ(d[19], 3);
    // Loading back shows what storing changed: the empty string state comes back as 2, and the
    // cross on the string whose only cell is a square comes back as 0. Finger 0 comes back as -1
    // and finger 9 as 6.
    TChordDiagramGrid back;
    LoadDiagramGrid(d, back);
    EXPECT_EQ(back.StringState[0], 1);
    EXPECT_EQ(back.StringState[1], 2);
    EXPECT_EQ(back.Cells[2][2], 1);
    EXPECT_EQ(back.Finger[2], 3);
    EXPECT_EQ(back.StringState[3], 0);
    EXPECT_EQ(back.Cells[3][1], 2);
    EXPECT_EQ(back.Finger[4], -1);
    EXPECT_EQ(back.Finger[5], 6);
    EXPECT_EQ(back.BaseFret, "3");
}

// Each click cycles a cell from empty to dot to square to empty, and a new dot clears that
// string's earlier dot. The dot at 0 goes when 3 is clicked, but the square left at 3 survives the
// dot at 1.
TEST(ChordDiagramGridTest, CellsCycleWithOneDotAString)
{
    TChordDiagramGrid grid;
    ClickDiagramCell(grid, 0, 0);
    ClickDiagramCell(grid, 0, 3);
    EXPECT_EQ(grid.Cells[0][0], 0);
    EXPECT_EQ(grid.Cells[0][3], 1);
    ClickDiagramCell(grid, 0, 3);
    ClickDiagramCell(grid, 0, 1);
    EXPECT_EQ(grid.Cells[0][3], 2); // squares stay beside a dot
    EXPECT_EQ(grid.Cells[0][1], 1);
    ClickDiagramCell(grid, 0, 1);
    ClickDiagramCell(grid, 0, 1);
    EXPECT_EQ(grid.Cells[0][1], 0);
    ClickDiagramCell(grid, 7, 9); // outside: nothing
}

// With every byte 0xFF, the grid loads four strings with no marks and fingers of 6. The name is
// still cut to 20 characters, and the base fret shows as "255".
TEST(ChordDiagramGridTest, OutsideBytesShowNothingBeyondTheGrid)
{
    TGuitarChordDiagram d;
    d.fill(0xFF);
    TChordDiagramGrid grid;
    LoadDiagramGrid(d, grid);
    EXPECT_EQ(grid.Strings, 4);
    for (size_t s = 0; s < 6; ++s) {
        EXPECT_EQ(grid.StringState[s], 0);
        EXPECT_EQ(grid.Finger[s], 6);
        for (int cell : grid.Cells[s])
            EXPECT_EQ(cell, 0);
    }
    EXPECT_EQ(DiagramName(d).size(), 20u);
    EXPECT_EQ(grid.BaseFret, "255");
    // A base fret text that is not a number is stored as 0.
    grid.BaseFret = "kein";
    StoreDiagramGrid(grid, d);
    EXPECT_EQ(d[19], 0);
}

} // namespace
} // namespace mvd
