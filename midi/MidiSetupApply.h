// What the MIDI set-up hands back, made active: both of its openers (the
// set-up command and the playback dialog's "MIDI-Einstellungen", which runs
// that command) apply the chosen devices and echo through ApplyMidiDevices.
#pragma once

#include "MidiSettings.h"

namespace mvd {

class TMidiSystem;

// Makes the chosen output device, input device and echo active where they
// differ from what is active now (not from what was stored: a choice that
// was stored but never opened is opened now). An input device that does not
// open leaves the record naming none and answers false; an echo device that
// does not open leaves the input without echo. With MIDI input off, input
// devices stay closed and the choice of an existing device is kept for the
// next start.
bool ApplyMidiDevices(TMidiSystem& midi, TMidiSettings& chosen);

} // namespace mvd
