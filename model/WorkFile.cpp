#include "WorkFile.h"
#include "KeptVoices.h"

#include "BarHeaderCodec.h"
#include "DefaultParameterSet.h"
#include "ElementIds.h"
#include "Hooks.h"
#include "LayoutItems.h"
#include "MemoryStream.h"
#include "OlderWorkFile.h"
#include "ProcessState.h"
#include "RecordCodecs.h"
#include "Work.h"

#include <algorithm>
#include <cstring>
#include <tuple>
#include <utility>
#include <vector>

namespace mvd {

namespace {

constexpr uint8_t Magic[3] = {'M', 'V', 'D'};
constexpr char SyncText[] = "OV3Stimme";
constexpr uint16_t MissingElementIndex = 0xFFFF;
// A directive's block and its element index.
constexpr size_t DirectiveEntrySize = 22;

} // namespace



// ---- playback directives ----------------------------------------------------

namespace {

// One directive: its block and the index of its element in the bar as
// written.
void WriteDirectiveEntry(TMemoryStream& s, const TPlaybackDirective& d, uint16_t index)
{
    std::array<uint8_t, 20> block{};
    block[0] = d.Kind;
    std::copy(d.Params.begin(), d.Params.end(), block.begin() + 1);
    WriteBlock(s, block);
    WriteWord(s, index);
}

} // namespace

namespace {

// The index of the first element of a bar with each id, taken once per
// bar: a bar can hold tens of thousands of directives, each naming its
// element by id. A bar of a few directives is searched as it stands.
class TBarElementIds {
public:
    explicit TBarElementIds(const TBar& bar)
        : m_bar(bar)
    {
        if (bar.Directives.size() <= FewDirectives)
            return;
        m_ids.reserve(static_cast<size_t>(bar.Elements.Count()));
        for (int k = 0; k < bar.Elements.Count(); ++k)
            m_ids.emplace_back(bar.Elements[k]->Id, k);
        std::sort(m_ids.begin(), m_ids.end());
    }
    // -1: no element of the bar has the id.
    int Find(int32_t id) const
    {
        if (m_bar.Directives.size() <= FewDirectives) {
            for (int k = 0; k < m_bar.Elements.Count(); ++k)
                if (m_bar.Elements[k]->Id == id)
                    return k;
            return -1;
        }
        const auto at = std::lower_bound(m_ids.begin(), m_ids.end(), std::pair<int32_t, int>(id, -1));
        return at != m_ids.end() && at->first == id ? at->second : -1;
    }

private:
    static constexpr size_t FewDirectives = 8;
    const TBar& m_bar;
    std::vector<std::pair<int32_t, int>> m_ids;
};

} // namespace

void WriteDirectiveEntries(TMemoryStream& s, const TBar& bar)
{
    if (bar.Directives.empty())
        return;
    const TBarElementIds ids(bar);
    for (const TPlaybackDirective& d : bar.Directives) {
        const int k = ids.Find(d.ElementId);
        WriteDirectiveEntry(s, d, k < 0 ? MissingElementIndex : static_cast<uint16_t>(k));
    }
}

void ReadDirectiveEntries(TMemoryStream& s, TBar& bar, int count)
{
    // The count is only trusted as far as the bytes left could hold it.
    if (count > 0)
        bar.Directives.reserve(
            bar.Directives.size() + std::min(static_cast<size_t>(count), s.RemainingInSource() / DirectiveEntrySize));
    for (int k = 0; k < count; ++k) {
        std::array<uint8_t, 20> block{};
        ReadBlock(s, block);
        const uint16_t index = ReadWord(s);
        // Index 0 with an empty block is how older files mark a directive
        // whose element was gone; 0xFFFF is ours.
        const bool emptyBlock = std::all_of(block.begin(), block.end(), [](uint8_t x) { return x == 0; });
        if ((index == 0 && emptyBlock) || index >= bar.Elements.Count())
            continue;
        TPlaybackDirective d;
        d.Kind = block[0];
        std::copy(block.begin() + 1, block.begin() + 6, d.Params.begin());
        d.Element = bar.Elements[index];
        d.ElementId = d.Element->Id;
        bar.Directives.push_back(d);
    }
}

namespace {

// ---- layout offsets (38 bytes) ------------------------------------------

void WriteLayoutOffset(TMemoryStream& s, const TLayoutOffset& o)
{
    WriteLong(s, o.ElementId);
    WriteLong(s, o.ElementIndex);
    WriteLong(s, o.BarIndex);
    WriteLong(s, o.LayoutIndex);
    WriteByte(s, o.Kind);
    WriteLong(s, o.Offset);
    WriteBlock(s, o.Reserved);
}

TLayoutOffset ReadLayoutOffset(TMemoryStream& s)
{
    s.Require(38);
    TLayoutOffset o;
    o.ElementId = ReadLong(s);
    o.ElementIndex = ReadLong(s);
    o.BarIndex = ReadLong(s);
    o.LayoutIndex = ReadLong(s);
    o.Kind = ReadByte(s);
    o.Offset = ReadLong(s);
    ReadBlock(s, o.Reserved);
    return o;
}

// ---- the concept sheet always uses these staff settings -------------------

void NormaliseConceptSheet(TSystemDef& sheet)
{
    for (const auto& staff : sheet.Staves) {
        staff->LineHeight = 20;
        staff->Setting9 = 0;
        staff->CueSize = 60;
        staff->TwoBytes = {};
        std::fill(staff->Sizes.begin(), staff->Sizes.begin() + 12, uint16_t(100));
        staff->Flags[5] = 0;
    }
    sheet.BarLineForm = 0;
    sheet.SettingBytesA = {};
    sheet.Byte11 = 60;
}

// ---- voice bodies ---------------------------------------------------------

bool IsAttachedSymbolBlock(const TScoreElement* e)
{
    return GetElementKind(e) >= KindFirstSymbol && (e->Packed[17] & 1);
}

void WriteLocation(TMemoryStream& s, uint16_t voice, uint16_t bar, uint16_t index)
{
    WriteWord(s, voice);
    WriteWord(s, bar);
    WriteWord(s, index);
}

// The reduced form serves change detection alone: what only viewing the
// work decides stays out of it (the scroll position and the cursor of a view,
// like the work's view positions). Drawing sorts the bars a view shows by
// that view's order; opening sorts every bar for the concept view, whose
// order every layout shares unless it keeps its own offsets. A work with
// such a layout is written in the concept view's order, and an element that
// a reference, an attached symbol, a layout offset or a playback directive
// points at is named by its place in that order; any other work is written
// as it stands, at no cost.
bool ConceptBefore(TScoreElement* a, TScoreElement* b)
{
    return CompareElementsInView(a, b, -1) < 0;
}

uint16_t ConceptRank(const TBar& bar, TScoreElement* e)
{
    int rank = 0;
    for (const auto& other : bar.Elements)
        if (ConceptBefore(other.get(), e))
            ++rank;
    return static_cast<uint16_t>(rank);
}

// The concept ranks of the elements of the bar being written, taken once
// from its sorted order: elements the sort holds equal share the rank of
// the first of them, as ConceptRank counts.
struct TConceptRanks {
    const TBar* Bar = nullptr;
    std::vector<uint16_t> Ranks; // by index in the bar

    // The rank of the element at index in holder.
    uint16_t Of(const TBar& holder, TScoreElement* e, int index) const
    {
        if (&holder == Bar && index >= 0 && static_cast<size_t>(index) < Ranks.size())
            return Ranks[static_cast<size_t>(index)];
        return ConceptRank(holder, e);
    }
};

void WriteTargetInConceptOrder(TMemoryStream& s, TWork& work, uint16_t voice, uint16_t bar, uint16_t index,
    TScoreElement* target, const TConceptRanks& ranks)
{
    const TBar* holder = voice < work.VoiceList.Count() ? work.VoiceList[voice]->Bars.Get(bar) : nullptr;
    WriteLocation(s, voice, bar, holder ? ranks.Of(*holder, target, index) : MissingElementIndex);
}

// The element GetElementById finds for the id, and its place, taken from
// an element known to carry the id where that is the only one: the
// reference's resolved source, a partner in the same bar. Saves a lookup
// per element written.
TScoreElement* PlaceOfId(
    TWork& work, int32_t id, TScoreElement* known, uint16_t& voice, uint16_t& bar, uint16_t& index)
{
    TElementLocation at;
    if (known && known->Id == id && work.ElementIndex.IdsUnique() && LocateElement(known, at) && at.Work == &work
        && at.Voice <= 0xFFFF && at.BarIndex <= 0xFFFF && at.Index <= 0xFFFF) {
        voice = static_cast<uint16_t>(at.Voice);
        bar = static_cast<uint16_t>(at.BarIndex);
        index = static_cast<uint16_t>(at.Index);
        return known;
    }
    return GetElementById(work, id, voice, bar, index);
}

// The element of a bar of a few elements with the id; null when none is or
// the bar is too long to search element by element.
TScoreElement* ElementOfBarWithId(const TBar* bar, int32_t id)
{
    constexpr int FewElements = 64;
    if (!bar || bar->Elements.Count() > FewElements)
        return nullptr;
    for (const auto& e : bar->Elements)
        if (e->Id == id)
            return e.get();
    return nullptr;
}

// Filled while WriteVoiceBody writes a voice for a caller that asks.
TVoiceReads* voiceReads = nullptr;

void NoteRead(TScoreElement* target, uint16_t voice)
{
    if (!voiceReads)
        return;
    if (!target) {
        voiceReads->Missing = true;
        return;
    }
    std::vector<int>& voices = voiceReads->Voices;
    if (std::find(voices.begin(), voices.end(), voice) == voices.end())
        voices.push_back(voice);
}

// ranks: null writes targets at their places as they stand.
void WriteElementEntry(TMemoryStream& s, TWork& work, TScoreElement* e, const TConceptRanks* ranks)
{
    // A reference whose source is gone loses its flag first.
    TScoreElement* resolved = GetReferenceSource(e);
    uint16_t v = 0, b = 0, i = 0;
    std::array<uint8_t, 20> block = e->Packed;
    TScoreElement* source = nullptr;
    if (block[19] & 0x20) {
        source = PlaceOfId(work, e->SourceId, resolved, v, b, i);
        NoteRead(source, v);
        if (!source)
            block[19] &= static_cast<uint8_t>(~0x20);
    }
    uint16_t pv = 0, pb = 0, pi = 0;
    const bool attached = IsAttachedSymbolBlock(e);
    TScoreElement* partner = attached
        ? PlaceOfId(work, e->PartnerId, ElementOfBarWithId(e->Place.Bar, e->PartnerId), pv, pb, pi)
        : nullptr;
    if (attached)
        NoteRead(partner, pv);
    if (attached && !partner)
        block[17] &= static_cast<uint8_t>(~1);

    WriteBlock(s, block);
    if (source)
        ranks ? WriteTargetInConceptOrder(s, work, v, b, i, source, *ranks) : WriteLocation(s, v, b, i);
    if (block[19] & 0x10)
        WriteLong(s, e->LayoutIndex);
    if (partner)
        ranks ? WriteTargetInConceptOrder(s, work, pv, pb, pi, partner, *ranks) : WriteLocation(s, pv, pb, pi);
}

void WriteDirectivesInConceptOrder(TMemoryStream& s, const TBar& bar, const TConceptRanks& ranks)
{
    if (bar.Directives.empty())
        return;
    const TBarElementIds ids(bar);
    for (const TPlaybackDirective& d : bar.Directives) {
        const int k = ids.Find(d.ElementId);
        WriteDirectiveEntry(s, d, k < 0 ? MissingElementIndex : ranks.Ranks[static_cast<size_t>(k)]);
    }
}

// A bar's elements in the concept view's order.
void WriteBarInConceptOrder(TMemoryStream& s, TWork& work, TBar& bar, int voiceIndex)
{
    const int count = bar.Elements.Count();
    std::vector<int> order(static_cast<size_t>(count));
    for (int k = 0; k < count; ++k)
        order[static_cast<size_t>(k)] = k;
    const auto before = [&](int a, int b) { return ConceptBefore(bar.Elements[a], bar.Elements[b]); };
    if (!std::is_sorted(order.begin(), order.end(), before))
        std::sort(order.begin(), order.end(), before);
    TConceptRanks ranks;
    ranks.Bar = &bar;
    ranks.Ranks.resize(static_cast<size_t>(count));
    for (size_t k = 0; k < order.size(); ++k)
        ranks.Ranks[static_cast<size_t>(order[k])] = k > 0 && !before(order[k - 1], order[k])
            ? ranks.Ranks[static_cast<size_t>(order[k - 1])]
            : static_cast<uint16_t>(k);
    bar.Header.ElementCount = count;
    bar.Header.TextLineCount = static_cast<int32_t>(bar.TextLines.size());
    bar.Header.DirectiveCount = static_cast<int32_t>(bar.Directives.size());
    bar.Header.VoiceIndex = static_cast<uint8_t>(voiceIndex);
    WriteBarHeader(s, bar.Header);
    for (const std::string& line : bar.TextLines)
        WriteCountedText(s, line);
    for (const int k : order)
        WriteElementEntry(s, work, bar.Elements[k], &ranks);
    WriteDirectivesInConceptOrder(s, bar, ranks);
}


} // namespace

void WriteVoicePrefix(TMemoryStream& s, TWork& work, TVoice& voice, bool conceptOrder)
{
    WriteZeros(s, 6);
    WriteWord(s, static_cast<uint16_t>(voice.Verses.size()));
    for (const std::string& verse : voice.Verses)
        WriteCountedText(s, verse);
    WriteWord(s, static_cast<uint16_t>(voice.Offsets.size()));
    for (TLayoutOffset& o : voice.Offsets) {
        // The first element of the voice with the id, in bar order.
        o.ElementIndex = -1;
        o.BarIndex = -1;
        work.ElementIndex.ForEachWithId(o.ElementId, [&](TScoreElement* e) {
            TElementLocation at;
            if (e->Id != o.ElementId || !LocateElement(e, at) || at.Bar->Place.Voice != &voice)
                return;
            if (o.BarIndex < 0 || std::tie(at.BarIndex, at.Index) < std::tie(o.BarIndex, o.ElementIndex)) {
                o.BarIndex = at.BarIndex;
                o.ElementIndex = at.Index;
            }
        });
        TLayoutOffset written = o;
        if (conceptOrder && o.ElementIndex >= 0)
            if (TBar* bar = voice.Bars.Get(o.BarIndex); bar && o.ElementIndex < bar->Elements.Count())
                written.ElementIndex = ConceptRank(*bar, bar->Elements[o.ElementIndex]);
        WriteLayoutOffset(s, written);
    }
}

namespace {

// False when drain, given, refused the bytes.
bool WriteVoiceBars(TMemoryStream& s, TWork& work, TVoice& voice, int voiceIndex, bool conceptOrder,
    const TStreamDrain* drain)
{
    for (const auto& bar : voice.Bars) {
        if (conceptOrder)
            WriteBarInConceptOrder(s, work, *bar, voiceIndex);
        else
            WriteBarBlock(s, *bar, voiceIndex, [&](TScoreElement* e) { WriteElementEntry(s, work, e, nullptr); });
        if (drain && s.Size() >= StreamDrainStep) {
            if (!(*drain)(s))
                return false;
            s.Clear();
        }
    }
    return true;
}

// The most bytes the voice bodies can take: every element with a source
// location, a layout index and a partner location.
size_t StoredBodiesBound(const TWork& work)
{
    size_t bound = 0;
    for (const auto& voice : work.VoiceList) {
        bound += 10 + 38 * voice->Offsets.size();
        for (const std::string& verse : voice->Verses)
            bound += 2 + verse.size();
        for (const auto& bar : voice->Bars) {
            bound += StoredBarHeaderSize + 36 * static_cast<size_t>(bar->Elements.Count())
                + 22 * bar->Directives.size();
            for (const std::string& line : bar->TextLines)
                bound += 2 + line.size();
        }
    }
    return bound;
}

// Memory slots usually hold a few short entries; larger ones grow the
// stream at its end.
constexpr size_t MemorySlotsAllowance = 65536;

// ---- reading --------------------------------------------------------------

struct TFixUp {
    TScoreElement* Element;
    uint16_t Voice, Bar, Index;
};

// A location that names no element, or the element itself, leaves the
// element without its link.
TScoreElement* FixUpTarget(const TFixUp& f)
{
    TScoreElement* target = GetElement(f.Voice, f.Bar, f.Index);
    return (target == DummyElement || target == f.Element) ? nullptr : target;
}

void LinkSource(TScoreElement* e, TScoreElement* source)
{
    SetElementSourceId(e, source->Id);
    e->Extras.Edit([&](TElementExtras& x) {
        x.Source = source;
        x.SourceGeneration = ElementFreeGeneration();
    });
}

constexpr size_t MarkerOffset = 105;

// Whether the stored marker field is what writing the marker read from it
// gives: a length within the field and zeros behind the text.
bool MarkerFieldAsWritten(const TMemoryStream& s, size_t headerAt)
{
    const uint8_t* field = s.Data.data() + headerAt + MarkerOffset;
    const size_t length = field[0];
    return length <= MaxMarkerLength
        && std::all_of(field + 1 + length, field + 1 + MaxMarkerLength, [](uint8_t b) { return b == 0; });
}

// Whether the stored directive entries are what writing the directives
// read from them gives: none dropped, no bytes behind the parameters.
bool DirectivesAsWritten(const TMemoryStream& s, size_t entriesAt, const TBar& bar)
{
    if (bar.Header.DirectiveCount != static_cast<int32_t>(bar.Directives.size()))
        return false;
    for (size_t k = 0; k < bar.Directives.size(); ++k) {
        const uint8_t* block = s.Data.data() + entriesAt + k * DirectiveEntrySize;
        if (!std::all_of(block + 6, block + 20, [](uint8_t b) { return b == 0; }))
            return false;
    }
    return true;
}

// Reads a voice body; bars is where its bars lie in the stream. asWritten
// is cleared when writing the bars read would not give their stored bytes
// (links are checked after the fix-ups).
void ReadVoiceBody(TMemoryStream& s, TVoice& voice, int voiceIndex, int version, TWorkHeader& header,
                   std::vector<TFixUp>& references, std::vector<TFixUp>& attachments, TByteRange& bars,
                   bool& asWritten)
{
    voice.Header.OwnIndex = static_cast<uint16_t>(voiceIndex);
    s.Skip(6);
    voice.Verses.clear();
    for (int n = ReadWord(s); n > 0; --n)
        voice.Verses.push_back(ReadCountedText(s));
    voice.Offsets.clear();
    for (int n = ReadWord(s); n > 0; --n)
        voice.Offsets.push_back(ReadLayoutOffset(s));

    // Bars and elements join the work as soon as they exist, so that the
    // fix-up lists never point at records freed by a read error.
    bars.Begin = s.Offset();
    for (int n = voice.Header.RecordedBarCount, b = 0; b < n; ++b) {
        TBar* bar = voice.Bars.Add(CreateBar());
        // Positions taken from here on stay valid to the end of the bar.
        s.PassReadBytes();
        const size_t headerAt = s.Position;
        s.DropReadBytesBefore(headerAt);
        ReadBarHeader(s, bar->Header);
        bar->BarIndex = b;
        bar->VoiceIndex = voiceIndex;
        asWritten = asWritten && bar->Header.VoiceIndex == static_cast<uint8_t>(voiceIndex)
            && MarkerFieldAsWritten(s, headerAt) && bar->Header.TextLineCount >= 0 && bar->Header.ElementCount >= 0;
        for (int32_t k = 0; k < bar->Header.TextLineCount; ++k) {
            std::string line = ReadCountedText(s);
            if (line.size() > MaxBarTextLineLength) {
                line.resize(MaxBarTextLineLength);
                asWritten = false;
            }
            bar->TextLines.push_back(std::move(line));
        }
        // The stored count is only trusted as far as the bytes left could
        // hold that many elements.
        bar->Elements.Reserve(static_cast<int>(std::min<int64_t>(bar->Header.ElementCount, s.RemainingInSource() / 20)));
        for (int32_t k = 0; k < bar->Header.ElementCount; ++k) {
            s.Require(20);
            TElementPtr fresh(new TScoreElement);
            TScoreElement* e = fresh.get();
            s.ReadBytes(e->Packed.data(), e->Packed.size());
            SetElementId(e, NextElementId(header));
            e->LayoutIndex = -1;
            // As for partners below: a source read before its reference is
            // the one the end would find. Most references point back, so
            // the list left for the end stays short. The element is linked
            // before it joins the bar, so that the id index takes it once
            // with its source (a location naming its own place finds
            // nothing either way and waits for the end, which drops it).
            const bool refers = e->Packed[19] & 0x20;
            TFixUp link{e, 0, 0, 0};
            TScoreElement* source = nullptr;
            if (refers) {
                link.Voice = ReadWord(s);
                link.Bar = ReadWord(s);
                link.Index = ReadWord(s);
                if ((source = FixUpTarget(link)))
                    LinkSource(e, source);
            }
            bar->Elements.Add(std::move(fresh));
            if (refers && !source)
                references.push_back(link);
            if (e->Packed[19] & 0x10)
                e->LayoutIndex = ReadLong(s);
            if (version >= 17 && IsAttachedSymbolBlock(e)) {
                const uint16_t pv = ReadWord(s), pb = ReadWord(s), pi = ReadWord(s);
                // Bars and elements are only appended while reading, so a
                // partner read before its symbol (as notes before their
                // marks usually are) is the one the end would find: linking
                // it now keeps the list of links left for the end short.
                const TFixUp link{e, pv, pb, pi};
                if (TScoreElement* partner = FixUpTarget(link))
                    e->PartnerId = partner->Id;
                else
                    attachments.push_back(link);
            }
        }
        const size_t directivesAt = s.Position;
        ReadDirectiveEntries(s, *bar, version < 16 ? 0 : bar->Header.DirectiveCount);
        asWritten = asWritten && DirectivesAsWritten(s, directivesAt, *bar);
    }
    bars.End = s.Offset();
}

// True when every link found its element.
bool ResolveFixUps(const std::vector<TFixUp>& references, const std::vector<TFixUp>& attachments)
{
    bool allHeld = true;
    for (const TFixUp& f : references) {
        if (TScoreElement* source = FixUpTarget(f)) {
            LinkSource(f.Element, source);
        } else {
            f.Element->Packed[19] &= static_cast<uint8_t>(~0x20);
            SetElementSourceId(f.Element, -1);
            allHeld = false;
        }
    }
    for (const TFixUp& f : attachments) {
        if (TScoreElement* partner = FixUpTarget(f)) {
            f.Element->PartnerId = partner->Id;
        } else {
            f.Element->Packed[17] &= static_cast<uint8_t>(~1);
            f.Element->PartnerId = -1;
            allHeld = false;
        }
    }
    return allHeld;
}

// Writing drops a reference whose chain of sources loops or runs too long;
// found here in the order writing meets them (the order they were read
// in), so that the drops are the ones writing would make. True when none
// is dropped.
bool ReferenceChainsHold(const TWork& work)
{
    bool allHeld = true;
    for (const auto& voice : work.VoiceList)
        for (const auto& bar : voice->Bars)
            for (const auto& e : bar->Elements)
                if ((e->Packed[19] & 0x20) && !IsReference(e.get()))
                    allHeld = false;
    return allHeld;
}

void ResolveLayoutOffsets(TVoice& voice, int voiceIndex)
{
    std::erase_if(voice.Offsets, [&](TLayoutOffset& o) {
        if (o.ElementIndex < 0 || o.BarIndex < 0)
            return true;
        TScoreElement* e = GetElement(voiceIndex, o.BarIndex, o.ElementIndex);
        if (e == DummyElement)
            return true;
        o.ElementId = e->Id;
        return false;
    });
}

void ClearSheetOptionBit(TSystemDef& sheet)
{
    sheet.SheetOptions[12] &= static_cast<uint8_t>(~0x10);
}

} // namespace

void WriteBarBlock(TMemoryStream& s, TBar& bar, int voiceIndex,
                   const std::function<void(TScoreElement*)>& writeElement)
{
    bar.Header.ElementCount = bar.Elements.Count();
    bar.Header.TextLineCount = static_cast<int32_t>(bar.TextLines.size());
    bar.Header.DirectiveCount = static_cast<int32_t>(bar.Directives.size());
    bar.Header.VoiceIndex = static_cast<uint8_t>(voiceIndex);
    WriteBarHeader(s, bar.Header);
    for (const std::string& line : bar.TextLines)
        WriteCountedText(s, line);
    for (const auto& e : bar.Elements)
        writeElement(e.get());
    WriteDirectiveEntries(s, bar);
}

// ---- work header ------------------------------------------------------------

void WriteWorkHeader(TMemoryStream& s, const TWorkHeader& given, bool reducedForm)
{
    // The concept view's scroll position, which every paint stores, and the
    // cursor, which switching views stores, are view state.
    TWorkHeader reduced;
    if (reducedForm) {
        reduced = given;
        std::fill(reduced.ViewBlock.end() - 4, reduced.ViewBlock.end(), uint8_t(0));
    }
    if (reducedForm) {
        reduced.CursorVoice = 0;
        reduced.LastLayout = 0;
        reduced.CursorElement = 0;
        reduced.CursorBar = 0;
    }
    const TWorkHeader& h = reducedForm ? reduced : given;
    for (const std::string* text : {&h.Title, &h.Composer, &h.Arranger, &h.Setter})
        WriteShortString(s, *text, 41);
    WriteLong(s, h.DateCreated);
    WriteLong(s, h.DateSaved);
    WriteShortString(s, h.Number, 35);
    WriteZeroText(s, h.Instrumentation, 144);
    WriteZeroText(s, h.Comment, 162);
    WriteShortString(s, h.MusicFont, 28);
    for (uint16_t w : h.FixedWords)
        WriteWord(s, w);
    WriteWord(s, h.LayoutCount);
    WriteWord(s, h.VoiceCount);
    WriteWord(s, h.DisplayValue1);
    WriteWord(s, h.DisplayValue2);
    WriteBlock(s, h.ViewBlock);
    if (!reducedForm)
        for (int32_t p : h.ViewPositions)
            WriteLong(s, std::clamp(p, 0, 65500));
    WriteByte(s, h.PercussionCount);
    WriteBlock(s, h.PercussionEntries);
    WriteByte(s, h.BarNumbering);
    s.WriteBytes(h.ViewBlock.data(), 29);
    for (uint8_t b : {h.FollowPlayedNote, h.AlwaysPlayCurrentVoice, h.PlayRepeats, h.WriteProtected,
                      h.HeaderBytesA[0], h.HeaderBytesA[1]})
        WriteByte(s, b);
    WriteWord(s, 100);
    for (uint16_t w : h.HeaderValuesA)
        WriteWord(s, w);
    WriteBlock(s, h.HeaderBytesB);
    WriteByte(s, ProgramSettings.RememberDialogPages);
    WriteByte(s, h.ReservedByte);
    WriteBlock(s, h.Reserved100);
    WriteByte(s, h.AccidentalsRestOfBar);
    WriteLong(s, h.ReservedLong1);
    WriteLong(s, h.ReservedLong2);
    WriteBlock(s, h.HeaderBytesC);
    WriteByte(s, h.WorkType);
    WriteByte(s, h.LayoutCountByte);
    WriteByte(s, h.LayoutCountHigh);
    WriteByte(s, h.VoiceCountByte);
    WriteLong(s, h.HeaderValue32);
    if (!reducedForm)
        WriteWord(s, h.SaveCounter);
    WriteSmallInt(s, h.SettingsValue1);
    WriteSmallInt(s, h.SettingsValue2);
    for (int16_t v : h.HeaderValues)
        WriteSmallInt(s, v);
    WriteSmallInt(s, h.ViewSettings.Zoom);
    WriteBlock(s, h.ViewSettings.Switches);
    WriteByte(s, h.ViewSettings.Byte);
    WriteBlock(s, h.ViewSettings.Further);
    WriteShortString(s, h.FilePath, std::min<size_t>(h.FilePath.size(), 250) + 1);
    for (uint8_t b : {h.SubVersion, h.CursorVoice, h.LastLayout, h.CursorElement})
        WriteByte(s, b);
    WriteSmallInt(s, h.CursorBar);
    WriteByte(s, h.WorkFileVersion);
    WriteSmallInt(s, static_cast<int16_t>(h.FontCount));
    WriteByte(s, h.MovementStartRepeats);
}

void ReadWorkHeaderTitles(TMemoryStream& s, TWorkHeader& h)
{
    for (std::string* text : {&h.Title, &h.Composer, &h.Arranger, &h.Setter})
        *text = ReadShortString(s, 41);
}

void ReadWorkHeaderTexts(TMemoryStream& s, TWorkHeader& h)
{
    h.Number = ReadShortString(s, 35);
    h.Instrumentation = ReadZeroText(s, 144);
    h.Comment = ReadZeroText(s, 162);
    h.MusicFont = ReadShortString(s, 28);
    for (uint16_t& w : h.FixedWords)
        w = ReadWord(s);
    h.LayoutCount = ReadWord(s);
    h.VoiceCount = ReadWord(s);
}

void ReadWorkHeaderSettings(TMemoryStream& s, TWorkHeader& h)
{
    h.HeaderValue32 = ReadLong(s);
    h.SaveCounter = ReadWord(s);
    h.SettingsValue1 = ReadSmallInt(s);
    h.SettingsValue2 = ReadSmallInt(s);
    for (int16_t& v : h.HeaderValues)
        v = ReadSmallInt(s);
    h.ViewSettings.Zoom = ReadSmallInt(s);
    ReadBlock(s, h.ViewSettings.Switches);
    h.ViewSettings.Byte = ReadByte(s);
    ReadBlock(s, h.ViewSettings.Further);
}

void ReadWorkHeader(TMemoryStream& s, TWorkHeader& h)
{
    ReadWorkHeaderTitles(s, h);
    h.DateCreated = ReadLong(s);
    h.DateSaved = ReadLong(s);
    ReadWorkHeaderTexts(s, h);
    h.DisplayValue1 = ReadWord(s);
    h.DisplayValue2 = ReadWord(s);
    ReadBlock(s, h.ViewBlock);
    for (int32_t& p : h.ViewPositions)
        p = ReadLong(s);
    h.PercussionCount = ReadByte(s);
    ReadBlock(s, h.PercussionEntries);
    h.BarNumbering = ReadByte(s);
    s.ReadBytes(h.ViewBlock.data(), 29);
    for (uint8_t* b : {&h.FollowPlayedNote, &h.AlwaysPlayCurrentVoice, &h.PlayRepeats, &h.WriteProtected,
                       &h.HeaderBytesA[0], &h.HeaderBytesA[1]})
        *b = ReadByte(s);
    ReadWord(s);
    for (uint16_t& w : h.HeaderValuesA)
        w = ReadWord(s);
    ReadBlock(s, h.HeaderBytesB);
    h.RememberDialogPages = ReadByte(s);
    h.ReservedByte = ReadByte(s);
    ReadBlock(s, h.Reserved100);
    h.AccidentalsRestOfBar = ReadByte(s);
    h.ReservedLong1 = ReadLong(s);
    h.ReservedLong2 = ReadLong(s);
    ReadBlock(s, h.HeaderBytesC);
    h.WorkType = ReadByte(s);
    h.LayoutCountByte = ReadByte(s);
    h.LayoutCountHigh = ReadByte(s);
    h.VoiceCountByte = ReadByte(s);
    ReadWorkHeaderSettings(s, h);
    const size_t pathLength = ReadByte(s);
    s.Require(pathLength);
    h.FilePath.assign(reinterpret_cast<const char*>(s.Data.data() + s.Position), pathLength);
    s.Skip(pathLength);
    for (uint8_t* b : {&h.SubVersion, &h.CursorVoice, &h.LastLayout, &h.CursorElement})
        *b = ReadByte(s);
    h.CursorBar = ReadSmallInt(s);
    h.WorkFileVersion = ReadByte(s);
    h.FontCount = ReadWord(s);
    h.MovementStartRepeats = ReadByte(s);
}

int ProbeFileVersion(TMemoryStream& stream)
{
    stream.Position = 0;
    if (stream.Remaining() >= WorkFileMagicSize && std::memcmp(stream.Data.data(), Magic, 3) == 0) {
        stream.Position = WorkFileMagicSize;
        return stream.Data[3];
    }
    // Without the magic: the version byte of the older header, and from
    // version 13 on (which had the current header) that of the current one.
    int version = 0;
    TWorkHeader header;
    try {
        ReadWorkHeaderOld(stream, header);
        version = header.WorkFileVersion;
        if (version > 12) {
            stream.Position = 0;
            ReadWorkHeader(stream, header);
            version = header.WorkFileVersion;
        }
    } catch (const EReadError&) {
        try {
            stream.Position = 0;
            ReadWorkHeader(stream, header);
            version = header.WorkFileVersion;
        } catch (const EReadError&) {
            version = 0;
        }
    }
    stream.Position = 0;
    return version;
}

void WriteWorkHead(TWork& work, TMemoryStream& stream, bool reducedForm)
{
    TWorkHeader& h = work.Header;
    if (!reducedForm && Cursor.CurrentLayout < 0) {
        if (h.SaveCounter < 65000)
            ++h.SaveCounter;
        h.CursorVoice = static_cast<uint8_t>(std::max(0, Cursor.Stiak));
        h.LastLayout = static_cast<uint8_t>(std::max(0, Cursor.LastLayout));
        h.CursorBar = static_cast<int16_t>(Cursor.Taak);
    }
    const int layouts = work.LayoutList.Count();
    const int voices = work.VoiceList.Count();
    h.LayoutCount = static_cast<uint16_t>(layouts);
    h.LayoutCountByte = static_cast<uint8_t>(layouts);
    h.LayoutCountHigh = static_cast<uint8_t>(layouts >> 8);
    h.VoiceCount = static_cast<uint16_t>(voices);
    h.VoiceCountByte = static_cast<uint8_t>(voices);
    h.FontCount = static_cast<uint16_t>(h.FontTable.size());
    h.WorkFileVersion = CurrentWorkFileVersion;

    stream.WriteBytes(Magic, 3);
    WriteByte(stream, CurrentWorkFileVersion);
    WriteZeros(stream, 2);
    WriteWorkHeader(stream, h, reducedForm);
    for (const auto& voice : work.VoiceList) {
        voice->Header.RecordedBarCount = voice->Bars.Count();
        WriteVoiceHeader(stream, *voice, reducedForm);
    }
    NormaliseConceptSheet(work.ConceptSystemDef);
    WriteSystemDef(stream, work.ConceptSystemDef);
    for (const auto& layout : work.LayoutList)
        WriteLayoutRecord(stream, *layout, reducedForm);
    for (const auto& layout : work.LayoutList) {
        WriteWord(stream, static_cast<uint16_t>(layout->Items.Count()));
        WriteLayoutItems(stream, layout->Items, reducedForm);
    }
    for (const TFontTableEntry& entry : h.FontTable)
        WriteFontTableEntry(stream, entry);
    WriteParameterSet(stream, work.ParameterSet, work.ConceptSystemDef.NoteDensity,
                      work.ConceptSystemDef.SheetOptions.data());

    WriteByte(stream, 0);
    stream.WriteBytes(reinterpret_cast<const uint8_t*>(SyncText), 9);
    WriteZeros(stream, 10);
}

bool WritesInConceptOrder(const TWork& work, bool reducedForm)
{
    return reducedForm
        && std::any_of(work.LayoutList.begin(), work.LayoutList.end(),
            [](const auto& layout) { return layout->SeparateOffsets == 1; });
}

void WriteMemorySlots(TWork& work, TMemoryStream& stream)
{
    for (const TSpeicherstruk& slot : work.MemorySlots)
        WriteMemorySlot(stream, slot);
}

namespace {

bool WriteWorkTo(TWork& work, TMemoryStream& stream, bool reducedForm, const TStreamDrain* drain, size_t* headSize)
{
    TActiveWorkScope scope(work);
    stream.Clear();
    WriteWorkHead(work, stream, reducedForm);
    if (headSize)
        *headSize = stream.Size();
    // The stream is sized once, for the most the voice bodies can take (or
    // a step and some when it is drained): growing a large stream copies
    // it, and every fresh page it reaches costs a fault. Room reserved but
    // not written is never touched.
    const size_t bodies = StoredBodiesBound(work) + MemorySlotsAllowance;
    stream.Reserve(stream.Size() + (drain ? std::min(bodies, 2 * StreamDrainStep) : bodies));
    const bool conceptOrder = WritesInConceptOrder(work, reducedForm);
    for (int v = 0; v < work.VoiceList.Count(); ++v) {
        WriteVoicePrefix(stream, work, *work.VoiceList[v], conceptOrder);
        if (!WriteVoiceBars(stream, work, *work.VoiceList[v], v, conceptOrder, drain))
            return false;
    }
    WriteMemorySlots(work, stream);
    if (drain) {
        if (!(*drain)(stream))
            return false;
        stream.Clear();
    }
    return true;
}

} // namespace

bool WriteVoiceBody(
    TMemoryStream& s, TWork& work, int voiceIndex, bool conceptOrder, TVoiceReads* reads, const TStreamDrain* drain)
{
    TActiveWorkScope scope(work);
    TVoice& voice = *work.VoiceList[voiceIndex];
    struct TReadsScope {
        TVoiceReads* Outer;
        ~TReadsScope() { voiceReads = Outer; }
    } readsScope { voiceReads };
    voiceReads = reads;
    WriteVoicePrefix(s, work, voice, conceptOrder);
    return WriteVoiceBars(s, work, voice, voiceIndex, conceptOrder, drain);
}

bool WriteWork(TWork& work, TMemoryStream& stream, bool reducedForm)
{
    return WriteWorkTo(work, stream, reducedForm, nullptr, nullptr);
}

bool WriteWork(TWork& work, TMemoryStream& stream, bool reducedForm, const TStreamDrain& drain, size_t* headSize)
{
    return WriteWorkTo(work, stream, reducedForm, &drain, headSize);
}

bool LoadWork(TWork& work, TMemoryStream& stream, bool quiet, size_t* damagedAt, TStoredBars* storedBars,
    const std::vector<int32_t>* barCounts)
{
    static const TParameterSet builtIn = DefaultParameterSet();
    return LoadWork(work, stream, quiet, builtIn, damagedAt, storedBars, barCounts);
}

bool LoadWork(TWork& work, TMemoryStream& stream, bool quiet, const TParameterSet& standardSet, size_t* damagedAt,
    TStoredBars* storedBars, const std::vector<int32_t>* barCounts)
{
    TActiveWorkScope scope(work);
    TWorkHeader& header = work.Header;
    header.NextElementId = 0;
    std::vector<TFixUp> references;
    std::vector<TFixUp> attachments;
    TStoredBars bars;
    if (storedBars)
        storedBars->Voices.clear();
    int version = 0;
    try {
        version = ProbeFileVersion(stream);
        if (version < FirstCurrentWorkFileVersion) {
            // The older reader scans the stream as a whole.
            stream.FetchAll();
            const bool converted = LoadOlderWork(work, stream, version, quiet, standardSet);
            if (!converted && damagedAt)
                *damagedAt = stream.Offset();
            return converted;
        }
        if (version > CurrentWorkFileVersion)
            return false; // newer formats are not ours

        TWorkHeader read = header;
        ReadWorkHeader(stream, read);
        header = std::move(read);
        header.HeaderValues[14] = std::clamp<int16_t>(header.HeaderValues[14], 0, 6);
        const int16_t flags16 = header.HeaderValues[15];
        header.HeaderValues[15]
            = static_cast<int16_t>((flags16 & ~0x7F) | std::clamp<int16_t>(static_cast<int16_t>(flags16 & 0x7F), 0, 2));
        if (version < 16)
            header.WorkType = 0;
        if (header.ViewSettings.Zoom < 30 || header.ViewSettings.Zoom > 450)
            header.ViewSettings.Zoom = 100;

        for (int n = header.VoiceCount; n > 0; --n) {
            std::unique_ptr<TVoice> voice = CreateVoice();
            const size_t voiceAt = stream.Offset();
            ReadVoiceHeader(stream, *voice);
            const auto read = static_cast<size_t>(work.VoiceList.Count());
            if (barCounts && read < barCounts->size())
                voice->Header.RecordedBarCount = (*barCounts)[read];
            // No save writes a negative count: read as no bars, the voice's
            // bars would be taken for what follows them.
            if (voice->Header.RecordedBarCount < 0) {
                if (damagedAt)
                    *damagedAt = voiceAt;
                return false;
            }
            work.VoiceList.Add(std::move(voice));
        }

        TSystemDef& conceptSheet = work.ConceptSystemDef;
        ReadSystemDef(stream, conceptSheet);
        conceptSheet.NoteDensity = std::max<uint8_t>(conceptSheet.NoteDensity, 50);
        if (conceptSheet.Staves.Count() > 0) {
            TStaffEntry* first = conceptSheet.Staves[0];
            std::fill(first->Sizes.begin(), first->Sizes.begin() + 12, uint16_t(100));
            first->CueSize = 60;
            first->Flags[5] = 0;
        }
        if (version < 19)
            ClearSheetOptionBit(conceptSheet);

        for (int n = header.LayoutCount; n > 0; --n) {
            auto layout = std::make_unique<TLayout>();
            ReadLayoutRecord(stream, *layout);
            work.LayoutList.Add(std::move(layout));
        }
        for (const auto& layout : work.LayoutList) {
            const int count = ReadWord(stream);
            ReadLayoutItems(stream, count, layout->Items, version, layout->PageBreakCount);
            if (version < 19)
                for (const auto& item : layout->Items)
                    if (TSystemDef* sheet = item->Sheet())
                        ClearSheetOptionBit(*sheet);
        }

        header.FontTable.clear();
        for (int n = header.FontCount; n > 0; --n) {
            TFontTableEntry entry;
            ReadFontTableEntry(stream, entry);
            entry.UseCount = 0;
            header.FontTable.push_back(entry);
        }
        AppendFirstFontEntryCopy(header.FontTable);
        if (!quiet)
            MainWindowHooks().FontTableRead(header);

        ReadParameterSet(stream, work.ParameterSet);

        std::array<uint8_t, SyncBlockSize> sync{};
        const size_t syncAt = stream.Offset();
        stream.ReadBytes(sync.data(), sync.size());
        if (sync[0] != 0 || std::memcmp(sync.data() + 1, SyncText, 5) != 0) {
            stream.Skip(std::min<size_t>(SyncBlockSize, stream.RemainingInSource()));
            if (damagedAt)
                *damagedAt = syncAt;
            else
                MainWindowHooks().ShowMessage("Synchronisationsfehler in Datei - Melvard Datei kann nicht gelesen werden!");
            return false;
        }

        // Every element takes 20 bytes or more of what is left.
        work.ElementIndex.Reserve(stream.RemainingInSource() / 20);
        bool asWritten = version == CurrentWorkFileVersion;
        bars.Voices.resize(static_cast<size_t>(work.VoiceList.Count()));
        for (int v = 0; v < work.VoiceList.Count(); ++v)
            ReadVoiceBody(stream, *work.VoiceList[v], v, version, header, references, attachments,
                bars.Voices[static_cast<size_t>(v)], asWritten);
        if (!asWritten)
            bars.Voices.clear();

        if (version >= 15) {
            try {
                for (TSpeicherstruk& slot : work.MemorySlots) {
                    TSpeicherstruk read;
                    ReadMemorySlot(stream, read);
                    slot = std::move(read);
                }
            } catch (const EReadError&) {
                // The slots read so far stay; the work itself is complete.
            }
        }
    } catch (const EReadError&) {
        if (damagedAt)
            *damagedAt = stream.Offset();
        ResolveFixUps(references, attachments);
        return false;
    }

    const bool linksHeld = ResolveFixUps(references, attachments);
    for (int v = 0; v < work.VoiceList.Count(); ++v)
        ResolveLayoutOffsets(*work.VoiceList[v], v);
    if (storedBars && !bars.Voices.empty() && linksHeld && ReferenceChainsHold(work))
        *storedBars = std::move(bars);
    return true;
}

} // namespace mvd
