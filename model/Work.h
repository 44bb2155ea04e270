// The work: header, voices, layouts, the concept view's layout sheet and
// the parameter set. There is one current work; routines that serve a
// scratch work (loading, writing, checksums, whole-work undo, previews)
// take a TWork&, the others act on the active work, which is the current
// work unless a TActiveWorkScope lends the model routines another one.
#pragma once

#include "ElementIndex.h"
#include "Layout.h"
#include "MemorySlot.h"
#include "ParameterSet.h"
#include "SystemDef.h"
#include "Voice.h"
#include "WorkHeader.h"

#include <cstdint>
#include <optional>

namespace mvd {

using TStimmenListe = TPlacedList<TVoice, TWork, TVoicePlacement>;

struct TWork {
    TWork() = default;
    TWork(const TWork&) = delete;
    TWork& operator=(const TWork&) = delete;

    TWorkHeader Header;
    // Declared before the voices so that it outlives them.
    TElementIndex ElementIndex;
    TStimmenListe VoiceList{this};
    TLayoutList LayoutList;
    TSystemDef ConceptSystemDef;
    TParameterSet ParameterSet;
    TMemorySlots MemorySlots;
    // Digest of the reduced form when the change baseline was taken; decides
    // IsWorkUnchanged (the 32-bit checksum alone misses swapped content).
    std::optional<uint64_t> BaselineDigest;
    // How many bytes the reduced form took when last written. Only a record:
    // the digest takes no length before the bytes, so no pass over the work
    // is guessed from it or repeated for it, and a stale value costs
    // nothing.
    size_t ReducedLengthHint = 0;
};

TWork& CurrentWork();
TWork& ActiveWork();

class TActiveWorkScope {
public:
    explicit TActiveWorkScope(TWork& work);
    ~TActiveWorkScope();
    TActiveWorkScope(const TActiveWorkScope&) = delete;
    TActiveWorkScope& operator=(const TActiveWorkScope&) = delete;

private:
    TWork* m_previous;
};

// The containers of the active work under their usual names.
inline TStimmenListe& VoiceList() { return ActiveWork().VoiceList; }
inline TLayoutList& LayoutList() { return ActiveWork().LayoutList; }
inline TSystemDef& ConceptSystemDef() { return ActiveWork().ConceptSystemDef; }
inline TWorkHeader& WorkHeader() { return ActiveWork().Header; }
inline TParameterSet& ParameterSet() { return ActiveWork().ParameterSet; }
inline TMemorySlots& MemorySlots() { return ActiveWork().MemorySlots; }

// Typed list access; an index outside the list raises EListError.
inline TVoice* VoiceListGet(const TStimmenListe& list, int index) { return list.Get(index); }
inline TBar* BarListGet(const TTakteListe& list, int index) { return list.Get(index); }

// Safe lookups: out-of-range indices (negative ones too) yield EmptyBar and
// DummyElement.
TBar* GetBar(int voice, int bar);
TScoreElement* GetElement(int voice, int bar, int index);
// Checks only the bar index; the voice index must be valid.
TBar* GetBarUnchecked(int voice, int bar);

// Releases every voice, layout and concept-sheet staff of the work and
// empties the selection; the containers themselves stay.
void FreeAllVoices(TWork& work);
void FreeAllVoices();

// True when the layout exists and keeps its own element offsets.
bool LayoutKeepsOwnOffsets(int layout);

} // namespace mvd
