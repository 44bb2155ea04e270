// Single notes sounded at once through the main MIDI data and the player:
// the note just entered or selected, the bar gong, the memory signal, the
// metronome and the test buttons; and MIDI keys turned into staff steps in
// the current key.
#pragma once

namespace mvd {

class TMidiSystem;

// Sounds key (0..127; a negative k is percussion key 34 - k on channel 9)
// with the program for length ticks, with the velocity velocityPlusOne - 1.
// While the player is idle a tick is a millisecond. Safe on any thread; a
// call while another note is being started does nothing.
void PlayMidiNote(TMidiSystem& system, int program, int key, int velocityPlusOne, int length, bool stopFirst);

// Sounds the note at the place of the active work (nothing for a rest or
// symbol), 600 ticks long, with the step-entry sound and volume.
void PlayVoiceNote(TMidiSystem& system, int voice, int bar, int element);
void PlayBarGong(TMidiSystem& system);
void PlayMemorySignal(TMidiSystem& system);

// Staff step (0 = middle C) and accidental (-2 none, -1 flat, 0 natural,
// 1 sharp) of a MIDI key under the key code (8 none, 8 + n sharps,
// 8 - n flats).
void MidiKeyToStaffStep(int key, int keyCode, int& step, int& accidental);

// The program's MIDI components: MidiHooks() reach single notes and the
// staff steps of MIDI keys through the system set here (none: nothing
// sounds). The key code is that of the cursor bar.
void InstallMidiHooks();
void SetProgramMidiSystem(TMidiSystem* system);
TMidiSystem* ProgramMidiSystem();

} // namespace mvd
