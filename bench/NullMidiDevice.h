// An output device that takes every message and does nothing, for
// measuring the MIDI components without a sound card.
#pragma once

#include "MidiDevices.h"

#include <atomic>
#include <chrono>
#include <cstdint>

namespace mvd {

class TNullDevice : public TMidiOutDevice {
public:
    bool Open() override { return true; }
    void Close() override { }
    void SendShort(uint8_t, uint8_t, uint8_t) override { }
    void Reset() override { }
};

// When the first note-on arrived (steady-clock ticks since its epoch), 0
// until one does: for the time from a command to the first note heard.
inline std::atomic<int64_t> FirstNoteOn { 0 };

class TFirstNoteDevice : public TMidiOutDevice {
public:
    bool Open() override { return true; }
    void Close() override { }
    void SendShort(uint8_t status, uint8_t, uint8_t data2) override
    {
        int64_t none = 0;
        if ((status & 0xF0) == 0x90 && data2 > 0)
            FirstNoteOn.compare_exchange_strong(none, std::chrono::steady_clock::now().time_since_epoch().count());
    }
    void Reset() override { }
};

} // namespace mvd
