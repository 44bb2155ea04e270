// Tablature of the Steirische Harmonika: the notation variants that mark
// rows 3 and 4, the encoding of a button as a note, and the engine that
// writes a voice range as tablature with bellows lines and accompaniment.
#pragma once

#include "Transcription.h"

#include <array>

namespace mvd {

// How a note is marked: a head type, or head 0 with an accidental code.
struct TRowMarking {
    uint8_t Head = 0;
    uint8_t Accidental = 0;
    bool Bracketed = false;
};

struct TStyrianVariant {
    int Type;
    const char* Name; // as the transcription dialog shows it (Windows-1252)
    // Rows 3 and 4: for notes shorter than a half, and for halves or longer.
    TRowMarking Row3Short, Row3Long, Row4Short, Row4Long;
};

// The eleven variants (types 2 to 7, 15, 22 to 25).
const std::array<TStyrianVariant, 11>& StyrianVariants();
const TStyrianVariant* FindStyrianVariant(int type);
// Whether the head type marks a row in some variant.
bool IsStyrianRowHead(int head);

// Writes button number n (button less the row's offset and row constant)
// of row 1..4 into the note with the variant's marking.
void SetTablatureButton(TScoreElement* note, int number, int row, int type);

// Row constants: tablature number n of row r is button n + offset + constant.
int StyrianRowConstant(int row);

void TranscribeStyrian(TTransformJob& job, const TAccordionInstrument& instrument, int forcedDirection,
    TTransJournal& journal, double position);

// Moves the tablature note at index to the next row (wrapping) that sounds
// the same tone in the same direction; nothing when there is none.
void UseAlternativeStyrianButton(const TAccordionInstrument& instrument, TBar* bar, int index);

} // namespace mvd
