#include "ElementRemoval.h"

#include "BarSpaces.h"
#include "Delphi.h"
#include "FormatHelpers.h"
#include "OwnedList.h"
#include "ParameterSet.h"
#include "ProcessState.h"
#include "Voice.h"
#include "Work.h"

#include <algorithm>
#include <vector>

namespace mvd {
namespace {

using fmt::IsNote;
using fmt::IsRestOrNote;
using fmt::Pos;
using fmt::SamePos;

int HOffset(TScoreElement* e) { return GetHorizontalOffset(e, Cursor.CurrentLayout); }
bool IsGrace(const TScoreElement* e) { return IsRestOrNote(e) && GetCueSize(e); }
bool StartsSection(const TBar* bar) { return (bar->Header.SectionFlags & 1) != 0; }
bool SameLayer(const TScoreElement* a, const TScoreElement* b) { return GetElementLayer(a) == GetElementLayer(b); }

// A symbol entered on the note; it shares the note's offset by design and
// so must not make the note look as if it shared its column.
bool AttachedTo(const TScoreElement* symbol, const TScoreElement* note)
{
    return IsSymbolAttached(symbol) && symbol->PartnerId == note->Id;
}

// No other grace note or cue-size symbol stands in the grace note's column.
bool AloneInColumn(TBar* bar, TScoreElement* e)
{
    const int offset = HOffset(e);
    for (const TElementPtr& p : bar->Elements) {
        TScoreElement* x = p.get();
        if (x != e && GetCueSize(x) && SamePos(x, e) && HOffset(x) == offset && !AttachedTo(x, e))
            return false;
    }
    return true;
}

// The grace notes left of the removed one move right into its column; the
// main note gives back the room of one column.
void CloseGraceColumn(TBar* bar, TScoreElement* e)
{
    const int offset = HOffset(e);
    int gap = 15;
    std::vector<TScoreElement*> left;
    for (const TElementPtr& p : bar->Elements) {
        TScoreElement* x = p.get();
        if (x == e || !GetCueSize(x) || !SameLayer(x, e) || !SamePos(x, e) || HOffset(x) >= offset)
            continue;
        gap = offset - HOffset(x);
        left.push_back(x);
    }
    for (TScoreElement* x : left) {
        SetHorizontalOffset(x, HOffset(x) + gap);
        // Grace-note entry keeps the accidental beside its head; it moves along.
        if (IsNote(x))
            SetAccidentalOffset(x, GetAccidentalOffset(x) + gap);
    }
    const int graceSpace = ParameterSet().SpaceTable(2, 35);
    for (const TElementPtr& p : bar->Elements) {
        TScoreElement* x = p.get();
        if (IsRestOrNote(x) && !GetCueSize(x) && SameLayer(x, e) && SamePos(x, e))
            SetSpaceBefore(x, std::max(0, GetSpaceBefore(x) - graceSpace));
    }
}

// A rest or note standing in e's column: the same size, and for grace notes
// the same offset. Only such a partner takes e's beam state or shares its
// marks; the main note of a grace note and the grace notes of a main note
// have beams and marks of their own.
bool SameColumn(TScoreElement* x, TScoreElement* e)
{
    if (GetCueSize(x) != GetCueSize(e))
        return false;
    return !GetCueSize(e) || HOffset(x) == HOffset(e);
}

bool IsArticulationOrSpanEnd(int kind)
{
    return (kind >= KindSlurStart && kind <= KindBracketEnd) || (kind >= KindStaccato && kind <= KindPortato);
}

// Collects the symbols that leave with the rest or note e and, for a note
// standing alone at its position, moves the later elements of its layer
// into the gap.
void CollectNoteDependants(TBar* bar, TScoreElement* e, std::vector<TScoreElement*>& dependants)
{
    bool partner = false;
    TScoreElement* carrier = nullptr; // the last column partner without beam state
    TScoreElement* next = nullptr;
    for (const TElementPtr& p : bar->Elements) {
        TScoreElement* x = p.get();
        if (x == e || !IsRestOrNote(x) || !SameLayer(x, e))
            continue;
        if (SamePos(x, e)) {
            partner = true;
            if (SameColumn(x, e) && GetBeamState(x) == 0)
                carrier = x;
        } else if (!next && Pos(x) > Pos(e)) {
            next = x;
        }
    }
    const int layout = Cursor.CurrentLayout;
    if (partner) {
        if (carrier && GetBeamState(e) != 0)
            SetBeamState(carrier, GetBeamState(e));
        const int step = GetPitchStep(e);
        for (const TElementPtr& p : bar->Elements) {
            TScoreElement* x = p.get();
            if (IsArticulationOrSpanEnd(GetElementKind(x)) && SameLayer(x, e) && SamePos(x, e) && SameColumn(x, e)
                && GetSymbolVerticalPosition(x, layout) == step)
                dependants.push_back(x);
        }
        return;
    }
    for (const TElementPtr& p : bar->Elements) {
        TScoreElement* x = p.get();
        if (GetElementKind(x) > KindLastNote && SameLayer(x, e) && SamePos(x, e))
            dependants.push_back(x);
    }
    if (!next)
        return;
    const double gap = Pos(next) - Pos(e);
    for (int i = e->Place.Index + 1; i < bar->Elements.Count(); ++i) {
        TScoreElement* x = bar->Elements[i];
        // The symbols at e's position among them leave with e anyway.
        if (SameLayer(x, e) && Pos(x) < EndOfBarPosition && Pos(x) - gap > 0)
            SetElementPosition(x, Pos(x) - gap);
    }
}

// A metre, clef or key change standing inside the bar made room at the
// notes of its position; they give it back.
void ReturnChangeSpace(TBar* bar, TScoreElement* change)
{
    const int offset = HOffset(change);
    for (const TElementPtr& p : bar->Elements) {
        TScoreElement* x = p.get();
        if (!IsRestOrNote(x) || !SamePos(x, change))
            continue;
        if (GetSpaceBefore(x) > 0 && offset < 0)
            SetSpaceBefore(x, ParameterSet().AccidentalSpaceBefore(std::clamp(GetAccidental(x), 0, 7)));
        else if (GetSpaceAfter(x) > 0 && offset > 0)
            SetSpaceAfter(x, 0);
    }
}

// The key the bar hands on to the next bar: that of its last key change,
// else its own.
int KeyAtBarEnd(TBar* bar)
{
    for (int i = bar->Elements.Count() - 1; i >= 0; --i)
        if (GetElementKind(bar->Elements[i]) == KindKeyChange)
            return GetElementByte(bar->Elements[i], 7);
    return bar->Header.Key;
}

bool HoldsClefChangeFrom(TBar* bar, int first)
{
    for (int i = std::max(first, 0); i < bar->Elements.Count(); ++i)
        if (GetElementKind(bar->Elements[i]) == KindClefChange)
            return true;
    return false;
}

void PropagateClefInVoice(TVoice* voice, int start, int elementIndex, int clef)
{
    if (!voice || start < 0)
        return;
    for (int b = start; b < voice->Bars.Count(); ++b) {
        TBar* bar = voice->Bars[b];
        if (b > start) {
            if (StartsSection(bar))
                return;
            bar->Header.Clef = static_cast<uint8_t>(clef);
        }
        if (HoldsClefChangeFrom(bar, b == start ? elementIndex : 0))
            return;
    }
}

} // namespace

void RebeamGraceNotes(TBar* bar, int position, int layer)
{
    if (!bar || bar == EmptyBar)
        return;
    auto isGraceAt = [&](TScoreElement* x) {
        return IsNote(x) && GetCueSize(x) && GetElementLayer(x) == layer && SamePos(Pos(x), position);
    };
    int columns = 0;
    int last = -1;
    for (int i = 0; i < bar->Elements.Count(); ++i) {
        TScoreElement* x = bar->Elements[i];
        if (!isGraceAt(x))
            continue;
        // In a grace chord the note at the stem end carries the beam.
        bool carriedByOther = false;
        for (const TElementPtr& p : bar->Elements) {
            TScoreElement* y = p.get();
            if (y != x && isGraceAt(y) && SamePos(x, y) && HOffset(y) == HOffset(x)
                && (GetPitchStep(x) - GetPitchStep(y)) * GetStemLength(y) > 0) {
                carriedByOther = true;
                break;
            }
        }
        if (carriedByOther) {
            SetBeamState(x, 0);
        } else {
            SetBeamState(x, 3);
            ++columns;
            last = i;
        }
    }
    for (const TElementPtr& p : bar->Elements) {
        if (isGraceAt(p.get()) && GetBeamState(p.get()) == 3) {
            SetBeamState(p.get(), columns < 2 ? 1 : 2);
            break;
        }
    }
    if (columns >= 2)
        SetBeamState(bar->Elements[last], 4);
}

void PropagateClef(int voice, int bar, int elementIndex, int clef)
{
    const TStimmenListe& voices = VoiceList();
    if (voice < 0 || voice >= voices.Count())
        return;
    PropagateClefInVoice(voices[voice], bar, elementIndex, clef);
}

void RemoveElementWithDependants(TBar* bar, int index)
{
    if (!bar || index < 0 || index >= bar->Elements.Count())
        throw EListError(index);
    TScoreElement* e = bar->Elements[index];
    const int kind = GetElementKind(e);
    const double position = Pos(e);
    const int layer = GetElementLayer(e);
    TVoice* voice = bar->Place.Voice;
    const int barIndex = bar->Place.Index;
    const bool hasNextBar = voice && barIndex + 1 < voice->Bars.Count();

    // The dependants are taken before the grace notes beside e move into
    // its column, so that only what stood in that column goes with it.
    std::vector<TScoreElement*> dependants;
    const bool loneGrace = IsGrace(e) && AloneInColumn(bar, e);
    if (IsRestOrNoteKind(kind))
        CollectNoteDependants(bar, e, dependants);
    if (loneGrace)
        CloseGraceColumn(bar, e);

    if (kind == KindTimeSignatureChange && hasNextBar) {
        const TBarHeader& h = bar->Header;
        ApplyTimeSignatureFrom(voice, barIndex + 1, h.Numerator, h.Denominator, h.MetreDisplay & 0x7F,
                               h.DenominatorDisplay);
    }
    const bool change = kind >= KindTimeSignatureChange && kind <= KindKeyChange;
    if (change && position < EndOfBarPosition)
        ReturnChangeSpace(bar, e);

    // Freeing an element purges it from every selection, so the dependants
    // leave the selection with it.
    for (TScoreElement* d : dependants)
        DeleteElementAt(bar, d->Place.Index);
    const int removedAt = e->Place.Index;
    DeleteElementAt(bar, removedAt);

    if (loneGrace)
        RebeamGraceNotes(bar, static_cast<int>(Round(position)), layer);
    if (kind == KindClefChange && voice)
        PropagateClefInVoice(voice, barIndex, removedAt, ClefAtPosition(bar, static_cast<int>(Round(position))));
    if (kind == KindKeyChange && hasNextBar)
        ApplyKeyFrom(voice, barIndex + 1, KeyAtBarEnd(bar));
    if (change)
        RecalcBarEndSpace(bar);
}

} // namespace mvd
