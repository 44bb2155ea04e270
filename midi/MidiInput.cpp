/*
 * Receives MIDI from up to MaxMidiInputDevices input slots, echoes it to an optional output port
 * and records it into numbered takes. SetDeviceOpen creates devices from the process-wide table,
 * and their callbacks land in Receive on each device's thread. Receive checks the message and
 * echoes it with the channel override applied. Clock and active sensing go to OnSystemMessage;
 * everything else goes to step entry or to the current take. SetRecording(true) starts a take
 * timed through a TMidiPosition over the given data, and SetRecording(false) moves the take into
 * Takes; one recursive lock guards all of this shared state.
 */
#include "MidiInput.h"

#include "MidiData.h"
#include "MidiDevices.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace mvd {

namespace {

    using Guard = std::lock_guard<std::recursive_mutex>;

    // Reads the digits after "Take ": "Take 12a" gives 12, while "Take x" or a name without the
    // prefix gives 0.
    int TakeNumber(const std::string& name)
    {
        const std::string prefix = "Take ";
        if (name.compare(0, prefix.size(), prefix) != 0)
            return 0;
        int number = 0;
        for (size_t i = prefix.size(); i < name.size() && std::isdigit(static_cast<unsigned char>(name[i])); ++i)
            number = std::min(number * 10 + (name[i] - '0'), 1000000000);
        return number;
    }

} // namespace

TMidiInput::TMidiInput() = default;

TMidiInput::~TMidiInput()
{
    // Closes every slot first, then ends a running recording so its take still lands in Takes.
    for (int i = 0; i < MaxMidiInputDevices; ++i)
        SetDeviceOpen(i, false);
    if (RecordingFlag)
        SetRecording(false, nullptr);
}

bool TMidiInput::DeviceOpen(int device) const
{
    Guard g(Lock);
    return device >= 0 && device < MaxMidiInputDevices && Devices[size_t(device)].Device != nullptr;
}

void TMidiInput::SetDeviceOpen(int device, bool open)
{
    if (device < 0 || device >= MaxMidiInputDevices)
        return;
    std::unique_ptr<TMidiInDevice> closing;
    {
        Guard g(Lock);
        auto& slot = Devices[size_t(device)];
        // If the slot is already in the requested state, nothing happens.
        if (open == (slot.Device != nullptr))
            return;
        if (!open) {
            // Closing is set while the device is moved out under the lock, so messages its thread
            // delivers meanwhile are dropped in Receive.
            slot.Closing = true;
            closing = std::move(slot.Device);
        }
    }
    if (closing) {
        // Closed outside the lock: the device's thread may be waiting for it
        // inside Receive.
        closing->Close();
        return;
    }
    const auto& inputs = MidiDevices().Inputs;
    // A slot number beyond the table leaves the slot closed.
    if (device >= int(inputs.size()))
        return;
    auto created = inputs[size_t(device)].Create();
    if (!created)
        return;
    {
        Guard g(Lock);
        // Closing is cleared before Open, so the device's first messages are accepted.
        Devices[size_t(device)].Closing = false;
    }
    if (!created->Open([this, device](const uint8_t* bytes, size_t count, int64_t timeMs) {
            Receive(device, bytes, count, timeMs);
        }))
        return;
    Guard g(Lock);
    Devices[size_t(device)].Device = std::move(created);
}

int TMidiInput::EchoPort() const
{
    Guard g(Lock);
    // Returns NoEchoPort when no echo port exists.
    return Echo ? Echo->PortId() : NoEchoPort;
}

void TMidiInput::SetEchoPort(int port)
{
    Guard g(Lock);
    // Setting the same port again keeps the existing output untouched.
    if (Echo && Echo->PortId() == port)
        return;
    Echo.reset();
    if (port == NoEchoPort)
        return;
    auto echo = std::make_unique<TMidiOutputPort>();
    echo->SetPortId(port);
    echo->SetActive(true);
    Echo = std::move(echo);
}

void TMidiInput::SetChannelOverride(int channel)
{
    Guard g(Lock);
    ChannelOverrideField = channel;
    // Notes echoed on the old channel would not get their note-offs there any more, so all notes
    // on the echo port are silenced.
    if (Echo)
        Echo->AllNotesOff();
}

void TMidiInput::SetRecording(bool on, TMidiData* data)
{
    Guard g(Lock);
    if (on) {
        RecordPosition = std::make_unique<TMidiPosition>();
        RecordPosition->SetMidiData(data);
        CurrentTakeField = std::make_unique<TMidiTrackStream>(DefaultTrackCapacity);
        CurrentTakeField->Init();
        // The new take is numbered one above the highest existing "Take N": "Take 1" and "Take 3"
        // give "Take 4". Other names count as 0.
        int highest = 0;
        for (const auto& take : Takes)
            highest = std::max(highest, TakeNumber(take->GetTrackName()));
        CurrentTakeField->SetTrackName("Take " + std::to_string(highest + 1));
        CurrentTakeField->OutputPort = Echo ? Echo->PortId() : NoEchoPort;
        for (auto& slot : Devices)
            if (slot.Device)
                slot.Device->Restart();
        TimeOffset = 0;
        RecordingFlag = true;
        return;
    }
    RecordingFlag = false;
    RecordPosition.reset();
    // The take moves into Takes. A second stop finds CurrentTakeField empty and adds nothing.
    if (CurrentTakeField)
        Takes.push_back(std::move(CurrentTakeField));
}

int TMidiInput::TakeCount() const
{
    Guard g(Lock);
    return int(Takes.size());
}

TMidiTrackStream* TMidiInput::Take(int i) const
{
    Guard g(Lock);
    // Out of range gives nullptr. The pointer stays owned by Takes.
    return i >= 0 && i < int(Takes.size()) ? Takes[size_t(i)].get() : nullptr;
}

void TMidiInput::AddTake(std::unique_ptr<TMidiTrackStream> take)
{
    Guard g(Lock);
    Takes.push_back(std::move(take));
}

void TMidiInput::Receive(int device, const uint8_t* bytes, size_t count, int64_t timeMs)
{
    if (!bytes || count == 0)
        return;
    const uint8_t status = bytes[0];
    // Sysex is passed on whole, before the lock is taken and without the Closing check.
    if (status == 0xF0 || status == 0xF7) {
        if (OnSysexData)
            OnSysexData(bytes, count);
        return;
    }
    // A data byte without status has nothing to belong to.
    if (status < 0x80)
        return;
    // A channel message cut short would read as a different message.
    const uint8_t kind = status & 0xF0;
    // A note-on 0x90 with only two bytes is dropped; 0xC0 and 0xD0 need just two bytes.
    if (status < 0xF0 && count < ((kind == 0xC0 || kind == 0xD0) ? 2u : 3u))
        return;
    // Data bytes are masked to 7 bits, and missing ones read as 0.
    const TEventData message { status, count > 1 ? uint8_t(bytes[1] & 0x7F) : uint8_t(0),
        count > 2 ? uint8_t(bytes[2] & 0x7F) : uint8_t(0), nullptr };
    Guard g(Lock);
    if (device >= 0 && device < MaxMidiInputDevices && Devices[size_t(device)].Closing)
        return;
    if (Echo) {
        TEventData echoed = message;
        // Only the low nibble of channel messages changes: with the override set to 10, 0x93
        // becomes 0x9A. -1 keeps the channel.
        if (status < 0xF0 && ChannelOverrideField != -1)
            echoed.Status = uint8_t((status & 0xF0) | (ChannelOverrideField & 0x0F));
        Echo->OutEvent(echoed);
    }
    // Clock and active sensing are echoed but never recorded.
    if (status == 0xF8 || status == 0xFE) {
        if (OnSystemMessage)
            OnSystemMessage(message);
        return;
    }
    // Step entry takes precedence over recording while both are set.
    if (StepMode && OnStepData) {
        OnStepData(message);
    } else if (RecordingFlag && RecordPosition && CurrentTakeField) {
        // The device time plus TimeOffset is converted to ticks through the position, and the
        // event is inserted into the take at that tick.
        RecordPosition->SetTime(timeMs + TimeOffset);
        const int32_t tick = RecordPosition->Ticks();
        CurrentTakeField->InsertEvent(tick, message, 0);
        if (OnRecordData)
            OnRecordData(tick, message);
    }
}

} // namespace mvd
