// Element ids and the work-wide lookups by id.
#pragma once

#include <cstdint>
#include <vector>

namespace mvd {

struct TBar;
struct TScoreElement;
struct TWork;
struct TWorkHeader;

// One element of the work that refers to a given id.
struct TReferenceRecord {
    TBar* Bar = nullptr;
    int32_t Voice = 0;
    TScoreElement* Element = nullptr;
};

// Increments the work's element id counter and returns the new value.
int32_t NextElementId(TWorkHeader& header);

// First element with the id, in voice, bar and element order.
bool FindElementById(int32_t id, int& voice, int& bar, int& index);
bool FindElementById(const TWork& work, int32_t id, int& voice, int& bar, int& index);

// The element with the id and its location. When several elements carry the
// id, the match in the last such bar wins (within one bar the first).
// Locations beyond 65535 cannot be reported and count as not found.
TScoreElement* GetElementById(int32_t id, uint16_t& voice, uint16_t& bar, uint16_t& index);
TScoreElement* GetElementById(TWork& work, int32_t id, uint16_t& voice, uint16_t& bar, uint16_t& index);

// Every element of the active work whose source element id is the id.
void CollectReferencedElements(int32_t id, std::vector<TReferenceRecord>& list);

} // namespace mvd
