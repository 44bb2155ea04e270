// How many MIDI keys are down in step entry: raised and lowered on the
// input thread, reset by the main window after the MIDI set-up.
#pragma once

#include <atomic>

namespace mvd {

inline std::atomic<int> MidiKeysHeld { 0 };

} // namespace mvd
