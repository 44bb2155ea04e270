// Tablature of the Club model (count time by count time, with its bass
// rows) and of the Schwyzerörgeli (bar by bar, with nine basses): melody
// buttons of three rows and bass buttons inside the chord symbols.
#pragma once

#include "Transcription.h"

namespace mvd {

extern const char* const SchwyzNotAllTonesText;

void TranscribeClub(TTransformJob& job, const TAccordionInstrument& instrument, int forcedDirection,
    TTransJournal& journal, double position);
void TranscribeSchwyz(TTransformJob& job, const TAccordionInstrument& instrument, int forcedDirection,
    TTransJournal& journal, double position);
// One count time at position of the prepared bar into the output bar.
void TranscribeClubBar(const TTransformJob& job, TBar* prepared, TBar* output, const TAccordionInstrument& instrument,
    double position, int forcedDirection, bool& hidden);

// Tone value of a chord symbol's root (code 0 A ... 6 G) or bass (code 1 A
// ... 7 G) with accidental bits (1 sharp, 2 flat), in bass octave 0.
double ChordRootTone(int code, int accidentalBits);
double ChordBassTone(int code, int accidentalBits);

} // namespace mvd
