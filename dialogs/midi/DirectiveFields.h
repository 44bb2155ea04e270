// The values the playback-option dialog shows for a directive, and the
// bytes they give back. Reading takes any bytes a file holds; writing keeps
// every value to what its bytes hold, so nothing wraps.
#pragma once

#include <cstdint>

namespace mvd {

struct TPlaybackDirective;

// The limits of the fields (the dialog's controls share them).
struct TFieldRange {
    int Min;
    int Max;
};
inline constexpr TFieldRange TrillIntervalRange { 1, 3 };
inline constexpr TFieldRange TrillDurationRange { 1, 255 };
inline constexpr TFieldRange TrillCountRange { 1, 20 };
// Three bits of the flag byte hold the factor.
inline constexpr TFieldRange LastToneFactorRange { 1, 7 };
// A signed byte of quarter notes.
inline constexpr TFieldRange TempoRampLengthRange { 1, 127 };
inline constexpr TFieldRange TempoAmountRange { 1, 255 };
inline constexpr TFieldRange NewTempoRange { 1, 65535 };
inline constexpr TFieldRange VolumeRampLengthRange { 1, 255 };
inline constexpr TFieldRange VolumeAmountRange { 0, 127 };
inline constexpr TFieldRange VolumeRange { 0, 127 };
inline constexpr TFieldRange PercentRange { 0, 65535 };

struct TDirectiveFields {
    // Kind 0.
    int Upper = 2;
    int Lower = 2;
    bool UseDuration = false;
    int Duration = 2;
    int Count = 2;
    int FirstTone = 1; // 0 upper, 1 main, 2 lower; -1 none
    bool FirstLonger = false;
    bool ClosingTurn = false;
    bool Downward = false;
    int LastToneFactor = 1;
    // Kind 1: entries of the three lists, -1 none.
    int Pitch = -1; // 0 "H" ... 6 "C"
    int Octave = -1; // 0 "6 gestr. (c6)" ... 9 "Subkontraoktav (C2)"
    int Accidental = 1; // 0 "es", 1 none, 2 "is"
    // Kinds 2 and 4: mode 0 raise, 1 lower, 2 set; -1 none.
    int TempoLength = 2;
    int TempoMode = 2;
    int TempoPlus = 60;
    int TempoMinus = 60;
    int TempoTarget = 60;
    // Kind 3.
    int Tempo = 60;
    int VolumeLength = 2;
    int VolumeMode = 2;
    int VolumePlus = 20;
    int VolumeMinus = 20;
    int VolumeTarget = 80;
    // Kind 5.
    int Volume = 127;
    // Kind 6.
    bool Earlier = true;
    int Shift = 0;
    int HeldLength = 100;
    // Kind 7.
    bool FromBelow = false;
    int Spread = 100;
};

// The page of the directive's kind filled from its bytes over the
// defaults; the other pages keep their defaults. A new directive (all
// zeros) shows the defaults everywhere.
TDirectiveFields ReadDirectiveFields(const TPlaybackDirective& directive);
// Kind becomes `kind` (0..7) and its page alone is written. A tone without
// pitch or octave keeps its step.
void WriteDirectiveFields(int kind, const TDirectiveFields& fields, TPlaybackDirective& directive);

// The five trill presets ("langsamer Triller" ... "Doppelschlag", tags 1..5)
// on the ornament fields; they choose the whole note's length.
void ApplyTrillPreset(int tag, TDirectiveFields& fields);
// The held length of the five playing styles, "kurzes Staccato" ...
// "Legato" (0..4).
int PlayingStyleLength(int style);

} // namespace mvd
