// The memory slots of a work: captioned buffers the user fills from the
// clipboard and pastes from; the ten slots are stored at the end of the
// work file.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace mvd {

class TMemoryStream;

struct TSpeicherstruk {
    std::string Caption;
    int32_t ImageIndex = 0;
    int32_t PasteCode = 0; // direct paste code
};

constexpr int MemorySlotCount = 10;
using TMemorySlots = std::array<TSpeicherstruk, MemorySlotCount>;

void WriteMemorySlot(TMemoryStream& s, const TSpeicherstruk& slot);
// Throws EReadError on a short stream or on buffer entries it cannot take.
void ReadMemorySlot(TMemoryStream& s, TSpeicherstruk& slot);

} // namespace mvd
