#include "OneLineStaff.h"

#include "Bar.h"
#include "ProcessState.h"
#include "ScoreElement.h"
#include "SpanSigns.h"

#include <algorithm>
#include <cmath>

namespace mvd {

namespace {

constexpr int OneLineStyle = 1;
constexpr double BottomLine = 16;
constexpr double MiddleLine = 20;
constexpr double TopLine = 24;
// Two elements share a position when their positions differ by less.
constexpr double SamePosition = 0.1;
// A rest drawn at the line reaches this far over and under it, an
// accidental over and under its note's step, an articulation mark over
// and under its place.
constexpr double RestReach = 3;
constexpr double AccidentalOver = 3;
constexpr double AccidentalUnder = 2;
constexpr double MarkReach = 1;
// A tuplet number stands a step over its bracket's line: set by the beam,
// the line lies 3 steps past the stem ends over the notes, 5 under them,
// so that the figures keep as clear of the beam on either side.
constexpr double NumberOverBeam = 3;
constexpr double NumberUnderBeam = 5;

// The lowest and highest ink of notes and rests, in steps.
struct TInk {
    double Low = 1e9;
    double High = -1e9;
};

bool StandsByTheStaff(TScoreElement* e, int kind)
{
    switch (kind) {
    case KindBracketStart:
    case KindBracketEnd:
    case KindChordSymbol:
    case KindHairpinStart:
    case KindHairpinEnd:
    case KindPedal:
    case KindDynamics:
    case KindLetter:
    case KindTempo:
        return true;
    case KindWord:
        return GetElementByte(e, 9) == 0;
    default:
        return false;
    }
}

int IndexInBar(const TBar* bar, TScoreElement* e)
{
    if (e->Place.Bar == bar && e->Place.Index >= 0 && e->Place.Index < bar->Elements.Count()
        && bar->Elements[e->Place.Index] == e)
        return e->Place.Index;
    for (int i = 0; i < bar->Elements.Count(); ++i)
        if (bar->Elements[i] == e)
            return i;
    return -1;
}

// The other end of the span e at index i of the bar, searched in the bar
// alone; nullptr when it lies in another bar.
TScoreElement* PartnerInBar(const TBar* bar, int i, TScoreElement* e, int kind)
{
    const bool start = kind == KindBracketStart || kind == KindHairpinStart;
    const int partnerKind = start ? kind + 1 : kind - 1;
    const int layer = GetElementLayer(e);
    const int number = GetElementByte(e, 11);
    for (int j = start ? i + 1 : i - 1; j >= 0 && j < bar->Elements.Count(); j += start ? 1 : -1) {
        TScoreElement* p = bar->Elements[j];
        if (GetElementKind(p) == partnerKind && GetElementLayer(p) == layer
            && GetElementByte(p, 11) == number)
            return p;
    }
    return nullptr;
}

// The ink of the bar's notes, rests and articulation marks from position
// `from` to `to`.
TInk NotesInk(const TBar* bar, double from, double to)
{
    TInk ink;
    const auto add = [&ink](double low, double high) {
        ink.Low = std::min(ink.Low, low);
        ink.High = std::max(ink.High, high);
    };
    for (int i = 0; i < bar->Elements.Count(); ++i) {
        TScoreElement* n = bar->Elements[i];
        const int kind = GetElementKind(n);
        const double at = GetElementPosition(n);
        if (at < from || at > to || GetStaffShift(n) != 0)
            continue;
        if (kind >= KindStaccato && kind <= KindPortato) {
            const double place = GetSymbolVerticalPosition(n, Cursor.CurrentLayout) - GetSymbolExtent(n);
            add(place - MarkReach, place + MarkReach);
        } else if (kind == KindRest && !IsInvisible(n)) {
            const double place = MiddleLine + GetStemLength(n);
            add(place - RestReach, place + RestReach);
        } else if (IsNoteKind(kind) && !IsInvisible(n)) {
            // Whole notes and breves have no stem; a stem's end carries
            // its flag or beam.
            const int value = GetNoteValue(n);
            const double stem = value == 1 || value == 2 ? 0 : GetStemLength(n);
            const double step = GetPitchStep(n);
            const bool accidental = GetAccidental(n) != 0;
            add(std::min(step - (accidental ? AccidentalUnder : 1), step - stem - (stem > 0 ? 1 : 0)),
                std::max(step + (accidental ? AccidentalOver : 1), step - stem + (stem < 0 ? 1 : 0)));
        }
    }
    return ink;
}

// Where a tuplet number of the notes from `from` to `to` of its layer
// stands by their beam, or NAN when it already stands on the beam's side
// or the notes are not all beamed with their stems to one side.
double ByTheBeam(const TBar* bar, double from, double to, int layer, double height)
{
    int up = 0, down = 0;
    double lowHead = 1e9, highHead = -1e9, lowEnd = 1e9, highEnd = -1e9;
    for (int i = 0; i < bar->Elements.Count(); ++i) {
        TScoreElement* n = bar->Elements[i];
        const double at = GetElementPosition(n);
        if (!IsNoteKind(GetElementKind(n)) || at < from || at > to || GetElementLayer(n) != layer
            || GetStaffShift(n) != 0)
            continue;
        const int beam = GetBeamState(n);
        if (beam < 2 || beam == 19)
            return NAN;
        const double step = GetPitchStep(n);
        const double stem = GetStemLength(n);
        (stem < 0 ? up : down) += 1;
        lowHead = std::min(lowHead, step);
        highHead = std::max(highHead, step);
        lowEnd = std::min(lowEnd, step - stem);
        highEnd = std::max(highEnd, step - stem);
    }
    if (up > 0 && down == 0 && height < lowHead)
        return highEnd + NumberOverBeam;
    if (down > 0 && up == 0 && height > highHead)
        return lowEnd - NumberUnderBeam;
    return NAN;
}

} // namespace

bool IsOneLineStaff(const TBar* bar)
{
    return bar && bar->Header.StaffLines == OneLineStyle;
}

double SignHeight(const TBar* bar, TScoreElement* e)
{
    const double v = GetSymbolVerticalPosition(e, Cursor.CurrentLayout);
    const int kind = GetElementKind(e);
    if (!IsOneLineStaff(bar) || GetStaffShift(e) != 0 || !StandsByTheStaff(e, kind))
        return v;
    const int i = IndexInBar(bar, e);
    if (i < 0)
        return v;
    // A sign stands by the notes at its place; a span by those it spans in
    // the bar.
    double from = GetElementPosition(e) - SamePosition;
    double to = GetElementPosition(e) + SamePosition;
    TScoreElement* start = e;
    if (kind == KindBracketStart || kind == KindBracketEnd || kind == KindHairpinStart
        || kind == KindHairpinEnd) {
        TScoreElement* partner = PartnerInBar(bar, i, e, kind);
        const bool isStart = kind == KindBracketStart || kind == KindHairpinStart;
        if (isStart)
            to = partner ? GetElementPosition(partner) + SamePosition : 1e9;
        else
            from = partner ? GetElementPosition(partner) - SamePosition : -1e9;
        if (!isStart && partner)
            start = partner;
    }
    if ((kind == KindBracketStart || kind == KindBracketEnd)
        && (GetElementByte(start, 8) & 3) == BracketTextOnly) {
        const double beamed = ByTheBeam(bar, from, to, GetElementLayer(e), v);
        if (!std::isnan(beamed))
            return beamed;
    }
    const TInk ink = NotesInk(bar, from, to);
    // Between an outer line of five and the middle one, where this staff
    // has no line, the heights close up towards the line: a sign dragged
    // over the outer line's height moves on with the mouse rather than
    // jumping, and one stored lower never stands higher.
    const double band = MiddleLine - BottomLine;
    if (v < MiddleLine) {
        const double shift = std::min(MiddleLine, ink.Low) - std::min(BottomLine, ink.Low);
        if (v <= BottomLine)
            return v + shift;
        return BottomLine + shift + (v - BottomLine) * (band - shift) / band;
    }
    if (v > MiddleLine) {
        const double shift = std::max(TopLine, ink.High) - std::max(MiddleLine, ink.High);
        if (v >= TopLine)
            return v - shift;
        return MiddleLine + (v - MiddleLine) * (band - shift) / band;
    }
    return v;
}

} // namespace mvd
