// Process-wide values the main window owns and other windows read.
#pragma once

#include <cstdint>
#include <string>

namespace mvd {

inline uint8_t MidiDisabled = 0; // MIDI output off
inline uint8_t MidiInputDisabled = 0; // MIDI input off
inline std::string ProgramFolder; // folder of the program file, with "/"

} // namespace mvd
