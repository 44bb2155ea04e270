// Loads a MIDI file the way the program does and optionally writes it back,
// plays it on the recording device with a log of every sent event, renders
// it through the built-in synthesizer into a WAV file, or lists the devices:
//   mvd_smf IN [--write OUT.mid] [--play-log] [--wav OUT.wav] [--devices]
#include "Cp1252.h"
#include "FluidSynthDevice.h"
#include "MidiData.h"
#include "MidiDevices.h"
#include "MidiErrors.h"
#include "MidiPlayer.h"
#include "TrackOutputs.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

using namespace mvd;

namespace {

// Plays the data on device 0 of the current table with a clock that the
// step function advances; returns the clock at the stop, or -1 when the
// player did not stop within the limit.
int64_t PlayByHand(TMidiData& data, TManualMidiClock& clock, int stepMs, const std::function<void(int64_t)>& afterStep,
    const std::function<void(TTrackOutputs&, int, const TEventData&)>& onEvent)
{
    // The outputs get the event callback before the player is given them. PlayLog uses the
    // callback to print each event, and RenderWav passes nullptr.
    TTrackOutputs outputs;
    outputs.OnEvent = onEvent;
    outputs.SetMidiData(&data);
    outputs.SetActive(true);
    TMidiPlayer player;
    // The clock is a manual one, so playback time moves only when the loop below calls Advance.
    player.SetClock(&clock, true);
    player.SetTrackOutputs(&outputs);
    player.SetPlay(true);
    // This is twelve hours of clock time in milliseconds (43,200,000). If the player never reaches
    // PlayerStopped, it is stopped here and -1 is returned instead of looping on.
    constexpr int64_t LimitMs = int64_t(12) * 3600 * 1000;
    while (player.StateValue() != PlayerStopped) {
        if (clock.NowMs() >= LimitMs) {
            player.Stop();
            return -1;
        }
        // Each step advances the clock, lets the player handle what is due by the new time, and
        // then passes the new time to afterStep. With 4 ms steps and a stop at 1,000 ms, afterStep
        // runs 250 times, the last time with 1000, which is also returned.
        clock.Advance(stepMs);
        player.TimerProcedure();
        afterStep(clock.NowMs());
    }
    return clock.NowMs();
}

// Appends the low `bytes` bytes of value, least significant first. For example, 16 with 4 bytes
// gives 10 00 00 00.
void PutLE(std::vector<uint8_t>& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

// Writes a 44-byte WAV header for 16-bit, two-channel PCM at the synthesizer's rate, then the
// samples in the order they are stored.
bool WriteWav(const std::string& path, const std::vector<int16_t>& samples)
{
    // Each int16 sample takes two bytes. The RIFF size field is this plus 36: "WAVE", the 24-byte
    // fmt chunk and the 8-byte data chunk header.
    const uint32_t dataBytes = uint32_t(samples.size() * 2);
    std::vector<uint8_t> header;
    header.insert(header.end(), { 'R', 'I', 'F', 'F' });
    PutLE(header, 36 + dataBytes, 4);
    header.insert(header.end(), { 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ' });
    // The fmt chunk length is 16, followed by the format code and a channel count of 2.
    PutLE(header, 16, 4);
    PutLE(header, 1, 2); // PCM
    PutLE(header, 2, 2);
    PutLE(header, TFluidSynth::SampleRate, 4);
    // The byte rate is the rate times 4 because a frame holds two channels of two bytes. The block
    // align of 4 and the 16 bits per sample follow.
    PutLE(header, TFluidSynth::SampleRate * 4, 4);
    PutLE(header, 4, 2);
    PutLE(header, 16, 2);
    header.insert(header.end(), { 'd', 'a', 't', 'a' });
    PutLE(header, dataBytes, 4);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(header.data()), std::streamsize(header.size()));
    for (int16_t s : samples) {
        // Casting through uint16_t writes negative samples as their two's-complement bytes, low
        // byte first, whatever the host byte order.
        const char bytes[2] = { char(uint16_t(s) & 0xFF), char(uint16_t(s) >> 8) };
        out.write(bytes, 2);
    }
    // The stream's failure state is sticky, so a failed open or any failed write makes this false.
    return bool(out);
}

// Replaces the global device table with one that holds only a recording output, so device 0 used
// by PlayByHand is the recorder.
int PlayLog(TMidiData& data)
{
    auto recording = std::make_shared<TMidiRecording>();
    TMidiDeviceTable table;
    // The factory lambda holds a copy of the shared pointer, which keeps the recording alive as
    // long as the table entry exists.
    table.Outputs.push_back({ "Recorder", [recording] { return MakeRecordingOutDevice(recording); } });
    MidiDevices() = table;
    TManualMidiClock clock;
    // A 1 ms step makes the printed times exact to the millisecond. afterStep does nothing here.
    const int64_t end = PlayByHand(
        data, clock, 1, [](int64_t) {},
        [&](TTrackOutputs&, int track, const TEventData& e) {
            // Each line holds the clock in ms, the track index, and the status and both data bytes
            // in decimal.
            std::printf("%lld %d %d %d %d\n", static_cast<long long>(clock.NowMs()), track, e.Status, e.Data1, e.Data2);
        });
    // When the time limit stopped the player, no "end" line is printed, yet the status is still 0.
    if (end >= 0)
        std::printf("end %lld\n", static_cast<long long>(end));
    return 0;
}

// Renders the data through the synthesizer, installed as the only output, while keeping the number
// of rendered frames in step with the manual clock.
int RenderWav(TMidiData& data, const std::string& path)
{
    const std::string soundFont = FindSoundFont();
    auto synth = std::make_shared<TFluidSynth>();
    // An empty SoundFont path is rejected before LoadSoundFont is tried. Both cases print the same
    // message and return status 1.
    if (soundFont.empty() || !synth->LoadSoundFont(soundFont)) {
        std::fprintf(stderr, "mvd_smf: no General MIDI SoundFont found\n");
        return 1;
    }
    TMidiDeviceTable table;
    // The device factory and renderTo below share one synthesizer object through the shared
    // pointer.
    table.Outputs.push_back({ "Synth", [synth] { return MakeOfflineSynthOutDevice(synth); } });
    MidiDevices() = table;
    std::vector<int16_t> samples;
    int64_t frames = 0;
    // Each target is computed from the absolute time, so truncation never accumulates. At 4 ms the
    // target is 176 frames, at 8 ms it is 352, and the fractions are picked up later.
    const auto renderTo = [&](int64_t ms) {
        // 4 ms are 176.4 frames: the count follows the clock, not the step.
        const int64_t target = ms * TFluidSynth::SampleRate / 1000;
        // A target at or below the frames already rendered adds nothing, so audio is never
        // shortened or rendered twice.
        if (target <= frames)
            return;
        const size_t at = samples.size();
        // Two int16 values per frame, one for each channel, so the buffer grows by twice the new
        // frame count before Render fills it.
        samples.resize(at + size_t(target - frames) * 2);
        synth->Render(samples.data() + at, int(target - frames));
        frames = target;
    };
    TManualMidiClock clock;
    // 4 ms steps with renderTo after each one and no event callback.
    const int64_t end = PlayByHand(data, clock, 4, renderTo, nullptr);
    // Two more seconds are rendered past the stop. When the limit was hit (-1), the time is taken
    // from the frames already rendered: 88,200 frames become 2,000 ms, so rendering goes on to
    // 4,000 ms.
    renderTo((end < 0 ? frames * 1000 / TFluidSynth::SampleRate : end) + 2000);
    if (!WriteWav(path, samples)) {
        std::fprintf(stderr, "mvd_smf: cannot write %s\n", path.c_str());
        return 1;
    }
    return 0;
}

// Prints the output devices with their index, then the input devices with "in" before the index.
void ListDevices()
{
    ScanMidiDevices();
    const auto& devices = MidiDevices();
    for (size_t i = 0; i < devices.Outputs.size(); ++i)
        std::printf("%zu\t%s\n", i, devices.Outputs[i].Name.c_str());
    for (size_t i = 0; i < devices.Inputs.size(); ++i)
        std::printf("in %zu\t%s\n", i, devices.Inputs[i].Name.c_str());
}

} // namespace

int main(int argc, char** argv)
{
    std::string in, writePath, wavPath;
    bool playLog = false, devices = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option at the end without its value does not match here. It then fails the "--" test
        // below and ends with the usage text and status 2.
        if (arg == "--write" && i + 1 < argc)
            writePath = argv[++i];
        else if (arg == "--wav" && i + 1 < argc)
            wavPath = argv[++i];
        else if (arg == "--play-log")
            playLog = true;
        else if (arg == "--devices")
            devices = true;
        else if (in.empty() && arg.rfind("--", 0) != 0)
            in = arg;
        else {
            std::fprintf(stderr, "usage: mvd_smf IN [--write OUT.mid] [--play-log] [--wav OUT.wav] [--devices]\n");
            return 2;
        }
    }
    // Devices are listed first. Without an input, the run then ends with 0 after --devices, or
    // with 2 and no message otherwise.
    if (devices)
        ListDevices();
    if (in.empty())
        return devices ? 0 : 2;

    TMidiData data;
    data.SetFileName(in);
    // Loading and the optional rewrite share one catch. The rename only changes where SaveToFile
    // writes, and the loaded data is used for playing and rendering.
    try {
        data.LoadFromFile();
        if (!writePath.empty()) {
            data.SetFileName(writePath);
            data.SaveToFile();
        }
    } catch (const std::exception& e) {
        // The exception text is converted from Windows-1252 to UTF-8 for printing.
        std::fprintf(stderr, "%s\n", Cp1252ToUtf8(e.what()).c_str());
        return 1;
    }
    int status = 0;
    if (playLog)
        status = PlayLog(data);
    // Rendering is skipped when the play log returned a nonzero status.
    if (status == 0 && !wavPath.empty())
        status = RenderWav(data, wavPath);
    // Replacing the table destroys its factory lambdas, which drops their shared pointers to the
    // recording or synthesizer before exit.
    MidiDevices() = TMidiDeviceTable();
    return status;
}
