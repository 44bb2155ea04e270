// Arithmetic between staff steps, clefs, diatonic pitches, key signatures
// and accidentals: clef offsets, the alteration a key or an earlier
// accidental gives a step, pitch names, transposition by a diatonic step
// shift and a half-step count, and enharmonic re-spelling.
//
// Keys are -7..7 unless a name says "key byte" (the stored form, key + 8).
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace mvd {

struct TBar;
struct TScoreElement;

// Pitch = staff step + the clef's offset (bits 6/7 of the clef byte shift an
// octave up/down).
int ApplyClefOffset(int step, int clef);
int RemoveClefOffset(int pitch, int clef);
// +1, -1 or 0: what the key signature does to the pitch's letter.
int KeyAccidentalForStep(int pitch, int key);
void LookupKeyAccidentalRow(int row, int column, int& a, int& b);
// Alteration of an accidental code (0 for none, natural and unknown codes).
int AlterationOfAccidental(int code);
// Alteration in force for a staff step just before a position of the bar:
// the last earlier accidental on its pitch, else the key in force there;
// the step is read under the clef in force at the position. clefAt answers
// the clef in force at a position; by default the editing hook does (the
// bar's own clef without it).
using TClefAtPosition = int (*)(TBar* bar, int position);
int GetAlterationBefore(TBar* bar, int step, double position, TClefAtPosition clefAt = nullptr);
// Whether an accidental holds for the rest of its bar in the open work, as
// playback reads it: the work's playback option, unless bit 7 of header
// value 15 keeps explicit accidentals to their own note.
bool AccidentalsHoldForBar();
// The alteration a note without an accidental of its own sounds with: where
// accidentals hold for the rest of the bar GetAlterationBefore's, otherwise
// the key signature's alone.
int GetAlterationInForce(TBar* bar, int step, double position);

// GetAlterationBefore for many notes of one bar whose elements stand in
// position order, asked at positions that never decrease: the bar is walked
// once for all of them, not once per note, which makes settling a read bar
// linear. An element the walk has passed must keep its step and accidental;
// the notes asked about may still take accidentals until the walk passes
// them. A bar with clef changes, or out of order, is asked note by note.
class TBarAlterationWalk {
public:
    explicit TBarAlterationWalk(TBar* bar, TClefAtPosition clefAt = nullptr);
    int AlterationBefore(int step, double position);

private:
    static constexpr int Steps = 64;
    static constexpr int8_t NoAccidental = INT8_MIN;
    TBar* m_bar;
    TClefAtPosition m_clefAt;
    bool m_noteByNote = false;
    bool m_keyChanges = false;
    int m_next = 0; // the first element not yet before the positions asked
    double m_nextPosition = -1; // its position once read; positions are never negative
    std::array<int8_t, Steps> m_alteration; // of the last accidental passed on each step
};
// Clef in force at the element; the key byte in force through key.
int GetClefAndKeyAtElement(TBar* bar, int voice, int elementIndex, int& key);
// The clef a bar leaves in force for the next one, changes at its end
// included; the key byte likewise through key.
int GetClefAndKeyAfterBar(TBar* bar, int& key);
std::string PitchName(int step, int clef);
// Key byte (key + 8) whose tonic is the key's tonic moved by the shift;
// failed is set when no key from -8 to 10 has that tonic.
int KeyForInterval(int key, int stepShift, int halfSteps, bool& failed);
void TransposeNoteStep(int pitch, int accidental, int oldKey, int newKey, int stepShift, int halfSteps,
                       int& outAccidental, int& outPitch);
// A note moved from one bar's transposing instrument to another's. Keys are
// key bytes; the transposition fields are the bars' transposing-instrument
// key and transposition flags.
void TransposeKeyAndInterval(int step, int accidental, int sourceClef, int sourceKey, int sourceTransKey,
                             int sourceTransFlags, int targetClef, int targetKey, int targetTransKey,
                             int targetTransFlags, int& outAccidental, int& outStep);
// Copies the element into out and re-spells it enharmonically.
void PitchOfNoteInKey(TBar* bar, int index, int clef, TScoreElement& out, int key);
bool IsAccidentalInEffect(TBar* bar, int step, int accidental);

} // namespace mvd
