// The playback directives of a bar (ornaments, added tones, tempo and
// volume changes, playing style, arpeggio) applied to the notes the
// playback build writes, and the note and tempo events they share with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace mvd {

struct TBar;
struct TPlaybackDirective;
class TMidiTrackStream;

// One sounding note of a bar as the build writes it.
struct TPlaybackNote {
    int Key = 0;
    double Position = 1;
    int Voice = 0;
    int Bar = 0;
    // Sounding length in position units (32 to the quarter).
    int Length = 0;
    int32_t ElementId = 0;
    uint8_t Channel = 0;
    // Continues into a tied note: no note-off.
    bool TiedOn = false;
    // The note it is tied to: its bar and element id.
    int TieBar = -1;
    int32_t TieElementId = 0;
    // False for the tied continuation of an earlier note: no note-on.
    bool Sounded = true;
    // The key that sounds for the note: its own, or the one a tie holds
    // into it from the earlier note, which this note's end lets go.
    int SoundingKey = 0;
    // Carries a volume or playing-style directive: written first among the
    // notes of its position.
    bool SortsFirst = false;
    // Onset shift in percent that an arpeggio gives the note.
    int ArpeggioShift = 0;
};

// What a voice's notes carry from one to the next during a build.
struct TVoicePlayState {
    int Volume = 100;
    int LengthPercent = 80;
    bool RampActive = false;
    int64_t RampStart = 0;
    int64_t RampEnd = 0;
    int RampStartVolume = 0;
    int RampTarget = 0;

    void ApplyRamp(int64_t tick);
};

// Ticks stay within what a file's 28-bit delta times can hold from 0.
constexpr int64_t MaxPlaybackTick = 0x0FFFFFFF;
int32_t PlaybackTick(int64_t tick);

// A tempo event of bpm at the tick: nothing for 0 or less; at least 4 bpm,
// so that the microseconds fit the event's 24 bits.
void InsertTempoEvent(TMidiTrackStream& track, int64_t tick, int64_t bpm);
// A note-on at the tick and its note-off at 90 % of the length (at least
// one tick later); a key outside 0..127 is folded by octaves.
void AddMidiNote(TMidiTrackStream& track, int channel, int key, int velocity, int64_t length, int64_t tick);

// The directive applies to the note when it names the note or a symbol or
// rest of the bar whose partner is the note.
bool DirectiveAppliesTo(const TPlaybackDirective& directive, const TBar* bar, int32_t noteId);
// A directive of kind 4 to 7 applies to the note.
bool HasVolumeOrStyleDirective(const TBar* bar, int32_t noteId);

// Everything a directive may change while one note is written.
struct TDirectiveTarget {
    TMidiTrackStream* Tempo = nullptr; // track 0
    TMidiTrackStream* Track = nullptr; // the note's track
    std::vector<TPlaybackNote>* BarNotes = nullptr;
    size_t Note = 0;
    // 128 / denominator of the note's bar, rounded.
    int Beat = 32;
    TVoicePlayState* State = nullptr;
    int64_t* RampBaseTempo = nullptr;
    // The running tick; ornaments and added tones raise 0 to 1.
    int64_t Tick = 0;
    int OnsetShift = 0;
    // An ornament has written the note.
    bool NoteTaken = false;
    // Set for a note that a tie holds from an earlier note: ends the held
    // key at the tick, before an ornament plays the note anew.
    std::function<void(int64_t tick)> EndHeldNote;
};

void ApplyPlaybackDirective(const TPlaybackDirective& directive, TDirectiveTarget& target);

} // namespace mvd
