#include "LineMeasureStamp.h"

#include "Bar.h"
#include "BarHeaderCodec.h"
#include "Layout.h"
#include "LayoutItems.h"
#include "MemoryStream.h"
#include "ProcessState.h"
#include "RecordCodecs.h"
#include "ScoreElement.h"
#include "SystemDef.h"
#include "Voice.h"
#include "Work.h"
#include "WorkFile.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <string_view>

namespace mvd {

namespace {

// References are followed this far, as far as any real chain goes; an
// element whose chain goes on is taken as changed every time.
constexpr int MaxSourceChain = 16;

uint64_t DigestOf(const uint8_t* bytes, size_t size)
{
    return std::hash<std::string_view> {}(std::string_view(reinterpret_cast<const char*>(bytes), size));
}

uint64_t DigestOf(const TMemoryStream& s)
{
    return DigestOf(s.Data.data(), s.Size());
}

uint64_t Combine(uint64_t seed, uint64_t value)
{
    return seed ^ (value + 0x9E3779B97F4A7C15ull + (seed << 6) + (seed >> 2));
}

// The bytes of one bar as measuring reads them, gathered in a buffer that
// serves every bar: pieces of a fixed size are plain copies then, where a
// stream would make a call for each.
class TBarBytes {
public:
    void Restart() { m_at = 0; }
    // Room for n bytes that the caller fills.
    uint8_t* Take(size_t n)
    {
        if (m_at + n > m_bytes.size())
            m_bytes.resize(std::max(2 * m_bytes.size(), m_at + n + 1024));
        uint8_t* room = m_bytes.data() + m_at;
        m_at += n;
        return room;
    }
    void Put(const void* bytes, size_t n) { std::memcpy(Take(n), bytes, n); }
    template <typename T> void PutValue(T v) { Put(&v, sizeof v); }
    uint64_t Digest() const { return DigestOf(m_bytes.data(), m_at); }

private:
    std::vector<uint8_t> m_bytes;
    size_t m_at = 0;
};

// An element as measuring reads it: its own block, id (the last key of the
// order it is entered in) and layout (whether layout offsets apply), and
// for a reference the blocks of the sources its content comes from, which
// may lie in other bars.
void PutMeasuredElement(TBarBytes& out, TScoreElement* e)
{
    static uint32_t unsure = 0;
    out.Put(e->Packed.data(), sizeof e->Packed);
    out.PutValue<int32_t>(e->Id);
    out.PutValue<int32_t>(e->LayoutIndex);
    TScoreElement* source = GetReferenceSource(e);
    for (int depth = 0; source; ++depth) {
        if (depth == MaxSourceChain) {
            out.PutValue(++unsure);
            return;
        }
        out.Put(source->Packed.data(), sizeof source->Packed);
        source = GetReferenceSource(source);
    }
}

// A bar: its stored header (counts as the bar holds them), text lines and
// elements.
void PutMeasuredBar(TBarBytes& out, const TBar& bar)
{
    EncodeBarHeader(bar.Header, out.Take(StoredBarHeaderSize));
    out.PutValue<int32_t>(bar.Elements.Count());
    out.PutValue(bar.TextLines.size());
    for (const std::string& line : bar.TextLines) {
        out.PutValue(line.size());
        out.Put(line.data(), line.size());
    }
    for (const auto& e : bar.Elements)
        PutMeasuredElement(out, e.get());
}

} // namespace

bool TLineMeasureStamp::SameBars(const TLineMeasureStamp& other, int first, int last) const
{
    for (int b = std::max(first, 0); b <= last; ++b) {
        const auto i = static_cast<size_t>(b);
        const bool here = i < Bars.size();
        if (here != (i < other.Bars.size()) || (here && Bars[i] != other.Bars[i]))
            return false;
    }
    return true;
}

TLineMeasureStamp TakeLineMeasureStamp(TWork& work, const TLayout& layout, int layoutIndex)
{
    TActiveWorkScope scope(work);
    TLineMeasureStamp stamp;
    // Only what measuring reads: working times, zoom and the like change
    // with every key and must not count. Texts take their fonts from the
    // font table; positions are read by the work's file version.
    TMemoryStream s;
    WriteByte(s, work.Header.WorkFileVersion);
    for (const TFontTableEntry& entry : work.Header.FontTable)
        WriteFontTableEntry(s, entry);
    // Element offsets of the layout shown apply while measuring when it
    // keeps its own; any other shown layout measures alike, so that going
    // from tab to tab does not count as a change.
    WriteLong(s, LayoutKeepsOwnOffsets(Cursor.CurrentLayout) ? Cursor.CurrentLayout : -1);
    WriteLong(s, layoutIndex);
    // The offsets, and how many bars each voice has (which bars exist).
    WriteLong(s, work.VoiceList.Count());
    for (const auto& voice : work.VoiceList) {
        WriteVoicePrefix(s, work, *voice);
        WriteLong(s, voice->Bars.Count());
    }
    WriteParameterSet(
        s, work.ParameterSet, work.ConceptSystemDef.NoteDensity, work.ConceptSystemDef.SheetOptions.data());
    stamp.Work = DigestOf(s);
    DigestLayoutItems(layout, stamp);

    // Only bars the lines show are measured, and only on the staves of the
    // layout's sheets; a bar left out keeps digest 0.
    std::vector<uint8_t> shown;
    std::vector<uint8_t> onSheet(static_cast<size_t>(work.VoiceList.Count()), 0);
    for (const auto& item : layout.Items) {
        if (const TSystemDef* sheet = item->Sheet())
            for (const auto& staff : sheet->Staves)
                if (staff->Voice >= 0 && staff->Voice < work.VoiceList.Count())
                    onSheet[static_cast<size_t>(staff->Voice)] = 1;
        if (const TSystemLine* line = item->As<TSystemLine>())
            for (const TBarEntry& e : line->BarEntries)
                for (int b = std::max<int>(e.Bar, 0); b < e.Bar + std::max<int>(e.BarsCovered, 1); ++b) {
                    if (shown.size() <= static_cast<size_t>(b))
                        shown.resize(static_cast<size_t>(b) + 1, 0);
                    shown[static_cast<size_t>(b)] = 1;
                }
    }
    stamp.Bars.assign(shown.size(), 0);
    for (int v = 0; v < work.VoiceList.Count(); ++v) {
        if (!onSheet[static_cast<size_t>(v)])
            continue;
        const TTakteListe& bars = work.VoiceList[v]->Bars;
        for (int b = 0; b < std::min<int>(bars.Count(), static_cast<int>(shown.size())); ++b) {
            if (!shown[static_cast<size_t>(b)])
                continue;
            // The elements lie apart in memory, and reading them is most of
            // the time here: those of the next bar are asked for while this
            // one is read, so that their loads overlap.
            if (b + 1 < bars.Count())
                for (const auto& e : bars[b + 1]->Elements)
                    __builtin_prefetch(e.get());
            uint64_t& bar = stamp.Bars[static_cast<size_t>(b)];
            bar = Combine(bar, BarDigest(*bars[b]));
        }
    }
    return stamp;
}

uint64_t BarDigest(const TBar& bar)
{
    thread_local TBarBytes bytes;
    bytes.Restart();
    PutMeasuredBar(bytes, bar);
    return bytes.Digest();
}

uint64_t LineDigest(TLayoutItem& line)
{
    TMemoryStream s;
    WriteLayoutItem(s, line);
    return DigestOf(s);
}

void DigestLayoutItems(const TLayout& layout, TLineMeasureStamp& stamp)
{
    TMemoryStream sheets;
    stamp.Lines.clear();
    for (const auto& item : layout.Items) {
        if (item->As<TSystemLine>())
            stamp.Lines.insert(LineDigest(*item));
        else if (item->Sheet())
            WriteLayoutItem(sheets, *item);
    }
    stamp.Sheets = DigestOf(sheets);
}

} // namespace mvd
