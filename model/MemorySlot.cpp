/*
 * Copies, writes and reads the memory slots of a work. A slot is stored as five words (buffer
 * count, image index, paste code and two zero words), then its counted caption, then its buffer
 * list. ReadMemorySlot keeps the fields it reads in locals and assigns them to the slot only after
 * the buffer list has been read.
 */
#include "MemorySlot.h"

#include "MemoryStream.h"

#include <algorithm>

namespace mvd {

TMemorySlots CopyMemorySlots(const TMemorySlots& slots)
{
    TMemorySlots copies;
    for (size_t n = 0; n < slots.size(); ++n) {
        // Each entry is copied through CopyBufferEntry, so the returned slots hold their own
        // entries rather than the source's.
        copies[n].Caption = slots[n].Caption;
        copies[n].ImageIndex = slots[n].ImageIndex;
        copies[n].PasteCode = slots[n].PasteCode;
        for (const auto& entry : slots[n].Buffers)
            copies[n].Buffers.Add(CopyBufferEntry(*entry));
    }
    return copies;
}

void WriteMemorySlot(TMemoryStream& s, const TSpeicherstruk& slot)
{
    WriteWord(s, static_cast<uint16_t>(std::min(slot.Buffers.Count(), 0xFFFF))); // ignored on reading
    // A negative image index or paste code is stored as 0, since the words are unsigned.
    WriteWord(s, static_cast<uint16_t>(std::max(0, slot.ImageIndex)));
    WriteWord(s, static_cast<uint16_t>(std::max(0, slot.PasteCode)));
    WriteWord(s, 0);
    WriteWord(s, 0);
    WriteCountedText(s, slot.Caption);
    WriteBufferList(slot.Buffers, s);
}

void ReadMemorySlot(TMemoryStream& s, TSpeicherstruk& slot)
{
    ReadWord(s);
    const int32_t image = ReadWord(s);
    const int32_t paste = ReadWord(s);
    ReadWord(s);
    ReadWord(s);
    std::string caption = ReadCountedText(s);
    ReadBufferList(slot.Buffers, s); // appends only when the whole list was read
    // Assigned only here: any earlier read that throws leaves these fields as they were.
    slot.ImageIndex = image;
    slot.PasteCode = paste;
    slot.Caption = std::move(caption);
}

} // namespace mvd
