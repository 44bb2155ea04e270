// Transposition of a voice range by key or interval into a target voice,
// and of a single bar from a transposing instrument's key to another.
#pragma once

#include "TransformJob.h"

namespace mvd {

struct TBar;

// A move in diatonic steps (negative down) and its half-step count: twice
// the steps less the semitones of the move, counted in its direction.
struct TStepShift {
    int Steps = 0;
    int HalfSteps = 0;
};

// Between the tonics of two keys (-10..10); the letter distance comes from
// the caller.
TStepShift ShiftBetweenTonics(int fromKey, int toKey, int steps);
// By key bytes (key + 8); down chooses the way down when the letters differ.
TStepShift ShiftByKey(int sourceKeyByte, int targetKeyByte, bool down);
// By interval size (1..9) and quality (1 major ... 5 perfect); a pair not in
// the interval table moves nothing.
TStepShift ShiftByInterval(int size, int quality, bool down);

// Carries out the job (see TTransformJob). False when refused or declined;
// the work is then unchanged. The messages go through MainWindowHooks().
bool TransposeVoiceRange(TTransformJob& job, const TTransformStart& beforeFirstChange = {});

// Rewrites a bar written for the instrument of its transposition key as it
// reads for an instrument in key (0: concert pitch). direction is the bar's
// transposition flags byte: negative takes the nearer way, bit 3 goes down,
// otherwise up. clef 0 keeps the clef, else clef number + 1 in bits 0-3 and
// octave bits 6 and 7; mask is a content mask.
void TransposeBar(TBar* bar, int key, int direction, int clef, int mask);

// Moves a chord symbol's root and bass bytes (6 and 7) by the shift.
// keepNatural also moves root codes 8 to 13 and keeps a natural result.
void TransposeChordSymbolBytes(uint8_t& root, uint8_t& bass, TStepShift shift, bool keepNatural);

} // namespace mvd
