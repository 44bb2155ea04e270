/*
 * Reports a device's library version: FluidSynth's for the built-in synthesizer, and the ALSA
 * library's for every other output and for every input.
 */
#include "MidiDriverVersions.h"

#include <alsa/asoundlib.h>
#include <fluidsynth.h>

namespace mvd {

const char* const SynthesizerDeviceName = "Melvard Synthesizer";

std::string OutputDriverVersion(const std::string& deviceName)
{
    // std::string compares with the C string by content.
    if (deviceName == SynthesizerDeviceName)
        return fluid_version_str();
    return snd_asoundlib_version();
}

std::string InputDriverVersion(const std::string&)
{
    return snd_asoundlib_version();
}

} // namespace mvd
