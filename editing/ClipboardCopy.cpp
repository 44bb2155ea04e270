/*
 * Puts selected elements, the bars holding them, a numbered bar range or the cursor's whole voice
 * into the clipboard buffer list; a cut then removes them. The clipboard is always recorded before
 * anything is removed. Each cut records one whole-work undo entry first. When bars were removed,
 * SettleCursor moves the cursor back onto a valid bar and refreshes the windows.
 */
#include "ClipboardCopy.h"

#include "ElementRemoval.h"
#include "EntryUndo.h"
#include "Hooks.h"
#include "LayoutBarUpkeep.h"
#include "ProcessState.h"
#include "Selection.h"
#include "Voice.h"
#include "VoiceChanges.h"
#include "Work.h"

#include <algorithm>

namespace mvd {

namespace {

// These are the pictures passed with the clipboard and undo entries.
constexpr int ImageSymbol = 305;
constexpr int ImageBars = 652;
constexpr int ImageInsert = 73;
constexpr int ImageCut = 72;

// Guards every indexing of VoiceList by Cursor.Stiak here, including the clamp in SettleCursor,
// which needs at least one bar.
bool HasCurrentVoice()
{
    return Cursor.Stiak >= 0 && Cursor.Stiak < VoiceList().Count() && !VoiceList()[Cursor.Stiak]->Bars.Empty();
}

// Precondition: the selection is not empty, since front() is read; both callers check this first.
void RecordSelection(TBufferList& target, const std::string& caption = "Symbol")
{
    const TSelectionEntry& first = ActiveBuffer().Entries.front();
    TBufferSource source;
    source.Element = first.Element;
    source.Selection = &ActiveBuffer();
    // A count of 2 takes the selection even when it holds one element.
    RecordBufferEntry(caption, BufferElements, std::max<int>(2, static_cast<int>(ActiveBuffer().Entries.size())),
        Cursor.Stiak, Cursor.Taak, Cursor.Elak, source, target, ImageSymbol);
}

// This always writes into the clipboard list. The caller clears it beforehand.
void RecordBars(const std::string& caption, std::vector<TBar*>& bars, int image)
{
    TBufferSource source;
    source.BarList = &bars;
    RecordBufferEntry(caption, BufferBars, std::max<int>(2, static_cast<int>(bars.size())), Cursor.Stiak,
        Cursor.Taak, Cursor.Elak, source, ClipboardList(), image);
}

// The cursor back on its voice after bars left it.
void SettleCursor()
{
    // The selection is freed whether or not the cursor's voice still exists.
    FreeListWithItems(&ActiveBuffer());
    if (!HasCurrentVoice())
        return;
    TVoice* voice = VoiceList()[Cursor.Stiak];
    // Because RemoveBar never deletes a voice's last bar, Count() - 1 is at least 0 here. Elak
    // becomes 0, or -1 when the bar has no elements.
    Cursor.Taak = std::clamp(Cursor.Taak, 0, voice->Bars.Count() - 1);
    Cursor.Elak = voice->Bars[Cursor.Taak]->Elements.Count() > 0 ? 0 : -1;
    TMainWindowHooks& hooks = MainWindowHooks();
    hooks.SelectSymbol(Cursor.Stiak, Cursor.Taak, Cursor.Elak, Cursor.Syzeizeiger, true);
    hooks.invalid_noten(0);
    hooks.anzeige_aktualisieren();
    hooks.InvalidateScoreWindow();
}

// Takes the bar out of its voice and every layout; a voice keeps its last
// bar, emptied.
void RemoveBar(int voiceIndex, int index)
{
    TVoice* voice = VoiceList()[voiceIndex];
    if (index < 0 || index >= voice->Bars.Count())
        return;
    // A sole bar is emptied in place instead of deleted. Its elements are removed from the end so
    // that indices stay valid, and its directives, text lines and kind summary are cleared.
    if (voice->Bars.Count() == 1) {
        TBar* bar = voice->Bars[0];
        while (bar->Elements.Count() > 0)
            DeleteElementAt(bar, bar->Elements.Count() - 1);
        bar->Directives.clear();
        bar->TextLines.clear();
        DropKindSummary(bar);
        NoteVoiceChanged(bar->Place.Voice);
        return;
    }
    // The layouts are updated while the index still names this bar in the voice.
    RemoveBarFromLayouts(voiceIndex, index);
    voice->Bars.Delete(index);
}

bool CutElements()
{
    RecordWholeWorkUndo("Ausschneiden Symbole", ImageCut);
    // The voice and bar span starts at the cursor and widens over every selected entry's bar. It
    // only bounds the search for bars left empty.
    int firstVoice = Cursor.Stiak, lastVoice = Cursor.Stiak;
    int firstBar = Cursor.Taak, lastBar = Cursor.Taak;
    for (const TSelectionEntry& s : ActiveBuffer().Entries) {
        if (!s.Bar || !s.Bar->Place.Voice)
            continue;
        const int v = s.Bar->Place.Voice->Place.Index, b = s.Bar->Place.Index;
        firstVoice = std::min(firstVoice, v);
        lastVoice = std::max(lastVoice, v);
        firstBar = std::min(firstBar, b);
        lastBar = std::max(lastBar, b);
    }
    // Each removal drops the element (and its dependants) from the
    // selection; an entry whose element has gone is dropped as it is.
    std::vector<TSelectionEntry>& entries = ActiveBuffer().Entries;
    while (!entries.empty()) {
        // The entry is copied, because removing its element can erase the back entry.
        const TSelectionEntry s = entries.back();
        const int index = s.Bar ? s.Bar->Elements.IndexOf(s.Element) : -1;
        if (index < 0) {
            entries.pop_back();
            continue;
        }
        RemoveElementWithDependants(s.Bar, index);
        // When the removal left the entry at the back, it is popped here so it is not handled
        // twice.
        if (!entries.empty() && entries.back().Element == s.Element)
            entries.pop_back();
    }
    // The same bar range firstBar..lastBar is checked in every voice of the span.
    const auto emptyBarIn = [&](int v) {
        TVoice* voice = VoiceList()[v];
        for (int b = firstBar; b <= lastBar && b < voice->Bars.Count(); ++b)
            if (voice->Bars[b]->Elements.Count() == 0)
                return true;
        return false;
    };
    bool anyEmpty = false;
    for (int v = std::max(0, firstVoice); v <= lastVoice && v < VoiceList().Count(); ++v)
        anyEmpty = anyEmpty || emptyBarIn(v);
    if (anyEmpty && MainWindowHooks().AskYesNo("Leere Takte entfernen?")) {
        // Voices and bars are walked from the end, so each removal leaves the indices still to be
        // checked unchanged. For example, if bars 2..4 of a five-bar voice are empty, bars 4, 3
        // and 2 go, and two bars remain.
        for (int v = std::min(lastVoice, VoiceList().Count() - 1); v >= std::max(0, firstVoice); --v) {
            TVoice* voice = VoiceList()[v];
            for (int b = std::min(lastBar, voice->Bars.Count() - 1); b >= firstBar; --b)
                if (voice->Bars[b]->Elements.Count() == 0 && voice->Bars.Count() > 1)
                    RemoveBar(v, b);
        }
        SettleCursor();
    }
    return true;
}

// The bars are sorted by voice, then by index, and removed in reverse. With bars 1 and 3 of a
// voice, bar 3 goes first, so bar 1's Place.Index still names it.
void CutBars(std::vector<TBar*> bars)
{
    RecordWholeWorkUndo("Ausschneiden Takte", ImageCut);
    std::stable_sort(bars.begin(), bars.end(), [](const TBar* a, const TBar* b) {
        const int va = a->Place.Voice->Place.Index, vb = b->Place.Voice->Place.Index;
        return va != vb ? va < vb : a->Place.Index < b->Place.Index;
    });
    for (auto it = bars.rbegin(); it != bars.rend(); ++it)
        RemoveBar((*it)->Place.Voice->Place.Index, (*it)->Place.Index);
    SettleCursor();
}

// The bars holding selected elements, each once, in selection order.
std::vector<TBar*> SelectedBars()
{
    // Skips EmptyBar and bars without a voice. Duplicates are found by a linear search.
    std::vector<TBar*> bars;
    for (const TSelectionEntry& s : ActiveBuffer().Entries)
        if (s.Bar && s.Bar != EmptyBar && s.Bar->Place.Voice && std::find(bars.begin(), bars.end(), s.Bar) == bars.end())
            bars.push_back(s.Bar);
    return bars;
}

} // namespace

// On an empty selection the clipboard is left as it was and false is returned.
bool CopySelectionToClipboard()
{
    if (ActiveBuffer().Entries.empty())
        return false;
    ClearBufferList(ClipboardList(), true);
    RecordSelection(ClipboardList());
    return true;
}

// Unlike the plain copy, this clears the clipboard even when the selection is empty, leaving it
// empty.
void CopyFilteredSelectionToClipboard()
{
    ClearBufferList(ClipboardList(), true);
    if (!ActiveBuffer().Entries.empty())
        RecordSelection(ClipboardList(), "Filter in Zwischenablage");
}

// Choice 0 copies the selected elements, 1 their bars, 2 a bar range counted from 1, and 3 or 4
// the whole voice (4 with halved bar lines). The result is false when nothing was copied or cut.
bool CopyOrCut(const TCopyChoice& choice, bool cut)
{
    if (!HasCurrentVoice())
        return false;
    TVoice* voice = VoiceList()[Cursor.Stiak];
    switch (choice.Choice) {
    case 0:
        if (!CopySelectionToClipboard())
            return false;
        // Elements are cut only after the copy succeeded.
        return !cut || CutElements();
    case 1: {
        std::vector<TBar*> bars = SelectedBars();
        if (bars.empty())
            return false;
        ClearBufferList(ClipboardList(), true);
        RecordBars("Takte", bars, ImageBars);
        if (cut)
            CutBars(bars);
        return true;
    }
    case 2: {
        const int count = voice->Bars.Count();
        // The range is clamped to the voice. For example, with 8 bars, FirstBar 0 and LastBar 12
        // become 1 and 8, which copies indices 0..7. A LastBar below first becomes first.
        const int first = std::clamp(choice.FirstBar, 1, count);
        const int last = std::clamp(choice.LastBar, first, count);
        std::vector<TBar*> bars;
        for (int b = first - 1; b <= last - 1; ++b)
            bars.push_back(voice->Bars[b]);
        ClearBufferList(ClipboardList(), true);
        RecordBars("Takte einf\xFCgen", bars, ImageInsert);
        if (cut)
            CutBars(bars);
        return true;
    }
    case 3:
    case 4: {
        // A whole voice can only be copied. A cut request returns false before the clipboard is
        // touched.
        if (cut)
            return false;
        ClearBufferList(ClipboardList(), true);
        TBufferSource source;
        source.Voice = voice;
        const bool halved = choice.Choice == 4;
        RecordBufferEntry(halved ? "Stimme mit versetzen Taktstrichen kopieren" : "Stimme kopieren",
            halved ? BufferVoiceHalved : BufferVoice, 1, Cursor.Stiak, Cursor.Taak, Cursor.Elak, source,
            ClipboardList(), ImageInsert);
        return true;
    }
    default:
        return false;
    }
}

} // namespace mvd
