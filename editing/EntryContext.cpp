/*
 * Gathers the context that note entry works in. It resolves a voice's template voice and that
 * voice's bar at the same index, takes the nominal length from that template bar when there is
 * one, caps the entry layer count at four, and picks the format set by keyboard layout. ElementAt
 * gives a bounds-checked element lookup.
 */
#include "EntryContext.h"

#include "BarFormatting.h"
#include "ProcessState.h"
#include "Work.h"

#include <algorithm>

namespace mvd {

int TemplateVoiceOf(int voiceIndex)
{
    TVoice* voice = VoiceList().Get(voiceIndex);
    if (!voice)
        return -1;
    const int t = voice->Header.TemplateVoice;
    if (t < 0 || t == voiceIndex || t >= VoiceList().Count())
        return -1;
    return t;
}

TBar* TemplateBarOf(int voiceIndex, int barIndex)
{
    const int t = TemplateVoiceOf(voiceIndex);
    if (t < 0)
        return nullptr;
    TBar* bar = GetBar(t, barIndex);
    return bar == EmptyBar ? nullptr : bar;
}

int EntryNominalLength(int voiceIndex, int barIndex)
{
    if (TBar* t = TemplateBarOf(voiceIndex, barIndex))
        return t->Header.NominalLength;
    return GetBar(voiceIndex, barIndex)->Header.NominalLength;
}

int EntryLayerCount()
{
    // Only the upper end is capped; a parameter of 6 gives 4.
    return std::min<int>(ParameterSet().EntryLayerCount(), 4);
}

TFormatSet EntryFormatSet()
{
    int number = FormatSetInput;
    // Layouts 4 and 10 pick their own format sets; every other layout uses the input set.
    if (Modes.KeyLayout == 4)
        number = FormatSetPercussion;
    else if (Modes.KeyLayout == 10)
        number = FormatSetTranscription;
    return FormatSetByNumber(ParameterSet(), number);
}

void FormatEntryBar(TBar* bar)
{
    if (bar && bar != EmptyBar)
        FormatBar(bar, EntryFormatSet());
}

TScoreElement* ElementAt(TBar* bar, int index)
{
    if (!bar || index < 0 || index >= bar->Elements.Count())
        return nullptr;
    return bar->Elements[index];
}

} // namespace mvd
