// An output device that takes every message and does nothing, for
// measuring the MIDI components without a sound card.
#pragma once

#include "MidiDevices.h"

namespace mvd {

class TNullDevice : public TMidiOutDevice {
public:
    bool Open() override { return true; }
    void Close() override { }
    void SendShort(uint8_t, uint8_t, uint8_t) override { }
    void Reset() override { }
};

} // namespace mvd
