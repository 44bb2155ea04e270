// Changing selected notes and symbols in place: head shapes, stem ends,
// widths and colours of notes, tablature buttons, and each symbol kind's
// own attributes (slur shape and end, bracket style and number, arrows,
// registers, letters, metre, clef and key changes, ...), chosen by the Tag
// of the key that asks for it.
#pragma once

#include "InputCommands.h"

#include <cstdint>

namespace mvd {

struct TBar;
struct TScoreElement;

// Carries out the change named by tag on the selected elements it is made
// for: 1000..1023 rests and notes, 2001/2002 notes of the tablature, a Tag
// whose thousands name a symbol kind that kind and its span partner kind,
// "Nummer" (72000..72009) slurs, brackets, long lines and letters,
// 76000/76101/76103 symbols, 76013 staccatos, 76001..76008 every element.
// A value that steps or toggles is read from the first of them and written
// to all. One undo entry "Symbol" covers everything the change reaches
// (span partners, ends it creates, bars a metre, clef or key reaches); a
// change that finds nothing to change records nothing.
TInputCommandResult ChangeSymbol(int32_t tag);

// Pairs the bracket end with the start (span number) and labels the
// bracket with the tuplet number: a text line of the start's bar that the
// start names (byte 9). A bar whose text lines are full keeps the bracket
// unlabelled, with the warning.
void LabelBracketEnd(TBar* startBar, TScoreElement* start, TScoreElement* end, int tupletNumber);

// The picture of the undo entry.
constexpr int32_t ChangeSymbolImage = 305;

} // namespace mvd
