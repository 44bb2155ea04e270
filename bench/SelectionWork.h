// What the dialog benchmarks select: one voice of 4/4 bars, eight elements
// of one kind a bar, all of them in the selection.
#pragma once

#include "Bar.h"
#include "ScoreElement.h"
#include "Selection.h"
#include "Voice.h"
#include "Work.h"

namespace mvd::bench {

inline TVoice* BuildSelectionVoice(int elements, int kind)
{
    TWork& work = CurrentWork();
    work.VoiceList.Clear();
    TVoice* voice = work.VoiceList.Add(CreateVoice());
    for (int i = 0; i < elements; ++i) {
        if (i % 8 == 0) {
            TBar* bar = voice->Bars.Add(CreateBar());
            ClearBar(bar);
            bar->Header.Numerator = 4;
            bar->Header.Denominator = 4;
            bar->BarIndex = voice->Bars.Count() - 1;
        }
        TBar* bar = voice->Bars[voice->Bars.Count() - 1];
        TElementPtr e = NewElement();
        SetElementKind(e.get(), kind);
        SetElementPosition(e.get(), 1 + 16 * (i % 8));
        if (IsNoteKind(kind))
            SetNoteValue(e.get(), 5);
        bar->Elements.Add(std::move(e));
    }
    return voice;
}

inline void SelectWholeVoice(TActiveBuffer& selection, TVoice* voice)
{
    selection.Entries.clear();
    for (const auto& bar : voice->Bars)
        for (const auto& e : bar->Elements)
            selection.Entries.push_back({ bar.get(), 0, e.get(), -1 });
}

} // namespace mvd::bench
