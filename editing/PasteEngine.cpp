/*
 * Pastes the first entry of a buffer list (elements, bars or a whole voice) into the voice at the
 * cursor. PasteBuffer checks the cursor, takes the paste choice from the dialog or from a direct
 * code, pastes a copy of the entry so the list stays unchanged, and hands it to PasteEntry. Bars
 * that are inserted or overwritten keep their copied elements under new ids through RenewBarCopy;
 * bars pasted as layers get new elements through AddBarCopyElements. TPasteRun carries the state
 * these steps share: the target voice, the bar range FormatRange formats afterwards, and the run
 * of appended bars that NoteAppendedBar gathers and EnterAppendedBars hands to each layout in one
 * call.
 */
#include "PasteEngine.h"

#include "BarFormatting.h"
#include "ElementIds.h"
#include "EntryContext.h"
#include "EntryUndo.h"
#include "Hooks.h"
#include "LayoutBarUpkeep.h"
#include "PasteShared.h"
#include "ProcessState.h"
#include "RecordCodecs.h"
#include "Selection.h"
#include "StoredBarLimit.h"
#include "Voice.h"
#include "VoiceChanges.h"
#include "Work.h"

#include <algorithm>
#include <unordered_map>

namespace mvd {

namespace {

constexpr int PasteImage = 73;
constexpr int MaxPasteCount = 999;
constexpr uint8_t NoTextLine = 255;

// Each directive is pointed at the element with its id in the same bar; directives left without an
// element are erased.
void RelinkDirectiveElements(TBar* bar)
{
    for (TPlaybackDirective& d : bar->Directives) {
        d.Element = nullptr;
        for (const auto& e : bar->Elements)
            if (e->Id == d.ElementId) {
                d.Element = e.get();
                break;
            }
    }
    std::erase_if(bar->Directives, [](const TPlaybackDirective& d) { return d.Element == nullptr; });
}

// Gives every element of the bar copy a new id (as a reference when asked);
// partners and directives within the copy follow.
void RenewBarCopy(TBar* copy, bool reference)
{
    // All old ids are mapped first, so a partner id pointing at an element further on in the bar
    // is found too.
    std::unordered_map<int32_t, int32_t> renewed;
    for (const auto& item : copy->Elements) {
        TScoreElement* e = item.get();
        const int32_t old = e->Id;
        if (reference)
            MakePastedReference(e, e->SourceId >= 1 ? e->SourceId : old);
        e->Extras.ForgetSource();
        SetElementId(e, NextElementId(WorkHeader()));
        renewed.emplace(old, e->Id);
    }
    for (const auto& item : copy->Elements) {
        // A partner outside the copy keeps its old id.
        const auto it = renewed.find(item->PartnerId);
        if (it != renewed.end())
            item->PartnerId = it->second;
    }
    for (TPlaybackDirective& d : copy->Directives) {
        const auto it = renewed.find(d.ElementId);
        // A directive whose element is not in the copy gets id 0; callers run
        // RelinkDirectiveElements next, which erases it.
        d.ElementId = it != renewed.end() ? it->second : 0;
    }
}

// The elements of the copy added to the target bar with new ids, their
// layers raised by `layers` (at most 6); partners within the copy, texts
// and directives follow.
void AddBarCopyElements(TBar* target, const TBar* copy, int layers, bool reference)
{
    std::unordered_map<int32_t, TScoreElement*> renewed;
    std::vector<TScoreElement*> added;
    for (const auto& item : copy->Elements) {
        const TScoreElement* source = item.get();
        TElementPtr e = NewElement();
        ClearElement(e.get());
        // The new element's own id is kept across the whole copy of the source, which would
        // otherwise bring the source's id with it.
        const int32_t id = e->Id;
        *e = *source;
        SetElementId(e.get(), id);
        e->Extras.ForgetSource();
        if (reference)
            MakePastedReference(e.get(), source->SourceId >= 1 ? source->SourceId : source->Id);
        // Source layer 4 raised by 3 lands on layer 6 (min(6, 7)), so raised layers above 6 share
        // layer 6.
        SetElementLayer(e.get(), std::min(6, GetElementLayer(source) + layers));
        TScoreElement* placed = e.get();
        // An element the bar does not take gets no text, directives or partner entry.
        if (!target->Elements.Add(std::move(e)))
            continue;
        // Text lines are indexed per bar, so the text is looked up in the copy's lines and added
        // as a new line of the target.
        PlacePastedText(target, placed, PastedElementText(copy, source));
        std::vector<TPlaybackDirective> directives;
        for (const TPlaybackDirective& d : copy->Directives)
            if (d.ElementId == source->Id)
                directives.push_back(d);
        AddPastedDirectives(target, directives, placed);
        renewed.emplace(source->Id, placed);
        added.push_back(placed);
    }
    for (TScoreElement* e : added) {
        const auto it = renewed.find(e->PartnerId);
        if (it != renewed.end())
            e->PartnerId = it->second->Id;
    }
    DropKindSummary(target);
    NoteVoiceChanged(target->Place.Voice);
}

// The appended bar joins the run of bars waiting for their layout entries;
// a bar that does not continue the run enters the waiting ones first.
void NoteAppendedBar(TPasteRun& run, int bar)
{
    // A gap ends the run: with bars 10..12 waiting (from 10, count 3), bar 20 enters those three
    // and starts a new run at 20.
    if (run.AppendedCount > 0 && bar != run.AppendedFrom + run.AppendedCount)
        EnterAppendedBars(run);
    if (run.AppendedCount == 0)
        run.AppendedFrom = bar;
    ++run.AppendedCount;
}

void SelectBars(const TPasteRun& run, int from, int to)
{
    // The old selection goes; every element of bars from..to is selected, and the cursor ends on
    // the last element of the last bar that has one.
    FreeListWithItems(&ActiveBuffer());
    TVoice* voice = run.VoicePtr;
    for (int b = std::max(0, from); b <= to && b < voice->Bars.Count(); ++b) {
        const int count = voice->Bars[b]->Elements.Count();
        for (int i = 0; i < count; ++i) {
            SelectPlaced(run.Voice, voice->Bars[b], voice->Bars[b]->Elements[i]);
            Cursor.Taak = b;
            Cursor.Elak = i;
        }
    }
}

// False, with a message and the work untouched, when the voice would end
// up longer than a work file can store.
bool PasteBars(TPasteRun& run, TBufferEntry& entry)
{
    TVoice* voice = run.VoicePtr;
    // The dialog's variant counts only on the bars tab; any other choice inserts at the cursor.
    const int variant = run.Choice.Tab == PasteTabBars ? run.Choice.Variant : 0;
    const int n = entry.Bars.Count();
    const int k = run.Choice.Count;
    const int last = voice->Bars.Count() - 1;
    int w = 0;
    // Variant 0 inserts before the cursor bar, 1 after it (at most at the voice's end), 2
    // overwrites from the cursor bar, and any other variant adds layers from the cursor bar, kept
    // to the last bar.
    switch (variant) {
    case 0:
        w = Cursor.Taak;
        break;
    case 1:
        w = std::min(Cursor.Taak + 1, voice->Bars.Count());
        break;
    default:
        w = std::min(Cursor.Taak, last);
        break;
    }
    // Inserting variants add every pasted bar; the others only those that
    // reach past the voice's end.
    const int64_t pastedBars = int64_t { n } * k;
    const int64_t resulting = variant <= 1 ? voice->Bars.Count() + pastedBars
                                           : std::max<int64_t>(voice->Bars.Count(), w + pastedBars);
    if (resulting > MaxStoredBars) {
        MainWindowHooks().ShowMessage(BarLimitRefusal(PasteRefusalLead, resulting));
        return false;
    }
    // Undo is recorded only after the limit check, so a refused paste leaves no undo step.
    if (run.RecordUndo)
        RecordWholeWorkUndo("Takte einf\xFCgen", PasteImage);
    std::vector<TBar*> copies;
    for (const auto& bar : entry.Bars)
        copies.push_back(bar.get());
    // The copies are put in their source bar order; the stable sort keeps equal indices in list
    // order.
    std::stable_sort(copies.begin(), copies.end(), [](const TBar* a, const TBar* b) { return a->BarIndex < b->BarIndex; });
    const int total = n * k;

    if (variant == 0 || variant == 1) {
        for (int i = 0; i < total; ++i) {
            std::unique_ptr<TBar> bar = CreateBar();
            ClearBar(bar.get());
            voice->Bars.Insert(w, std::move(bar));
        }
        // Each layout learns of all inserted bars in one call.
        for (int l = 0; l < LayoutList().Count(); ++l)
            InsertBarsAtInLayout(l, run.Voice, w, total);
    } else if (variant == 2) {
        for (int i = 0; i < total; ++i) {
            // Bars within the voice are cleared for overwriting; bars past its end are appended
            // and join the run waiting for layout entries.
            if (w + i < voice->Bars.Count()) {
                ClearBar(voice->Bars[w + i]);
                continue;
            }
            std::unique_ptr<TBar> bar = CreateBar();
            ClearBar(bar.get());
            voice->Bars.Add(std::move(bar));
            NoteAppendedBar(run, w + i);
        }
    }

    // Inserting shifts every later bar, so all bars of the voice get their index, voice and bar
    // number again.
    if (variant <= 2) {
        for (int t = 0; t < k; ++t)
            for (int j = 0; j < n; ++j) {
                // With 3 bars pasted twice at bar 5, copy 0 of the second pass lands on bar 8.
                const int index = t * n + j + w;
                TBar* target = voice->Bars[index];
                AssignBarContent(target, copies[static_cast<size_t>(j)]);
                target->VoiceIndex = run.Voice;
                RenewBarCopy(target, run.Choice.Reference);
                RelinkDirectiveElements(target);
                DropKindSummary(target);
                NoteVoiceChanged(target->Place.Voice);
                run.Touch(index);
            }
        for (int b = 0; b < voice->Bars.Count(); ++b) {
            TBar* bar = voice->Bars[b];
            bar->BarIndex = b;
            bar->VoiceIndex = run.Voice;
            bar->Header.BarNumber = NextBarNumber(run.Voice, b, bar->Header.Volta);
        }
    } else {
        for (int t = 0; t < k; ++t)
            for (int j = 0; j < n; ++j) {
                const int g = t * n + j + w;
                // The count was checked above: every bar asked for comes.
                while (g >= voice->Bars.Count() && AppendPastedBar(run)) { }
                AddBarCopyElements(voice->Bars[g], copies[static_cast<size_t>(j)], run.Choice.BarLayers, run.Choice.Reference);
                run.Touch(g);
            }
    }
    // The pasted range becomes the selection, whichever variant ran.
    SelectBars(run, w, w + total - 1);
    return true;
}

void RestoreRecordedSelection(const TBufferEntry& entry)
{
    FreeListWithItems(&ActiveBuffer());
    int v = 0, b = 0, i = 0;
    for (int32_t id : entry.SelectedIds)
        if (FindElementById(id, v, b, i))
            AddToSelection(&ActiveBuffer(), v, b, Cursor.Syzeizeiger, i);
    // An id of 0 records no cursor element; the cursor moves only when the element is still found.
    if (entry.CursorElementId != 0 && FindElementById(entry.CursorElementId, v, b, i)) {
        Cursor.Stiak = v;
        Cursor.Taak = b;
        Cursor.Elak = i;
    }
}

// False, with a message and the work untouched, when the new voice would be
// longer than a work file can store (a voice copied with halved bars has
// twice its bars). Pasted as layers the voice adds no bar.
bool PasteVoice(TPasteRun& run, TBufferEntry& entry)
{
    TVoice* copy = entry.Voices[0];
    const int variant = run.Choice.Tab == PasteTabVoice ? run.Choice.Variant : 0;
    // Only a new voice is checked; pasted as layers the voice adds no bar.
    if (variant == 0 && copy->Bars.Count() > MaxStoredBars) {
        MainWindowHooks().ShowMessage(BarLimitRefusal(PasteRefusalLead, copy->Bars.Count()));
        return false;
    }
    if (run.RecordUndo)
        RecordWholeWorkUndo("Stimme einf\xFCgen", PasteImage);
    if (variant == 0) {
        const int e = VoiceList().Count();
        TVoice* voice = VoiceList().Add(CreateVoice());
        voice->Header = copy->Header;
        // The new voice sits at the end of the list, so its own index is the former count.
        voice->Header.OwnIndex = static_cast<uint16_t>(e);
        voice->Verses = copy->Verses;
        std::unordered_map<int32_t, int32_t> renewed;
        for (const auto& source : copy->Bars) {
            TBar* bar = voice->Bars.Add(CreateBar());
            // The old ids are kept so the voice's layout offsets can follow their elements to the
            // new ids; offsets of elements not found are dropped.
            std::vector<int32_t> old;
            for (const auto& item : source->Elements)
                old.push_back(item->Id);
            AssignBarContent(bar, source.get());
            RenewBarCopy(bar, run.Choice.Reference);
            RelinkDirectiveElements(bar);
            bar->VoiceIndex = e;
            for (int i = 0; i < bar->Elements.Count(); ++i)
                renewed.emplace(old[static_cast<size_t>(i)], bar->Elements[i]->Id);
        }
        for (TLayoutOffset o : copy->Offsets) {
            const auto it = renewed.find(o.ElementId);
            if (it == renewed.end())
                continue;
            o.ElementId = it->second;
            voice->Offsets.push_back(o);
        }
        RestoreRecordedSelection(entry);
        MainWindowHooks().warnung("Stimme wurde neu in Werk aufgenommen!");
        TVoiceHeader header = voice->Header;
        // The voice parameter dialog edits a copy of the header; the new voice stays even when the
        // dialog returns false, only with the copied header.
        if (DialogHooks().Stimmenparameter(header))
            voice->Header = header;
        return true;
    }
    TVoice* voice = run.VoicePtr;
    // As layers, only as many bars as both voices have are pasted; the copy's further bars are
    // dropped.
    const int bars = std::min(copy->Bars.Count(), voice->Bars.Count());
    for (int j = 0; j < bars; ++j) {
        AddBarCopyElements(voice->Bars[j], copy->Bars[j], run.Choice.VoiceLayers, run.Choice.Reference);
        run.Touch(j);
    }
    return true;
}

// False when the entry's kind is not pasted or the paste was refused.
bool PasteEntry(TPasteRun& run, TBufferEntry& entry)
{
    switch (entry.Kind) {
    case BufferElements:
        return PasteElements(run, entry);
    case BufferBars:
        return PasteBars(run, entry);
    case BufferVoice:
        return PasteVoice(run, entry);
    default:
        return false;
    }
}

void FormatRange(const TPasteRun& run)
{
    TVoice* voice = run.VoicePtr;
    const int from = std::max(0, run.FirstBar);
    // The range is kept within the voice's bars.
    const int to = std::min(run.LastBar, voice->Bars.Count() - 1);
    const TFormatSet set = EntryFormatSet();
    for (int b = from; b <= to; ++b)
        FormatBar(voice->Bars[b], set);
}

void Finish()
{
    TMainWindowHooks& hooks = MainWindowHooks();
    hooks.DrawSelectionMarks();
    hooks.screen_invalidate();
    hooks.UpdateActionStates();
}

} // namespace

void MakePastedReference(TScoreElement* e, int32_t sourceId)
{
    // A source id below 1 makes the element a reference to itself.
    SetElementSourceId(e, sourceId >= 1 ? sourceId : e->Id);
    SetReferenceFlag(e, true);
    e->Extras.ForgetSource();
}

int AddPastedTextLine(TBar* bar, const std::string& text)
{
    // At 255 lines a new line could not be indexed, so the element gets no line.
    if (bar->TextLines.size() >= NoTextLine)
        return NoTextLine;
    // The text is cut to MaxBarTextLineLength, and the header's count follows the list.
    bar->TextLines.push_back(text.substr(0, MaxBarTextLineLength));
    bar->Header.TextLineCount = static_cast<int32_t>(bar->TextLines.size());
    return static_cast<int>(bar->TextLines.size()) - 1;
}

std::string PastedElementText(const TBar* copy, const TScoreElement* e)
{
    const int kind = GetElementKind(e);
    // Words keep their line index in byte 7 and bracket starts in byte 9, counted from 1, hence
    // byte - 1 in Packed; other kinds carry no text.
    const int byte = kind == KindWord ? 7 : kind == KindBracketStart ? 9 : 0;
    if (byte == 0)
        return std::string();
    const size_t line = e->Packed[static_cast<size_t>(byte - 1)];
    // An index past the copy's lines, such as the no-line value, gives an empty text.
    return line < copy->TextLines.size() ? copy->TextLines[line] : std::string();
}

void PlacePastedText(TBar* bar, TScoreElement* e, const std::string& text)
{
    const int kind = GetElementKind(e);
    if (kind == KindWord)
        SetElementByte(e, 7, static_cast<uint8_t>(AddPastedTextLine(bar, text)));
    else if (kind == KindBracketStart && GetElementByte(e, 9) != NoTextLine)
        SetElementByte(e, 9, static_cast<uint8_t>(AddPastedTextLine(bar, text)));
}

void AddPastedDirectives(TBar* bar, const std::vector<TPlaybackDirective>& directives, TScoreElement* e)
{
    for (TPlaybackDirective d : directives) {
        d.Element = e;
        d.ElementId = e->Id;
        bar->Directives.push_back(d);
    }
    bar->Header.DirectiveCount = static_cast<int32_t>(bar->Directives.size());
}

void SelectPlaced(int voice, TBar* bar, TScoreElement* e)
{
    ActiveBuffer().Entries.push_back({ bar, voice, e, Cursor.Syzeizeiger });
}

TBar* AppendPastedBar(TPasteRun& run)
{
    // Null when the voice has no room for one more bar; the caller's append loop then stops.
    if (!HasRoomForBars(run.VoicePtr, 1))
        return nullptr;
    const int index = run.VoicePtr->Bars.Count();
    TBar* bar = CreateBarFromPrevious(run.VoicePtr, index);
    NoteAppendedBar(run, index);
    return bar;
}

void ForgetAppendedBars(TPasteRun& run)
{
    // The waiting bars are forgotten without entering them into the layouts.
    run.AppendedCount = 0;
}

void EnterAppendedBars(TPasteRun& run)
{
    if (run.AppendedCount == 0)
        return;
    for (int l = 0; l < LayoutList().Count(); ++l)
        InsertBarsInLayout(l, run.Voice, run.AppendedFrom, run.AppendedCount);
    run.AppendedCount = 0;
}

void PasteBuffer(TBufferList& list, int directCode, bool recordUndo)
{
    // A negative code counts as 0.
    const int code = std::max(0, directCode);
    // An empty list or entry, a cursor voice outside the list or a voice without bars pastes
    // nothing; only the redraw runs.
    if (list.Empty() || !EntryHasContent(*list[0]) || Cursor.Stiak < 0 || Cursor.Stiak >= VoiceList().Count()
        || VoiceList()[Cursor.Stiak]->Bars.Empty()) {
        Finish();
        return;
    }
    TPasteRun run;
    run.Voice = Cursor.Stiak;
    run.VoicePtr = VoiceList()[run.Voice];
    run.RecordUndo = recordUndo;
    // The cursor bar is kept inside the voice, and the touched range starts there.
    Cursor.Taak = std::clamp(Cursor.Taak, 0, run.VoicePtr->Bars.Count() - 1);
    run.FirstBar = run.LastBar = Cursor.Taak;

    const bool referenceAllowed = CanPasteAsReference(*list[0]);
    if (CodeShowsDialog(code)) {
        run.Choice = InitialPasteChoice(list);
        run.Choice.ReferenceAllowed = referenceAllowed;
        // A code of 100 or more proposes the paste as a reference in the dialog.
        run.Choice.ReferenceDefault = code >= 100;
        const int result = DialogHooks().PasteSpecial(list, run.Choice);
        // 1 confirms a copy and 2 a reference; any other result cancels.
        if (result != 1 && result != 2) {
            Finish();
            return;
        }
        run.Choice.Reference = result == 2;
    } else {
        run.Choice = PasteChoiceFromCode(code);
    }
    // The pasted material becomes the selection; a paste not confirmed in
    // the dialog keeps the one there was.
    FreeListWithItems(&ActiveBuffer());
    // A count outside 1..999 is held to that range.
    run.Choice.Count = std::clamp(run.Choice.Count, 1, MaxPasteCount);
    // A reference the entry does not allow is pasted as a copy, with a warning.
    if (run.Choice.Reference && !referenceAllowed) {
        run.Choice.Reference = false;
        MainWindowHooks().warnung("Einf\xFCgen als Referenz nicht m\xF6glich: als eigenst\xE4ndige Kopie eingef\xFCgt");
    }

    // The list handed in stays as it is: a slot pastes the same content
    // every time.
    std::unique_ptr<TBufferEntry> entry = CopyBufferEntry(*list[0]);
    // Screen updates stay off while the paste runs and are switched on again after formatting.
    Modes.NoUpdate = true;
    bool pasted = true;
    {
        // The layouts take the bars the paste adds in one pass each, the
        // bars it appends at its end; their lines are refilled once, here.
        TBatchedLayoutRefresh refresh;
        try {
            pasted = PasteEntry(run, *entry);
        } catch (...) {
            // The bars appended so far stay in the voice: the layouts show them.
            EnterAppendedBars(run);
            throw;
        }
        // Bars appended at the end of a paste that went through are entered here, before the
        // batched refresh ends.
        EnterAppendedBars(run);
    }
    // A refused paste formats nothing; the redraw still runs.
    if (pasted)
        FormatRange(run);
    Modes.NoUpdate = false;
    UpdateUndoRedoActions();
    Finish();
}

} // namespace mvd
