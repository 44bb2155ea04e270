// The memory slots of a work: captioned buffers the user fills from the
// clipboard and pastes from; the ten slots are stored at the end of the
// work file.
#pragma once

#include "BufferList.h"

#include <array>
#include <cstdint>
#include <string>

namespace mvd {

class TMemoryStream;

struct TSpeicherstruk {
    std::string Caption;
    int32_t ImageIndex = 0;
    int32_t PasteCode = 0; // direct paste code
    TBufferList Buffers; // the slot's own copy of a clipboard entry
};

constexpr int MemorySlotCount = 10;
using TMemorySlots = std::array<TSpeicherstruk, MemorySlotCount>;

// Copies of the slots with copies of their entries.
TMemorySlots CopyMemorySlots(const TMemorySlots& slots);

void WriteMemorySlot(TMemoryStream& s, const TSpeicherstruk& slot);
// Appends the stored entries to the slot's buffer list. Throws EReadError on
// a short stream, leaving the slot as it was.
void ReadMemorySlot(TMemoryStream& s, TSpeicherstruk& slot);

} // namespace mvd
