#include "MidiSystem.h"

#include "MidiDevices.h"
#include "MidiErrors.h"
#include "ProcessState.h"
#include "SingleNotes.h"

namespace mvd {

const char* const NoMidiOutDriverMessage = "Keine Treiber f\xFCr MIDI-out gefunden!";

TMidiSystem::TMidiSystem()
{
    MidiData2.SetPPQN(1000);
    TrackOutputs1.SetMidiData(&MidiData2);
    // Its presence makes the player report marker values.
    TrackOutputs1.OnMetaEvent = [] {};
    MidiInput1.StepMode = true;
    MidiInput1.SetChannelOverride(-1);
    MidiInput1.OnStepData = [this](const TEventData& message) {
        HandleMidiInputEvent(message.Status, message.Data1, message.Data2);
    };
    Recording.Lock = &InputLock;
    MidiPlayer1.SetTimerPeriod(1);
    MidiPlayer1.SetTimerResolution(4);
    MidiPlayer1.BoostPriority = true;
    MidiPlayer1.MidiInput = &MidiInput1;
    MidiPlayer1.SetTrackOutputs(&TrackOutputs1);
}

TMidiSystem::~TMidiSystem()
{
    if (ProgramMidiSystem() == this)
        SetProgramMidiSystem(nullptr);
    MidiPlayer1.Stop();
}

std::vector<std::string> TMidiSystem::StartUp(const TSettingsStore& store, bool midiOff)
{
    std::vector<std::string> messages;
    // The system the program started is the one single notes sound through.
    SetProgramMidiSystem(this);
    OutputNames = OutputDeviceNames();
    InputNames = InputDeviceNames();
    Settings.Read(store, OutputNames, InputNames);
    MidiKeysHeld = 0;
    if (midiOff) {
        MidiDisabled = true;
        MidiInputDisabled = true;
    }
    if (OutputNames.empty()) {
        messages.push_back(NoMidiOutDriverMessage);
        MidiDisabled = true;
    }
    if (InputNames.empty())
        MidiInputDisabled = true;
    if (Settings.OutDevice >= 0)
        TrackOutputs1.SetDefaultOutputPort(Settings.OutDevice);
    if (midiOff)
        return messages;
    try {
        if (Settings.InDevice >= 0 && !MidiInputDisabled) {
            MidiInput1.SetDeviceOpen(Settings.InDevice, true);
            // Echo to device 0 is a choice too, so it has to survive a restart.
            if (Settings.OutDevice >= 0 && Settings.EchoPort >= 0)
                MidiInput1.SetEchoPort(Settings.OutDevice);
        }
    } catch (const EMidiError&) {
    }
    return messages;
}

void TMidiSystem::ShutDown(TSettingsStore& store)
{
    MidiPlayer1.Stop();
    Settings.Write(store);
}

void TMidiSystem::HandleMidiInputEvent(uint8_t status, uint8_t data1, uint8_t data2)
{
    if (status == 0xFE || MidiInputDisabled)
        return;
    std::lock_guard<std::mutex> g(InputLock);
    const bool noteOn = status == 0x90 && data2 > 0;
    const bool noteOff = status == 0x80 || (status == 0x90 && data2 == 0);
    // A running recording takes the keys played, not step entry.
    if (RecordingActive || RecordingActionChecked) {
        RecordInputEvent(status, data1, data2);
        return;
    }
    if ((!noteOn && !noteOff) || data1 > 127)
        return;
    // The count cleared elsewhere (a new input mode, the MIDI set-up)
    // forgets the keys held before.
    if (MidiKeysHeld.load() == 0)
        HeldKeys.reset();
    if (noteOn) {
        const bool joinsChord = HeldKeys.count() > (HeldKeys.test(data1) ? 1u : 0u);
        HeldKeys.set(data1);
        MidiKeysHeld = static_cast<int>(HeldKeys.count());
        StepEntryKey(data1, joinsChord);
    } else {
        // A key already down when the program started, or never pressed,
        // has no press to undo.
        HeldKeys.reset(data1);
        MidiKeysHeld = static_cast<int>(HeldKeys.count());
    }
}

} // namespace mvd
