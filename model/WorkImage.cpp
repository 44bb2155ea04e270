#include "WorkImage.h"

#include "MemoryStream.h"
#include "StoredBarLimit.h"
#include "SlotPool.h"
#include "Work.h"

#include <algorithm>

namespace mvd {

bool TWorkImageWriter::Write(
    TWork& work, const std::vector<uint8_t>* last, std::vector<uint8_t>& into, const TVoiceWritten& written)
{
    // A voice longer than a work file stores would be written with a bar
    // count that reads back as damage: no image, so that the one before
    // stays (nothing is touched, the last image stays the writer's).
    if (FirstOverlongVoice(work) >= 0)
        return false;
    // Only the writer's own last image, as it left it, gives voices' bytes.
    if (!last || last->data() != m_lastData || last->size() != m_lastSize)
        Forget();
    TActiveWorkScope scope(work);
    TMemoryStream s;
    s.Data.swap(into);
    struct TGiveBack {
        TMemoryStream& Stream;
        std::vector<uint8_t>& Into;
        ~TGiveBack() { Stream.Data.swap(Into); }
    } giveBack { s, into };
    s.Clear();
    // Room for the image before and some growth: growing a buffer of
    // megabytes copies it and touches fresh pages. A buffer that still has
    // half that growth to spare is kept as it is: the two buffers take
    // turns, and a work grown by a voice would otherwise give each a
    // fresh one.
    if (m_lastSize > 0 && s.Data.capacity() < m_lastSize + m_lastSize / 16)
        s.Reserve(RoomAfter(m_lastSize));
    const int voices = work.VoiceList.Count();
    m_voices.Begin(work, 0);
    std::vector<char> holds(static_cast<size_t>(voices), 0);
    // Voices added or taken away at the end leave the others' bytes as
    // they were.
    if (m_lastData)
        for (int v = 0; v < voices && static_cast<size_t>(v) < m_ranges.size(); ++v)
            holds[static_cast<size_t>(v)] = m_voices.Holds(work, v);
    std::vector<TByteRange> ranges(static_cast<size_t>(voices));
    m_voicesWritten = 0;
    try {
        WriteWorkHead(work, s, false);
        for (int v = 0; v < voices; ++v) {
            TByteRange& range = ranges[static_cast<size_t>(v)];
            range.Begin = s.Size();
            if (holds[static_cast<size_t>(v)]) {
                const TByteRange& before = m_ranges[static_cast<size_t>(v)];
                s.Data.insert(s.Data.end(), last->begin() + static_cast<std::ptrdiff_t>(before.Begin),
                    last->begin() + static_cast<std::ptrdiff_t>(before.End));
                s.Position = s.Size();
            } else {
                TVoiceReads reads;
                WriteVoiceBody(s, work, v, false, &reads);
                m_voices.Wrote(work, v, reads);
                ++m_voicesWritten;
                if (written)
                    written(v, s.Data.data() + range.Begin, s.Size() - range.Begin, reads);
            }
            range.End = s.Size();
        }
        WriteMemorySlots(work, s);
    } catch (...) {
        Forget();
        return false;
    }
    // A buffer grown while the image was written (the first of a work, or
    // one of a larger work before) may hold up to twice what the image
    // takes: it keeps the room the next image takes, no more.
    if (HoldsMoreThanNeeded(s.Data.capacity(), RoomAfter(s.Size()))) {
        std::vector<uint8_t> fitted;
        fitted.reserve(RoomAfter(s.Size()));
        AdviseHugePages(fitted.data(), fitted.capacity());
        fitted.assign(s.Data.begin(), s.Data.end());
        s.Data.swap(fitted);
    }
    m_ranges = std::move(ranges);
    m_lastData = s.Data.data();
    m_lastSize = s.Size();
    return true;
}

void TWorkImageWriter::MakeRoom(std::vector<uint8_t>& into) const
{
    // As much as Write reserves after the last image. Room a larger work
    // left is kept here: the image written into it gives it back, and a
    // large work opened after a small one takes no fresh pages for it.
    const size_t room = RoomAfter(m_lastSize);
    if (into.capacity() >= room)
        return;
    TMemoryStream s;
    std::vector<uint8_t>().swap(into);
    s.Reserve(room);
    s.Data.resize(room);
    s.Data.clear();
    s.Data.swap(into);
}

size_t TWorkImageWriter::RoomAfter(size_t size)
{
    return size + size / 8;
}

bool TWorkImageWriter::HoldsMoreThanNeeded(size_t capacity, size_t room)
{
    return capacity > room + room / 8;
}

void TWorkImageWriter::Forget()
{
    m_voices.Forget();
    m_ranges.clear();
    m_lastData = nullptr;
    m_lastSize = 0;
}

} // namespace mvd
