/*
 * Stores a bar's elements and, on every insert, removal and clear, keeps in step the elements'
 * back-pointers, the work's element index, the bar's cached rest and note kinds and the voice's
 * change stamp. Bars come from a slot pool, and a shared EmptyBar stands for no bar; the clearing,
 * copying and deleting routines skip it. Clearing resets the header to defaults but keeps a few
 * count and identity fields. Copying clears the target first and then takes the source's header,
 * text lines, directives and elements, with fresh or kept ids. The voice-wide setters walk from a
 * start bar to the next section start or past the first bar that holds a matching change, and bar
 * numbers come from the nearest numbered bar before.
 */
#include "Bar.h"

#include "Delphi.h"
#include "ElementIds.h"
#include "ElementIndex.h"
#include "Hooks.h"
#include "PitchArithmetic.h"
#include "ProcessState.h"
#include "Selection.h"
#include "SlotPool.h"
#include "Voice.h"
#include "VoiceChanges.h"
#include "Work.h"

namespace mvd {

namespace {

// Backing storage for EmptyBar; as a static object it does not go through TBar's pooled operator
// new.
TBar g_emptyBar;

// Runs during static initialization, so EmptyBar carries key 8, transposition flags 4 and text
// font 1 before any code reads it.
[[maybe_unused]] const bool g_emptyBarMade = [] {
    g_emptyBar.Header.Key = 8;
    g_emptyBar.Header.TranspositionFlags = 4;
    g_emptyBar.Header.TextFont = 1;
    return true;
}();

TElementPtr CopyElement(const TScoreElement* e)
{
    return TElementPtr(new TScoreElement(*e));
}

bool BarHoldsKind(const TBar* bar, int kind)
{
    for (const auto& e : bar->Elements)
        if (GetElementKind(e.get()) == kind)
            return true;
    return false;
}

// Bit 0 of SectionFlags marks a section start; the walk and NextBarNumber also read bits 2, 4 and
// 8 of the same field.
bool StartsSection(const TBar* bar)
{
    return (bar->Header.SectionFlags & 1) != 0;
}

// Walks the voice from start, stopping before a later section start unless
// its flags carry continueBit; visit returns false to end the walk after the
// bar it was given.
template <typename Visit>
void WalkVoiceFrom(TVoice* voice, int start, int continueBit, Visit visit)
{
    if (!voice || start < 0)
        return;
    for (int i = start; i < voice->Bars.Count(); ++i) {
        TBar* bar = voice->Bars[i];
        // The start bar is visited even when it starts a section. With continueBit 4, a later
        // section start whose flags hold 4 is walked through and one without it ends the walk;
        // continueBit 0 ends the walk at any later section start.
        if (i > start && StartsSection(bar) && (continueBit == 0 || (bar->Header.SectionFlags & continueBit) == 0))
            return;
        if (!visit(bar))
            return;
    }
}

// Frees elements, directives and text lines, and every selection entry
// that pointed into them.
void FreeBarContent(TBar* bar)
{
    const TSelectionPurgeBatch batch;
    // Selections are purged before the lists are cleared, while the elements they point at still
    // exist.
    PurgeSelectionsOfBar(bar);
    bar->Elements.Clear();
    bar->Directives.clear();
    bar->TextLines.clear();
}

int VoiceIndexOf(const TVoice* voice)
{
    // Only voices of the active work get an index; any other voice gives -1, and RenumberBarsFrom
    // then does nothing.
    return voice->Place.Work == &ActiveWork() ? voice->Place.Index : -1;
}

// A bar that lies in a voice keeps naming its place, whatever was copied or
// reset into its index fields.
void KeepPlacedIndices(TBar* bar)
{
    if (!bar->Place.Voice)
        return;
    bar->BarIndex = bar->Place.Index;
    if (bar->Place.Voice->Place.Work)
        bar->VoiceIndex = bar->Place.Voice->Place.Index;
}

} // namespace

TBar* const EmptyBar = &g_emptyBar;

void TElementList::Enter(TScoreElement* e, int index)
{
    // Dropping the summary makes RestNoteKinds recount. The element learns its bar and index and,
    // if the bar belongs to a work, joins that work's element index; Insert renumbers the elements
    // that follow.
    DropKindSummary(m_bar);
    if (m_bar)
        NoteVoiceChanged(m_bar->Place.Voice);
    e->Place.Bar = m_bar;
    e->Place.Index = index;
    if (TWork* work = WorkOfBar(m_bar))
        work->ElementIndex.Add(e);
}

void TElementList::Leave(TScoreElement* e)
{
    DropKindSummary(m_bar);
    if (m_bar)
        NoteVoiceChanged(m_bar->Place.Voice);
    if (TWork* work = WorkOfBar(m_bar))
        work->ElementIndex.Remove(e, e->Id, e->SourceId);
    e->Place.Bar = nullptr;
    e->Place.Index = -1;
}

void TElementList::Renumber(int from)
{
    // A sort renumbers every bar it passes, most of them already in order:
    // only a new order is a change of the voice.
    bool moved = false;
    // Example: inserting at 2 into five elements calls Renumber(3), which moves the old elements 2
    // to 4 to indices 3 to 5; each index differs, so the voice is stamped as changed.
    for (int i = std::max(from, 0); i < Count(); ++i) {
        TScoreElement* e = m_items[static_cast<size_t>(i)].get();
        moved = moved || e->Place.Index != i;
        e->Place.Index = i;
    }
    if (moved && m_bar)
        NoteVoiceChanged(m_bar->Place.Voice);
}

bool TElementList::Add(TElementPtr e)
{
    if (Frozen() || !e)
        return false;
    m_items.push_back(std::move(e));
    Enter(m_items.back().get(), Count() - 1);
    return true;
}

bool TElementList::Insert(int index, TElementPtr e)
{
    if (Frozen() || !e)
        return false;
    // Out-of-range indices are clamped: -3 inserts at the front, and any index past Count appends.
    if (index < 0)
        index = 0;
    if (index > Count())
        index = Count();
    m_items.insert(m_items.begin() + index, std::move(e));
    Enter(m_items[static_cast<size_t>(index)].get(), index);
    Renumber(index + 1);
    return true;
}

TElementPtr TElementList::Extract(int index)
{
    // The caller takes ownership of the removed element; a frozen list or an index out of range
    // gives nullptr and removes nothing.
    if (Frozen() || index < 0 || index >= Count())
        return nullptr;
    TElementPtr e = std::move(m_items[static_cast<size_t>(index)]);
    m_items.erase(m_items.begin() + index);
    Leave(e.get());
    Renumber(index);
    return e;
}

void TElementList::Clear()
{
    if (m_items.empty())
        return;
    // The elements leave one bar together: what Leave does for the bar (the
    // summary dropped, the voice stamped, the work looked up) is done once.
    DropKindSummary(m_bar);
    if (m_bar)
        NoteVoiceChanged(m_bar->Place.Voice);
    TWork* work = WorkOfBar(m_bar);
    // An index emptied whole (the work being freed) holds none of them.
    if (work && work->ElementIndex.Empty())
        work = nullptr;
    for (const TElementPtr& e : m_items) {
        if (work)
            work->ElementIndex.Remove(e.get(), e->Id, e->SourceId);
        // Each element's place is reset, so no element still names this bar once the list is
        // empty.
        e->Place.Bar = nullptr;
        e->Place.Index = -1;
    }
    m_items.clear();
}

// Compares pointers only, so that a pointer kept past its element's life
// (directives keep one for comparison) is never followed.
int TElementList::IndexOf(const TScoreElement* e) const
{
    for (int i = 0; i < Count(); ++i)
        if (m_items[static_cast<size_t>(i)].get() == e)
            return i;
    return -1;
}

void* TBar::operator new(std::size_t size)
{
    // Every new TBar, including the one made by make_unique in CreateBar, comes from the slot pool
    // and goes back to it on delete.
    return AllocatePooled<TBar>(size);
}

void TBar::operator delete(void* p, std::size_t size)
{
    FreePooled<TBar>(p, size);
}

std::unique_ptr<TBar> CreateBar()
{
    auto bar = std::make_unique<TBar>();
    bar->Header.TextFont = 1;
    return bar;
}

void ClearBar(TBar* bar)
{
    if (!bar || bar == EmptyBar)
        return;
    FreeBarContent(bar);

    TBarHeader& h = bar->Header;
    // The header is reset whole; then the element and directive counts, legacy locks, voice index,
    // marker and the Bytes3 part of the reserved block are put back from the copy.
    const TBarHeader kept = h;
    h = TBarHeader();
    h.ElementCount = kept.ElementCount;
    h.DirectiveCount = kept.DirectiveCount;
    h.LegacyLocks = kept.LegacyLocks;
    h.VoiceIndex = kept.VoiceIndex;
    h.Marker = kept.Marker;
    h.Reserved.Edit([&](TBarReserved& r) { r.Bytes3 = kept.Reserved.Get().Bytes3; });

    const TParameterSet& p = ParameterSet();
    h.BarNumber = 1;
    h.Key = 8;
    h.EndBarline = 1;
    h.EndBarlineSpacing = EndBarlineSpacing(p, 1);
    h.StartBarlineSpacing = StartBarlineSpacing(p, 0);
    h.Tempo = 60;
    h.VoltaText = 255;
    h.TranspositionFlags = 4;
    const auto& fonts = WorkHeader().FontTable;
    // The text font is the id of the second font table entry, or 0 when the table holds fewer than
    // two.
    h.TextFont = fonts.size() >= 2 ? fonts[1].Id : 0;
    h.TextLineCount = 0;
    // BarIndex goes to 0, and KeepPlacedIndices restores it when the bar lies in a voice.
    bar->BarIndex = 0;
    KeepPlacedIndices(bar);
}

void DestroyBar(TBar* bar)
{
    if (!bar || bar == EmptyBar)
        return;
    // Only the content is freed; the bar object itself is left to its owner.
    FreeBarContent(bar);
}

namespace {

void CopyBar(TBar* target, const TBar* source, bool keepIds)
{
    // ClearBar frees the target's old elements and their selections first; the source's header
    // then overwrites the defaults it wrote.
    ClearBar(target);
    target->Header = source->Header;
    target->BarIndex = source->BarIndex;
    target->TextLines = source->TextLines;
    target->Directives = source->Directives;
    for (const auto& e : source->Elements) {
        TElementPtr copy = CopyElement(e.get());
        // With keepIds false, each copy takes the work header's next element id before it is
        // added.
        if (!keepIds)
            SetElementId(copy.get(), NextElementId(WorkHeader()));
        target->Elements.Add(std::move(copy));
    }
    KeepPlacedIndices(target);
}

} // namespace

void AssignBar(TBar* target, const TBar* source)
{
    if (!target || !source || target == EmptyBar || target == source)
        return;
    CopyBar(target, source, false);
    target->VoiceIndex = source->VoiceIndex;
    KeepPlacedIndices(target);
    // Attached symbols and playback directives follow their elements into
    // the copy, which took fresh ids.
    const int n = source->Elements.Count();
    // The copies were added in source order, so target element i is the copy of source element i,
    // and ids are mapped by that index. A directive whose id matches no source element ends with a
    // null Element and keeps its old id.
    for (TPlaybackDirective& d : target->Directives) {
        d.Element = nullptr;
        for (int i = 0; i < n; ++i)
            if (source->Elements[i]->Id == d.ElementId) {
                d.ElementId = target->Elements[i]->Id;
                d.Element = target->Elements[i];
                break;
            }
    }
    // PartnerId -1 means no partner; a partner id that matches no other element of the bar stays
    // as the copy holds it.
    for (int i = 0; i < n; ++i) {
        const int32_t partner = source->Elements[i]->PartnerId;
        if (partner == -1)
            continue;
        for (int j = 0; j < n; ++j) {
            if (j != i && source->Elements[j]->Id == partner) {
                target->Elements[i]->PartnerId = target->Elements[j]->Id;
                break;
            }
        }
    }
}

void AssignBarContent(TBar* target, const TBar* source)
{
    if (!target || !source || target == EmptyBar || target == source)
        return;
    // Ids are kept, so the directive ids and partner ids still match the copied elements without
    // remapping.
    CopyBar(target, source, true);
}

bool BarHasNotes(const TBar* bar)
{
    for (const auto& e : bar->Elements)
        if (IsRestOrNoteKind(GetElementKind(e.get())))
            return true;
    return false;
}

uint64_t RestNoteKinds(TBar* bar)
{
    if (bar->KindSummaryValid)
        return bar->KindSummary;
    uint64_t kinds = 0;
    for (const auto& e : bar->Elements)
        if (const int kind = GetElementKind(e.get()); IsRestOrNoteKind(kind))
            kinds |= uint64_t { 1 } << (kind - KindRest);
    // EmptyBar stays as it is, and has no kinds anyway.
    if (bar != EmptyBar) {
        bar->KindSummary = kinds;
        bar->KindSummaryValid = true;
    }
    return kinds;
}

bool DotCollidesWithMirroredNote(TBar* bar, int index)
{
    if (index < 0 || index >= bar->Elements.Count())
        return false;
    TScoreElement* e = bar->Elements[index];
    // Only a note whose GetDots value is not a multiple of 4 is checked, and only against other
    // such notes with a mirrored head at exactly the same position.
    if (!IsNoteKind(GetElementKind(e)) || GetDots(e) % 4 == 0)
        return false;
    const double position = GetElementPosition(e);
    for (const auto& other : bar->Elements) {
        TScoreElement* o = other.get();
        if (o != e && IsNoteKind(GetElementKind(o)) && GetDots(o) % 4 > 0 && IsHeadMirrored(o)
            && GetElementPosition(o) == position)
            return true;
    }
    return false;
}

void DeleteElementAt(TBar* bar, int index)
{
    if (!bar || bar == EmptyBar || index < 0 || index >= bar->Elements.Count())
        return;
    TScoreElement* e = bar->Elements[index];

    std::vector<TReferenceRecord> references;
    // Reference copies of this element elsewhere are synced first, while the element still exists;
    // the element itself is skipped.
    CollectReferencedElements(e->Id, references);
    for (const TReferenceRecord& r : references)
        if (r.Element != e)
            SyncReferenceCopy(r.Element);

    // Directives read from a file carry only the element id.
    std::erase_if(bar->Directives,
                  [e](const TPlaybackDirective& d) { return d.Element == e || d.ElementId == e->Id; });
    // Selections are purged before the element is extracted and freed, so none is left pointing at
    // it.
    PurgeSelectionsOfElement(e);
    bar->Elements.Extract(index).reset();
}

int NominalBarLength(int numerator, int denominator)
{
    if (denominator <= 0)
        return 129;
    // A whole note is 128 units, plus 1: 4/4 gives 129, 3/4 gives 97, and 1/3 gives 42 + 1 = 43
    // after truncation.
    return static_cast<int>(Trunc(numerator * 128.0 / denominator)) + 1;
}

int GetBarContentLength(TBar* bar)
{
    int64_t last = 0;
    int64_t lastRest = 0;
    bool allRests = true;
    for (const auto& item : bar->Elements) {
        TScoreElement* e = item.get();
        const int kind = GetElementKind(e);
        if (!IsRestOrNoteKind(kind))
            continue;
        const double position = GetElementPosition(e);
        if (position >= 2045)
            continue;
        const int64_t end = Round(position + GetElementDuration(e));
        last = std::max(last, end);
        if (kind == KindRest)
            lastRest = std::max(lastRest, end);
        else
            allRests = false;
    }
    if (Modes.InputMode == 0)
        return static_cast<int>(last);

    const int numerator = bar->Header.Numerator;
    const int denominator = bar->Header.Denominator;
    if (denominator != 0) {
        const int64_t beat = 128 / denominator;
        if (beat > 0) {
            // Example in 4/4, where the beat is 32: last 31 gives 37 % 32 = 5, so last becomes 32
            // + 1 = 33; last 29 gives 3 and stays 29.
            const int64_t r = (last + 6) % beat;
            if (r >= 4 && r <= 8)
                last = ((last + 6) / beat) * beat + 1;
        }
    }
    const int64_t limit = (numerator == 0 || denominator == 0) ? 129 : NominalBarLength(numerator, denominator);
    // The length is clamped to the nominal length only when the bar has elements and its rests and
    // notes are all rests, or a rest runs past that length. In 4/4, a rest ending at 140 is cut to
    // 129.
    if (bar->Elements.Count() > 0 && (allRests || lastRest > limit))
        last = std::min(last, limit);
    return static_cast<int>(last);
}

TBar* CreateBarFromPrevious(TVoice* voice, int index)
{
    if (!voice)
        return nullptr;
    const int count = voice->Bars.Count();
    if (index < 0)
        index = 0;
    const bool append = index >= count;
    if (append)
        index = count;

    std::unique_ptr<TBar> bar = CreateBar();
    if (index > 0) {
        const TParameterSet& p = ParameterSet();
        TBarHeader& h = bar->Header;
        // The new bar inherits the previous bar's header, with barlines, section flags, outline
        // mark and the reserved Words1 reset; at index 0 it keeps CreateBar's defaults.
        h = voice->Bars[index - 1]->Header;
        // A clef or key change in the bar before carries on into this one.
        int key = h.Key;
        h.Clef = static_cast<uint8_t>(GetClefAndKeyAfterBar(voice->Bars[index - 1], key));
        h.Key = static_cast<uint8_t>(key);
        h.EndBarline = p.DefaultEndBarline();
        h.EndBarlineSpacing = EndBarlineSpacing(p, h.EndBarline);
        h.Reserved.Edit([](TBarReserved& r) { r.Words1 = {}; });
        h.StartBarline = 0;
        h.StartBarlineSpacing = StartBarlineSpacing(p, 0);
        h.SectionFlags = 0;
        h.OutlineMark = 0;
    }

    TBar* inserted = voice->Bars.Insert(index, std::move(bar));
    const int voiceIndex = VoiceIndexOf(voice);
    if (!append) {
        // Layouts are told of the insert only when bars follow it; an append calls no hook.
        for (int layout = 0; layout < LayoutList().Count(); ++layout)
            EditingHooks().InsertBarInLayout(layout, voiceIndex, index);
    }
    inserted->VoiceIndex = voiceIndex;
    inserted->BarIndex = index;
    return inserted;
}

void ApplyTimeSignatureFrom(TVoice* voice, int start, int numerator, int denominator, int metreForm,
                            int denominatorDisplay)
{
    // The walk goes on through later section starts whose flags hold 8. The bar holding a time
    // signature change still gets the new header before the walk stops after it.
    WalkVoiceFrom(voice, start, 8, [&](TBar* bar) {
        TBarHeader& h = bar->Header;
        h.Numerator = static_cast<uint8_t>(numerator);
        h.Denominator = static_cast<uint8_t>(denominator);
        h.MetreDisplay = static_cast<uint8_t>(metreForm | 0x80);
        h.DenominatorDisplay = static_cast<uint8_t>(denominatorDisplay);
        h.NominalLength = static_cast<uint16_t>(h.Incomplete ? GetBarContentLength(bar)
                                                              : NominalBarLength(numerator, denominator));
        return !BarHoldsKind(bar, KindTimeSignatureChange);
    });
}

void ApplyKeyFrom(TVoice* voice, int start, int key)
{
    WalkVoiceFrom(voice, start, 4, [&](TBar* bar) {
        bar->Header.Key = static_cast<uint8_t>(key);
        bool holdsChange = false;
        for (const auto& e : bar->Elements) {
            if (GetElementKind(e.get()) == KindKeyChange) {
                // Byte 6 of each key change element in the walked bars gets the new key; the walk
                // stops after the first bar that holds one.
                SetElementByte(e.get(), 6, static_cast<uint8_t>(key));
                holdsChange = true;
            }
        }
        return !holdsChange;
    });
}

void ApplyClefFrom(TVoice* voice, int start, int clef)
{
    WalkVoiceFrom(voice, start, 0, [&](TBar* bar) {
        bar->Header.Clef = static_cast<uint8_t>(clef);
        return !BarHoldsKind(bar, KindClefChange);
    });
}

void ApplyBarTranspositionFrom(TVoice* voice, int start, int transpositionKey, int transpositionFlags)
{
    // No element ends this walk: it runs to the next section start or to the end of the voice.
    WalkVoiceFrom(voice, start, 0, [&](TBar* bar) {
        bar->Header.TranspositionKey = static_cast<int8_t>(transpositionKey);
        bar->Header.TranspositionFlags = static_cast<uint8_t>(transpositionFlags);
        return true;
    });
}

void RenumberBarsFrom(TVoice* voice, int start, int /*mode*/)
{
    const int voiceIndex = VoiceIndexOf(voice);
    if (voiceIndex < 0)
        return;
    // Bars are numbered in walk order, so each NextBarNumber call reads bars before it that are
    // already renumbered; bars numbered 0 or below stay unnumbered, and mode is unused.
    WalkVoiceFrom(voice, start, 2, [&](TBar* bar) {
        if (bar->Header.BarNumber > 0)
            bar->Header.BarNumber = NextBarNumber(voiceIndex, bar->BarIndex, bar->Header.Volta);
        return true;
    });
}

int NextBarNumber(int voiceIndex, int barIndex, uint32_t volta)
{
    if (barIndex <= 0)
        return 1;
    TBar* own = GetBar(voiceIndex, barIndex);
    const bool exists = own != EmptyBar;
    int result;

    if (WorkHeader().BarNumbering == 1) {
        // Numbering mode 1 takes the nearest earlier bar with a positive number, or else bar 0,
        // and adds 1, with a minimum of 1.
        int k = barIndex - 1;
        while (k > 0 && GetBar(voiceIndex, k)->Header.BarNumber <= 0)
            --k;
        result = std::max(1, GetBar(voiceIndex, k)->Header.BarNumber + 1);
    } else {
        int k = barIndex - 1;
        int n = 0;
        const bool underVolta = (volta & 7) != 0;
        // Example: bar 2 has no volta bits, bar 3 has Volta 1 and bar 4 has Volta 2, and the call
        // is for bar 4 with volta 2. The loop moves k to 3 with n = 1 and sees the start there,
        // then moves k to 2 without counting. If bar 2 is numbered 10, the result is 10 + 1 + 1 =
        // 12.
        if (underVolta) {
            // Count the bars of the ending region from its start up to this bar;
            // the walk ends on the bar before the region.
            k = barIndex;
            bool startSeen = (volta & 1) != 0;
            while (k > 0 && (GetBar(voiceIndex, k)->Header.Volta & 7) != 0) {
                --k;
                if (!startSeen)
                    ++n;
                startSeen = startSeen || (GetBar(voiceIndex, k)->Header.Volta & 1) != 0;
            }
        }
        while (k > 0) {
            const TBarHeader& h = GetBar(voiceIndex, k)->Header;
            // The backward walk stops at a numbered bar or at a section start without bit 2; bar 0
            // is the last stop.
            if (h.BarNumber > 0 || ((h.SectionFlags & 1) && !(h.SectionFlags & 2)))
                break;
            --k;
        }
        const int base = GetBar(voiceIndex, k)->Header.BarNumber;
        result = underVolta ? base + n + 1 : std::max(1, base + 1);
    }
    // An existing bar numbered 0 or below stays unnumbered: the result is 0, and a GetBar result
    // of EmptyBar counts as no bar.
    if (exists && own->Header.BarNumber <= 0)
        return 0;
    return result;
}

} // namespace mvd
