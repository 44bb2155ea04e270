// Stem directions, beam groups and beam slopes of the notes of one bar.
#pragma once

#include <vector>

namespace mvd {

struct TBar;
struct TFormatSet;

// One beam group of a bar as the beam steps read it. Indices are element
// indices of the bar; member numbers count from 1.
struct TBeamGroup {
    std::vector<int> Members;
    int FirstNote = 0;
    int LastNote = 0;
    int AnchorNote = 0;
    int OtherEndNote = 0;
    bool Horizontal = false;
    int LowestBeamed = 0;
    int HighestBeamed = 0;
    int LowestAny = 0;
    int HighestAny = 0;
    int LowestMember = 1;
    int HighestMember = 1;
    int HeightSum = 0;
    int StemSign = 1;
    int ShortestValue = 0;
    int SoundingLayers = 0;
    // A visible note or rest of another layer sounds with a member.
    bool OtherLayerSounds = false;
};

// The groups the bar's current beam states describe. A group with a member
// drawn in a neighbouring staff is left out.
std::vector<TBeamGroup> BuildBeamGroups(TBar* bar);

// Sets the stem of the note at index and its chord (every note when index is
// negative): direction 0 automatic, +1 down, -1 up; a magnitude of 2 or more
// is the stem length itself. Marks on a single note turn with its stem.
void FormatStemDirections(TBar* bar, int index, int direction);

// Beam states of the notes from..to (inclusive) that are shorter than their
// beamed neighbours.
void ApplyBeamGrouping(TBar* bar, int from, int to);

// Results of NeighbourNoteInLayer besides an element index.
enum : int {
    NeighbourOpensGroup = -1,
    NeighbourClosesGroup = -2,
    NeighbourBoundaryA = -3,
    NeighbourBoundaryB = -4,
    NeighbourNone = -8,
};
// The neighbouring note of start's beam group in the layer, searching in
// direction -1 or +1, or one of the codes above.
int NeighbourNoteInLayer(TBar* bar, int start, int layer, int direction);

struct TMeterGrouping {
    int Beat = 16;  // score units, whole note 128
    int Class = 14; // entry of the beam-group table
};
// metreFlags: the bar's metre display byte (its low seven bits are read).
TMeterGrouping BeamGroupingForMeter(int numerator, int denominator, int metreFlags);

// A beam end's stem length x moved to the nearest allowed value (type 0..2).
double BeamSlopeValue(int step, int type, double x);

// Steps of FormatBar. Code 3: automatic stems of the notes that carry no
// beam (quarters and longer, and unbeamed shorter notes).
void FormatUnbeamedStemDirections(TBar* bar);
void FormatBeaming(TBar* bar, const TFormatSet& set);
void FormatBeamDirections(TBar* bar, const TFormatSet& set, const std::vector<TBeamGroup>& groups);
void FormatBeamSlopes(TBar* bar, const TFormatSet& set, std::vector<TBeamGroup>& groups);

} // namespace mvd
