// The devices MIDI goes to and comes from, behind two small interfaces, and
// the process-wide table of the devices this computer offers. Device
// numbers are positions in the table; output device 0 is the built-in
// synthesizer when a SoundFont is installed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace mvd {

class TMidiOutDevice {
public:
    virtual ~TMidiOutDevice() = default;
    virtual bool Open() = 0;
    virtual void Close() = 0;
    virtual void SendShort(uint8_t status, uint8_t data1, uint8_t data2) = 0;
    // Silences everything and puts controllers back, as a device reset does.
    virtual void Reset() = 0;
};

// Receives every message a device delivers, whatever its length, with the
// milliseconds since the device was started.
using TMidiInCallback = std::function<void(const uint8_t* bytes, size_t count, int64_t timeMs)>;

class TMidiInDevice {
public:
    virtual ~TMidiInDevice() = default;
    virtual bool Open(TMidiInCallback callback) = 0;
    virtual void Close() = 0;
    // Time stamps start again at 0.
    virtual void Restart() { }
};

struct TMidiOutDeviceEntry {
    std::string Name;
    std::function<std::unique_ptr<TMidiOutDevice>()> Create;
};

struct TMidiInDeviceEntry {
    std::string Name;
    std::function<std::unique_ptr<TMidiInDevice>()> Create;
};

struct TMidiDeviceTable {
    std::vector<TMidiOutDeviceEntry> Outputs;
    std::vector<TMidiInDeviceEntry> Inputs;
};

// Filled at start-up by ScanMidiDevices (or by tests and tools); read on the
// main thread when ports open.
TMidiDeviceTable& MidiDevices();

// Keeps ALSA's own diagnostics off stderr.
void QuietAlsa();

// The built-in synthesizer (when a SoundFont exists) and the ALSA sequencer
// ports. Works without any sound device: then the lists hold what exists.
void ScanMidiDevices();

// Device names compare without ALSA's client and port numbers, which change
// from run to run, by their first 32 characters in upper case.
std::string DeviceMatchKey(const std::string& name);
// The first device whose name matches, else -1.
int FindDeviceByName(const std::vector<std::string>& names, const std::string& name);
std::vector<std::string> OutputDeviceNames();
std::vector<std::string> InputDeviceNames();

// A device for tests and tools: records every message with the time of an
// injected clock.
struct TRecordedMessage {
    int64_t TimeMs = 0;
    uint8_t Status = 0;
    uint8_t Data1 = 0;
    uint8_t Data2 = 0;
    bool IsReset = false;
};

class TMidiRecording {
public:
    std::function<int64_t()> Clock = [] { return int64_t(0); };
    std::vector<TRecordedMessage> Messages() const;
    void ClearMessages();
    int Opens() const;
    int Closes() const;
    bool IsOpen() const;
    // Set to make the device refuse to open.
    bool Refuse = false;

private:
    friend class TRecordingOutDevice;
    mutable std::mutex Lock;
    std::vector<TRecordedMessage> Log;
    int OpenCount = 0;
    int CloseCount = 0;
};

std::unique_ptr<TMidiOutDevice> MakeRecordingOutDevice(std::shared_ptr<TMidiRecording> recording);

// An input device whose messages a test injects.
class TMidiInjector {
public:
    // Delivers the bytes when the device is open; false otherwise.
    bool Inject(const std::vector<uint8_t>& bytes, int64_t timeMs = 0);
    bool IsOpen() const;
    int Restarts() const;

private:
    friend class TInjectingInDevice;
    mutable std::mutex Lock;
    TMidiInCallback Callback;
    int RestartCount = 0;
};

std::unique_ptr<TMidiInDevice> MakeInjectingInDevice(std::shared_ptr<TMidiInjector> injector);

} // namespace mvd
