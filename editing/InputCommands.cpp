/*
 * Carries out one note-entry command at the input cursor. ApplyInputCommand checks that the cursor
 * stands on a system line of a voice and clears the redo list. It handles MIDI notes, and value
 * keys with no note or rest at the cursor, on its own; every other command goes to Dispatch as a
 * TCommand, and Dispatch picks a handler by code. Handlers record an undo step before they change
 * anything: the bars they touch, or the whole work when dependent voices or carried changes reach
 * further. They then report Changed and Refresh in the result. A handler that builds a new
 * selection fills c.NewSelection, which replaces the active buffer only when it ends up non-empty.
 */
#include "InputCommands.h"

#include "BarFormatting.h"
#include "BarSpaces.h"
#include "BufferList.h"
#include "ElementIds.h"
#include "ElementShifts.h"
#include "EntryContext.h"
#include "EntryUndo.h"
#include "FormatHelpers.h"
#include "Hooks.h"
#include "Layout.h"
#include "NoteEntry.h"
#include "NoteValues.h"
#include "ProcessState.h"
#include "Selection.h"
#include "Work.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <unordered_set>
#include <vector>

namespace mvd {

using namespace fmt;

namespace {

constexpr const char* ReferencePitchText = "Notenh\xF6he von Noten mit Referenz kann so nicht ver\xE4ndert werden!";
constexpr const char* AbbreviationText = "\xC4nderungen an Abbreviaturen nur \xFC" "ber die Notenparameter m\xF6glich!";
constexpr const char* DeleteReferencesQuestion = "Sollen die Referenzsymbole ebenfalls gel\xF6scht werden?";

// One command at the cursor: the new selection it builds and what it reports.
struct TCommand {
    int Code = 0;
    int Variant = -1;
    int Mode = 0;
    int Layout = -1;
    TBar* Bar = nullptr;
    TActiveBuffer* NewSelection = nullptr;
    TInputCommandResult Result;
};

// Cursor.Elak is the cursor's element index in c.Bar; every caller tests the result for nullptr
// before using it.
TScoreElement* CursorElement(TCommand& c) { return ElementAt(c.Bar, Cursor.Elak); }

// The selection as it stands, taken before elements are changed or removed.
std::vector<TSelectionEntry> LiveSelection()
{
    // Entries whose element is gone from its bar, or that point at EmptyBar, are dropped. Handlers
    // loop over this copy rather than over the buffer, which the edits themselves change.
    std::vector<TSelectionEntry> live;
    for (const TSelectionEntry& s : ActiveBuffer().Entries)
        if (s.Bar && s.Element && s.Bar != EmptyBar && s.Bar->Elements.IndexOf(s.Element) >= 0)
            live.push_back(s);
    return live;
}

std::vector<TBar*> SelectedBarsAnd(TBar* bar)
{
    // The cursor bar joins the recorded bars even when nothing in it is selected, because handlers
    // format it again afterwards; a selected cursor bar therefore stands in the list twice.
    std::vector<TBar*> bars = BarsOfSelection();
    if (bar && bar != EmptyBar)
        bars.push_back(bar);
    return bars;
}

bool VoiceHasDependants(int voiceIndex)
{
    // A voice depends on voiceIndex when TemplateVoiceOf names it; the voice itself is not
    // counted.
    for (int v = 0; v < VoiceList().Count(); ++v)
        if (v != voiceIndex && TemplateVoiceOf(v) == voiceIndex)
            return true;
    return false;
}

bool IsReferenceAtCursor(TCommand& c)
{
    TScoreElement* e = CursorElement(c);
    return e && IsReference(e);
}

void RestoreLayerCountAfterToggle()
{
    // A one-note toggle ends by restoring the saved layer count; ChordEntry follows from it, a
    // count of 0 meaning chord entry.
    ParameterSet().SetEntryLayerCount(static_cast<uint8_t>(Entry.SavedLayerCount));
    Entry.ChordEntry = EntryLayerCount() == 0;
    Entry.ChordToggle = false;
    MainWindowHooks().anzeige_aktualisieren();
}

void MidiNote(TCommand& c)
{
    // A key pressed while others were held joins their chord; a key pressed
    // with every other key up starts a new note or chord. The MIDI input
    // decides that when the key goes down: by the time the key is entered
    // here the keys may long be up. The chord/voice toggle of the keyboard
    // lasts for one note, as for pitch keys.
    const bool toggled = Entry.ChordToggle;
    // In input mode 1, a reference note at the cursor only draws a warning; the entry still goes
    // ahead.
    if (Modes.InputMode == 1 && IsReferenceAtCursor(c))
        MainWindowHooks().warnung(ReferencePitchText);
    bool chord = toggled || Entry.MidiKeyJoinsChord;
    EnterNoteOrRest(c.Code, 3, c.Layout, chord, c.Result);
    if (toggled)
        RestoreLayerCountAfterToggle();
    MainWindowHooks().screen_invalidate();
}

void PitchKey(TCommand& c)
{
    if (Modes.InputMode == 1 && IsReferenceAtCursor(c))
        MainWindowHooks().warnung(ReferencePitchText);
    EnterNoteOrRest(c.Code, 0, c.Layout, Entry.ChordEntry, c.Result);
    // Here the toggle is read after EnterNoteOrRest, whereas MidiNote reads it before the entry.
    if (Entry.ChordToggle)
        RestoreLayerCountAfterToggle();
}

// Sets the nominal length from the bar's time signature.
void SetMetreLength(TBar* bar)
{
    // A denominator of 0 leaves the nominal length as it was.
    if (bar->Header.Denominator > 0)
        bar->Header.NominalLength = static_cast<uint16_t>(NominalBarLength(bar->Header.Numerator, bar->Header.Denominator));
}

// The value the next note takes, chosen before it is typed: a plain value,
// its dots, tuplet and beam reset with it.
void ChooseNextNoteValue(int value)
{
    TScoreElement& t = Entry.InputTemplate;
    SetNoteValue(&t, value);
    SetDots(&t, 0);
    SetTupletNumber(&t, 1);
    // Values above 4 get beam state 1 and the others 0, the same rule NoteValue applies to notes
    // it changes.
    SetBeamState(&t, value > 4 ? 1 : 0);
}

void NoteValue(TCommand& c)
{
    TScoreElement* cursorElement = CursorElement(c);
    if (!cursorElement || !IsRestOrNote(cursorElement))
        return;
    if (GetAbbreviation(cursorElement) && GetTupletNumber(cursorElement) > 1) {
        MainWindowHooks().warnung(AbbreviationText);
        return;
    }
    // Codes 51..58 give values 2..9; code 53, for example, gives value 4.
    const int value = c.Code - 49;
    // When other voices take this voice as their template, the change reaches them as well, so the
    // whole work is recorded.
    if (VoiceHasDependants(Cursor.Stiak))
        RecordWholeWorkUndo("Notenwerteingabe");
    else
        RecordBarsUndo("Notenwerteingabe", SelectedBarsAnd(c.Bar));
    // In input modes 5 and 8 only the cursor element changes, without fitting or formatting;
    // otherwise every selected full-size rest or note is changed and its bar formatted.
    if (Modes.InputMode == 5 || Modes.InputMode == 8) {
        SetNoteValue(cursorElement, value);
        SetBeamState(cursorElement, value > 4 ? 1 : 0);
    } else {
        double remembered = -1;
        for (const TSelectionEntry& s : LiveSelection()) {
            TScoreElement* e = s.Element;
            TBar* bar = s.Bar;
            if (!IsRestOrNote(e) || GetCueSize(e) || bar->Elements.IndexOf(e) < 0)
                continue;
            const int index = bar->Elements.IndexOf(e);
            const int voice = bar->VoiceIndex;
            // remembered keeps the duration before the change, for the chord sync and, after the
            // loop, for the test on the cursor note.
            remembered = GetElementDuration(e);
            const bool own = TemplateVoiceOf(voice) < 0;
            const int previousLength = bar->Header.NominalLength;
            // An incomplete bar of a voice with its own settings is fitted against its full metre
            // length. Afterwards its length is set to its content, so a shorter note shortens the
            // bar.
            if (own && bar->Header.Incomplete)
                SetMetreLength(bar);
            ApplyNoteValue(bar, index, value);
            // A digit chooses a plain value, whatever tuplet the note had.
            TScoreElement plain = Entry.InputTemplate;
            SetTupletNumber(&plain, 1);
            const TChosenValue chosen(plain);
            // A complete bar takes its length from the metre again after ApplyNoteValue and before
            // the note is fitted into its layer.
            if (!bar->Header.Incomplete)
                SetMetreLength(bar);
            FitValueIntoLayer(bar, bar->Header.NominalLength, GetElementLayer(e), e, index);
            SetTupletNumber(e, 1);
            SetBeamState(e, GetNoteValue(e) > 4 ? 1 : 0);
            // Layer numbers above 12 all use index 12.
            Entry.LayerClosed[static_cast<size_t>(std::min(GetElementLayer(e), 12))] = false;
            SyncChordNoteAttributes(bar, index, remembered);
            if (chosen.CutIn(*e))
                chosen.GiveTo(Entry.InputTemplate);
            if (own && bar->Header.Incomplete) {
                bar->Header.NominalLength = static_cast<uint16_t>(GetBarContentLength(bar));
                // When the content length changed, the bars at the same index in voices that take
                // this voice as template get the same length; places holding EmptyBar are left.
                if (bar->Header.NominalLength != previousLength)
                    for (int v = 0; v < VoiceList().Count(); ++v) {
                        TBar* dependant = GetBar(v, bar->BarIndex);
                        if (v != voice && TemplateVoiceOf(v) == voice && dependant != EmptyBar)
                            dependant->Header.NominalLength = bar->Header.NominalLength;
                    }
            }
            FormatEntryBar(bar);
        }
        TScoreElement& t = Entry.InputTemplate;
        cursorElement = CursorElement(c);
        // In input mode 0, a dotted template loses its dot when the cursor note still has the last
        // duration the loop saw. The cursor element then takes the template's packed data, and its
        // chord notes follow from the old duration.
        if (Modes.InputMode == 0 && cursorElement && GetDots(&t) != 0 && GetElementDuration(cursorElement) == remembered) {
            SetDots(&t, 0);
            const double before = GetElementDuration(cursorElement);
            cursorElement->Packed = t.Packed;
            SyncChordNoteAttributes(c.Bar, Cursor.Elak, before);
        }
    }
    c.Result.Changed = true;
    // The cursor bar is formatted here in every mode, including 5 and 8, where the loop does not
    // run.
    FormatEntryBar(c.Bar);
}

void ShortGraceNote()
{
    RecordSelectionUndo("Notenwerteingabe");
    for (const TSelectionEntry& s : LiveSelection())
        if (IsNote(s.Element) && GetCueSize(s.Element))
            SetBeamState(s.Element, 19);
}

// Each code cycles through its own states. Code 68 goes 0, 4, 5, 0; code 69 toggles between 0 and
// 3; code 70 goes 0, 2, 1, 0. Any other old value starts the cycle again, so old 3 with code 68
// gives 4.
int NextAccidental(int code, int old)
{
    switch (code) {
    case 68: return old == 4 ? 5 : (old == 5 ? 0 : 4);
    case 69: return old == 3 ? 0 : 3;
    default: return old == 2 ? 1 : (old == 1 ? 0 : 2);
    }
}

void Accidental(TCommand& c)
{
    TScoreElement* e = CursorElement(c);
    if (!e || !IsNote(e))
        return;
    static constexpr const char* captions[] = { "b-Vorzeichen", "Aufl\xF6sungszeichen", "#-Vorzeichen" };
    // Dispatch sends only codes 68 to 70 here, so the caption index runs 0 to 2.
    RecordBarsUndo(captions[c.Code - 68], { c.Bar });
    const int old = GetAccidental(e);
    const int now = NextAccidental(c.Code, old);
    SetAccidental(e, now);
    if (GetCueSize(e)) {
        // For a grace note, only a change between no accidental and some accidental moves its
        // neighbours at the same position and layer. Grace notes before the cursor shift 19 left,
        // or back right. Full-size rests and notes gain or lose 3 of space before, never going
        // below 0.
        if ((old == 0) != (now == 0)) {
            const int shift = now != 0 ? -19 : 19;
            for (int i = 0; i < c.Bar->Elements.Count(); ++i) {
                TScoreElement* x = c.Bar->Elements[i];
                if (GetElementLayer(x) != GetElementLayer(e) || !SamePos(x, e))
                    continue;
                if (GetCueSize(x) && i < Cursor.Elak)
                    SetHorizontalOffset(x, GetHorizontalOffset(x, Cursor.CurrentLayout) + shift);
                else if (IsRestOrNote(x) && !GetCueSize(x))
                    SetSpaceBefore(x, now != 0 ? GetSpaceBefore(x) + 3 : std::max(0, GetSpaceBefore(x) - 3));
            }
        }
    } else {
        // A full-size note takes the space before that the parameter set gives for the low three
        // bits of the new accidental.
        SetSpaceBefore(e, ParameterSet().AccidentalSpaceBefore(now & 7));
    }
    c.Result.Changed = true;
    FormatEntryBar(c.Bar);
    const int listen = ParameterSet().ListeningSwitches();
    const bool conceptView = Cursor.CurrentLayout < 0;
    // Bit 0 of the listening switches sounds mode 0 and bit 1 sounds mode 1 in the concept view,
    // where the layout index is below 0; bit 2 sounds any mode in a layout.
    const bool sound = (conceptView && Modes.InputMode == 0 && (listen & 1)) || (conceptView && Modes.InputMode == 1 && (listen & 2))
        || (!conceptView && (listen & 4));
    const int clef = c.Bar->Header.Clef & 63;
    // Clefs 10 to 15, read from the low six bits, never sound; nor does anything while
    // Entry.SoundSuppressed is set.
    if (sound && (clef < 10 || clef > 15) && !Entry.SoundSuppressed)
        MidiHooks().PlayVoiceNote(Cursor.Stiak, Cursor.Taak, Cursor.Elak);
}

bool SelectionHasNote()
{
    for (const TSelectionEntry& s : LiveSelection())
        if (IsNote(s.Element))
            return true;
    return false;
}

void FlipSides(TCommand& c, const char* caption, bool lockStems)
{
    if (SelectionHasNote())
        RecordBarsUndo(caption, SelectedBarsAnd(nullptr));
    else
        RecordSelectionUndo(caption);
    for (const TSelectionEntry& s : LiveSelection()) {
        const int index = s.Bar->Elements.IndexOf(s.Element);
        if (index < 0)
            continue;
        FlipElementSide(s.Bar, index, c.Result.Changed);
        // Only code 101 passes lockStems, so only a stem flip fixes the stem direction of each
        // flipped note.
        if (lockStems && IsNote(s.Element))
            SetStemDirectionLocked(s.Element, true);
    }
}

void HorizontalShift(TCommand& c, int step, const char* caption, bool limited)
{
    TScoreElement* e = CursorElement(c);
    // A rightward shift stops when the cursor element already stands beyond 249, whatever offsets
    // the other selected elements have; leftward shifts have no limit.
    if (limited && e && GetHorizontalOffset(e, Cursor.CurrentLayout) > 249)
        return;
    RecordSelectionUndo(caption);
    for (const TSelectionEntry& s : LiveSelection())
        SetHorizontalOffset(s.Element, GetHorizontalOffset(s.Element, Cursor.CurrentLayout) + step);
}

void VerticalShift(TCommand& c, const char* caption)
{
    RecordSelectionUndo(caption);
    for (const TSelectionEntry& s : LiveSelection())
        ShiftElementByKey(c.Code, s.Element, 0);
}

void AccidentalShift(int step, const char* caption)
{
    RecordSelectionUndo(caption);
    for (const TSelectionEntry& s : LiveSelection()) {
        if (!IsNote(s.Element))
            continue;
        const int offset = GetAccidentalOffset(s.Element);
        // The limits are checked before the step, so one step can pass them: -249 less a step of 5
        // gives -254, and the next left step is refused.
        if (step < 0 && offset >= -249)
            SetAccidentalOffset(s.Element, offset + step);
        else if (step > 0 && offset < 125)
            SetAccidentalOffset(s.Element, offset + step);
    }
}

// Whether removing the selection may change more than the bars that hold
// it: elements referring to a removed element change (or go with it), a
// removed metre, clef or key change carries into the following bars, and a
// bar of the cursor voice left without rests and notes leaves the voice
// and every layout. What goes with a rest or note are symbols at its
// position; each bar is looked through once.
bool RemovalReachesBeyondItsBars(const std::vector<TSelectionEntry>& selection, const TVoice* cursorVoice)
{
    std::unordered_set<const TScoreElement*> selected;
    std::vector<TBar*> bars;
    // Each bar enters bars once, in the order the selection first names it.
    std::unordered_set<const TBar*> seen;
    for (const TSelectionEntry& s : selection) {
        selected.insert(s.Element);
        if (seen.insert(s.Bar).second)
            bars.push_back(s.Bar);
    }
    std::vector<TReferenceRecord> references;
    for (TBar* bar : bars) {
        std::vector<double> positions; // of the selected rests and notes
        bool keepsRestOrNote = false;
        for (const TElementPtr& p : bar->Elements) {
            if (!IsRestOrNote(p.get()))
                continue;
            if (selected.count(p.get()))
                positions.push_back(Pos(p.get()));
            else
                keepsRestOrNote = true;
        }
        // Removal deletes a cursor-voice bar left without rests and notes unless it is the voice's
        // only bar. That changes the voice and every layout, so the whole work must be recorded.
        if (!keepsRestOrNote && bar->Place.Voice == cursorVoice && cursorVoice->Bars.Count() > 1)
            return true;
        std::sort(positions.begin(), positions.end());
        for (const TElementPtr& p : bar->Elements) {
            TScoreElement* x = p.get();
            const int kind = GetElementKind(x);
            // positions is sorted, so lower_bound finds the first selected position not below
            // Pos(x) - 0.1, and a symbol goes when that position is also below Pos(x) + 0.1. A
            // symbol at 24 goes with a selected note at 24.05; one at 30 does not.
            const auto near = std::lower_bound(positions.begin(), positions.end(), Pos(x) - PositionTolerance);
            // Only kinds after KindLastNote count as symbols that go with a rest or note at their
            // position.
            const bool goes = selected.count(x)
                || (kind > KindLastNote && near != positions.end() && *near < Pos(x) + PositionTolerance);
            if (!goes)
                continue;
            if (kind >= KindTimeSignatureChange && kind <= KindKeyChange)
                return true;
            // references gathers across every bar, so an element referred to anywhere makes the
            // answer true at once.
            CollectReferencedElements(x->Id, references);
            if (!references.empty())
                return true;
        }
    }
    return false;
}

// Outside note entry nobody writes on after a removal: a note standing
// alone at its place (no other rest or note of its layer there) leaves a
// rest of its value, so that its bar keeps its sum and the later notes
// keep their places. Note entry closes the gap, for the next note.
bool LeavesRest(TBar* bar, TScoreElement* e)
{
    if (Modes.InputMode == 0 || !IsNote(e) || GetCueSize(e))
        return false;
    for (const TElementPtr& p : bar->Elements) {
        TScoreElement* x = p.get();
        if (x != e && IsRestOrNote(x) && GetElementLayer(x) == GetElementLayer(e) && SamePos(x, e))
            return false;
    }
    return true;
}

// The rest that keeps a removed note's time: its value, dots, tuplet,
// layer and place, without pitch, accidental, beam or reference.
TElementPtr RestInPlaceOf(TScoreElement* note)
{
    TElementPtr rest = NewElement();
    rest->Packed = note->Packed;
    rest->LayoutIndex = note->LayoutIndex;
    SetElementKind(rest.get(), KindRest);
    // No accidental, so none of its room either.
    if (GetAccidental(rest.get()) != 0)
        SetSpaceBefore(rest.get(), ParameterSet().AccidentalSpaceBefore(0));
    SetAccidental(rest.get(), 0);
    SetBeamState(rest.get(), 0);
    SetReferenceFlag(rest.get(), false);
    // An abbreviation's tuplet field holds its repeated value.
    if (GetAbbreviation(rest.get())) {
        SetAbbreviation(rest.get(), false);
        SetTupletNumber(rest.get(), 1);
    }
    // The rest takes a new id from the work header rather than keeping the note's.
    SetElementId(rest.get(), NextElementId(WorkHeader()));
    SetRelativeWidth(rest.get(), DefaultElementSpace(rest.get()));
    return rest;
}

// Puts the rest in the note's place: the elements the removal moved into
// the gap go back where they stood.
void FillRemovedTime(TBar* bar, TElementPtr rest, const std::vector<std::pair<TScoreElement*, double>>& before)
{
    // Positions are restored first, so the rest goes in behind every element whose position is at
    // or before its own.
    for (const auto& [x, position] : before)
        if (bar->Elements.IndexOf(x) >= 0)
            SetElementPosition(x, position);
    const double position = Pos(rest.get());
    int at = 0;
    while (at < bar->Elements.Count() && Pos(bar->Elements[at]) <= position)
        ++at;
    bar->Elements.Insert(at, std::move(rest));
}

void Removal(TCommand& c)
{
    TNoUpdateScope noUpdate;
    TVoice* voice = VoiceList().Get(Cursor.Stiak);
    const std::vector<TSelectionEntry> live = LiveSelection();
    // The bars that lose elements make the step, together with the cursor
    // bar that is formatted again; the whole work only where the removal
    // reaches beyond them.
    if (RemovalReachesBeyondItsBars(live, voice))
        RecordWholeWorkUndo("Elemente entfernen");
    else
        RecordBarsUndo("Elemente entfernen", SelectedBarsAnd(c.Bar));
    std::vector<TReferenceRecord> references;
    // References are gathered only for the selected elements that are not references themselves.
    // If the user agrees, each referring element not yet in the active buffer is added once, so
    // the loop below removes it too.
    for (const TSelectionEntry& s : live)
        if (!IsReference(s.Element))
            CollectReferencedElements(s.Element->Id, references);
    if (!references.empty() && MainWindowHooks().AskYesNo(DeleteReferencesQuestion))
        for (const TReferenceRecord& r : references)
            if (r.Bar && r.Element && !SelectionContainsElement(&ActiveBuffer(), r.Element))
                ActiveBuffer().Entries.push_back({ r.Bar, r.Voice, r.Element, 0 });

    std::vector<TBar*> emptied; // bars of the cursor voice that lost an element
    bool removed = false;
    // Entries are taken from the front of the active buffer until it is empty, so elements added
    // above go in the same loop.
    while (!ActiveBuffer().Entries.empty()) {
        const TSelectionEntry s = ActiveBuffer().Entries.front();
        ActiveBuffer().Entries.erase(ActiveBuffer().Entries.begin());
        // An element already removed as a dependant of an earlier one has index -1 and is skipped.
        const int index = s.Bar && s.Element ? s.Bar->Elements.IndexOf(s.Element) : -1;
        if (index < 0 || s.Bar == EmptyBar)
            continue;
        const int before = s.Bar->Elements.Count();
        TElementPtr rest;
        std::vector<std::pair<TScoreElement*, double>> places;
        // Positions are taken before the removal, which may move later elements into the gap;
        // FillRemovedTime puts them back.
        if (LeavesRest(s.Bar, s.Element)) {
            rest = RestInPlaceOf(s.Element);
            for (const TElementPtr& p : s.Bar->Elements)
                places.emplace_back(p.get(), Pos(p.get()));
        }
        EditingHooks().RemoveElementWithDependants(s.Bar, index);
        // Success is judged by the element count dropping. When it does not drop, no rest is
        // inserted and the bar is not listed.
        const bool gone = s.Bar->Elements.Count() < before;
        if (gone && rest)
            FillRemovedTime(s.Bar, std::move(rest), places);
        if (gone) {
            removed = true;
            if (s.Bar->Place.Voice == voice && std::find(emptied.begin(), emptied.end(), s.Bar) == emptied.end())
                emptied.push_back(s.Bar);
        }
    }
    if (removed && voice) {
        // Bars go in descending index, so deleting one does not shift the index of those still to
        // come.
        std::sort(emptied.begin(), emptied.end(), [](TBar* a, TBar* b) { return a->Place.Index > b->Place.Index; });
        for (TBar* bar : emptied) {
            // The voice keeps at least one bar, and a bar for which BarHasNotes holds stays.
            if (voice->Bars.Count() <= 1 || BarHasNotes(bar))
                continue;
            const int index = bar->Place.Index;
            EditingHooks().RemoveBarFromLayouts(Cursor.Stiak, index);
            DestroyBar(bar);
            voice->Bars.Delete(index);
        }
        // When the cursor's bar was deleted, the cursor moves to the last bar and its last rest or
        // note. If there is none, it goes to the bar's last element, or to -1 in an empty bar.
        if (Cursor.Taak >= voice->Bars.Count()) {
            Cursor.Taak = std::max(0, voice->Bars.Count() - 1);
            TBar* last = GetBar(Cursor.Stiak, Cursor.Taak);
            Cursor.Elak = last->Elements.Count() - 1;
            for (int i = last->Elements.Count() - 1; i >= 0; --i)
                if (IsRestOrNote(last->Elements[i])) {
                    Cursor.Elak = i;
                    break;
                }
        }
        ResetInputCursorState();
        c.Result.Changed = true;
        c.Result.Refresh = true;
    }
    c.Bar = GetBar(Cursor.Stiak, Cursor.Taak);
    if (Cursor.Elak < 0 || Cursor.Elak >= c.Bar->Elements.Count())
        Cursor.Elak = c.Bar->Elements.Count() - 1;
    // In note entry the cursor goes to the element with the highest id; with >= a tie goes to the
    // later index.
    if (Modes.InputMode == 0) {
        int highest = 0;
        for (int i = 0; i < c.Bar->Elements.Count(); ++i)
            if (c.Bar->Elements[i]->Id >= highest) {
                highest = c.Bar->Elements[i]->Id;
                Cursor.Elak = i;
            }
    }
    Modes.NoUpdate = false;
    MainWindowHooks().RelayoutBar(Cursor.Taak);
    // Cursor.Elak is -1 only in an empty bar, and then nothing is selected.
    if (Cursor.Elak >= 0)
        AddToSelection(c.NewSelection, Cursor.Stiak, Cursor.Taak, Cursor.Syzeizeiger, Cursor.Elak);
    FormatEntryBar(c.Bar);
}

void BeamToggle(TCommand& c)
{
    TScoreElement* e = CursorElement(c);
    if (!e || !IsNote(e) || GetAbbreviation(e))
        return;
    RecordBarsUndo("Balken kitten/verbinden", { c.Bar });
    ToggleBeamAtCursor();
    SetBeamLocked(e, true);
    // The bar is formatted with a copy of set one, so the stored set stays as it is. Codes 11, 15
    // and 24 are replaced by 9 in the copy, and layers 4 and up are left out.
    TFormatSet set = FormatSetByNumber(ParameterSet(), FormatSetOne);
    for (int i = 0; i < FormatSetCodesSize; ++i)
        if (set.Stored[static_cast<size_t>(i)] == 11 || set.Stored[static_cast<size_t>(i)] == 15
            || set.Stored[static_cast<size_t>(i)] == 24)
            set.Stored[static_cast<size_t>(i)] = 9;
    set.Stored[52] = 0;
    set.SetUpperLayers(false);
    FormatBar(c.Bar, set);
    c.Result.Changed = true;
}

void CopyToDependants(int voice, int first, int last)
{
    if (!VoiceHasDependants(voice))
        return;
    // Each bar from first to last is copied on separately.
    for (int b = first; b <= last; ++b)
        CopyVoiceSettingsToDependants(voice, b);
}

// A command on bar settings changes its bars, and where voices follow the
// voice's bar settings their bars too: then the whole work is recorded.
void RecordBarSettingsUndo(const char* caption, int voice, const std::vector<TBar*>& bars)
{
    if (VoiceHasDependants(voice))
        RecordWholeWorkUndo(caption);
    else
        RecordBarsUndo(caption, bars);
}

void NextOutlineMark(TCommand& c)
{
    std::vector<TBar*> bars;
    CollectSelectedBars(&ActiveBuffer(), &bars);
    RecordBarSettingsUndo("N\xE4" "chstes Gliederungssymbol", Cursor.Stiak, bars);
    // One walk per voice from its first bar, so that a long selection costs
    // no more than its voices.
    std::sort(bars.begin(), bars.end(), [](TBar* a, TBar* b) {
        return a->VoiceIndex != b->VoiceIndex ? a->VoiceIndex < b->VoiceIndex : a->BarIndex < b->BarIndex;
    });
    size_t k = 0;
    while (k < bars.size()) {
        TVoice* voice = bars[k]->Place.Voice;
        if (!voice) {
            ++k;
            continue;
        }
        const int voiceIndex = bars[k]->VoiceIndex;
        const int first = bars[k]->BarIndex;
        int highest = 0;
        int last = first;
        for (int b = 0; b < voice->Bars.Count() && k < bars.size() && bars[k]->Place.Voice == voice; ++b) {
            TBar* bar = voice->Bars[b];
            // Bit 0 of SectionFlags starts a new section, where marks count from 1 again.
            if (bar->Header.SectionFlags & 1)
                highest = 0;
            if (bar == bars[k]) {
                // A bar that already has a mark keeps it. An empty one gets one more than the
                // highest mark before it in its section, at most 255: marks 1 and 3 earlier in the
                // section give 4.
                if (bar->Header.OutlineMark == 0)
                    bar->Header.OutlineMark = static_cast<uint8_t>(std::min(highest + 1, 255));
                last = b;
                ++k;
            }
            highest = std::max<int>(highest, bar->Header.OutlineMark);
        }
        // Selected bars of this voice that the walk did not reach are passed over, so the next
        // voice starts cleanly.
        while (k < bars.size() && bars[k]->Place.Voice == voice)
            ++k;
        // Only the cursor voice's range, from its first to its last selected bar, is copied to its
        // dependants.
        if (voiceIndex == Cursor.Stiak)
            CopyToDependants(voiceIndex, first, last);
    }
    c.Result.Refresh = true;
}

struct TVoltaRow {
    int First;
    int LastSingle; // last-bar code with one bar
    int LastMany;
    int Barline; // -1 unchanged
};

// The row of the volta table for the code and the end barline e; First -1:
// the bar keeps its code.
TVoltaRow VoltaRow(int code, int e, int firstHeight, int n)
{
    const bool one = n == 1;
    if (code == 150) {
        if (e == 0 || e == 1 || e == 4)
            return { one ? 15 : 11, 15, 6, 3 };
        if (e == 2)
            return { 11, 11, 2, 1 };
        if (e == 3)
            return { 11, 11, 2, 2 };
        return { -1, -1, -1, -1 };
    }
    if (code == 151) {
        if (e == 0 || e == 1 || e == 3 || e == 5)
            return { one ? 23 : 19, 23, 2, 4 };
        if (e == 2)
            return { 19, 19, 2, 1 };
        if (e == 4)
            return { 19, 19, 2, 2 };
        return { -1, -1, -1, -1 };
    }
    if (e == 1)
        return firstHeight != 0 ? TVoltaRow { one ? 6 : 2, 6, 2, 3 } : TVoltaRow { -1, -1, -1, 3 };
    if (e == 2)
        return { one ? 6 : 2, 6, 2, 4 };
    if (e == 3)
        return { 2, 2, 2, 2 };
    if (e == 4)
        return { 2, 2, 2, 1 };
    return { 2, 2, 2, -1 };
}

void SetVoltaFont(TBar* bar)
{
    const auto& fonts = CurrentWork().Header.FontTable;
    if (fonts.empty())
        return;
    // Entry 12 of the font table is used when the table has at least 13 fonts, otherwise the first
    // entry.
    bar->Header.TextFont = fonts.size() >= 13 ? fonts[12].Id : fonts[0].Id;
}

void Volta(TCommand& c)
{
    static constexpr const char* captions[] = { "Formatierung Haus 1", "Formatierung Haus 2", "Formatierung Hausende" };
    std::vector<TBar*> bars;
    CollectSelectedBars(&ActiveBuffer(), &bars);
    // The bar numbers after the last bar are counted again up to the end
    // of its voice at most.
    std::vector<TBar*> changed = bars;
    const TVoice* numbered = bars.empty() ? nullptr : bars.back()->Place.Voice;
    for (int b = numbered ? bars.back()->BarIndex + 1 : 0; numbered && b < numbered->Bars.Count(); ++b)
        changed.push_back(numbered->Bars[b]);
    RecordBarSettingsUndo(captions[c.Code - 150], bars.empty() ? Cursor.Stiak : bars.front()->VoiceIndex, changed);
    if (bars.empty())
        return;
    TBar* first = bars.front();
    TBar* last = bars.back();
    const int n = static_cast<int>(bars.size());
    const int e = last->Header.EndBarline;
    const uint32_t v = first->Header.Volta;
    const int voiceIndex = first->VoiceIndex;
    // End barline 1 with a volta already on the first bar removes the volta from every selected
    // bar and renumbers each without it.
    if (e == 1 && v > 0) {
        for (TBar* bar : bars) {
            bar->Header.Volta = 0;
            bar->Header.BarNumber = NextBarNumber(bar->VoiceIndex, bar->BarIndex, 0);
        }
    } else {
        const TVoltaRow row = VoltaRow(c.Code, e, first->Header.VoltaHeight, n);
        auto place = [&](TBar* bar, int code) {
            // A continuation over a bar without volta height keeps its code.
            const bool keep = c.Code == 152 && e == 1 && bar->Header.VoltaHeight == 0;
            if (code >= 0 && !keep)
                bar->Header.Volta = static_cast<uint32_t>(code);
            bar->Header.VoltaHeight = ParameterSet().VoltaHeight();
            SetVoltaFont(bar);
            // The bar number is counted with the bar's volta code as it stands after the change.
            bar->Header.BarNumber = NextBarNumber(bar->VoiceIndex, bar->BarIndex, bar->Header.Volta);
        };
        place(first, row.First);
        for (int i = 1; i + 1 < n; ++i)
            place(bars[static_cast<size_t>(i)], 2);
        if (n > 1)
            place(last, row.LastMany);
        else if (row.First >= 0)
            place(last, row.LastSingle);
        if (row.Barline >= 0)
            last->Header.EndBarline = static_cast<uint8_t>(row.Barline);
        // The end barline is capped at 7 for the spacing lookup.
        last->Header.EndBarlineSpacing = EndBarlineSpacing(ParameterSet(), std::min<int>(last->Header.EndBarline, 7));
    }
    CopyToDependants(voiceIndex, first->BarIndex, last->BarIndex);
    TVoice* voice = last->Place.Voice;
    if (voice && last->BarIndex + 1 < voice->Bars.Count()) {
        std::vector<int> numbers;
        // The old numbers are kept so that a change in the numbering behind the volta can be found
        // after RenumberBarsFrom.
        for (int b = last->BarIndex + 1; b < voice->Bars.Count(); ++b)
            numbers.push_back(voice->Bars[b]->Header.BarNumber);
        RenumberBarsFrom(voice, last->BarIndex, 0);
        // The volta changed the count of the bars behind it: their numbers
        // are shown anew, not only the bar's.
        for (int b = last->BarIndex + 1; b < voice->Bars.Count(); ++b)
            if (voice->Bars[b]->Header.BarNumber != numbers[static_cast<size_t>(b - last->BarIndex - 1)])
                c.Result.OtherBars = true;
    }
    c.Result.Changed = true;
    c.Result.Refresh = true;
}

void Barline(TCommand& c)
{
    if (c.Bar == EmptyBar)
        return;
    TBarHeader& h = c.Bar->Header;
    // The start barline cycles 0 to 3 and the end barline 0 to 7; any value at or above the top
    // goes back to 0.
    if (c.Code == 242) {
        RecordBarSettingsUndo("Taktstrich am Taktanfang \xE4ndern", Cursor.Stiak, { c.Bar });
        h.StartBarline = static_cast<uint8_t>(h.StartBarline >= 3 ? 0 : h.StartBarline + 1);
        h.StartBarlineSpacing = StartBarlineSpacing(ParameterSet(), h.StartBarline);
    } else {
        RecordBarSettingsUndo("Taktstrich am Taktende \xE4ndern", Cursor.Stiak, { c.Bar });
        h.EndBarline = static_cast<uint8_t>(h.EndBarline >= 7 ? 0 : h.EndBarline + 1);
        h.EndBarlineSpacing = EndBarlineSpacing(ParameterSet(), h.EndBarline);
        // Only the end barline recalculates the bar's end space.
        RecalcBarEndSpace(c.Bar);
    }
    CopyToDependants(Cursor.Stiak, Cursor.Taak, Cursor.Taak);
    c.Result.Changed = true;
}

bool IsSymbolCode(int code)
{
    if (code >= 212 && code <= 240)
        return true;
    switch (code) {
    case 200: case 201: case 202: case 203: case 204: case 205: case 206: case 207: case 208: case 210:
    case 250: case 252: case 253: case 255: case 256: case 260: case 262: case 263: case 265: case 266:
    case 290:
        return true;
    default:
        return false;
    }
}

void InsertedSymbol(TCommand& c, TBar* bar, int p)
{
    TScoreElement* e = ElementAt(bar, p);
    if (!e)
        return;
    // For these seven codes the variant is never written. For every other code a variant of 0 or
    // more goes into byte 6 of the symbol.
    if (c.Variant >= 0 && c.Code != 240 && c.Code != 244 && c.Code != 250 && c.Code != 260 && c.Code != 262
        && c.Code != 264 && c.Code != 265)
        SetElementByte(e, 6, static_cast<uint8_t>(c.Variant));
    AddToSelection(c.NewSelection, bar->VoiceIndex, bar->BarIndex, Cursor.Syzeizeiger, p);
    const int kind = GetElementKind(e);
    // Symbol kinds from 70 read the parameter set's default byte 0 for the kind as signed. 2 to 5
    // pick sets two to transcription, 1 and anything above 5 pick set one, and 0 or less formats
    // nothing.
    const int formatSet = kind >= 70 && kind <= KindLastSymbol ? static_cast<int8_t>(ParameterSet().SymbolDefaultByte(kind, 0)) : 0;
    if (formatSet > 0)
        FormatBar(bar, FormatSetByNumber(ParameterSet(), formatSet == 2 ? FormatSetTwo
                                                          : formatSet == 3 ? FormatSetInput
                                                          : formatSet == 4 ? FormatSetPercussion
                                                          : formatSet == 5 ? FormatSetTranscription
                                                                           : FormatSetOne));
}

void Symbols(TCommand& c)
{
    // Metre, clef and key changes carry on into the following bars.
    const bool carries = c.Code == 240 || c.Code == 250 || c.Code == 260;
    if (carries)
        RecordWholeWorkUndo("Symboleingabe");
    else
        RecordBarsUndo("Symboleingabe", SelectedBarsAnd(nullptr));
    for (const TSelectionEntry& s : LiveSelection()) {
        int p = s.Bar->Elements.IndexOf(s.Element);
        if (p < 0)
            continue;
        int q = p;
        EditingHooks().EnterSymbol(s.Bar, c.Code, p, c.Layout, q);
        // Cursor.Elak follows the last entry handled.
        Cursor.Elak = p;
        TScoreElement* e = ElementAt(s.Bar, p);
        TVoice* voice = s.Bar->Place.Voice;
        if (e && voice) {
            // Metre, clef and key changes are applied from the bar after the symbol's own, using
            // the symbol's bytes.
            const int next = s.Bar->BarIndex + 1;
            // For code 202, byte 9 is set to 255 only when EnterSymbol moved p.
            if (c.Code == 202 && p != q)
                SetElementByte(e, 9, 255);
            else if (c.Code == 240)
                ApplyTimeSignatureFrom(voice, next, GetElementByte(e, 6), GetElementByte(e, 7), GetElementByte(e, 8), 0);
            else if (c.Code == 250)
                ApplyClefFrom(voice, next, GetElementByte(e, 6));
            else if (c.Code == 260)
                ApplyKeyFrom(voice, next, GetElementByte(e, 7));
        }
        if (p != q)
            InsertedSymbol(c, s.Bar, p);
    }
}

void LyricSyllable(TCommand& c)
{
    if (c.Bar == EmptyBar)
        return;
    TScoreElement* cursorElement = CursorElement(c);
    int verse = 0;
    // The verse comes from byte 9 of a word at the cursor, where 0 is read as 1 and the value is
    // clamped to 0..6. Without a word at the cursor, verse 0 is used.
    if (cursorElement && GetElementKind(cursorElement) == KindWord) {
        verse = GetElementByte(cursorElement, 9);
        if (verse == 0)
            verse += 1;
        verse = std::clamp(verse, 0, 6);
    }
    RecordBarsUndo("Symboleingabe", SelectedBarsAnd(c.Bar));
    // The lyrics mode goes on in this verse; symbol entry reads it.
    Entry.CurrentVerse = static_cast<uint8_t>(verse);
    int p = Cursor.Elak;
    int q = p;
    EditingHooks().EnterSymbol(c.Bar, 244, p, c.Layout, q);
    Cursor.Elak = p;
    TScoreElement* e = ElementAt(c.Bar, p);
    if (!e || p == q)
        return;
    // Byte 9 stores the verse plus one: a cursor word with byte 9 at 0 gives verse 1, stored as 2.
    SetElementByte(e, 9, static_cast<uint8_t>(verse + 1));
    SetElementLayer(e, 0);
    // Byte 7 names one of the bar's text lines, which is emptied when the bar has it.
    const size_t line = GetElementByte(e, 7);
    if (line < c.Bar->TextLines.size())
        c.Bar->TextLines[line].clear();
    AddToSelection(c.NewSelection, Cursor.Stiak, Cursor.Taak, Cursor.Syzeizeiger, p);
}

void Dispatch(TCommand& c)
{
    // Pitch keys 1 to 50 keep their sign in c.Code for EnterNoteOrRest; every other command works
    // with the absolute value.
    const int code = std::abs(c.Code);
    if (code >= 1 && code <= 50) {
        PitchKey(c);
        return;
    }
    c.Code = code;
    if (code >= 51 && code <= 58) {
        NoteValue(c);
        return;
    }
    if (IsSymbolCode(code)) {
        Symbols(c);
        return;
    }
    switch (code) {
    case 59: ShortGraceNote(); break;
    case 68: case 69: case 70: Accidental(c); break;
    case 101: FlipSides(c, "Halsrichtung wechseln", true); break;
    case 102: HorizontalShift(c, -ParameterSet().ShiftStep(), "Verschiebung links", false); break;
    case 103: HorizontalShift(c, ParameterSet().ShiftStep(), "Verschiebung rechts", true); break;
    case 140: HorizontalShift(c, -1, "Verschiebung fein links", false); break;
    case 141: HorizontalShift(c, 1, "Verschiebung fein rechts", true); break;
    case 105: case 106: VerticalShift(c, "Verschiebung"); break;
    case 142: case 143: VerticalShift(c, "Feinverschiebung"); break;
    case 130: Removal(c); break;
    case 135: BeamToggle(c); break;
    case 137: NextOutlineMark(c); break;
    case 150: case 151: case 152: Volta(c); break;
    case 242: case 243: Barline(c); break;
    case 244: LyricSyllable(c); break;
    case 1029: AccidentalShift(-ParameterSet().ShiftStep(), "Verschiebung Vorzeichen links"); break;
    case 1030: AccidentalShift(ParameterSet().ShiftStep(), "Verschiebung Vorzeichen rechts"); break;
    case 70009: case 76011: FlipSides(c, "Symbolposition wechseln", false); break;
    default: break;
    }
}

bool CursorOnSystemLine()
{
    // Outside any layout, or with no line chosen, the cursor counts as being on a system line;
    // otherwise the layout item at that line must be one.
    if (Cursor.CurrentLayout < 0 || Cursor.aktzeile < 0)
        return true;
    TLayout* layout = LayoutList().Get(Cursor.CurrentLayout);
    if (!layout)
        return false;
    TLayoutItem* item = layout->Items.Get(Cursor.aktzeile);
    return item && item->Kind == ItemSystemLine;
}

bool CursorNamesVoice()
{
    return Cursor.Stiak >= 0 && Cursor.Stiak < VoiceList().Count();
}

} // namespace

TInputCommandResult ApplyInputCommand(int32_t code, int32_t variant, int mode, int layout)
{
    // Every command acts at the cursor's voice: a cursor that names none (on
    // a line whose sheet's first staff names no voice of the work) leaves
    // nothing to act on.
    if (!CursorOnSystemLine() || !CursorNamesVoice())
        return {};
    // Redo is cleared for every command that passes the checks, even one that changes nothing.
    ClearBufferList(RedoList(), true);
    std::unique_ptr<TActiveBuffer> fresh(CreateActiveBuffer());
    MainWindowHooks().warnung(std::string());
    TCommand c;
    c.Code = code;
    c.Variant = variant;
    c.Mode = mode;
    c.Layout = layout;
    c.Bar = GetBar(Cursor.Stiak, Cursor.Taak);
    c.NewSelection = fresh.get();
    // A MIDI note skips the rest: the selection is not replaced and no selection marks are drawn.
    if (mode == 3) {
        MidiNote(c);
        FreeListWithItems(fresh.get());
        return c.Result;
    }
    // Without a note or rest at the cursor (a new, empty bar) a value key
    // chooses the value of the notes typed next; nothing in the work changes.
    const TScoreElement* atCursor = ElementAt(c.Bar, Cursor.Elak);
    if (std::abs(code) >= 51 && std::abs(code) <= 58 && !(atCursor && IsRestOrNote(atCursor))) {
        ChooseNextNoteValue(std::abs(code) - 49);
        FreeListWithItems(fresh.get());
        return c.Result;
    }
    // Without a cursor element, only pitch keys, with magnitude up to 50, go on.
    if (Cursor.Elak < 0 && std::abs(code) > 50) {
        FreeListWithItems(fresh.get());
        return c.Result;
    }
    Dispatch(c);
    // A handler that selected nothing leaves the old selection. Otherwise the old entries are
    // freed and the new ones take their place before fresh is freed.
    if (!fresh->Entries.empty()) {
        FreeListWithItems(&ActiveBuffer());
        ActiveBuffer().Entries = fresh->Entries;
    }
    FreeListWithItems(fresh.get());
    MainWindowHooks().DrawSelectionMarks();
    return c.Result;
}

} // namespace mvd
