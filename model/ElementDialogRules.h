// The rules behind the note, rest, tuplet, chord-symbol and chord-diagram
// dialogs that do not depend on any widget: which list entry or button a
// stored value shows and which value a choice stores. Values the lists do
// not know (outside input from work and diagram files) show nothing and so
// write nothing.
#pragma once

#include "ChordDiagrams.h"

#include <array>
#include <cstdint>
#include <string>

namespace mvd {

// ---- Tuplets ----

// The tuplet list: "normal" (key 0), the eight presets with key
// number x 1000 + base, "spezial" (key 1).
constexpr int TupletPresetCount = 8;
constexpr int TupletChooserCount = TupletPresetCount + 2;
constexpr int TupletSpecialIndex = TupletChooserCount - 1;
const char* TupletChooserText(int index);
int TupletChooserKey(int index);
// The entry a note's tuplet shows: the preset with that key, else "normal"
// below 2, else "spezial".
int TupletIndexForNote(int number, int base);
// The entry a rest's tuplet shows: by number alone (1 "normal", 2 to 9 the
// presets, 10 "spezial"), -1 for other numbers.
int TupletIndexForRest(int number);

// The bases the tuplet definition offers for n notes, in its four choices;
// 0 for a hidden choice. n below 2 counts as 2.
std::array<int, 4> OfferedTupletBases(int n);

// ---- Beam state buttons of the note dialog ----

enum TBeamMain { BeamNone = -1, BeamSingle = 0, BeamStart = 1, BeamMiddle = 2, BeamEnd = 3 };

struct TBeamButtons {
    int Main = BeamNone;
    int Single = 0;    // "ohne Abschluss", "Fähnchen", "kurzer Vorschlag"
    int Structure = 0; // "keine", first "Ende", second "Ende"
    int Side = 1;      // "links" 0, "rechts" 1
};

// The buttons a beam state shows; states above 19 set no main button.
TBeamButtons BeamButtonsForState(int state);
// The state the buttons store; -1 when no main button is set.
int BeamStateForButtons(const TBeamButtons& buttons);

// ---- Pitch as letter and octave ----

// Letter entries "H" ... "C" (0 = H), octave entries "6 gestr. (c6)" ...
// "Subkontraoktav (C2)". A degree outside the ten octaves shows neither.
bool DegreeToLetterOctave(int degree, int& letter, int& octave);
int LetterOctaveToDegree(int letter, int octave);

// ---- Chord symbols ----

constexpr int ChordListCount = 11;
// Codes of the root and bass lists by entry; with numeric notation the code
// is the entry itself.
int ChordRootCode(int entry, bool numeric);
int ChordBassCode(int entry, bool numeric);
// The entry of a code, -1 when no entry stands for it.
int ChordRootEntry(int code, bool numeric);
int ChordBassEntry(int code, bool numeric);
// The variant a chosen diagram position gives the element (3 bits); no
// position (-1) gives 7.
int ChordVariantForPosition(int position);

// ---- Chord diagram grid ----

// What the diagram editor shows of one record: a string button (0, 1 a
// cross for a string not struck, 2 a circle for a sounding open string),
// five fret cells (0 empty, 1 dot, 2 square) and a finger (-1 empty, 0..6)
// per string, and the base fret as typed.
struct TChordDiagramGrid {
    int Strings = 6;
    std::array<int, 6> StringState {};
    std::array<std::array<int, 5>, 6> Cells {};
    std::array<int, 6> Finger { -1, -1, -1, -1, -1, -1 };
    std::string BaseFret = "1";
};

constexpr int MaxFinger = 6;
int StringCountOfInstrument(int instrument);
void LoadDiagramGrid(const TGuitarChordDiagram& record, TChordDiagramGrid& grid);
void StoreDiagramGrid(const TChordDiagramGrid& grid, TGuitarChordDiagram& record);
// A fret cell advanced by a click: the next state, and no second dot on
// the string.
void ClickDiagramCell(TChordDiagramGrid& grid, int string, int column);
// The variant's name (at most 20 characters, whatever the length byte says).
std::string DiagramName(const TGuitarChordDiagram& record);
// A new record with the name, base fret 1, the chord's key bytes and the
// instrument.
TGuitarChordDiagram NewChordDiagram(const TChordSymbolFields& chord, int instrument, const std::string& name);

} // namespace mvd
