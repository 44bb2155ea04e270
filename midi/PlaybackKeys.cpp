/*
 * Turns a note element into a MIDI key. NotePitch reads the clef and key signature in force at the
 * element and maps the stored pitch step through the clef to a diatonic position. It takes the
 * alteration from the note's own accidental, else from the key signature, and a held accidental of
 * the bar overrides both. HoldAccidental writes a note's explicit accidental into the per-bar
 * array that later NotePitch calls read, so notes must be held in bar order. DiatonicMidiKey turns
 * position and alteration into a key, and the remaining helpers fold or clamp values into MIDI
 * data ranges.
 */
#include "PlaybackKeys.h"

#include "Bar.h"
#include "ClefAtPosition.h"
#include "Delphi.h"
#include "Hooks.h"
#include "PercussionRows.h"
#include "PitchArithmetic.h"
#include "ScoreElement.h"
#include "Work.h"

#include <algorithm>

namespace mvd {

namespace {

    // Semitones above C of each diatonic step C to B, indexed by position mod 7.
    constexpr int ScaleSemitones[7] = { 0, 2, 4, 5, 7, 9, 11 };

    int FloorDiv(int a, int b)
    {
        const int q = a / b;
        // Rounds toward minus infinity, unlike C++ division: FloorDiv(-1, 7) gives -1, not 0, so
        // negative positions fall into the octave below.
        return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
    }

    // The alteration an accidental code stands for when it is held: a
    // natural keeps its own mark so that it can override the key.
    int HeldValueOfAccidental(int code)
    {
        // A natural is held as 3 rather than its alteration 0, because 0 in the held array means
        // nothing is held; NotePitch turns a held 3 back into 0.
        return code == 3 ? 3 : AlterationOfAccidental(code);
    }

    // The clef in force at the element; a bar of its own staff is read here
    // directly, so that building works also where no editing layer has
    // installed its hooks.
    int ClefAtElement(TBar* bar, int voice, int index, int& keyByte)
    {
        const int clef = GetClefAndKeyAtElement(bar, voice, index, keyByte);
        TScoreElement* e = bar->Elements[index];
        // With a staff shift the clef from GetClefAndKeyAtElement stands; otherwise the clef is
        // looked up at the element's rounded position, while keyByte still comes from the first
        // call.
        if (GetStaffShift(e) != 0)
            return clef;
        return ClefAtPosition(bar, static_cast<int>(Round(GetElementPosition(e))));
    }

} // namespace

TNotePitch NotePitch(TBar* bar, int voice, int index, const THeldAccidentals* held)
{
    TScoreElement* e = bar->Elements[index];
    // The key byte carries a bias of 8, which is taken off before KeyAccidentalForStep.
    int keyByte = 8;
    const int clef = ClefAtElement(bar, voice, index, keyByte);
    TNotePitch pitch;
    pitch.Position = ApplyClefOffset(GetPitchStep(e), clef);
    const int code = GetAccidental(e);
    // Accidental code 0 means the note has none of its own, so the key signature decides.
    pitch.Alteration = code == 0 ? KeyAccidentalForStep(pitch.Position, keyByte - 8) : AlterationOfAccidental(code);
    // Positions outside the array's 0..80 ignore held accidentals.
    if (held && pitch.Position >= 0 && pitch.Position < int(held->size())) {
        const int h = (*held)[size_t(pitch.Position)];
        if (h != 0)
            pitch.Alteration = h == 3 ? 0 : h;
    }
    return pitch;
}

void HoldAccidental(TBar* bar, int voice, int index, THeldAccidentals& held)
{
    const int code = GetAccidental(bar->Elements[index]);
    const int value = HeldValueOfAccidental(code);
    if (value == 0)
        return;
    // Without held accidentals: only the position is needed, and the array is being written.
    const TNotePitch pitch = NotePitch(bar, voice, index, nullptr);
    if (pitch.Position >= 0 && pitch.Position < int(held.size()))
        held[size_t(pitch.Position)] = int8_t(value);
}

int DiatonicMidiKey(int position, int alteration)
{
    const int octave = FloorDiv(position, 7);
    // Example: position -1 gives octave -1 and step 6 (11 semitones), so -12 + 11 + 12 = 11;
    // position 0 gives 12.
    return octave * 12 + ScaleSemitones[position - octave * 7] + 12 + alteration;
}

int GetNoteMidiKey(TBar* bar, int voice, int index, const THeldAccidentals* held)
{
    const TNotePitch pitch = NotePitch(bar, voice, index, held);
    return DiatonicMidiKey(pitch.Position, pitch.Alteration);
}

int GetDrumKeyForSymbol(int head, int staffStep, int defaultKey)
{
    const TWorkHeader& header = WorkHeader();
    const int row = FindPercussionRow(header, { staffStep, head });
    // A negative row means no table entry for this head and step, so the default key is used.
    return row < 0 ? defaultKey : PercussionRowAt(header, row)->Key;
}

int FoldMidiKey(int key)
{
    // Example: 130 drops by 12 * ((130 - 127 + 11) / 12) = 12 to 118; -5 rises by 12 * ((11 + 5) /
    // 12) = 12 to 7.
    if (key > 127)
        key -= 12 * ((key - 127 + 11) / 12);
    else if (key < 0)
        key += 12 * ((11 - key) / 12);
    return key;
}

bool IsMidiDataByte(int value)
{
    return value >= 0 && value <= 127;
}

uint8_t MidiDataByte(int value)
{
    return uint8_t(std::clamp(value, 0, 127));
}

uint8_t NoteOnVelocity(int value)
{
    return uint8_t(std::clamp(value, 1, 127));
}

} // namespace mvd
