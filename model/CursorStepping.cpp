/*
 * Moves the input cursor through a voice by building, bar by bar, the sorted list of elements that
 * pass the kind and layer filter, and then taking the neighbour, first or last entry of that list.
 * StepElementCursor drops trailing empty bars, keeps the starting cursor in a TStepper, and turns
 * voice and section jumps into a start bar plus StepBarFirst or StepBarLast. It then moves to the
 * next or previous bar whenever a bar yields nothing. It writes back the bar, the element index
 * and the system line only on success.
 */
#include "CursorStepping.h"

#include "Bar.h"
#include "Hooks.h"
#include "LayoutLookups.h"
#include "ProcessState.h"
#include "Work.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace mvd {

namespace {

// Empty bars at the end of the voice go, keeping at least one bar.
void RemoveTrailingEmptyBars(TVoice* voice, int voiceIndex)
{
    // The count test keeps a voice with only empty bars at one bar, and the loop stops at the
    // first bar from the end that holds an element.
    while (voice->Bars.Count() > 1) {
        const int last = voice->Bars.Count() - 1;
        TBar* bar = voice->Bars[last];
        if (bar->Elements.Count() > 0)
            return;
        EditingHooks().RemoveBarFromLayouts(voiceIndex, last);
        ClearBar(bar);
        DestroyBar(bar);
        voice->Bars.Delete(last);
    }
}

bool Qualifies(TScoreElement* e, int kindFilter, int layer, bool allLayers)
{
    const int kind = GetElementKind(e);
    // StepAllElements passes every kind; the layer is checked unless allLayers is set.
    if (kindFilter == StepRestsAndNotes && !IsRestOrNoteKind(kind))
        return false;
    if (kindFilter == StepNotesOnly && !IsNoteKind(kind))
        return false;
    return allLayers || GetElementLayer(e) == layer;
}

struct TStepper {
    int layout;
    int kindFilter;
    int layer;
    bool allLayers;
    TVoice* voice;
    int voiceIndex;
    // The cursor when stepping began; its element always takes part in its bar.
    int startBar;
    TScoreElement* startElement;

    int BarCount() const { return voice->Bars.Count(); }

    // The qualifying elements of a bar in bar order.
    std::vector<TScoreElement*> Collect(int bar) const
    {
        std::vector<TScoreElement*> list;
        // The start element is kept even when it fails the filter, so the cursor's place in the
        // sorted list can still be found. stable_sort keeps bar order among elements that
        // CompareElements ranks equal.
        TBar* b = GetBar(voiceIndex, bar);
        for (const auto& e : b->Elements)
            if (e.get() == startElement || Qualifies(e.get(), kindFilter, layer, allLayers))
                list.push_back(e.get());
        std::stable_sort(list.begin(), list.end(),
                         [](TScoreElement* a, TScoreElement* b) { return CompareElements(a, b) < 0; });
        return list;
    }

    int NextBar(int bar) const
    {
        // In the concept view the next bar is just bar + 1; past the last bar both views give -1.
        if (layout < 0)
            return bar + 1 < BarCount() ? bar + 1 : -1;
        return bar + 1 < BarCount() ? NearestShownBar(layout, voiceIndex, bar + 1, false) : -1;
    }
    int PreviousBar(int bar) const
    {
        if (layout < 0)
            return bar - 1;
        return bar > 0 ? NearestShownBar(layout, voiceIndex, bar - 1, true) : -1;
    }
};

int IndexInBar(int voiceIndex, int bar, TScoreElement* e)
{
    // This is the index in the bar's unsorted element list, which is what elementIndex holds, not
    // the place in the sorted list.
    return GetBar(voiceIndex, bar)->Elements.IndexOf(e);
}

} // namespace

bool StepElementCursor(int layout, int mode, int kindFilter, int layer, bool allLayers, bool singleStep,
                       int& lineItem, int& staffEntry, int& elementIndex, int& barIndex, int& voiceIndex)
{
    if (Modes.ShuttingDown || voiceIndex < 0 || voiceIndex >= VoiceList().Count())
        return false;
    TVoice* voice = VoiceList()[voiceIndex];
    RemoveTrailingEmptyBars(voice, voiceIndex);

    // startElement is null when elementIndex lies outside the bar, for example -1 or the element
    // count.
    TStepper s{layout, kindFilter, layer, allLayers, voice, voiceIndex, barIndex,
               GetBar(voiceIndex, barIndex)->Elements.Count() > elementIndex && elementIndex >= 0
                   ? GetBar(voiceIndex, barIndex)->Elements[elementIndex]
                   : nullptr};

    int bar = barIndex;
    int element = elementIndex;
    switch (mode) {
    case StepVoiceStart:
        bar = layout < 0 ? 0 : NearestShownBar(layout, voiceIndex, 0, false);
        element = 0;
        mode = StepBarFirst;
        break;
    case StepVoiceEnd:
        bar = s.BarCount() - 1;
        if (layout >= 0)
            bar = NearestShownBar(layout, voiceIndex, bar, true);
        // Empty bars at the end are passed back over, so the jump lands on the last element of the
        // last bar that has one.
        while (bar > 0 && GetBar(voiceIndex, bar)->Elements.Count() == 0)
            --bar;
        element = GetBar(voiceIndex, bar)->Elements.Count() - 1;
        mode = StepBarLast;
        break;
    case StepSectionStart:
        // Walks back to the nearest bar with bit 0 of SectionFlags set, stopping at bar 1, so bar
        // 0 is never tested.
        while (bar > 1 && !(GetBar(voiceIndex, bar)->Header.SectionFlags & 1))
            --bar;
        if (layout >= 0)
            bar = NearestShownBar(layout, voiceIndex, bar, false);
        element = 0;
        mode = StepBarFirst;
        break;
    case StepSectionEnd: {
        const int from = bar;
        // Walks forward to the next flagged bar and then back one, landing on the last bar before
        // it; a bar that is already flagged stays where it is.
        while (!(GetBar(voiceIndex, bar)->Header.SectionFlags & 1) && bar < s.BarCount())
            ++bar;
        if (bar > from)
            --bar;
        if (layout >= 0)
            bar = NearestShownBar(layout, voiceIndex, bar, true);
        element = 0;
        mode = StepBarLast;
        break;
    }
    default:
        break;
    }
    if (bar < 0)
        return false;

    // pos is the place in the sorted list of the bar being searched: the
    // index of the element stood on, -1 before the first, size after the last.
    const int startCount = GetBar(voiceIndex, bar)->Elements.Count();
    int pos = 0;
    bool fresh = true; // pos still has to be taken from the cursor
    const double startPosition = s.startElement ? GetElementPosition(s.startElement) : 0.0;
    const int maxSteps = 1 << 20;
    for (int guard = 0; guard < maxSteps; ++guard) {
        const std::vector<TScoreElement*> list = s.Collect(bar);
        if (list.empty())
            return false;
        const int size = static_cast<int>(list.size());
        if (fresh) {
            const auto at = std::find(list.begin(), list.end(), s.startElement);
            if (s.startElement && at != list.end())
                pos = static_cast<int>(at - list.begin());
            else
                pos = element < 0 ? -1 : (element >= startCount ? size : 0);
            fresh = false;
        }

        TScoreElement* found = nullptr;
        switch (mode) {
        case StepNext:
            if (pos + 1 < size)
                found = list[static_cast<size_t>(pos + 1)];
            break;
        case StepPrevious:
            if (pos - 1 >= 0 && pos - 1 < size)
                found = list[static_cast<size_t>(pos - 1)];
            break;
        // If the cursor already stands on the start bar's first element, StepBarFirst finds
        // nothing here and, stepping backward, takes the first element of the previous bar.
        // StepBarLast likewise goes on to the last element of the next bar.
        case StepBarFirst:
            if (!(bar == s.startBar && list.front() == s.startElement))
                found = list.front();
            break;
        case StepBarLast:
            if (!(bar == s.startBar && list.back() == s.startElement))
                found = list.back();
            break;
        default:
            return false;
        }

        if (!found) {
            const bool forward = mode == StepNext || mode == StepBarLast;
            bar = forward ? s.NextBar(bar) : s.PreviousBar(bar);
            if (bar < 0)
                return false;
            // Entering a bar, pos -1 makes StepNext take index 0 and pos = size makes StepPrevious
            // take the last entry. A bar with no qualifying element ends the step at the
            // empty-list check.
            const int nextSize = static_cast<int>(s.Collect(bar).size());
            pos = forward ? -1 : nextSize;
            continue;
        }

        // Without single step the cursor moves by time position and passes
        // over the other notes of a chord.
        const bool passOver = (mode == StepNext || mode == StepPrevious) && !singleStep && bar == s.startBar
            && elementIndex != -1 && s.startElement
            && std::fabs(GetElementPosition(found) - startPosition) < 0.1;
        if (passOver) {
            pos = static_cast<int>(std::find(list.begin(), list.end(), found) - list.begin());
            continue;
        }

        barIndex = bar;
        elementIndex = IndexInBar(voiceIndex, bar, found);
        if (layout >= 0) {
            int item = lineItem;
            int entry = staffEntry;
            // lineItem and staffEntry change only when the system line is found.
            if (FindSystemLineOfVoice(layout, voiceIndex, bar, item, entry)) {
                lineItem = item;
                staffEntry = entry;
            }
        }
        return true;
    }
    return false;
}

} // namespace mvd
