// MIDI keys of the score's notes as playback and single notes sound them:
// pitch from clef, key signature and accidentals (held ones included),
// percussion sounds from the work's table, and the limits every key,
// velocity and controller value is held to before it goes into MIDI data.
#pragma once

#include <array>
#include <cstdint>

namespace mvd {

struct TBar;

// Alterations remembered per diatonic position (0 = the C of key 12) for the
// rest of a bar: 0 none, 3 a natural, else semitones.
using THeldAccidentals = std::array<int8_t, 81>;

// Diatonic position and alteration of a note, as the key computation uses
// them; position may lie outside 0..80.
struct TNotePitch {
    int Position = 0;
    int Alteration = 0;
};

// The note at index of the bar (a copy or a bar of the work); held may be
// null. When held is given, the alteration held for the position replaces
// the one of the key signature and the note's own.
TNotePitch NotePitch(TBar* bar, int voice, int index, const THeldAccidentals* held);
// Remembers the note's explicit accidental for its position (nothing for a
// note without one).
void HoldAccidental(TBar* bar, int voice, int index, THeldAccidentals& held);
// (position div 7) x 12 + the scale step + 12 + alteration, position 0
// being the C of key 12; may lie outside 0..127.
int DiatonicMidiKey(int position, int alteration);
int GetNoteMidiKey(TBar* bar, int voice, int index, const THeldAccidentals* held);

// The percussion table's key for a note head and staff step, or the
// default; may lie outside 0..127.
int GetDrumKeyForSymbol(int head, int staffStep, int defaultKey);

// A melodic key moved by octaves into 0..127.
int FoldMidiKey(int key);
bool IsMidiDataByte(int value);
uint8_t MidiDataByte(int value);
// Note-on velocities stay 1..127: a velocity of 0 would end the note.
uint8_t NoteOnVelocity(int value);

// Clef codes of the percussion staff and the accordion tablatures.
constexpr int PercussionClef = 12;
constexpr int FirstAccordionClef = 13;
constexpr int LastAccordionClef = 15;

} // namespace mvd
