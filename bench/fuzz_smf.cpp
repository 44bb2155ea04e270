// libFuzzer target: any byte string handed to the MIDI file reader must load
// or raise, never crash or hang; what loads is written, read again, and
// walked along its tempo map.
#include "MidiData.h"
#include "MidiErrors.h"
#include "MidiPosition.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    mvd::TMidiData midi;
    try {
        midi.LoadFromBytes(data, size);
    } catch (const mvd::EMidiError&) {
        return 0;
    }
    std::vector<uint8_t> bytes;
    try {
        bytes = midi.SaveToBytes();
    } catch (const mvd::EMidiError&) {
        return 0; // a gap longer than a file can state
    }
    // What was written must read again.
    mvd::TMidiData again;
    again.LoadFromBytes(bytes.data(), bytes.size());
    mvd::TMidiPosition position;
    position.SetMidiData(&again);
    position.SetTime(60000);
    position.SetTicks(position.Ticks() / 2);
    return 0;
}
