// The playback commands' ways into the MIDI dialogs, which fill them at
// program start.
#pragma once

#include <functional>

namespace mvd {

struct TPlaybackHooks {
    // The playback options dialog of the work (its voices' playback marks
    // and the work's playback options). Neutral: returns at once.
    std::function<void()> ShowPlaybackOptions = [] {};
    // Ends a real-time recording. Neutral: nothing.
    std::function<void()> StopMidiTimer = [] {};
    // The MIDI set-up command as the playback options dialog's
    // "MIDI-Einstellungen" runs it; the main window fills it while it
    // exists. Neutral: nothing.
    std::function<void()> MidiSetUp = [] {};
};

inline TPlaybackHooks& PlaybackHooks()
{
    static TPlaybackHooks hooks;
    return hooks;
}

} // namespace mvd
