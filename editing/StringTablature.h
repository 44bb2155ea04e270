// Guitar (type 0) and lute (type 1) tablature: every note becomes its fret
// on the line of its string, with a rhythm note beside it; chords are
// fingered inside a window of at most five frets.
#pragma once

#include "Transcription.h"

#include <array>

namespace mvd {

// The tone value reached from base + alteration / 2 after n half steps up;
// E sharp and B sharp are passed over (they are F and C).
double HalfStepWalk(double base, int alteration, int n);

// Fret (lowestFret..25) at which string j sounds the note at index, in
// frets[j - 1]; 255 where it does not. keyByte is the key in force (key + 8).
void FindStringFrets(TBar* bar, int index, int clef, const TTransformJob& job, int lowestFret,
    std::array<int, 6>& frets, int keyByte);

// The lute's tuning, string 1 (lowest course) first.
constexpr std::array<int32_t, 6> LuteTunings = { 25, 28, 31, 33, 36, 39 };
constexpr int NoFret = 255;

void TranscribeStringTablature(TTransformJob& job, TTransJournal& journal);

} // namespace mvd
