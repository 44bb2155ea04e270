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
};

inline TPlaybackHooks& PlaybackHooks()
{
    static TPlaybackHooks hooks;
    return hooks;
}

} // namespace mvd
