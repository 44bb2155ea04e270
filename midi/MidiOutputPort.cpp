/*
 * Output ports that share one opened device per device number, and remember what they sent so it
 * can be undone. SetActive finds or creates the TPhysicalOutputPort in a process-wide list, and
 * the last port to leave closes and frees it. OutEvent is the one path to the device: it records
 * controllers and programs in the shared physical tables under SendLock, and counts sounding notes
 * per port under PortLock. AllNotesOff and ResetControllers replay those records as note-offs and
 * default values, and Deactivate sends them before the port detaches.
 */
#include "MidiOutputPort.h"

#include "MidiDevices.h"
#include "MidiErrors.h"

#include <algorithm>

namespace mvd {

namespace {

    using PortGuard = std::lock_guard<std::recursive_mutex>;

    // Activations are serialised: each finds or creates the one physical
    // port of its device.
    std::mutex& ActivationLock()
    {
        static std::mutex lock;
        return lock;
    }

    std::vector<std::unique_ptr<TPhysicalOutputPort>>& PhysicalPorts()
    {
        static std::vector<std::unique_ptr<TPhysicalOutputPort>> ports;
        return ports;
    }

    // Four controllers start at nonzero values and every other one, sustain (64) among them,
    // starts at 0; a newly opened device is assumed to hold these values.
    std::array<uint8_t, 128> MakeDefaults()
    {
        std::array<uint8_t, 128> v {};
        v[7] = 90;
        v[10] = 64;
        v[11] = 127;
        v[91] = 40;
        return v;
    }

} // namespace

const std::array<uint8_t, 128> DefaultControllerValues = MakeDefaults();

int OpenPhysicalPortCount()
{
    std::lock_guard<std::mutex> g(ActivationLock());
    return int(PhysicalPorts().size());
}

TMidiOutputPort::~TMidiOutputPort()
{
    SetActive(false);
}

bool TMidiOutputPort::Active() const
{
    PortGuard g(PortLock);
    return Physical != nullptr;
}

void TMidiOutputPort::SetPortId(int n)
{
    if (n == PortIdField)
        return;
    // A change of id moves an active port from the old device to the new one; if opening the new
    // one throws, the port stays inactive with the new id.
    const bool wasActive = Active();
    SetActive(false);
    PortIdField = n;
    SetActive(wasActive);
}

void TMidiOutputPort::SetActive(bool active)
{
    // The activation lock is taken before the port lock, so two ports of one device cannot each
    // create a physical port.
    std::lock_guard<std::mutex> activation(ActivationLock());
    PortGuard g(PortLock);
    if (active == (Physical != nullptr))
        return;
    if (!active) {
        Deactivate();
        return;
    }
    auto& ports = PhysicalPorts();
    auto it = std::find_if(
        ports.begin(), ports.end(), [this](const auto& p) { return p->DeviceNumber == PortIdField; });
    if (it == ports.end()) {
        const auto& devices = MidiDevices().Outputs;
        if (PortIdField < 0 || PortIdField >= int(devices.size()))
            throw EMidiOutputPort("Unable to open port");
        auto physical = std::make_unique<TPhysicalOutputPort>();
        physical->DeviceNumber = PortIdField;
        physical->Device = devices[size_t(PortIdField)].Create();
        if (!physical->Device || !physical->Device->Open())
            throw EMidiOutputPort("Unable to open port");
        for (auto& c : physical->Controllers)
            c = DefaultControllerValues;
        ports.push_back(std::move(physical));
        it = ports.end() - 1;
    }
    Physical = it->get();
    Physical->Ports.push_back(this);
    for (auto& channel : Notes)
        channel.fill(0);
}

void TMidiOutputPort::Deactivate()
{
    // Both run while Physical is still set; after it is cleared they would send nothing.
    AllNotesOff();
    ResetControllers();
    TPhysicalOutputPort* physical = Physical;
    Physical = nullptr;
    auto& list = physical->Ports;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    if (!list.empty())
        return;
    physical->Device->Reset();
    physical->Device->Close();
    auto& ports = PhysicalPorts();
    ports.erase(std::remove_if(ports.begin(), ports.end(), [physical](const auto& p) { return p.get() == physical; }),
        ports.end());
}

TMidiOutDevice* TMidiOutputPort::GetHandle() const
{
    PortGuard g(PortLock);
    return Physical ? Physical->Device.get() : nullptr;
}

void TMidiOutputPort::OutEvent(const TEventData& event)
{
    PortGuard g(PortLock);
    // Only channel messages (0x80 to 0xEF) go out; system messages and data bytes given as status
    // are dropped.
    if (!Physical || event.Status < 0x80 || event.Status >= 0xF0)
        return;
    const int channel = event.Status & 0x0F;
    const uint8_t kind = event.Status & 0xF0;
    {
        // The tables belong to the device, so every port on it sees what any of them set.
        std::lock_guard<std::mutex> send(Physical->SendLock);
        Physical->Device->SendShort(event.Status, event.Data1, event.Data2);
        if (kind == 0xB0)
            Physical->Controllers[size_t(channel)][event.Data1 & 0x7F] = event.Data2;
        else if (kind == 0xC0)
            Physical->LastProgram[size_t(channel)] = event.Data1;
    }
    // Per-port count of note-ons on a key. A note-on with velocity 0 counts as a note-off, and a
    // note-off at 0 leaves the count at 0. Two note-ons on one key give 2, so AllNotesOff sends
    // two note-offs.
    auto& count = Notes[size_t(channel)][event.Data1 & 0x7F];
    if (kind == 0x90 && event.Data2 > 0)
        ++count;
    else if ((kind == 0x80 || kind == 0x90) && count > 0)
        --count;
}

void TMidiOutputPort::AllNotesOff()
{
    PortGuard g(PortLock);
    if (!Physical)
        return;
    for (int channel = 0; channel < 16; ++channel)
        for (int key = 0; key < 128; ++key)
            while (Notes[size_t(channel)][size_t(key)] > 0)
                OutEvent({ uint8_t(0x80 | channel), uint8_t(key), 0, nullptr });
    for (int channel = 0; channel < 16; ++channel) {
        uint8_t sustain;
        {
            // SendLock is not recursive and OutEvent takes it, so the value is read and the lock
            // released before anything is sent.
            std::lock_guard<std::mutex> send(Physical->SendLock);
            sustain = Physical->Controllers[size_t(channel)][64];
        }
        if (sustain != DefaultControllerValues[64])
            OutEvent({ uint8_t(0xB0 | channel), 64, DefaultControllerValues[64], nullptr });
    }
}

void TMidiOutputPort::ResetControllers()
{
    PortGuard g(PortLock);
    if (!Physical)
        return;
    for (int channel = 0; channel < 16; ++channel) {
        // One look at the channel's values under the lock: every port of a
        // playback resets on each start, so this runs hundreds of times.
        std::array<uint8_t, 128> values;
        {
            std::lock_guard<std::mutex> send(Physical->SendLock);
            values = Physical->Controllers[size_t(channel)];
        }
        // Only controllers away from their default are sent; OutEvent stores the default back, so
        // a second call sends nothing.
        for (int controller = 0; controller < 128; ++controller)
            if (values[size_t(controller)] != DefaultControllerValues[size_t(controller)])
                OutEvent({ uint8_t(0xB0 | channel), uint8_t(controller), DefaultControllerValues[size_t(controller)],
                    nullptr });
    }
}

void TMidiOutputPort::SelectPatch(int bank, uint8_t program, uint8_t channel)
{
    PortGuard g(PortLock);
    if (!Physical)
        return;
    channel &= 0x0F;
    {
        std::lock_guard<std::mutex> send(Physical->SendLock);
        // A program equal to the last one sent on the channel is skipped; the table starts at 0,
        // so program 0 on a fresh device is not sent.
        if (Physical->LastProgram[channel] == program)
            return;
    }
    OutEvent({ uint8_t(0xC0 | channel), program, 0, nullptr });
}

int TMidiOutputPort::NoteCount(int channel, int key) const
{
    PortGuard g(PortLock);
    // Masking maps any argument into range: channel 17 reads channel 1.
    return Notes[size_t(channel & 15)][size_t(key & 127)];
}

} // namespace mvd
