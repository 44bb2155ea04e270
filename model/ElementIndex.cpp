#include "ElementIndex.h"

#include "Bar.h"
#include "Voice.h"
#include "VoiceChanges.h"
#include "Work.h"

#include <algorithm>
#include <utility>

namespace mvd {

// ---- elements by key -------------------------------------------------------

// The vector may grow to a few times the number of elements held (ids of
// deleted elements leave gaps) but never to the size of a stray large id.
void TElementKeyMap::Insert(int32_t key, TScoreElement* e, std::size_t elements)
{
    constexpr std::size_t MinimumSpan = 1u << 16;
    if (key >= 0 && static_cast<std::size_t>(key) < std::max(MinimumSpan, 4 * elements + 1024)) {
        const auto slot = static_cast<std::size_t>(key);
        // Grown by an eighth, not doubled: the vector's capacity still
        // doubles (untouched pages cost nothing), but every entry up to the
        // size is written, and doubling the size left up to half of a
        // large work's index as null pointers.
        if (slot >= m_dense.size())
            m_dense.resize(std::max(slot + 1, m_dense.size() + m_dense.size() / 8 + 64), nullptr);
        if (!m_dense[slot]) {
            m_dense[slot] = e;
            return;
        }
    }
    m_other.emplace(key, e);
}

void TElementKeyMap::Erase(int32_t key, TScoreElement* e)
{
    if (key >= 0 && static_cast<size_t>(key) < m_dense.size() && m_dense[static_cast<size_t>(key)] == e) {
        TScoreElement*& slot = m_dense[static_cast<size_t>(key)];
        slot = nullptr;
        // A duplicate waiting in the hash map moves up into the slot.
        if (!m_other.empty()) {
            const auto waiting = m_other.find(key);
            if (waiting != m_other.end()) {
                slot = waiting->second;
                m_other.erase(waiting);
            }
        }
        return;
    }
    const auto [first, last] = m_other.equal_range(key);
    for (auto it = first; it != last; ++it) {
        if (it->second == e) {
            m_other.erase(it);
            return;
        }
    }
}

void TElementKeyMap::Reserve(std::size_t keys)
{
    m_dense.reserve(keys);
}

void TElementKeyMap::Clear()
{
    m_dense.clear();
    m_dense.shrink_to_fit();
    m_other.clear();
}

// ---- the work's index ------------------------------------------------------

void TElementIndex::Add(TScoreElement* e)
{
    ++m_count;
    m_byId.Insert(e->Id, e, m_count);
    if (IndexesSourceId(e->SourceId))
        m_bySource.Insert(e->SourceId, e, m_count);
}

void TElementIndex::Remove(TScoreElement* e, int32_t id, int32_t sourceId)
{
    --m_count;
    m_byId.Erase(id, e);
    if (IndexesSourceId(sourceId))
        m_bySource.Erase(sourceId, e);
}

void TElementIndex::Reserve(std::size_t elements)
{
    // Ids count from 1, and a source id names one of them.
    m_byId.Reserve(elements + 1);
    m_bySource.Reserve(elements + 1);
}

void TElementIndex::Clear()
{
    m_byId.Clear();
    m_bySource.Clear();
    m_count = 0;
}

namespace {

void AddBarElements(TWork* work, const TBar* bar)
{
    for (const auto& e : bar->Elements)
        work->ElementIndex.Add(e.get());
}

void RemoveBarElements(TWork* work, const TBar* bar)
{
    for (const auto& e : bar->Elements)
        work->ElementIndex.Remove(e.get(), e->Id, e->SourceId);
}

} // namespace

// ---- voices in a work --------------------------------------------------------

void TVoicePlacement::Enter(TWork* work, TVoice* voice, int index)
{
    if (!work)
        return;
    voice->Place = { work, index };
    for (const auto& bar : voice->Bars) {
        bar->VoiceIndex = index;
        AddBarElements(work, bar.get());
    }
}

void TVoicePlacement::Leave(TWork* work, TVoice* voice)
{
    if (!work)
        return;
    for (const auto& bar : voice->Bars)
        RemoveBarElements(work, bar.get());
    voice->Place = {};
}

void TVoicePlacement::Place(TWork* work, TVoice* voice, int index)
{
    if (!work)
        return;
    voice->Place.Index = index;
    for (const auto& bar : voice->Bars)
        bar->VoiceIndex = index;
}

bool TVoicePlacement::MoveAll(TWork* from, TWork* to)
{
    if (!from || !to || !to->ElementIndex.Empty())
        return false;
    std::swap(from->ElementIndex, to->ElementIndex);
    return true;
}

void TVoicePlacement::Moved(TWork* work, TVoice* voice, int index)
{
    voice->Place = { work, index };
    for (const auto& bar : voice->Bars)
        bar->VoiceIndex = index;
}

// ---- bars in a voice ---------------------------------------------------------

void TBarPlacement::Enter(TVoice* voice, TBar* bar, int index)
{
    if (!voice)
        return;
    ++BarListChanges;
    NoteVoiceChanged(voice);
    bar->Place = { voice, index };
    bar->BarIndex = index;
    if (TWork* work = voice->Place.Work) {
        bar->VoiceIndex = voice->Place.Index;
        AddBarElements(work, bar);
    }
}

void TBarPlacement::Leave(TVoice* voice, TBar* bar)
{
    if (!voice)
        return;
    ++BarListChanges;
    NoteVoiceChanged(voice);
    if (TWork* work = voice->Place.Work)
        RemoveBarElements(work, bar);
    bar->Place = {};
}

void TBarPlacement::Place(TVoice* voice, TBar* bar, int index)
{
    if (!voice)
        return;
    NoteVoiceChanged(voice);
    bar->Place.Index = index;
    bar->BarIndex = index;
}

// ---- where things are ----------------------------------------------------------

TWork* WorkOfBar(const TBar* bar)
{
    return bar && bar->Place.Voice ? bar->Place.Voice->Place.Work : nullptr;
}

TWork* WorkOfElement(const TScoreElement* e)
{
    return e ? WorkOfBar(e->Place.Bar) : nullptr;
}

bool LocateElement(const TScoreElement* e, TElementLocation& at)
{
    TBar* bar = e ? e->Place.Bar : nullptr;
    TWork* work = WorkOfBar(bar);
    if (!work) {
        at = {};
        return false;
    }
    at = { work, bar, bar->Place.Voice->Place.Index, bar->Place.Index, e->Place.Index };
    return true;
}

// ---- ids -----------------------------------------------------------------------

namespace {

// Runs a change of the element's id or source id with the element out of
// its work's index.
template <typename Change>
void ChangeIndexedIds(TScoreElement* e, Change change)
{
    TWork* work = WorkOfElement(e);
    if (work)
        work->ElementIndex.Remove(e, e->Id, e->SourceId);
    if (e->Place.Bar)
        NoteVoiceChanged(e->Place.Bar->Place.Voice);
    change();
    if (work)
        work->ElementIndex.Add(e);
}

} // namespace

void SetElementId(TScoreElement* e, int32_t id)
{
    if (e && e != DummyElement && e->Id != id)
        ChangeIndexedIds(e, [&] { e->Id.m_value = id; });
}

void SetElementSourceId(TScoreElement* e, int32_t id)
{
    if (e && e != DummyElement && e->SourceId != id)
        ChangeIndexedIds(e, [&] { e->SourceId.m_value = id; });
}

TScoreElement& TScoreElement::operator=(const TScoreElement& other)
{
    if (this == &other)
        return *this;
    const int32_t oldId = Id;
    const int32_t oldSourceId = SourceId;
    TElementFields::operator=(other);
    DropKindSummary(Place.Bar);
    if (Place.Bar)
        NoteVoiceChanged(Place.Bar->Place.Voice);
    if (oldId != Id || oldSourceId != SourceId) {
        if (TWork* work = WorkOfElement(this)) {
            work->ElementIndex.Remove(this, oldId, oldSourceId);
            work->ElementIndex.Add(this);
        }
    }
    return *this;
}

} // namespace mvd
