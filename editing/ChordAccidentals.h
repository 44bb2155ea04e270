// Notes that sound together in one layer: note heads of seconds on both
// sides of the stem, accidentals of a chord in columns, and the head order
// of accordion chords.
#pragma once

#include <array>
#include <cstdint>

namespace mvd {

struct TBar;
struct TScoreElement;

// Steps -30 to 90, each with the note of that step (-1: none) and the
// columns its accidentals occupy (bit c: column c).
struct TAccidentalColumns {
    static constexpr int LowestStep = -30;
    static constexpr int HighestStep = 90;
    static constexpr int Slots = HighestStep - LowestStep + 1;
    std::array<int, Slots> Note;
    std::array<uint8_t, Slots> Columns;
    TAccidentalColumns() { Clear(); }
    void Clear()
    {
        Note.fill(-1);
        Columns.fill(0);
    }
};

void FormatSecondsControl(TBar* bar);
void FormatChordAccidentals(TBar* bar);
// always false: only chords with a second; true: every chord.
void FormatAccordionNoteOrder(TBar* bar, bool always);
// 1 odd step, 2 even step, plain heads; 3 and 4 the same with an
// accidental or another head type.
int NoteheadSideClass(TScoreElement* note);
// First column 0..4 where the accidental's extent at the step is free; 5
// when none is.
int FreeAccidentalColumn(int step, int accidental, const TAccidentalColumns& table);
void ReserveAccidentalColumn(int column, int step, int accidental, TAccidentalColumns& table);

} // namespace mvd
