/*
 * Holds the single current work and a pointer to the active one, which starts at the current work.
 * TActiveWorkScope points it at another work and restores the previous pointer on destruction, so
 * scopes nest. The lookups below read the active work. Indices out of range give the shared
 * EmptyBar and DummyElement instead of failing.
 */
#include "Work.h"

#include "Selection.h"

namespace mvd {

namespace {
TWork g_currentWork;
TWork* g_activeWork = &g_currentWork;
} // namespace

TWork& CurrentWork()
{
    return g_currentWork;
}

TWork& ActiveWork()
{
    return *g_activeWork;
}

TActiveWorkScope::TActiveWorkScope(TWork& work)
    : m_previous(g_activeWork)
{
    g_activeWork = &work;
}

TActiveWorkScope::~TActiveWorkScope()
{
    g_activeWork = m_previous;
}

TBar* GetBar(int voice, int bar)
{
    const TStimmenListe& voices = VoiceList();
    // Both indices are checked, unlike GetBarUnchecked.
    if (bar < 0 || voice < 0 || voice >= voices.Count())
        return EmptyBar;
    const TTakteListe& bars = voices[voice]->Bars;
    if (bar >= bars.Count())
        return EmptyBar;
    return bars[bar];
}

TScoreElement* GetElement(int voice, int bar, int index)
{
    TBar* b = GetBar(voice, bar);
    if (index < 0 || index >= b->Elements.Count()) {
        // The dummy is reset before each hand-out, so changes a caller made to it earlier do not
        // leak to the next caller.
        ResetDummyElement();
        return DummyElement;
    }
    return b->Elements[index];
}

TBar* GetBarUnchecked(int voice, int bar)
{
    const TTakteListe& bars = VoiceListGet(VoiceList(), voice)->Bars;
    if (bar < 0 || bar >= bars.Count())
        return EmptyBar;
    return bars[bar];
}

void FreeAllVoices(TWork& work)
{
    const TSelectionPurgeBatch batch;
    // Every element goes: the index goes at once, not one element at a time.
    work.ElementIndex.Clear();
    for (const auto& voice : work.VoiceList)
        DestroyVoice(voice.get());
    work.VoiceList.Clear();
    work.LayoutList.Clear();
    work.ConceptSystemDef.Staves.Clear();
    FreeListWithItems(&ActiveBuffer());
}

void FreeAllVoices()
{
    FreeAllVoices(CurrentWork());
}

bool LayoutKeepsOwnOffsets(int layout)
{
    const TLayoutList& layouts = LayoutList();
    // Only the value 1 counts; any other value of SeparateOffsets means shared offsets.
    return layout >= 0 && layout < layouts.Count() && layouts[layout]->SeparateOffsets == 1;
}

} // namespace mvd
