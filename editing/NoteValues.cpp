#include "NoteValues.h"

#include "BarSpaces.h"
#include "Delphi.h"
#include "EntryContext.h"
#include "FormatHelpers.h"
#include "Hooks.h"
#include "ProcessState.h"
#include "Selection.h"
#include "Work.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace mvd {

using namespace fmt;

namespace {

constexpr const char* TooManyGraceNotes = "Zuviele Vor/Nachschlagnoten! K\xF6nnen nicht richtig justiert werden!";

// Value codes -1..14 and their durations.
constexpr int ValueTableFirst = -1;
constexpr int ValueDurations[16] = { 1024, 512, 256, 128, 64, 32, 16, 8, 4, 2, 1, 0, 0, 0, 0, 0 };

// The length factor of each form (plain, one to three dots) and its dots field.
constexpr double FormFactors[4] = { 1.0, 1.5, 1.75, 1.875 };
constexpr int FormDots[4] = { 0, 5, 6, 7 };

struct TValueMatch {
    int Code = 0;
    int Dots = 0;
};

// What a sum of durations may lie above the room it fills: no more than
// the arithmetic of thirds and dots leaves.
constexpr double RoomSlack = 1e-6;

// The first code and form (plain, one to three dots) whose length lies
// within 2 of the room and that, with the tuplet factor the element keeps,
// takes no more than the room: a value cut to the room never overfills it.
bool MatchValue(double room, double factor, TValueMatch& match)
{
    for (int k = 0; k < 16; ++k) {
        for (int form = 0; form < 4; ++form) {
            const double length = FormFactors[form] * ValueDurations[k];
            if (std::fabs(room - length) < 2 && length * factor <= room + RoomSlack) {
                match = { k + ValueTableFirst, FormDots[form] };
                return true;
            }
        }
    }
    return false;
}

// The longest code and form whose length is at most the given one (within
// the same 2 of slack MatchValue allows).
bool LongestValueWithin(double length, TValueMatch& match)
{
    double best = 0;
    for (int k = 0; k < 16; ++k)
        for (int form = 0; form < 4; ++form) {
            const double l = FormFactors[form] * ValueDurations[k];
            if (l > best && l < length + 2) {
                best = l;
                match = { k + ValueTableFirst, FormDots[form] };
            }
        }
    return best > 0;
}

void ApplyMatch(TScoreElement* e, const TValueMatch& m)
{
    SetNoteValue(e, m.Code);
    SetDots(e, m.Dots);
    SetDotDistance(e, m.Dots ? ParameterSet().DotDistance : 0);
    SetBeamState(e, m.Code > 4 ? 1 : 0);
    SetRelativeWidth(e, DefaultElementSpace(e));
}

int ValueFittingSetting()
{
    return (CurrentWork().Header.HeaderValues[5] >> 2) & 3;
}

} // namespace

void ApplyNoteValue(TBar* bar, int index, int value)
{
    TScoreElement* e = ElementAt(bar, index);
    if (!e || bar == EmptyBar || GetElementKind(e) >= 60)
        return;
    if (value == GetNoteValue(e)) {
        int f = GetDots(e) + 1;
        if (f - 1 == 3 || f - 1 == 7)
            f -= 4;
        if (f < 4)
            f += 4;
        SetDots(e, f);
        SetRelativeWidth(e, DefaultElementSpace(e));
        SetDotDistance(e, ParameterSet().DotDistance);
    } else {
        if (GetNoteValue(e) > 4 && value < 5) {
            const int position = static_cast<int>(Round(Pos(e)));
            CloseBeamGroupBefore(bar, GetElementLayer(e), position);
            if (Modes.InputMode != 0)
                OpenBeamGroupAfter(bar, GetElementLayer(e), position);
        }
        SetNoteValue(e, value);
        SetDots(e, 0);
        SetRelativeWidth(e, DefaultElementSpace(e));
    }
    Entry.InputTemplate = *e;
    if (ValueFittingSetting() == 2 && !GetCueSize(e) && Cursor.CurrentLayout < 0 && Modes.InputMode == 0) {
        TVoice* voice = VoiceList().Get(Cursor.Stiak);
        // A template index of 0 counts as none here.
        const int t = voice && voice->Header.TemplateVoice > 0 ? TemplateVoiceOf(Cursor.Stiak) : -1;
        const int length = t >= 0 ? GetBar(t, Cursor.Taak)->Header.NominalLength
                                  : GetBar(Cursor.Stiak, Cursor.Taak)->Header.NominalLength;
        // The nominal length as every caller passes it: one less would
        // count the bar a unit short and refuse what fills it exactly.
        FitValueIntoLayer(bar, length, GetElementLayer(e), e, index);
    }
}

TChosenValue::TChosenValue(TScoreElement& e)
    : Value(GetNoteValue(&e))
    , Dots(GetDots(&e))
    , DotDistance(GetDotDistance(&e))
    , TupletNumber(GetTupletNumber(&e))
    , TupletBase(GetTupletBase(&e))
{
}

bool TChosenValue::CutIn(TScoreElement& e) const
{
    return GetNoteValue(&e) != Value || GetDots(&e) != Dots || GetTupletNumber(&e) != TupletNumber
        || GetTupletBase(&e) != TupletBase;
}

void TChosenValue::GiveTo(TScoreElement& e) const
{
    SetNoteValue(&e, Value);
    SetDots(&e, Dots);
    SetDotDistance(&e, DotDistance);
    SetTupletNumber(&e, TupletNumber);
    SetTupletBase(&e, TupletBase);
    SetBeamState(&e, Value > 4 ? 1 : 0);
}

namespace {

// The room left in the layer after its notes (chord notes counted once,
// the element at index not at all): the nominal length less one less what
// the notes take.
double RoomLeftInLayer(TBar* bar, int length, int layer, int index)
{
    std::set<int64_t> seen;
    if (index >= 0) {
        TBar* cursorBar = GetBar(Cursor.Stiak, Cursor.Taak);
        if (TScoreElement* own = ElementAt(cursorBar, index))
            seen.insert(Round(Pos(own)));
    }
    double sum = 0;
    for (int i = 0; i < bar->Elements.Count(); ++i) {
        TScoreElement* x = bar->Elements[i];
        const int kind = GetElementKind(x);
        if (GetElementLayer(x) != layer || i == index || kind < 5 || kind > 60 || GetCueSize(x))
            continue;
        if (!seen.insert(Round(Pos(x))).second)
            continue;
        sum += GetElementDuration(x);
    }
    return length - sum - 1;
}

bool IsWholeBarRest(TScoreElement* e)
{
    return GetElementKind(e) == KindRest && Pos(e) == 1 && GetNoteValue(e) == 2;
}

// A note of the layer that belongs to a tuplet (one whose value the tuplet
// stretches or shrinks).
bool IsTupletNoteOf(TScoreElement* x, int layer)
{
    return GetElementLayer(x) == layer && IsRestOrNote(x) && !GetCueSize(x) && !GetAbbreviation(x)
        && GetTupletNumber(x) > 1 && GetTupletBase(x) <= 12;
}

bool LayerHoldsTuplet(TBar* bar, int layer)
{
    for (TScoreElement* x : TBarElements(bar))
        if (IsTupletNoteOf(x, layer))
            return true;
    return false;
}

// A value of one of the layer's tuplets (its number and base) that fills
// the room exactly: what an unfinished triplet leaves is one of its notes.
bool MatchTupletValue(TBar* bar, int layer, double room, TScoreElement* e)
{
    for (TScoreElement* x : TBarElements(bar)) {
        if (!IsTupletNoteOf(x, layer))
            continue;
        const int number = GetTupletNumber(x);
        const int base = GetTupletBase(x);
        const double factor = static_cast<double>(base) / number;
        for (int k = 0; k < 16; ++k)
            for (int form = 0; form < 4; ++form) {
                const double length = FormFactors[form] * ValueDurations[k] * factor;
                if (length > 0 && std::fabs(length - room) <= RoomSlack) {
                    ApplyMatch(e, { k + ValueTableFirst, FormDots[form] });
                    SetTupletNumber(e, number);
                    SetTupletBase(e, base);
                    SetRelativeWidth(e, DefaultElementSpace(e));
                    return true;
                }
            }
    }
    return false;
}

} // namespace

bool FitValueIntoLayer(TBar* bar, int length, int layer, TScoreElement* e, int index)
{
    if (IsWholeBarRest(e))
        return true;
    const double c = RoomLeftInLayer(bar, length, layer, index);
    if (c < 1)
        return false;
    if (GetElementDuration(e) <= c + RoomSlack)
        return true;
    TValueMatch m;
    if (!MatchValue(c, GetTupletFactor(e), m)) {
        SetRelativeWidth(e, DefaultElementSpace(e));
        return false;
    }
    ApplyMatch(e, m);
    return true;
}

bool FitEnteredValueIntoLayer(TBar* bar, int length, int layer, TScoreElement* e)
{
    const double c = RoomLeftInLayer(bar, length, layer, -1);
    // An unfinished tuplet leaves no whole number of units. A plain value
    // near that room would leave a sliver that only a value nobody chose
    // fills, and the bar would end short unnoticed: the note takes the
    // tuplet's value, shorter or dotted as well, that fills the room, or
    // none at all.
    const bool cutAfterUnfinishedTuplet = c >= 1 && !IsWholeBarRest(e)
        && GetElementDuration(e) > c + RoomSlack && std::fabs(c - std::round(c)) > RoomSlack
        && LayerHoldsTuplet(bar, layer);
    if (cutAfterUnfinishedTuplet)
        return MatchTupletValue(bar, layer, c, e);
    if (FitValueIntoLayer(bar, length, layer, e, -1))
        return true;
    return c >= 1 && MatchTupletValue(bar, layer, c, e);
}

bool SetLongestValueWithin(double length, TScoreElement* target)
{
    TValueMatch m;
    if (GetElementKind(target) > 60 || !LongestValueWithin(length, m))
        return false;
    ApplyMatch(target, m);
    return true;
}

void SyncChordNoteAttributes(TBar* bar, int index, double oldDuration)
{
    TScoreElement* n = ElementAt(bar, index);
    if (!n || bar == EmptyBar || GetCueSize(n))
        return;
    const double nPos = Pos(n);
    const double shift = GetElementDuration(n) - oldDuration;
    for (TScoreElement* o : TBarElements(bar)) {
        if (o == n)
            continue;
        if (GetElementKind(o) < 60 && SamePos(Pos(o), nPos) && !GetCueSize(o)
            && GetElementLayer(o) == GetElementLayer(n)) {
            SetNoteValue(o, GetNoteValue(n));
            if (GetNoteValue(o) < 5)
                SetBeamState(o, GetBeamState(n));
            SetDots(o, GetDots(n));
            SetDotDistance(o, ParameterSet().DotDistance);
            SetRelativeWidth(o, GetRelativeWidth(n));
        }
        const double p = Pos(o);
        if (p < EndOfBarPosition && p > nPos && GetElementLayer(o) == GetElementLayer(n) && p + shift < 500)
            SetElementPosition(o, p + shift);
    }
    Entry.InputTemplate = *n;
    MainWindowHooks().RelayoutBar(Cursor.Taak);
}

void CloseBeamGroupBefore(TBar* bar, int layer, int position)
{
    if (layer > 3 || bar == EmptyBar)
        return;
    TScoreElement* last = nullptr;
    for (int i = 1; i < bar->Elements.Count(); ++i) {
        TScoreElement* x = bar->Elements[i];
        if (IsNote(x) && GetElementLayer(x) == layer && Pos(x) < position)
            last = x;
    }
    if (!last)
        return;
    if (GetTupletNumber(last) <= 1 || GetAbbreviation(last))
        SetSpaceAfter(last, 0);
    switch (GetBeamState(last)) {
    case 1: case 2: case 5: case 13: SetBeamState(last, 1); break;
    case 3: case 4: case 14: SetBeamState(last, GetDots(last) != 0 ? 6 : 4); break;
    case 7: case 8: SetBeamState(last, 6); break;
    case 15: case 16: SetBeamState(last, 14); break;
    default: break;
    }
}

void OpenBeamGroupAfter(TBar* bar, int layer, int position)
{
    if (layer > 12 || bar == EmptyBar)
        return;
    for (int i = 1; i < bar->Elements.Count(); ++i) {
        TScoreElement* x = bar->Elements[i];
        if (GetElementLayer(x) != layer || !(Pos(x) > position))
            continue;
        switch (GetBeamState(x)) {
        case 3: case 9: case 10: SetBeamState(x, 2); break;
        case 4: case 6: case 14: SetBeamState(x, 1); break;
        case 7: case 8: case 11: case 12: SetBeamState(x, 5); break;
        case 15: SetBeamState(x, 13); break;
        case 16: SetBeamState(x, 15); break;
        default: break;
        }
        return;
    }
}

void InsertGraceNotes(int step, int& index, TBar* bar, int mode)
{
    TBar* cursorBar = GetBar(Cursor.Stiak, Cursor.Taak);
    TScoreElement* m = ElementAt(bar, index);
    if (!m || cursorBar == EmptyBar || bar == EmptyBar)
        return;
    if (Entry.ChordEntry && !GetCueSize(m))
        return;
    TElementPtr g = NewElement();
    // The attributes only: the grace note keeps its own id and links.
    g->Packed = Entry.ChordEntry ? m->Packed : DefaultNote.Packed;
    SetReferenceFlag(g.get(), false);
    SetElementPosition(g.get(), Pos(m));
    SetStemLength(g.get(), -std::fabs(GetStemLength(g.get())));
    if (mode == 8 && !GetCueSize(m)) {
        double q = Pos(m) + GetElementDuration(m);
        if (q >= cursorBar->Header.NominalLength)
            q = EndOfBarPosition;
        SetElementPosition(g.get(), q);
    }
    SetStaffShift(g.get(), GetStaffShift(m));
    SetNoteValue(g.get(), GetCueSize(m) ? GetNoteValue(m) : 6);
    SetPitchStep(g.get(), step);
    if (Entry.ChordEntry) {
        SetBeamState(g.get(), 0);
    } else {
        SetHorizontalOffset(g.get(), mode == 5 ? -26 : -20);
        SetAccidentalOffset(g.get(), GetHorizontalOffset(g.get(), Cursor.CurrentLayout));
        SetBeamState(g.get(), GetNoteValue(g.get()) > 4 ? 3 : 0);
    }
    SetSpaceBefore(g.get(), 0);
    if (GetTupletNumber(g.get()) <= 1 || GetAbbreviation(g.get()))
        SetSpaceAfter(g.get(), 0);
    SetRelativeWidth(g.get(), 0);
    SetCueSize(g.get(), true);
    TScoreElement* grace = g.get();
    if (!cursorBar->Elements.Add(std::move(g)))
        return;
    index = cursorBar->Elements.IndexOf(grace);
    if (!Entry.ChordEntry) {
        for (TScoreElement* x : TBarElements(bar)) {
            if (!SamePos(Pos(x), Pos(grace)) || GetElementLayer(x) != GetElementLayer(grace) || x == grace)
                continue;
            if (GetCueSize(x)) {
                const int offset = GetHorizontalOffset(x, Cursor.CurrentLayout);
                if (offset < -249) {
                    MainWindowHooks().warnung(TooManyGraceNotes);
                    continue;
                }
                SetHorizontalOffset(x, offset - 20);
                SetAccidentalOffset(x, offset - 20);
            } else {
                SetSpaceBefore(x, std::min(15, GetSpaceBefore(x) + ParameterSet().SpaceTable(2, 35)));
            }
        }
    }
    EditingHooks().RebeamGraceNotes(bar, static_cast<int>(Round(Pos(grace))), GetElementLayer(grace));
    FreeListWithItems(&ActiveBuffer());
    MainWindowHooks().SelectSymbol(Cursor.Stiak, Cursor.Taak, index, Cursor.Syzeizeiger, true);
}

int ResetInputCursorState()
{
    Entry.NextNoteInNewBar = false;
    Entry.LayerClosed.fill(false);
    Entry.ChordEntry = EntryLayerCount() == 0;
    // A layout shown with the cursor on a page item has no cursor voice.
    TVoice* voice = Cursor.Stiak >= 0 && Cursor.Stiak < VoiceList().Count() ? VoiceList()[Cursor.Stiak] : nullptr;
    TBar* cursorBar = GetBar(Cursor.Stiak, Cursor.Taak);
    if (voice && voice->Bars.Count() <= 1 && cursorBar->Elements.Count() == 0) {
        MainWindowHooks().SetInputMode(0, 1, -1, Modes.KeyLayout);
        Entry.InputTemplate = DefaultNote;
    }
    int n = cursorBar->Header.NominalLength;
    for (int b = std::min(Cursor.Taak, voice ? voice->Bars.Count() : 0) - 1; b >= 0; --b) {
        TBar* bar = GetBar(Cursor.Stiak, b);
        if (bar->Header.SectionFlags & 1)
            break;
        for (int i = bar->Elements.Count() - 1; i >= 0; --i) {
            TScoreElement* e = bar->Elements[i];
            // A change without a denominator names no length: look further.
            if (GetElementKind(e) != KindTimeSignatureChange || GetElementByte(e, 7) == 0)
                continue;
            return NominalBarLength(GetElementByte(e, 6), GetElementByte(e, 7));
        }
    }
    return n;
}

void ResetElementFormatting(TScoreElement* e)
{
    const int kind = GetElementKind(e);
    if (kind < 5 || kind > 60)
        return;
    SetBeamState(e, GetNoteValue(e) > 4 ? 1 : 0);
    if (GetAbbreviation(e))
        SetTupletNumber(e, 1);
    SetSpaceBefore(e, 0);
    SetSpaceAfter(e, 0);
    SetReferenceFlag(e, false);
    SetAbbreviation(e, false);
    SetHeadMirrored(e, false);
    SetCueSize(e, false);
    SetAccidental(e, 0);
    SetAccidentalOffset(e, 0);
    SetHorizontalOffset(e, 0);
    if (kind == KindRest)
        SetNoteHeadType(e, 0);
}

} // namespace mvd
