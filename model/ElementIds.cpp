/*
 * Lookups by id over one work. Each goes through the work's ElementIndex, turns every hit into a
 * place with LocateElement, and keeps only hits that lie in that same work. FindElementById
 * reports the earliest place, GetElementById the place in the greatest voice and bar, and
 * CollectReferencedElements every element with the source id. The overloads without a work use
 * ActiveWork().
 */
#include "ElementIds.h"

#include "Bar.h"
#include "ElementIndex.h"
#include "Work.h"

#include <algorithm>
#include <tuple>

namespace mvd {

int32_t NextElementId(TWorkHeader& header)
{
    // Wraps instead of overflowing; a work never holds 2^31 elements.
    header.NextElementId = static_cast<int32_t>(static_cast<uint32_t>(header.NextElementId) + 1u);
    return header.NextElementId;
}

namespace {

// Visits the elements of the work that carry the id, with their places.
template <typename Visit>
void ForEachPlaceOfId(const TWork& work, int32_t id, Visit visit)
{
    // A key can hold several entries, so each element's id and work are checked again before it is
    // visited.
    work.ElementIndex.ForEachWithId(id, [&](TScoreElement* e) {
        TElementLocation at;
        if (e->Id == id && LocateElement(e, at) && at.Work == &work)
            visit(at);
    });
}

bool Before(const TElementLocation& a, const TElementLocation& b)
{
    // Compares voice first, then bar, then element index: (1, 0, 9) comes before (1, 2, 0).
    return std::tie(a.Voice, a.BarIndex, a.Index) < std::tie(b.Voice, b.BarIndex, b.Index);
}

} // namespace

bool FindElementById(int32_t id, int& voice, int& bar, int& index)
{
    return FindElementById(ActiveWork(), id, voice, bar, index);
}

bool FindElementById(const TWork& work, int32_t id, int& voice, int& bar, int& index)
{
    TElementLocation first;
    bool found = false;
    ForEachPlaceOfId(work, id, [&](const TElementLocation& at) {
        // The first hit is always taken, because found is still false; later hits replace it only
        // when they come earlier.
        if (!found || Before(at, first))
            first = at;
        found = true;
    });
    if (!found)
        return false;
    voice = first.Voice;
    bar = first.BarIndex;
    index = first.Index;
    return true;
}

TScoreElement* GetElementById(TWork& work, int32_t id, uint16_t& voice, uint16_t& bar, uint16_t& index)
{
    // Of several elements with the id, the one in the last such bar wins and
    // within that bar the first; places beyond 65535 cannot be reported.
    TElementLocation best;
    bool found = false;
    ForEachPlaceOfId(work, id, [&](const TElementLocation& at) {
        // A place with any part above 65535 is skipped as if absent, so another hit that fits can
        // still be reported.
        if (at.Voice > 0xFFFF || at.BarIndex > 0xFFFF || at.Index > 0xFFFF)
            return;
        // Example: hits at (0, 3, 5), (0, 7, 2) and (0, 7, 1) end with (0, 7, 1).
        if (!found || std::tie(at.Voice, at.BarIndex) > std::tie(best.Voice, best.BarIndex)
            || (at.Voice == best.Voice && at.BarIndex == best.BarIndex && at.Index < best.Index))
            best = at;
        found = true;
    });
    if (!found)
        return nullptr;
    voice = static_cast<uint16_t>(best.Voice);
    bar = static_cast<uint16_t>(best.BarIndex);
    index = static_cast<uint16_t>(best.Index);
    // The element is read back from its bar's list at the located index.
    return best.Bar->Elements[best.Index];
}

TScoreElement* GetElementById(int32_t id, uint16_t& voice, uint16_t& bar, uint16_t& index)
{
    return GetElementById(ActiveWork(), id, voice, bar, index);
}

void CollectReferencedElements(int32_t id, std::vector<TReferenceRecord>& list)
{
    list.clear();
    const TWork& work = ActiveWork();
    // Source ids of 0 or below are kept out of the index, so they are found by walking every
    // voice, bar and element in list order.
    if (!TElementIndex::IndexesSourceId(id)) {
        // "No source" values are not indexed; asking for them is rare.
        const TStimmenListe& voices = work.VoiceList;
        for (int v = 0; v < voices.Count(); ++v)
            for (const auto& bar : voices[v]->Bars)
                for (const auto& e : bar->Elements)
                    if (e->SourceId == id)
                        list.push_back({bar.get(), v, e.get()});
        return;
    }
    std::vector<TElementLocation> places;
    work.ElementIndex.ForEachWithSourceId(id, [&](TScoreElement* e) {
        TElementLocation at;
        if (e->SourceId == id && LocateElement(e, at) && at.Work == &work)
            places.push_back(at);
    });
    // Hits come from the index in no set order, and sorting puts them into voice, bar and element
    // order.
    std::sort(places.begin(), places.end(), Before);
    for (const TElementLocation& at : places)
        list.push_back({at.Bar, at.Voice, at.Bar->Elements[at.Index]});
}

} // namespace mvd
