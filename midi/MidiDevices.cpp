/*
 * Lists the MIDI devices this computer offers and wraps each behind the TMidiOutDevice and
 * TMidiInDevice interfaces. ScanMidiDevices builds a new table and then replaces the process-wide
 * one in a single assignment: the built-in synthesizer comes first when a SoundFont is found, then
 * the ALSA sequencer ports reached through RtMidi. Each table entry stores a port name and a
 * factory. Only Open creates an RtMidi client and looks up the port's current position by that
 * name. The recording and injecting devices keep all of their state in a shared object, so a test
 * can still read or drive it after the device is destroyed. DeviceMatchKey reduces names so they
 * can be compared across runs.
 */
#include "MidiDevices.h"

#include "FluidSynthDevice.h"
#include "MidiDriverVersions.h"

#include <algorithm>
#include <alsa/asoundlib.h>
#include <atomic>
#include <cctype>
#include <ctime>
#include <rtmidi/RtMidi.h>
#include <unistd.h>

namespace mvd {

namespace {

    // Installed by QuietAlsa as ALSA's error handler; it discards every report it receives.
    void SilentAlsaError(const char*, int, const char*, int, const char*, ...) { }

    // Used as the name of the RtMidi client and of the ports it opens. AlsaPortNames treats it as
    // a prefix to leave this program's own ports out of the lists.
    constexpr const char* ClientName = "Melvard";

    // ALSA ports are reached through RtMidi; a missing sequencer (no
    // /dev/snd) means "no ports", which is not worth a line on stderr.
    template <typename T>
    std::unique_ptr<T> OpenAlsaClient()
    {
        QuietAlsa();
        // With no readable and writable sequencer device, the function returns null before RtMidi
        // tries to open anything.
        if (access("/dev/snd/seq", R_OK | W_OK) != 0)
            return nullptr;
        try {
            // The constructor can throw RtMidiError; that case returns null, just like a missing
            // sequencer.
            auto client = std::make_unique<T>(RtMidi::LINUX_ALSA, ClientName);
            // RtMidi's own error reports go to this empty callback instead of being printed.
            client->setErrorCallback([](RtMidiError::Type, const std::string&, void*) {}, nullptr);
            return client;
        } catch (const RtMidiError&) {
            return nullptr;
        }
    }

    template <typename T>
    std::vector<std::string> AlsaPortNames()
    {
        std::vector<std::string> names;
        auto client = OpenAlsaClient<T>();
        if (!client)
            return names;
        const unsigned count = client->getPortCount();
        for (unsigned i = 0; i < count; ++i) {
            // A name is kept unless it starts with ClientName. rfind from position 0 can only
            // match at position 0, so this is a starts-with test.
            const std::string name = client->getPortName(i);
            // Our own ports would only echo back into the program.
            if (name.rfind(ClientName, 0) != 0)
                names.push_back(name);
        }
        return names;
    }

    // RtMidi addresses ports by their position at the moment; the name finds
    // the same port again when the list changed in between.
    template <typename T>
    int AlsaPortIndex(T& client, const std::string& name)
    {
        // The name must match exactly. The first position with that name wins, and -1 means the
        // port is no longer listed.
        const unsigned count = client.getPortCount();
        for (unsigned i = 0; i < count; ++i)
            if (client.getPortName(i) == name)
                return int(i);
        return -1;
    }

    // Holds only the port name until Open runs. Each Open creates a fresh client and resolves the
    // name to the port's position at that moment.
    class TAlsaOutDevice : public TMidiOutDevice {
    public:
        explicit TAlsaOutDevice(std::string name)
            : Name(std::move(name))
        {
        }
        bool Open() override
        {
            Out = OpenAlsaClient<RtMidiOut>();
            if (!Out)
                return false;
            const int index = AlsaPortIndex(*Out, Name);
            try {
                // A missing port is thrown as RtMidiError, so it takes the same path as a failed
                // openPort: the client is released and Open returns false.
                if (index < 0)
                    throw RtMidiError("port vanished");
                Out->openPort(unsigned(index), ClientName);
            } catch (const RtMidiError&) {
                Out.reset();
                return false;
            }
            return Out->isPortOpen();
        }
        void Close() override { Out.reset(); }
        void SendShort(uint8_t status, uint8_t data1, uint8_t data2) override
        {
            // Before Open, after Close, or after a failed Open, messages are dropped.
            if (!Out)
                return;
            const unsigned char bytes[3] = { status, data1, data2 };
            const uint8_t kind = status & 0xF0;
            // Program change (0xC0) and channel pressure (0xD0) carry one data byte, so 0xC3 sends
            // {0xC3, data1}. Every other status sends all three bytes.
            const size_t length = (kind == 0xC0 || kind == 0xD0) ? 2 : 3;
            try {
                // Send errors are swallowed, so SendShort never throws RtMidiError to its caller.
                Out->sendMessage(bytes, length);
            } catch (const RtMidiError&) {
            }
        }
        void Reset() override
        {
            // ALSA has no device reset: all notes off and reset controllers
            // on every channel come closest.
            for (uint8_t channel = 0; channel < 16; ++channel) {
                // For example, channel 9 sends 0xB9 123 0 followed by 0xB9 121 0.
                SendShort(uint8_t(0xB0 | channel), 123, 0);
                SendShort(uint8_t(0xB0 | channel), 121, 0);
            }
        }

    private:
        std::string Name;
        std::unique_ptr<RtMidiOut> Out;
    };

    // Input counterpart of TAlsaOutDevice. RtMidi calls Receive on its own thread, passing this
    // object as the user pointer.
    class TAlsaInDevice : public TMidiInDevice {
    public:
        explicit TAlsaInDevice(std::string name)
            : Name(std::move(name))
        {
        }
        // Closing here cancels the callback before the object that RtMidi points to goes away.
        ~TAlsaInDevice() override { Close(); }
        bool Open(TMidiInCallback callback) override
        {
            In = OpenAlsaClient<RtMidiIn>();
            if (!In)
                return false;
            // The callback is stored before setCallback and openPort, so a message that arrives
            // right after opening already finds it.
            Callback = std::move(callback);
            const int index = AlsaPortIndex(*In, Name);
            try {
                if (index < 0)
                    throw RtMidiError("port vanished");
                // The clock is reset before the port opens, so the first message is timed from
                // this Open.
                StartMs = SteadyMs();
                // The three false arguments let sysex, timing and active-sensing messages through;
                // RtMidi filters them out otherwise.
                In->ignoreTypes(false, false, false);
                In->setCallback(&TAlsaInDevice::Receive, this);
                In->openPort(unsigned(index), ClientName);
            } catch (const RtMidiError&) {
                In.reset();
                return false;
            }
            return In->isPortOpen();
        }
        void Close() override
        {
            if (In) {
                // The callback is cancelled before the port closes, so Receive no longer runs
                // while the port is torn down.
                In->cancelCallback();
                In->closePort();
                In.reset();
            }
        }
        // Only the base time moves. The next message's time is counted from this call.
        void Restart() override { StartMs = SteadyMs(); }

    private:
        // Stamped on arrival from the monotonic clock: RtMidi's deltas run
        // from the previous message, which a restart cannot reset.
        static void Receive(double, std::vector<unsigned char>* message, void* self)
        {
            auto* device = static_cast<TAlsaInDevice*>(self);
            if (message && device->Callback)
                device->Callback(message->data(), message->size(), SteadyMs() - device->StartMs);
        }
        static int64_t SteadyMs()
        {
            timespec ts {};
            clock_gettime(CLOCK_MONOTONIC, &ts);
            // Whole milliseconds: 2 s and 345678901 ns give 2345.
            return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
        }

        std::string Name;
        std::unique_ptr<RtMidiIn> In;
        TMidiInCallback Callback;
        // Atomic because Open and Restart write it on the caller's thread, while Receive reads it
        // on RtMidi's thread.
        std::atomic<int64_t> StartMs { SteadyMs() };
    };

} // namespace

// Keeps everything in the shared TMidiRecording, so a test can inspect opens, closes and messages
// after this device is gone.
class TRecordingOutDevice : public TMidiOutDevice {
public:
    explicit TRecordingOutDevice(std::shared_ptr<TMidiRecording> recording)
        : Recording(std::move(recording))
    {
    }
    bool Open() override
    {
        // A refused Open does not count in OpenCount, so IsOpen stays false.
        std::lock_guard<std::mutex> g(Recording->Lock);
        if (Recording->Refuse)
            return false;
        ++Recording->OpenCount;
        return true;
    }
    void Close() override
    {
        std::lock_guard<std::mutex> g(Recording->Lock);
        ++Recording->CloseCount;
    }
    void SendShort(uint8_t status, uint8_t data1, uint8_t data2) override
    {
        // The clock is read before the lock is taken, so the injected clock runs outside it.
        const int64_t now = Recording->Clock();
        std::lock_guard<std::mutex> g(Recording->Lock);
        Recording->Log.push_back({ now, status, data1, data2, false });
    }
    void Reset() override
    {
        const int64_t now = Recording->Clock();
        std::lock_guard<std::mutex> g(Recording->Lock);
        // A reset is logged as one entry with IsReset set and zero bytes, not as per-channel
        // controller messages.
        Recording->Log.push_back({ now, 0, 0, 0, true });
    }

private:
    std::shared_ptr<TMidiRecording> Recording;
};

// Open stores the callback in the shared injector, and TMidiInjector::Inject calls it from the
// test's thread.
class TInjectingInDevice : public TMidiInDevice {
public:
    explicit TInjectingInDevice(std::shared_ptr<TMidiInjector> injector)
        : Injector(std::move(injector))
    {
    }
    ~TInjectingInDevice() override { Close(); }
    bool Open(TMidiInCallback callback) override
    {
        std::lock_guard<std::mutex> g(Injector->Lock);
        // Open always succeeds; opening again replaces the earlier callback.
        Injector->Callback = std::move(callback);
        return true;
    }
    void Close() override
    {
        std::lock_guard<std::mutex> g(Injector->Lock);
        // Once the callback is cleared, Inject returns false and IsOpen reports closed.
        Injector->Callback = nullptr;
    }
    void Restart() override
    {
        std::lock_guard<std::mutex> g(Injector->Lock);
        ++Injector->RestartCount;
    }

private:
    std::shared_ptr<TMidiInjector> Injector;
};

std::vector<TRecordedMessage> TMidiRecording::Messages() const
{
    std::lock_guard<std::mutex> g(Lock);
    // Returns a copy, so the caller reads a snapshot while the device keeps appending.
    return Log;
}

void TMidiRecording::ClearMessages()
{
    std::lock_guard<std::mutex> g(Lock);
    Log.clear();
}

int TMidiRecording::Opens() const
{
    std::lock_guard<std::mutex> g(Lock);
    return OpenCount;
}

int TMidiRecording::Closes() const
{
    std::lock_guard<std::mutex> g(Lock);
    return CloseCount;
}

bool TMidiRecording::IsOpen() const
{
    std::lock_guard<std::mutex> g(Lock);
    // Two opens and one close count as open.
    return OpenCount > CloseCount;
}

void QuietAlsa()
{
    // ALSA reports every missing card and sequencer on stderr; the device
    // lists already say what exists.
    static std::once_flag once;
    // call_once installs the handler once, however many threads call QuietAlsa.
    std::call_once(once, [] { snd_lib_error_set_handler(&SilentAlsaError); });
}

std::unique_ptr<TMidiOutDevice> MakeRecordingOutDevice(std::shared_ptr<TMidiRecording> recording)
{
    return std::make_unique<TRecordingOutDevice>(std::move(recording));
}

bool TMidiInjector::Inject(const std::vector<uint8_t>& bytes, int64_t timeMs)
{
    // The callback is copied under the lock and called without it. The receiver can therefore
    // close the device or inject again from inside the callback without blocking on this
    // non-recursive mutex.
    TMidiInCallback callback;
    {
        std::lock_guard<std::mutex> g(Lock);
        callback = Callback;
    }
    if (!callback)
        return false;
    callback(bytes.data(), bytes.size(), timeMs);
    return true;
}

bool TMidiInjector::IsOpen() const
{
    std::lock_guard<std::mutex> g(Lock);
    return bool(Callback);
}

int TMidiInjector::Restarts() const
{
    std::lock_guard<std::mutex> g(Lock);
    return RestartCount;
}

std::unique_ptr<TMidiInDevice> MakeInjectingInDevice(std::shared_ptr<TMidiInjector> injector)
{
    return std::make_unique<TInjectingInDevice>(std::move(injector));
}

TMidiDeviceTable& MidiDevices()
{
    // A function-local static, created on the first call and shared by every caller.
    static TMidiDeviceTable table;
    return table;
}

void ScanMidiDevices()
{
    // Filled locally and moved in at the end, so the process-wide table changes in one assignment.
    // Each factory captures its name by value.
    TMidiDeviceTable table;
    const std::string soundFont = FindSoundFont();
    if (!soundFont.empty())
        table.Outputs.push_back({ SynthesizerDeviceName, [soundFont] { return MakeFluidSynthOutDevice(soundFont); } });
    for (const auto& name : AlsaPortNames<RtMidiOut>())
        table.Outputs.push_back({ name, [name] { return std::make_unique<TAlsaOutDevice>(name); } });
    for (const auto& name : AlsaPortNames<RtMidiIn>())
        table.Inputs.push_back({ name, [name] { return std::make_unique<TAlsaInDevice>(name); } });
    MidiDevices() = std::move(table);
}

std::string DeviceMatchKey(const std::string& name)
{
    // "FLUID Synth (4242):Synth input port (4242:0) 128:0": the numbers in
    // parentheses and the trailing client:port pair change between runs.
    std::string cleaned;
    // Walks the name once, copying characters but skipping parenthesised groups. For the example
    // above, the result is "FLUID Synth :Synth input port  128:0".
    for (size_t i = 0; i < name.size();) {
        if (name[i] == '(') {
            size_t j = i + 1;
            while (j < name.size() && (std::isdigit(static_cast<unsigned char>(name[j])) || name[j] == ':'))
                ++j;
            // A group is removed only if it is non-empty and holds only digits and colons; "(USB)"
            // and "()" stay.
            if (j < name.size() && name[j] == ')' && j > i + 1) {
                i = j + 1;
                continue;
            }
        }
        cleaned.push_back(name[i++]);
    }
    const size_t last = cleaned.find_last_of(' ');
    if (last != std::string::npos) {
        const std::string tail = cleaned.substr(last + 1);
        // The last word must contain a colon, so "128:0" is dropped but a plain trailing number
        // such as "Port 2" stays.
        if (!tail.empty() && tail.find(':') != std::string::npos
            && std::all_of(tail.begin(), tail.end(),
                [](char c) { return std::isdigit(static_cast<unsigned char>(c)) || c == ':'; }))
            cleaned.erase(last);
    }
    std::string key;
    for (char c : cleaned) {
        // Leading spaces and every second space of a run are skipped, and the rest is upper-cased.
        // The example becomes "FLUID SYNTH :SYNTH INPUT PORT".
        if (c == ' ' && (key.empty() || key.back() == ' '))
            continue;
        key.push_back(char(std::toupper(static_cast<unsigned char>(c))));
    }
    while (!key.empty() && key.back() == ' ')
        key.pop_back();
    // Names shorter than 32 characters come back whole, so the 29-character example key is
    // unchanged.
    return key.substr(0, 32);
}

int FindDeviceByName(const std::vector<std::string>& names, const std::string& name)
{
    // An empty name matches nothing, not even an empty entry.
    if (name.empty())
        return -1;
    const std::string wanted = DeviceMatchKey(name);
    for (size_t i = 0; i < names.size(); ++i)
        if (DeviceMatchKey(names[i]) == wanted)
            return int(i);
    return -1;
}

std::vector<std::string> OutputDeviceNames()
{
    std::vector<std::string> names;
    // Kept in table order, so a position in this list is the device number used to pick the
    // entry's factory.
    for (const auto& d : MidiDevices().Outputs)
        names.push_back(d.Name);
    return names;
}

std::vector<std::string> InputDeviceNames()
{
    std::vector<std::string> names;
    for (const auto& d : MidiDevices().Inputs)
        names.push_back(d.Name);
    return names;
}

} // namespace mvd
