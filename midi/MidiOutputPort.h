// Output ports: each remembers what it sent (notes still sounding, and per
// device the controllers and programs of every channel) so that it can
// silence the device again. Ports on one device share one physical port,
// which opens the device once.
#pragma once

#include "MidiTrackStream.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace mvd {

class TMidiOutDevice;
class TMidiOutputPort;

extern const std::array<uint8_t, 128> DefaultControllerValues;

class TPhysicalOutputPort {
public:
    int DeviceNumber = 0;
    std::unique_ptr<TMidiOutDevice> Device;
    std::vector<TMidiOutputPort*> Ports;
    std::array<uint8_t, 16> LastProgram {};
    std::array<std::array<uint8_t, 128>, 16> Controllers {};
    // Sends and the tables above.
    std::mutex SendLock;
};

// Number of devices open through physical ports (for tests).
int OpenPhysicalPortCount();

class TMidiOutputPort {
public:
    TMidiOutputPort() = default;
    ~TMidiOutputPort();
    TMidiOutputPort(const TMidiOutputPort&) = delete;
    TMidiOutputPort& operator=(const TMidiOutputPort&) = delete;

    int PortId() const { return PortIdField; }
    void SetPortId(int n);
    bool Active() const;
    // Raises EMidiOutputPort "Unable to open port" when the device cannot be
    // opened.
    void SetActive(bool active);
    int SysexLatency = 50;

    // The device, or none while inactive.
    TMidiOutDevice* GetHandle() const;
    void OutEvent(const TEventData& event);
    void AllNotesOff();
    void ResetControllers();
    void SelectPatch(int bank, uint8_t program, uint8_t channel);
    // Sysex is never handed to a device here, so nothing is ever pending.
    void WaitSysexDone() { }
    int NoteCount(int channel, int key) const;

private:
    void Deactivate();

    int PortIdField = 0;
    TPhysicalOutputPort* Physical = nullptr;
    std::array<std::array<uint16_t, 128>, 16> Notes {};
    mutable std::recursive_mutex PortLock;
};

} // namespace mvd
