/*
 * Wraps a FluidSynth synthesizer (settings, synth and an optional audio driver) in TFluidSynth and
 * exposes it as a MIDI output device. The device either builds its own synthesizer on Open,
 * loading the SoundFont and starting an audio driver, or is given a shared synthesizer that the
 * caller renders from offline. Short MIDI messages are decoded by their status nibble into
 * FluidSynth calls. FluidSynth's logging is silenced once per process, before the first
 * synthesizer's settings are created.
 */
#include "FluidSynthDevice.h"

#include <filesystem>
#include <fluidsynth.h>
#include <mutex>

namespace mvd {

namespace {

    void QuietFluidSynth()
    {
        // FluidSynth reports every audio driver it cannot open on stderr;
        // a missing sound server is an expected case here.
        static std::once_flag once;
        // call_once keeps the handler reset to a single run, even when several synthesizers are
        // constructed at once.
        std::call_once(once, [] {
            // A null function removes the log handler for each of these four levels, so nothing is
            // printed at any of them.
            for (int level : { FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG })
                fluid_set_log_function(level, nullptr, nullptr);
        });
    }

    // The SoundFont decides ownership. A non-empty path means Open creates the synthesizer and
    // Close drops it; an empty path (offline) keeps the caller's synthesizer across Close.
    class TFluidSynthOutDevice : public TMidiOutDevice {
    public:
        TFluidSynthOutDevice(std::string soundFont, std::shared_ptr<TFluidSynth> synth)
            : SoundFont(std::move(soundFont))
            , Synth(std::move(synth))
        {
        }

        bool Open() override
        {
            // A synthesizer given at construction counts as already open, so an offline device
            // never loads a font or opens audio.
            if (Synth)
                return true;
            auto synth = std::make_shared<TFluidSynth>();
            // The new synthesizer is stored only after both steps succeed. On failure it is
            // destroyed here and Synth stays null, which makes SendShort and Reset do nothing.
            if (!synth->LoadSoundFont(SoundFont) || !synth->StartAudio())
                return false;
            Synth = std::move(synth);
            return true;
        }
        void Close() override
        {
            // Offline devices have an empty SoundFont, so the caller's shared synthesizer survives
            // Close.
            if (!SoundFont.empty())
                Synth.reset();
        }
        void SendShort(uint8_t status, uint8_t data1, uint8_t data2) override
        {
            if (Synth)
                Synth->SendShort(status, data1, data2);
        }
        void Reset() override
        {
            if (Synth)
                Synth->SystemReset();
        }

    private:
        std::string SoundFont;
        std::shared_ptr<TFluidSynth> Synth;
    };

} // namespace

// Checks three fixed paths in order and returns the first regular file. The error_code overload
// turns lookup or permission errors into "absent" instead of throwing.
std::string FindSoundFont()
{
    for (const char* path : { "/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/sounds/sf2/TimGM6mb.sf2",
             "/usr/share/sounds/sf2/FluidR3_GM.sf2" }) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(path, ec))
            return path;
    }
    return {};
}

struct TFluidSynth::TImpl {
    fluid_settings_t* Settings = nullptr;
    fluid_synth_t* Synth = nullptr;
    fluid_audio_driver_t* Driver = nullptr;
};

// Sample rate and thread-safe API are set before new_fluid_synth reads the settings, so MIDI calls
// from other threads can reach the synth while the driver renders.
TFluidSynth::TFluidSynth()
    : Impl(std::make_unique<TImpl>())
{
    QuietFluidSynth();
    Impl->Settings = new_fluid_settings();
    fluid_settings_setnum(Impl->Settings, "synth.sample-rate", SampleRate);
    fluid_settings_setint(Impl->Settings, "synth.threadsafe-api", 1);
    Impl->Synth = new_fluid_synth(Impl->Settings);
}

// The driver goes first because it calls into the synth, and the synth goes before the settings it
// was built from.
TFluidSynth::~TFluidSynth()
{
    if (Impl->Driver)
        delete_fluid_audio_driver(Impl->Driver);
    if (Impl->Synth)
        delete_fluid_synth(Impl->Synth);
    if (Impl->Settings)
        delete_fluid_settings(Impl->Settings);
}

bool TFluidSynth::LoadSoundFont(const std::string& path)
{
    // A missing synth or empty path returns false without calling FluidSynth. The final 1 asks
    // FluidSynth to reassign presets from the newly loaded font.
    return Impl->Synth && !path.empty() && fluid_synth_sfload(Impl->Synth, path.c_str(), 1) != FLUID_FAILED;
}

bool TFluidSynth::StartAudio()
{
    if (Impl->Driver)
        return true;
    QuietAlsa();
    // Each attempt stores the driver name in the settings before creating the driver, and the
    // first that opens is kept. If both fail, Driver stays null.
    for (const char* driver : { "pulseaudio", "alsa" }) {
        fluid_settings_setstr(Impl->Settings, "audio.driver", driver);
        Impl->Driver = new_fluid_audio_driver(Impl->Settings, Impl->Synth);
        if (Impl->Driver)
            return true;
    }
    return false;
}

void TFluidSynth::SendShort(uint8_t status, uint8_t data1, uint8_t data2)
{
    fluid_synth_t* s = Impl->Synth;
    // The low nibble is the channel and the high nibble the message type, e.g. 0x93 is a note-on
    // on channel 3.
    const int channel = status & 0x0F;
    switch (status & 0xF0) {
    case 0x80:
        fluid_synth_noteoff(s, channel, data1);
        break;
    case 0x90:
        // A note-on with velocity 0 is handled as a note-off, as MIDI allows.
        if (data2 == 0)
            fluid_synth_noteoff(s, channel, data1);
        else
            fluid_synth_noteon(s, channel, data1, data2);
        break;
    case 0xA0:
        fluid_synth_key_pressure(s, channel, data1, data2);
        break;
    case 0xB0:
        fluid_synth_cc(s, channel, data1, data2);
        break;
    case 0xC0:
        fluid_synth_program_change(s, channel, data1);
        break;
    case 0xD0:
        fluid_synth_channel_pressure(s, channel, data1);
        break;
    case 0xE0:
        // Pitch bend is 14 bits, data1 low and data2 high. For example, data1 0x00 and data2 0x40
        // give 0x2000 = 8192, the centre.
        fluid_synth_pitch_bend(s, channel, (data2 << 7) | data1);
        break;
    // System messages (0xF0 and above) are ignored.
    default:
        break;
    }
}

void TFluidSynth::SystemReset()
{
    fluid_synth_system_reset(Impl->Synth);
}

void TFluidSynth::Render(int16_t* interleaved, int frames)
{
    // Both channels go into one buffer: left starts at offset 0 and right at offset 1, each with
    // stride 2, so samples come out L,R,L,R for the given number of frames.
    fluid_synth_write_s16(Impl->Synth, frames, interleaved, 0, 2, interleaved, 1, 2);
}

std::unique_ptr<TMidiOutDevice> MakeFluidSynthOutDevice(const std::string& soundFont)
{
    return std::make_unique<TFluidSynthOutDevice>(soundFont, nullptr);
}

std::unique_ptr<TMidiOutDevice> MakeOfflineSynthOutDevice(std::shared_ptr<TFluidSynth> synth)
{
    return std::make_unique<TFluidSynthOutDevice>(std::string(), std::move(synth));
}

} // namespace mvd
