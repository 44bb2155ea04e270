// MIDI from up to eight input devices: echoed to an output device when
// asked, handed to the owner message by message, or recorded into takes.
#pragma once

#include "MidiOutputPort.h"
#include "MidiPosition.h"
#include "MidiTrackStream.h"

#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace mvd {

class TMidiData;
class TMidiInDevice;

constexpr int MaxMidiInputDevices = 8;
constexpr int NoEchoPort = -2;

class TMidiInput {
public:
    TMidiInput();
    ~TMidiInput();
    TMidiInput(const TMidiInput&) = delete;
    TMidiInput& operator=(const TMidiInput&) = delete;

    // Opening a device that does not exist or fails leaves it closed.
    void SetDeviceOpen(int device, bool open);
    bool DeviceOpen(int device) const;

    int EchoPort() const;
    // Raises "Unable to open port" when the echo device cannot be opened.
    void SetEchoPort(int port);
    int ChannelOverride() const { return ChannelOverrideField; }
    void SetChannelOverride(int channel);
    bool StepMode = true;

    std::function<void(const TEventData& message)> OnStepData;
    std::function<void(int32_t tick, const TEventData& message)> OnRecordData;
    std::function<void(const uint8_t* data, size_t length)> OnSysexData;
    std::function<void(const TEventData& message)> OnSystemMessage;

    void SetRecording(bool on, TMidiData* data);
    bool Recording() const { return RecordingFlag; }
    int TakeCount() const;
    TMidiTrackStream* Take(int i) const;
    // The take being recorded, or none.
    TMidiTrackStream* CurrentTake() const { return CurrentTakeField.get(); }
    // Appends a finished take (recorded elsewhere or loaded).
    void AddTake(std::unique_ptr<TMidiTrackStream> take);

    // What a device delivers, any length, on the device's thread.
    void Receive(int device, const uint8_t* bytes, size_t count, int64_t timeMs);

private:
    struct TDevice {
        std::unique_ptr<TMidiInDevice> Device;
        bool Closing = false;
    };

    mutable std::recursive_mutex Lock;
    std::array<TDevice, MaxMidiInputDevices> Devices;
    std::unique_ptr<TMidiOutputPort> Echo;
    int ChannelOverrideField = -1;
    bool RecordingFlag = false;
    std::unique_ptr<TMidiPosition> RecordPosition;
    std::unique_ptr<TMidiTrackStream> CurrentTakeField;
    int64_t TimeOffset = 0;
    std::vector<std::unique_ptr<TMidiTrackStream>> Takes;
};

} // namespace mvd
