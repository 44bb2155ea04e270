// The built-in synthesizer: FluidSynth with a General MIDI SoundFont, heard
// through the desktop's sound server or ALSA, or rendered offline.
#pragma once

#include "MidiDevices.h"

#include <cstdint>
#include <memory>
#include <string>

namespace mvd {

// Debian's GM SoundFont alternative, else TimGM6mb or FluidR3 directly;
// empty when none is installed.
std::string FindSoundFont();

class TFluidSynth {
public:
    TFluidSynth();
    ~TFluidSynth();
    TFluidSynth(const TFluidSynth&) = delete;
    TFluidSynth& operator=(const TFluidSynth&) = delete;

    static constexpr int SampleRate = 44100;

    bool LoadSoundFont(const std::string& path);
    // Opens an audio driver (pulseaudio, then alsa); false when none opens.
    bool StartAudio();
    void SendShort(uint8_t status, uint8_t data1, uint8_t data2);
    void SystemReset();
    // Interleaved stereo 16-bit samples; only without an audio driver.
    void Render(int16_t* interleaved, int frames);

private:
    struct TImpl;
    std::unique_ptr<TImpl> Impl;
};

// Output device 0 for playing: loads the SoundFont and opens the audio
// driver on Open.
std::unique_ptr<TMidiOutDevice> MakeFluidSynthOutDevice(const std::string& soundFont);
// A device over a synthesizer the caller renders from (no audio driver).
std::unique_ptr<TMidiOutDevice> MakeOfflineSynthOutDevice(std::shared_ptr<TFluidSynth> synth);

} // namespace mvd
