// Change stamps of voices: whoever keeps what a voice's bytes were (the
// rescue image, the per-voice sums of change detection) writes the voice
// again once its stamp differs from the one it kept. Every change takes a
// stamp no voice had before; a voice made where a freed one lay takes a
// stamp of its own. Element and bar-list changes stamp their voice; edits
// recorded for undo stamp the voices their entries name. Kept per thread:
// a work built on another thread stamps nothing of the open work's.
#pragma once

#include <cstdint>

namespace mvd {

struct TVoice;
struct TWork;

void NoteVoiceChanged(const TVoice* voice);
// Every voice of the work (an edit that replaced or rebuilt it as a whole).
void NoteAllVoicesChanged(const TWork& work);
// 0 for a voice never stamped.
uint64_t VoiceChangeStamp(const TVoice* voice);
// The stamp given last, to any voice.
uint64_t LatestVoiceChangeStamp();

} // namespace mvd
