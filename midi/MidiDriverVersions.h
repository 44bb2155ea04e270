// The "Treiberversion" of the devices the set-up lists: the synthesizer's
// library version for the built-in synthesizer, the ALSA library's for
// sequencer ports (ALSA gives a port no version of its own).
#pragma once

#include <string>

namespace mvd {

// The name the built-in synthesizer has in the device table.
extern const char* const SynthesizerDeviceName;

std::string OutputDriverVersion(const std::string& deviceName);
std::string InputDriverVersion(const std::string& deviceName);

} // namespace mvd
