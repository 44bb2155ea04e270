// The work in the form a save writes (WriteWork, full form), kept from one
// image to the next: each image is written into a buffer whose room stays,
// the head and the memory slots written again, each voice copied from the
// image before unless it changed since (KeptVoices.h). The bytes are those
// WriteWork gives for the work as it now is.
#pragma once

#include "KeptVoices.h"
#include "WorkFile.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace mvd {

struct TWork;

// Told each voice the image writes (not those it copies from the image
// before): its index, its bytes and what writing it read.
using TVoiceWritten = std::function<void(int voice, const uint8_t* bytes, size_t size, const TVoiceReads& reads)>;

class TWorkImageWriter {
public:
    // Writes the image into `into` (emptied first, its room kept). last:
    // the image this writer wrote before, untouched since, or null, which
    // writes every voice. Like WriteWork, writing the head brings the
    // header's save counter and cursor up to date: a caller that takes no
    // save puts the header back. False when writing failed; the writer then
    // keeps nothing. False too, with nothing written or forgotten, for a
    // work with a voice longer than a work file stores.
    bool Write(TWork& work, const std::vector<uint8_t>* last, std::vector<uint8_t>& into,
        const TVoiceWritten& written = {});
    // Gives `into` the room that the next image, written after the last
    // one, takes, its pages touched: writing it then asks the system for
    // no fresh pages. A caller that can wait now spares the next image
    // that cost. Each image written keeps the same room, and a buffer
    // that holds much more (grown while it was written, or left by a
    // larger work) gives the rest back once an image is written into it.
    void MakeRoom(std::vector<uint8_t>& into) const;
    // The next image writes every voice.
    void Forget();
    // How many voices the last image wrote (the others it copied).
    int VoicesWritten() const { return m_voicesWritten; }

private:
    // The room an image of size bytes is written into: it and some growth.
    static size_t RoomAfter(size_t size);
    static bool HoldsMoreThanNeeded(size_t capacity, size_t room);

    TKeptVoices m_voices;
    std::vector<TByteRange> m_ranges;
    const uint8_t* m_lastData = nullptr;
    size_t m_lastSize = 0;
    int m_voicesWritten = 0;
};

} // namespace mvd
