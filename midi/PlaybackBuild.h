// The voices marked for playback turned into MIDI data: one track per
// voice at 1000 ticks to the quarter, bars in playing order, directives
// applied. With the play flag the player starts after the first bar while
// the rest is still being built; without it the data are only built, for
// saving as a MIDI file.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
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
    // The voice that stands for the cursor's where the cursor stands on
    // none (a page item of a layout); without it, the cursor's voice.
    std::optional<int> CurrentVoice;
};

// The work's repeat options, the whole voice, no beat, no play flag: what
// the playback dialog builds to save a MIDI file.
TPlaybackRequest MidiExportRequest();

// Builds system.MidiData2 from the active work. False when nothing was
// built (MIDI off) or the build failed: the player is then stopped and the
// work is as it was. noOutput, when given, is set when the failure was the
// output device that would not open (no sound to play through).
bool BuildPlaybackMidiData(TMidiSystem& system, const TPlaybackRequest& request, bool* noOutput = nullptr);

// The same build in slices, so that a window can go on handling its events
// while the player plays what is built: every slice builds until its time
// budget is spent, looking at the clock within a bar after each voice and
// each short run of records; the player starts (with the play flag) once
// the first bar is built, and waits at the end of what is built until the
// build is done. Destroying an unfinished build leaves the data as far as
// built and lets the player end with them; one destroyed before its first
// bar was built started no player.
class TPlaybackBuild {
public:
    TPlaybackBuild(TMidiSystem& system, const TPlaybackRequest& request);
    ~TPlaybackBuild();
    TPlaybackBuild(const TPlaybackBuild&) = delete;
    TPlaybackBuild& operator=(const TPlaybackBuild&) = delete;

    // True when the build is done (or failed, see Succeeded).
    bool Continue(std::chrono::steady_clock::duration budget);
    bool Succeeded() const { return Result; }
    // True when the build failed because the output device would not open
    // (no sound to play through).
    bool NoOutput() const { return NoOutputDevice; }
    // False when the work lost what the build still reads between two
    // slices (a bar entered or left a voice, a voice went, another work
    // came): its later bars would not follow from those built.
    bool WorkKept() const;
    // What the unfinished build was asked for; null once done.
    const TPlaybackRequest* Request() const;

private:
    struct TState;
    TMidiSystem& System;
    std::unique_ptr<TState> State;
    bool Result = true;
    bool NoOutputDevice = false;
};

// Writes the data as a Standard MIDI File through a temporary file in the
// target's folder that then replaces the target. On failure the message
// "MIDI-Datei konnte nicht gespeichert werden!" is shown, followed by the
// reason a folder or disk gave for refusing the file, any former file stays
// as it was, and the result is false.
bool SaveMidiFile(TMidiData& data, const std::string& path);

extern const char* const MidiFileNotSavedMessage;

} // namespace mvd
