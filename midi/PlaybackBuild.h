// The voices marked for playback turned into MIDI data: one track per
// voice at 1000 ticks to the quarter, bars in playing order, directives
// applied. With the play flag the player starts after the first bar while
// the rest is still being built; without it the data are only built, for
// saving as a MIDI file.
#pragma once

#include <string>

namespace mvd {

class TMidiData;
class TMidiSystem;

struct TPlaybackRequest {
    // The work's options "Wiederholungen spielen" and "Satzanfang immer als
    // Start von Wiederholungen ".
    bool PlayRepeats = false;
    bool MovementStartRepeats = false;
    // 0-based bar indices; 9999 for the end of the voice.
    int FromBar = 0;
    int ToBar = 9999;
    // 0 keep note values, 1 equal values, 2 ascending chord; only with a
    // beat position.
    int BeatMode = 0;
    // A position of the from bar (1-based), or -1 for normal playback.
    double BeatPosition = -1;
    // Start the player and insert markers naming the elements.
    bool Play = false;
};

// The work's repeat options, the whole voice, no beat, no play flag: what
// the playback dialog builds to save a MIDI file.
TPlaybackRequest MidiExportRequest();

// Builds system.MidiData2 from the active work. False when nothing was
// built (MIDI off) or the build failed: the player is then stopped and the
// work is as it was. noOutput, when given, is set when the failure was the
// output device that would not open (no sound to play through).
bool BuildPlaybackMidiData(TMidiSystem& system, const TPlaybackRequest& request, bool* noOutput = nullptr);

// Writes the data as a Standard MIDI File through a temporary file in the
// target's folder that then replaces the target. On failure the message
// "MIDI-Datei konnte nicht gespeichert werden!" is shown, any former file
// stays as it was, and the result is false.
bool SaveMidiFile(TMidiData& data, const std::string& path);

extern const char* const MidiFileNotSavedMessage;

} // namespace mvd
