// What the transposition and transcription dialogs compute without widgets:
// the step distance the transposition preview shows, the metres and chord
// symbols found in a range of bars, and the labels of keys and instrument
// keys. The dialogs and their tests share these.
#pragma once

#include "Transcription.h"

#include <cstdint>
#include <string>

namespace mvd {

struct TVoice;

// Steps and half steps of the move and the steps the octave adds (the
// engine adds those after the move, outside the key arithmetic).
struct TPreviewDistances {
    int Steps = 0;
    int HalfSteps = 0;
    int OctaveSteps = 0;
    int TargetKeyByte = 0; // key + 8 of the target; 0 when none follows
};

// page 0 by key (keys as key bytes 1..15), 1 by interval (size 1..8,
// quality 1 major .. 5 perfect); down for "nach unten".
TPreviewDistances TransposePreviewDistances(int page, int sourceKeyByte, int targetKeyByte, int intervalSize,
    int intervalQuality, bool down, bool octave);

// The metres of the accompaniment boxes, in the boxes' order of the job.
enum TPatternMetre : uint8_t {
    Metre24 = 1 << 0,
    Metre44 = 1 << 1,
    Metre34 = 1 << 2,
    Metre68 = 1 << 3,
    Metre38 = 1 << 4,
};
// Which of the five metres the bars first..last (1-based, clamped to the
// voice) use: the bar's own metre (4/4 also as the common-time sign) and
// the metre a time-signature change in the bar sets.
uint8_t MetresInRange(const TVoice* voice, int firstBar, int lastBar);
// The first bar (1-based) of the range without a chord symbol; 0 when every
// bar has one or the range is empty.
int FirstBarWithoutChordSymbol(const TVoice* voice, int firstBar, int lastBar);

// "Ces-Dur/as-Moll" .. "Cis-Dur/ais-Moll" for key bytes 1..15 (Windows-1252);
// empty outside.
std::string KeyLabel(int keyByte);
// "Fis" .. "Ges" for a transposing-instrument field -6..6 (7 - field is the
// position in the list); empty for 0 and outside.
std::string InstrumentKeyName(int field);
// Whether an interval of the size is perfect (prime, fourth, fifth, octave).
bool IsPerfectInterval(int size);

// The thickness codes of "fein", "dick", "fett", "sehr fett"; a code not in
// the list gives -1.
int BellowsThicknessIndex(int code);
int BellowsThicknessCode(int index);

// The messages the last transcription left for its journal; the command
// that ran it fills the list, shows the journal and empties it.
TTransJournal& TranscriptionMessages();

} // namespace mvd
