// The work's index of its elements by id and by source id, and the upkeep
// that keeps every element, bar and voice aware of its place. Together they
// answer "which element has this id", "where is this element" and "which
// elements refer to this id" in constant time on average, so that nothing
// that runs per element or per key press has to walk the work.
//
// Upkeep runs inside the list operations: an element learns its bar and
// index from the bar's element list, a bar its voice and index from the
// voice's bar list, a voice its work and index from the work's voice list.
// Elements enter the id index when their bar's chain reaches a work and
// leave it when any link of that chain is cut.
#pragma once

#include "SlotPool.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace mvd {

struct TBar;
struct TScoreElement;
struct TVoice;
struct TWork;

// Elements by a 32-bit key. Keys are mostly the dense ids a work's counter
// hands out, which a vector serves; ids far beyond the elements held and the
// second and later elements of a duplicated key go to a hash map.
class TElementKeyMap {
public:
    // `elements` is how many elements the work's index holds; it bounds
    // the span the vector may cover.
    void Insert(int32_t key, TScoreElement* e, std::size_t elements);
    void Erase(int32_t key, TScoreElement* e);
    void Clear();
    // Room for keys below `keys` without moving the vector.
    void Reserve(std::size_t keys);

    // True while every key lies in the vector, which holds each key once:
    // then no key is held twice (false says nothing either way).
    bool KeysUnique() const { return m_other.empty(); }

    template <typename Visit>
    void ForEach(int32_t key, Visit visit) const
    {
        if (key >= 0 && static_cast<std::size_t>(key) < m_dense.size() && m_dense[static_cast<std::size_t>(key)])
            visit(m_dense[static_cast<std::size_t>(key)]);
        if (m_other.empty())
            return;
        const auto [first, last] = m_other.equal_range(key);
        for (auto it = first; it != last; ++it)
            visit(it->second);
    }

private:
    // Megabytes for a large work: on huge pages, whose first touch costs a
    // fraction of that of ordinary pages.
    std::vector<TScoreElement*, TLargeBlockAllocator<TScoreElement*>> m_dense;
    std::unordered_multimap<int32_t, TScoreElement*> m_other;
};

class TElementIndex {
public:
    // Enters or removes the element under its id and, when it names one,
    // its source id.
    void Add(TScoreElement* e);
    void Remove(TScoreElement* e, int32_t id, int32_t sourceId);
    void Clear();
    // Room for the ids and source ids of up to `elements` elements numbered
    // from the start, as reading a work file hands them out: the index then
    // grows in place instead of being copied again and again, each copy
    // touching fresh pages.
    void Reserve(std::size_t elements);

    template <typename Visit>
    void ForEachWithId(int32_t id, Visit visit) const
    {
        m_byId.ForEach(id, visit);
    }
    // Only source ids above 0 are indexed: 0 and -1 mean "none".
    template <typename Visit>
    void ForEachWithSourceId(int32_t sourceId, Visit visit) const
    {
        m_bySource.ForEach(sourceId, visit);
    }
    static bool IndexesSourceId(int32_t sourceId) { return sourceId > 0; }
    // True only while no two elements of the work share an id: an element
    // of the work found with an id is then the only one with it.
    bool IdsUnique() const { return m_byId.KeysUnique(); }
    bool Empty() const { return m_count == 0; }

private:
    TElementKeyMap m_byId;
    TElementKeyMap m_bySource;
    std::size_t m_count = 0;
};

// Upkeep of the voice list of a work.
struct TVoicePlacement {
    static void Enter(TWork* work, TVoice* voice, int index);
    static void Leave(TWork* work, TVoice* voice);
    static void Place(TWork* work, TVoice* voice, int index);
    // All voices of `from` move into `to`, which holds none: the element
    // index goes along with them (false when it cannot, and each voice
    // leaves and enters on its own).
    static bool MoveAll(TWork* from, TWork* to);
    static void Moved(TWork* work, TVoice* voice, int index);
};

// Bars entered into or taken out of any voice's bar list since the start:
// a command that keeps the cursor bar object may still have shifted the bars
// behind it, and views compare this counter to notice it.
inline uint64_t BarListChanges = 0;

// Upkeep of the bar list of a voice.
struct TBarPlacement {
    static void Enter(TVoice* voice, TBar* bar, int index);
    static void Leave(TVoice* voice, TBar* bar);
    static void Place(TVoice* voice, TBar* bar, int index);
};

// The work whose voices hold the bar or the element; nullptr for bars and
// elements outside every work (copies, buffer entries, scratch bars).
TWork* WorkOfBar(const TBar* bar);
TWork* WorkOfElement(const TScoreElement* e);

// An element's place in its work: voice, bar and element index. False for
// an element outside every work.
struct TElementLocation {
    TWork* Work = nullptr;
    TBar* Bar = nullptr;
    int Voice = -1;
    int BarIndex = -1;
    int Index = -1;
};
bool LocateElement(const TScoreElement* e, TElementLocation& at);

} // namespace mvd
