#include "WorkImage.h"

#include "MemoryStream.h"
#include "StoredBarLimit.h"
#include "Work.h"

#include <algorithm>

namespace mvd {

bool TWorkImageWriter::Write(TWork& work, const std::vector<uint8_t>* last, std::vector<uint8_t>& into)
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
    // megabytes copies it and touches fresh pages.
    if (m_lastSize > 0)
        s.Reserve(m_lastSize + m_lastSize / 8);
    const int voices = work.VoiceList.Count();
    m_voices.Begin(work, 0);
    std::vector<char> holds(static_cast<size_t>(voices), 0);
    if (m_lastData && m_ranges.size() == static_cast<size_t>(voices))
        for (int v = 0; v < voices; ++v)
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
            }
            range.End = s.Size();
        }
        WriteMemorySlots(work, s);
    } catch (...) {
        Forget();
        return false;
    }
    m_ranges = std::move(ranges);
    m_lastData = s.Data.data();
    m_lastSize = s.Size();
    return true;
}

void TWorkImageWriter::MakeRoom(std::vector<uint8_t>& into) const
{
    // As much as Write reserves after the last image.
    const size_t room = m_lastSize + m_lastSize / 8;
    if (into.capacity() >= room)
        return;
    TMemoryStream s;
    s.Data.swap(into);
    s.Clear();
    s.Reserve(room);
    s.Data.resize(room);
    s.Data.clear();
    s.Data.swap(into);
}

void TWorkImageWriter::Forget()
{
    m_voices.Forget();
    m_ranges.clear();
    m_lastData = nullptr;
    m_lastSize = 0;
}

} // namespace mvd
