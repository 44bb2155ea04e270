// The MIDI components the main window owns, set up as the program uses
// them, with the device lists, the MIDI-off flags and the MIDI settings.
// Tests and tools create their own.
#pragma once

#include "MidiData.h"
#include "MidiInput.h"
#include "MidiOutputPort.h"
#include "MidiPlayer.h"
#include "MidiSettings.h"
#include "RealtimeRecording.h"
#include "TrackOutputs.h"

#include <atomic>
#include <bitset>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace mvd {

class TMidiSystem {
public:
    TMidiSystem();
    ~TMidiSystem();
    TMidiSystem(const TMidiSystem&) = delete;
    TMidiSystem& operator=(const TMidiSystem&) = delete;

    // Declared in this order so that the player goes first and the data last.
    TMidiData MidiData2;
    TTrackOutputs TrackOutputs1;
    TMidiOutputPort MidiOutputPort1;
    TMidiInput MidiInput1;
    TMidiPlayer MidiPlayer1;
    // Stops its timer before the components above go.
    TRealtimeRecording Recording;

    TMidiSettings Settings;
    std::vector<std::string> OutputNames;
    std::vector<std::string> InputNames;

    // Cross threads: read by the input thread and the player's handlers.
    std::atomic<bool> MidiDisabled { false };
    std::atomic<bool> MidiInputDisabled { false };
    // A real-time recording runs: input goes to the recording.
    std::atomic<bool> RecordingActive { false };
    // The real-time recording action is checked: input goes to the recording.
    std::atomic<bool> RecordingActionChecked { false };

    // A MIDI key pressed in step entry (the main window queues it to its
    // thread); joinsChord: other keys were held when it went down, so it
    // joins their chord. Neutral: nothing.
    std::function<void(int key, bool joinsChord)> StepEntryKey = [](int, bool) {};
    // A message for the real-time recording. Neutral: nothing.
    std::function<void(uint8_t status, uint8_t data1, uint8_t data2)> RecordInputEvent
        = [](uint8_t, uint8_t, uint8_t) {};

    // Reads section "MIDI", takes the device lists of MidiDevices() and
    // opens the stored devices; with midiOff ("/N") nothing is opened.
    // Returns the messages the main window shows (Windows-1252).
    std::vector<std::string> StartUp(const TSettingsStore& store, bool midiOff);
    // Stops the player and writes section "MIDI" back.
    void ShutDown(TSettingsStore& store);

    // Runs on the input device's thread.
    void HandleMidiInputEvent(uint8_t status, uint8_t data1, uint8_t data2);

private:
    // Taken by HandleMidiInputEvent; never held while taking another lock.
    std::mutex InputLock;
    // The keys down in step entry, under InputLock; MidiKeysHeld is their
    // count. A key is held once however often it is struck.
    std::bitset<128> HeldKeys;
};

extern const char* const NoMidiOutDriverMessage;

} // namespace mvd
