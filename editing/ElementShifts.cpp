/*
 * Changes one element in place: it moves it up or down from a key or a drag, turns a note, slur
 * end, staccato or accent to its next placement, and steps the beam state at the cursor together
 * with the following note. ShiftElementByKey picks the action by element kind and hands note stems
 * to ShiftedStem, which reads the stem shift step from the parameter set. FlipElementSide and
 * ToggleBeamAtCursor read the global Cursor, and NoteOfMark ties a mark to its note by layer,
 * position and step. Only the slur and mark branches of FlipElementSide relayout the bar; for
 * notes the caller learns of the change through changed.
 */
#include "ElementShifts.h"

#include "ChordAccidentals.h"
#include "Delphi.h"
#include "EntryContext.h"
#include "FormatHelpers.h"
#include "Hooks.h"
#include "ProcessState.h"
#include "RestsSlursArticulation.h"
#include "StemsAndBeams.h"
#include "Work.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace mvd {

using namespace fmt;

namespace {

// Treats zero as positive, so a zero stem length shifts like an upward stem; Sgn below returns 0
// for 0.
int Sign(double x) { return x < 0 ? -1 : 1; }
int Sgn(double x) { return x < 0 ? -1 : (x > 0 ? 1 : 0); }

bool IsMarkOrSpan(int kind) { return (kind >= KindSlurStart && kind <= KindBracketEnd) || (kind >= KindStaccato && kind <= KindPortato); }

// Returns the stem length after one press in direction d, measured away from the head on the side
// given by the sign of s. With a step other than 16 the change is t/8 steps: t=4, d=1, s=-10 gives
// -10.5. With a step of 16, notes with value below 5 or beam state below 2 move by whole steps
// from the rounded length; the rest take the path below.
double ShiftedStem(TScoreElement* e, int d)
{
    const double s = GetStemLength(e);
    const int t = ParameterSet().StemShiftStep();
    if (t != 16)
        return s + Sign(s) * d * t / 8.0;
    if (GetNoteValue(e) < 5 || GetBeamState(e) < 2)
        return Sign(s) * static_cast<double>(Round(std::fabs(s)) + d);
    // The stem end moves in quarter steps and skips the places where the
    // beam would sit on a staff line.
    int64_t k = Round(2 * std::fabs(s) - 0.75) + d;
    // k modulo 4, kept non-negative for either sign of k. With s=5.875 and d=1: k=11+1=12 and m=0,
    // so on an odd pitch step k becomes 13 and the result is 13.75/2=6.875; on an even step it
    // stays at 12.75/2=6.375.
    const int64_t m = ((k % 4) + 4) % 4;
    if (GetPitchStep(e) % 2 != 0 ? m == 0 : m == 2)
        k += d;
    return Sign(s) * (static_cast<double>(k) + 0.75) / 2;
}

// The note of e's layer at e's position whose step is e's vertical position.
TScoreElement* NoteOfMark(TBar* bar, TScoreElement* e)
{
    // Returns the first match in bar order, or nullptr when no note of the layer stands at that
    // step; the callers then leave the mark as it is.
    for (TScoreElement* x : TBarElements(bar))
        if (IsNote(x) && GetElementLayer(x) == GetElementLayer(e) && SamePos(x, e)
            && GetPitchStep(x) == GetSymbolVerticalPosition(e, -1))
            return x;
    return nullptr;
}

} // namespace

void ShiftElementByKey(int code, TScoreElement* e, double delta)
{
    if (!e || e == DummyElement)
        return;
    const int kind = GetElementKind(e);
    // Code 255 is a drag. Delta is added to the vertical position, except for slurs, span ends and
    // articulations, whose extent takes delta with the opposite sign. Clef and key changes never
    // move.
    if (code == 255) {
        if (delta == 0 || kind == KindClefChange || kind == KindKeyChange)
            return;
        if (IsMarkOrSpan(kind))
            SetSymbolExtent(e, GetSymbolExtent(e) - delta);
        else
            SetSymbolVerticalPosition(e, GetSymbolVerticalPosition(e, -1) + delta);
        return;
    }
    // Only codes 106 and 143 count as down; every other code shifts up.
    const int d = (code == 106 || code == 143) ? -1 : 1;
    if (kind == KindRest) {
        // A rest's stem length moves by two per press and is kept only while it stays strictly
        // between -20 and 40. Outside that range the press does nothing.
        const double h = GetStemLength(e) + 2 * d;
        if (h > -20 && h < 40)
            SetStemLength(e, h);
    } else if (IsNoteKind(kind)) {
        const double s = ShiftedStem(e, d);
        // The new length is applied only inside (-31, 31), and only then is it marked locked.
        if (s > -31 && s < 31) {
            SetStemLength(e, s);
            SetStemLengthLocked(e, true);
        }
    } else if (IsMarkOrSpan(kind)) {
        // Here 105 and 142 lower the extent by one and other codes raise it, which is the reverse
        // of the sign of d.
        SetSymbolExtent(e, GetSymbolExtent(e) + (code == 105 || code == 142 ? -1 : 1));
    } else if (kind == KindClefChange || kind == KindKeyChange) {
        return;
    } else if (IsSymbolKind(kind)) {
        // The stored step is 0..3 for 1/8, 1/4, 1/2 and 1 step; a larger
        // byte from an older or damaged set acts as the coarsest.
        const int exponent = std::min<int>(ParameterSet().VerticalShiftExponent(), 3);
        // Keys 105 and 106 move by 2^exponent/8 steps (exponent 2 with code 106 gives -0.5); the
        // fine keys 142 and 143 move by 0.1 steps.
        const double step = (code == 105 || code == 106) ? d * std::ldexp(1.0, exponent) / 8 : d * 0.1;
        SetSymbolVerticalPosition(e, GetSymbolVerticalPosition(e, -1) + step);
    }
}

void FlipElementSide(TBar* bar, int index, bool& changed)
{
    TScoreElement* e = ElementAt(bar, index);
    if (!e || bar == EmptyBar)
        return;
    const int kind = GetElementKind(e);
    if (IsNoteKind(kind)) {
        // Reverses the stem by passing the negated rounded stem length, then reformats seconds and
        // the slur-articulation separation on the bar. Notes return before the relayout at the
        // end.
        FormatStemDirections(bar, index, -static_cast<int>(Round(GetStemLength(e))));
        FormatSecondsControl(bar);
        SeparateSlurFromArticulation(bar);
        // Stem direction is locked only in input modes other than 0, and only for notes of normal
        // size.
        if (Modes.InputMode != 0 && !GetCueSize(e))
            SetStemDirectionLocked(e, true);
        changed = true;
        return;
    }
    if ((kind == KindSlurStart || kind == KindSlurEnd) && Cursor.Elak >= 0) {
        TScoreElement* note = NoteOfMark(bar, e);
        if (!note)
            return;
        const double x = GetSymbolExtent(e);
        const int offset = GetHorizontalOffset(e, Cursor.CurrentLayout);
        const double stem = GetStemLength(note);
        // a records the current placement: 1 beside the head (extent below 2, offset pushed
        // outward past 10), 2 at the stem end, 3 on the side opposite the stem, and 0 for none of
        // these. The switch on a%3+1 moves to the next placement: 0 and 3 go beside the head, 1
        // goes to the stem end, and 2 goes opposite the stem.
        int a = 0;
        if (x < 2 && ((kind == KindSlurStart && offset > 10) || (kind == KindSlurEnd && offset < -10)))
            a = 1;
        else if (x * stem > 0 && offset >= -10 && offset <= 10)
            a = 2;
        else if (x * stem < 0 && offset >= -10 && offset <= 10)
            a = 3;
        switch (a % 3 + 1) {
        case 1:
            SetSymbolExtent(e, Sgn(GetSymbolWordB(e)));
            SetHorizontalOffset(e, kind == KindSlurEnd ? -20 : 20);
            break;
        case 2:
            SetSymbolExtent(e, static_cast<double>(Round(stem + Sgn(stem))));
            SetHorizontalOffset(e, stem > 0 ? -10 : 10);
            break;
        default:
            // The opposite-side extent takes its size from default byte 1 of symbol 70, with a
            // sign against the stem; byte 2 is read as a signed offset.
            SetSymbolExtent(e, Sgn(stem) * -std::abs(static_cast<int8_t>(ParameterSet().SymbolDefaultByte(70, 1))));
            SetHorizontalOffset(e, static_cast<int8_t>(ParameterSet().SymbolDefaultByte(70, 2)));
            break;
        }
    } else if (kind == KindStaccato || kind == KindAccent) {
        TScoreElement* note = NoteOfMark(bar, e);
        if (!note)
            return;
        double x = GetSymbolExtent(e);
        // cls records the extent: 1 for -4 up to but not including 0, 2 for above 0 up to 4, 3 for
        // a larger extent with the same sign as the mark's stem-length field, else 0. The switch
        // advances it: 0 and 3 go to a small positive extent, 1 to two below the note's stem
        // length, and 2 to a small negative extent.
        int cls = 0;
        if (x >= -4 && x < 0)
            cls = 1;
        else if (x > 0 && x <= 4)
            cls = 2;
        else if (x * GetStemLength(e) > 0 && std::fabs(x) > 3)
            cls = 3;
        switch (cls % 3 + 1) {
        case 1: x = kind == KindStaccato ? 2 : 4; break;
        case 2: x = GetStemLength(note) - 2; break;
        default: x = kind == KindStaccato ? -2 : -4; break;
        }
        // v is the mark's vertical position. With v=20 and x=2 the sum 22 is even, so x is pulled
        // to 1 (and x=-2 to -1). Only positions strictly between 17 and 24 are adjusted.
        const double v = GetSymbolVerticalPosition(e, -1);
        // The mark would otherwise sit on a staff line.
        if (Round(v + x) % 2 == 0 && v > 17 && v < 24)
            x += x >= 0 ? -1 : 1;
        SetSymbolExtent(e, x);
    } else {
        return;
    }
    // Relayouts the bar at the cursor's bar index rather than one derived from bar, so bar is
    // expected to be the cursor bar.
    MainWindowHooks().RelayoutBar(Cursor.Taak);
}

void ToggleBeamAtCursor()
{
    TBar* bar = GetBar(Cursor.Stiak, Cursor.Taak);
    TScoreElement* e = ElementAt(bar, Cursor.Elak);
    if (!e || !IsNote(e) || GetBeamState(e) == 0)
        return;
    const int layer = GetElementLayer(e);
    TScoreElement* prev = nullptr;
    TScoreElement* next = nullptr;
    // prev ends as the last beamed note of the layer, in bar order, with a smaller position than
    // e; next is the first with a larger one. Notes at e's own position are skipped.
    for (TScoreElement* x : TBarElements(bar)) {
        if (x == e || !IsNote(x) || GetElementLayer(x) != layer || GetBeamState(x) == 0)
            continue;
        if (Pos(x) < Pos(e) && !SamePos(x, e))
            prev = x;
        else if (!next && Pos(x) > Pos(e) && !SamePos(x, e))
            next = x;
    }
    const int h = GetBeamState(e);
    const int c = prev ? GetBeamState(prev) : 0;
    const int d = next ? GetBeamState(next) : 0;
    const int value = GetNoteValue(e);
    // A missing next note counts as longer than any note.
    const int nextValue = next ? GetNoteValue(next) : -100;
    int cursorState = -1, nextState = -1;
    // Each case maps the cursor state h, with the neighbours' states c and d and the note values,
    // to new states; -1 leaves a state unchanged. For example, with h=1, no next note (nextValue
    // -100) and prev not in 3 or 7..18, the cursor becomes 5, and nextState 3 is dropped because
    // there is no next note. When both values exceed 6, the cursor cycles 3, 11, 15, 3.
    switch (h) {
    case 1:
        cursorState = (c == 3 || (c >= 7 && c <= 18)) ? 3 : (value > nextValue ? 5 : 2);
        nextState = d == 1 ? (value < nextValue ? 6 : 4) : 3;
        break;
    case 2:
    case 5:
        cursorState = 1;
        nextState = (d == 1 || d == 4 || d == 6) ? 1 : ((d == 7 || d == 8) ? 5 : 2);
        break;
    case 3:
    case 7:
    case 8:
        if (value > 5 && nextValue > 5) {
            cursorState = 11;
        } else {
            cursorState = h == 3 ? 4 : 6;
            nextState = d == 4 ? 1 : ((d == 7 || d == 8) ? 5 : 2);
        }
        break;
    case 4:
        if (d == 2)
            cursorState = nextState = 3;
        break;
    case 6:
        if (d == 2 || d == 5) {
            cursorState = 8;
            nextState = d == 2 ? 3 : 7;
        }
        break;
    case 11:
        if (value > 6 && nextValue > 6) {
            cursorState = 15;
        } else {
            cursorState = 4;
            nextState = 2;
        }
        break;
    case 15:
        if (value > 5 && nextValue > 5)
            cursorState = 3;
        break;
    default:
        break;
    }
    if (cursorState >= 0)
        SetBeamState(e, cursorState);
    if (nextState >= 0 && next)
        SetBeamState(next, nextState);
}

} // namespace mvd
