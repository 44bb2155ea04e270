#include "MidiSetupApply.h"

#include "MidiErrors.h"
#include "MidiInput.h"
#include "MidiSystem.h"

namespace mvd {

bool ApplyMidiDevices(TMidiSystem& midi, TMidiSettings& chosen)
{
    bool opened = true;
    if (midi.TrackOutputs1.DefaultOutputPort() != chosen.OutDevice)
        midi.TrackOutputs1.SetDefaultOutputPort(chosen.OutDevice);
    if (midi.MidiInputDisabled) {
        // Kept closed for the next start, but only a device that exists.
        if (chosen.InDevice >= static_cast<int>(midi.InputNames.size())) {
            chosen.InDevice = -1;
            chosen.InDeviceName.clear();
            opened = false;
        }
    } else {
        for (int device = 0; device < MaxMidiInputDevices; ++device)
            if (device != chosen.InDevice && midi.MidiInput1.DeviceOpen(device))
                midi.MidiInput1.SetDeviceOpen(device, false);
        if (chosen.InDevice >= 0 && !midi.MidiInput1.DeviceOpen(chosen.InDevice)) {
            midi.MidiInput1.SetDeviceOpen(chosen.InDevice, true);
            if (!midi.MidiInput1.DeviceOpen(chosen.InDevice)) {
                chosen.InDevice = -1;
                chosen.InDeviceName.clear();
                opened = false;
            }
        }
    }
    // Echo goes to the output device the record names; an echo device that
    // cannot be opened leaves the input without echo.
    const int echo = chosen.EchoPort >= 0 ? chosen.EchoPort : NoEchoPort;
    if (midi.MidiInput1.EchoPort() != echo) {
        try {
            midi.MidiInput1.SetEchoPort(echo);
        } catch (const EMidiError&) {
            midi.MidiInput1.SetEchoPort(NoEchoPort);
            chosen.EchoPort = NoEchoPort;
        }
    }
    return opened;
}

} // namespace mvd
