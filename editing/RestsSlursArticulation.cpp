#include "RestsSlursArticulation.h"

#include "Delphi.h"
#include "FormatHelpers.h"
#include "ParameterSet.h"
#include "ProcessState.h"
#include "Work.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <unordered_map>
#include <vector>

namespace mvd {

using namespace fmt;

namespace {

bool IsSlur(int kind) { return kind == KindSlurStart || kind == KindSlurEnd; }
bool IsMark(int kind) { return kind == KindStaccato || kind == KindAccent || kind == KindPortato; }
int SignOf(double v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }
// The sign a side takes; an extent of 0 counts as positive.
double SideSign(double v) { return v < 0 ? -1.0 : 1.0; }

// The note or rest a symbol belongs to: at its position, on its anchor
// step; the last such element wins, or the first when `first` is set.
TScoreElement* OwnerOf(TBar* bar, TScoreElement* symbol, bool notesAndRestsOnly, bool first)
{
    const double anchor = GetSymbolVerticalPosition(symbol, -1);
    TScoreElement* found = nullptr;
    for (const TElementPtr& ptr : bar->Elements) {
        TScoreElement* e = ptr.get();
        if (e == symbol || !SamePos(e, symbol))
            continue;
        const int kind = GetElementKind(e);
        if (notesAndRestsOnly ? !IsRestOrNoteKind(kind) : kind >= KindLastNote)
            continue;
        if (GetPitchStep(e) != anchor)
            continue;
        found = e;
        if (first)
            break;
    }
    return found;
}

// The last note or rest OwnerOf(bar, symbol, true, false) finds, for a pass
// that asks for many symbols of one bar: the notes and rests sorted by step
// and position, so that a symbol looks only at those on its anchor step
// near its own position, however large a chord stands there.
class TRestsAndNotesByPosition {
public:
    explicit TRestsAndNotesByPosition(TBar* bar)
    {
        for (int i = 0; i < bar->Elements.Count(); ++i) {
            TScoreElement* e = bar->Elements[i];
            if (IsRestOrNoteKind(GetElementKind(e)))
                m_entries.push_back({ GetPitchStep(e), Pos(e), i, e });
        }
        std::stable_sort(m_entries.begin(), m_entries.end(), [](const TEntry& a, const TEntry& b) {
            return a.Step != b.Step ? a.Step < b.Step : a.Position < b.Position;
        });
    }

    TScoreElement* LastOwner(TScoreElement* symbol) const
    {
        const double at = Pos(symbol);
        const double anchor = GetSymbolVerticalPosition(symbol, -1);
        const int step = static_cast<int>(anchor);
        if (step != anchor)
            return nullptr; // between the steps: no head stands there
        auto it = std::lower_bound(m_entries.begin(), m_entries.end(), at - PositionTolerance,
            [step](const TEntry& e, double x) { return e.Step != step ? e.Step < step : e.Position < x; });
        const TEntry* found = nullptr;
        for (; it != m_entries.end() && it->Step == step && it->Position <= at + PositionTolerance; ++it)
            if (SamePos(it->Position, at) && (!found || it->Index > found->Index))
                found = &*it;
        return found ? found->Element : nullptr;
    }

private:
    struct TEntry {
        int Step;
        double Position;
        int Index;
        TScoreElement* Element;
    };
    std::vector<TEntry> m_entries;
};

// A mark of a chord stands at the head end of the chord, outside it: over
// the highest head when the stem points down, under the lowest when it
// points up. The chord's stem is the longest one among its notes (the note
// at the stem end carries it).
struct THeadEnd {
    TScoreElement* Note;
    double Stem;
};

THeadEnd ChordHeadEnd(TBar* bar, TScoreElement* owner)
{
    if (!IsNote(owner))
        return { owner, Stem(owner) };
    TScoreElement* highest = owner;
    TScoreElement* lowest = owner;
    double stem = Stem(owner);
    for (const TElementPtr& ptr : bar->Elements) {
        TScoreElement* e = ptr.get();
        if (e == owner || !IsNote(e) || !SamePos(e, owner) || GetElementLayer(e) != GetElementLayer(owner)
            || GetCueSize(e) != GetCueSize(owner) || GetStaffShift(e) != GetStaffShift(owner))
            continue;
        if (std::fabs(Stem(e)) > std::fabs(stem))
            stem = Stem(e);
        if (GetPitchStep(e) > GetPitchStep(highest))
            highest = e;
        if (GetPitchStep(e) < GetPitchStep(lowest))
            lowest = e;
    }
    return { stem >= 0 ? highest : lowest, stem };
}

bool OnStaffLine(double step, double tolerance)
{
    for (int line = 16; line <= 24; line += 2)
        if (std::fabs(step - line) < tolerance)
            return true;
    return false;
}

} // namespace

void FormatRestHeights(TBar* bar, int index, int height)
{
    if (!bar || bar == EmptyBar)
        return;
    const TParameterSet& p = ParameterSet();
    const int count = bar->Elements.Count();
    const int first = index < 0 ? 0 : index;
    const int last = index < 0 ? count - 1 : std::min(index, count - 1);
    for (int i = first; i <= last; ++i) {
        TScoreElement* rest = bar->Elements[i];
        if (!IsRest(rest))
            continue;
        const double start = Pos(rest);
        const double end = EndPos(rest);
        int sounding = 0;
        for (const TElementPtr& ptr : bar->Elements) {
            TScoreElement* e = ptr.get();
            if (e != rest && (!IsRestOrNote(e) || IsInvisible(e)))
                continue;
            const double pe = Pos(e);
            const double ee = EndPos(e);
            if ((start <= pe && pe <= end) || (start <= ee && ee <= end))
                sounding = std::max(sounding, std::min(GetElementLayer(e), 3));
        }
        if (height != 0) {
            SetStemLength(rest, height);
            continue;
        }
        // The table has columns for layers 0 to 5 only; rests of higher
        // layers keep their place.
        const int layer = GetElementLayer(rest);
        if (layer > 5)
            continue;
        const int b = p.RestHeights(sounding, layer);
        SetStemLength(rest, (b & 0x7F) - 20);
        SetNoteHeadType(rest, (b & 0x80) ? 0 : 1);
    }
}

namespace {

// The start of a slur end: the first slur sign of its layer, pairing and
// span number before it, in its bar or up to a few bars back; nullptr when
// that is an end or there is none. Built once for a pass over the ends of
// a bar: the bar's slur signs by pairing and span number, starts and ends
// apart, so that an end looks only at those that can pair with it, and the
// bars back walked once per pairing. Valid while no slur sign changes its
// kind, layer, pairing, span number or position.
class TSlurStarts {
public:
    explicit TSlurStarts(TBar* bar)
        : m_bar(bar)
        , m_endSlot(static_cast<size_t>(bar->Elements.Count()), -1)
    {
        for (int i = 0; i < bar->Elements.Count(); ++i) {
            TScoreElement* x = bar->Elements[i];
            const int kind = GetElementKind(x);
            if (!IsSlur(kind))
                continue;
            TPairing& pairing = m_pairings[Key(x)];
            if (kind == KindSlurEnd)
                m_endSlot[static_cast<size_t>(i)] = static_cast<int>(pairing.Ends.size());
            (kind == KindSlurStart ? pairing.Starts : pairing.Ends).push_back({ i, Pos(x), 0, -1 });
        }
        for (auto& [key, pairing] : m_pairings) {
            TakeEarliest(pairing.Starts);
            TakeEarliest(pairing.Ends);
            // The nearest end before each end that is not later than it.
            std::vector<int> open;
            for (int k = 0; k < static_cast<int>(pairing.Ends.size()); ++k) {
                TSign& sign = pairing.Ends[static_cast<size_t>(k)];
                while (!open.empty() && pairing.Ends[static_cast<size_t>(open.back())].Position > sign.Position)
                    open.pop_back();
                sign.NotLaterBefore = open.empty() ? -1 : open.back();
                open.push_back(k);
            }
        }
    }

    TScoreElement* StartOf(int endIndex)
    {
        TScoreElement* end = m_bar->Elements[endIndex];
        TPairing& pairing = m_pairings[Key(end)];
        const int slot = m_endSlot[static_cast<size_t>(endIndex)];
        const double at = pairing.Ends[static_cast<size_t>(slot)].Position;
        // Walking back from the bar's last sign, the first end not later
        // than this one and the first start clearly before it: whichever
        // comes first decides.
        const auto lastEnd = std::partition_point(pairing.Ends.begin(), pairing.Ends.end(),
                                 [&](const TSign& s) { return s.Earliest <= at; })
            - 1;
        int endFound = -1;
        if (lastEnd - pairing.Ends.begin() > slot)
            endFound = lastEnd->Index;
        else if (const int before = pairing.Ends[static_cast<size_t>(slot)].NotLaterBefore; before >= 0)
            endFound = pairing.Ends[static_cast<size_t>(before)].Index;
        const auto lastStart = std::partition_point(pairing.Starts.begin(), pairing.Starts.end(),
            [&](const TSign& s) { return !(s.Earliest > at) && !SamePos(s.Earliest, at); });
        const int startFound = lastStart == pairing.Starts.begin() ? -1 : (lastStart - 1)->Index;
        if (startFound < 0 && endFound < 0)
            return StartInBarsBack(pairing, end);
        return startFound > endFound ? m_bar->Elements[startFound] : nullptr;
    }

private:
    struct TSign {
        int Index;
        double Position;
        // The earliest position among this sign and the ones after it: the
        // last sign not later than a position is the last whose earliest is.
        double Earliest;
        int NotLaterBefore;
    };
    struct TPairing {
        std::vector<TSign> Starts;
        std::vector<TSign> Ends;
        bool Walked = false;
        TScoreElement* BarsBack = nullptr;
    };

    static int Key(TScoreElement* x)
    {
        return (GetElementLayer(x) * 8 + SlurPairingBits(x)) * 256 + GetElementByte(x, 11);
    }

    static void TakeEarliest(std::vector<TSign>& signs)
    {
        for (size_t k = signs.size(); k-- > 0;)
            signs[k].Earliest = k + 1 < signs.size() ? std::min(signs[k].Position, signs[k + 1].Earliest) : signs[k].Position;
    }

    TScoreElement* StartInBarsBack(TPairing& pairing, TScoreElement* end)
    {
        if (pairing.Walked)
            return pairing.BarsBack;
        pairing.Walked = true;
        constexpr int BarsBack = 16;
        const int key = Key(end);
        TVoice* voice = VoiceOfBar(m_bar);
        for (int back = 1; back <= BarsBack && voice && m_bar->BarIndex - back >= 0; ++back) {
            const TBar* in = voice->Bars[m_bar->BarIndex - back];
            for (int i = in->Elements.Count() - 1; i >= 0; --i) {
                TScoreElement* x = in->Elements[i];
                const int kind = GetElementKind(x);
                if (!IsSlur(kind) || Key(x) != key)
                    continue;
                if (kind == KindSlurStart)
                    pairing.BarsBack = x;
                return pairing.BarsBack;
            }
        }
        return nullptr;
    }

    TBar* m_bar;
    std::unordered_map<int, TPairing> m_pairings;
    std::vector<int> m_endSlot;
};

// A slur's end bows to the side its start took, so that no slur turns over
// between its ends.
void FollowSlurStartSides(TBar* bar)
{
    TSlurStarts starts(bar);
    for (int i = 0; i < bar->Elements.Count(); ++i) {
        TScoreElement* end = bar->Elements[i];
        if (GetElementKind(end) != KindSlurEnd || IsSlurLocked(end))
            continue;
        TScoreElement* start = starts.StartOf(i);
        if (!start)
            continue;
        const double side = SideSign(GetSymbolExtent(start));
        SetSymbolExtent(end, side * std::fabs(GetSymbolExtent(end)));
        const int shape = std::abs(GetSymbolWordB(end));
        SetSymbolWordB(end, side < 0 ? -shape : shape);
    }
}

} // namespace

void FormatSlurSides(TBar* bar)
{
    if (!bar || bar == EmptyBar)
        return;
    unsigned layers = 0;
    for (const TElementPtr& ptr : bar->Elements)
        if (IsRestOrNote(ptr.get()))
            layers |= 1u << GetElementLayer(ptr.get());
    const TRestsAndNotesByPosition owners(bar);
    for (const TElementPtr& ptr : bar->Elements) {
        TScoreElement* s = ptr.get();
        if (!IsSlur(GetElementKind(s)) || IsSlurLocked(s))
            continue;
        TScoreElement* owner = owners.LastOwner(s);
        if (!owner)
            continue;
        const double stem = Stem(owner);
        if (layers == 1) {
            SetSymbolExtent(s, stem > 0 ? -2 : 2);
            const int shape = std::abs(GetSymbolWordB(s));
            SetSymbolWordB(s, stem >= 0 ? -shape : shape);
        } else {
            // Several voices: each slur on its stems' side, so that the upper
            // voice's slurs stand above and the lower voice's below and
            // neither crosses the other voice. The curve bows to that side.
            const double extent = std::fabs(GetSymbolExtent(s));
            SetSymbolExtent(s, stem >= 0 ? extent : -extent);
            const int shape = std::abs(GetSymbolWordB(s));
            SetSymbolWordB(s, stem >= 0 ? shape : -shape);
        }
    }
    FollowSlurStartSides(bar);
}

void FormatSlurShape(TBar* bar)
{
    if (!bar || bar == EmptyBar)
        return;
    const int layout = Cursor.CurrentLayout;
    TBarSlurs slurs(bar);
    for (int i = 0; i < bar->Elements.Count(); ++i) {
        TScoreElement* s = bar->Elements[i];
        const int kind = GetElementKind(s);
        if (kind == KindSlurStart) {
            const TSlurEnd end = slurs.ShapeEnd(i);
            if (end.Element && !IsSlurLocked(end.Element)) {
                SetSymbolExtent(end.Element, GetSymbolExtent(s));
                SetSymbolWordA(end.Element, GetSymbolWordA(s));
                SetSymbolWordB(end.Element, GetSymbolWordB(s));
            }
        }
        if (!IsSlur(kind) || IsSlurLocked(s))
            continue;
        const double anchor = GetSymbolVerticalPosition(s, layout);
        const double extent = GetSymbolExtent(s);
        const int64_t v = ((Round(anchor) + Round(extent)) % 256 + 256) % 256;
        if (v >= 16 && v <= 24 && v % 2 == 0)
            SetSymbolVerticalPosition(s, static_cast<double>(Round(anchor)) + 0.5 * SideSign(extent));
    }
}

void FormatArticulationDistance(int kind, TBar* bar)
{
    if (!bar || bar == EmptyBar || !IsMark(kind))
        return;
    const auto distance = static_cast<int8_t>(ParameterSet().SymbolDefaultByte(kind, 1));
    for (const TElementPtr& ptr : bar->Elements) {
        TScoreElement* s = ptr.get();
        if (GetElementKind(s) == kind && OwnerOf(bar, s, false, true))
            SetSymbolExtent(s, distance);
    }
}

void FormatArticulationCollision(TBar* bar, int index)
{
    if (!bar || bar == EmptyBar)
        return;
    const int count = bar->Elements.Count();
    const int first = index > 0 ? index - 1 : 0;
    const int last = index > 0 ? std::min(index, count - 1) : count - 1;
    for (int i = first; i <= last; ++i) {
        TScoreElement* s = bar->Elements[i];
        const int kind = GetElementKind(s);
        if (!IsMark(kind))
            continue;
        if (TScoreElement* owner = OwnerOf(bar, s, false, false)) {
            // Never between the heads of a chord, where a dot vanishes.
            const THeadEnd end = ChordHeadEnd(bar, owner);
            if (end.Note != owner)
                SetSymbolVerticalPosition(s, GetPitchStep(end.Note));
            const double stem = end.Stem;
            const double before = GetSymbolExtent(s);
            const double magnitude = std::fabs(before);
            SetSymbolExtent(s, stem >= 0 ? -magnitude : magnitude);
            // The glyph's orientation follows the side, so it flips only
            // when the mark actually changed side (the marcato's two forms
            // as the staccato's and the stroke's).
            const int variant = GetElementByte(s, 6);
            if (SignOf(before) * SignOf(GetSymbolExtent(s)) < 0 && (variant == 1 || variant == 2))
                SetElementByte(s, 6, static_cast<uint8_t>(3 - variant));
        }
        const double extent = GetSymbolExtent(s);
        if (OnStaffLine(GetSymbolVerticalPosition(s, -1) - extent, 0.3)) {
            const double magnitude = std::fabs(extent);
            SetSymbolExtent(s, SideSign(extent) * (magnitude > 2 ? magnitude - 0.8 : magnitude + 0.8));
        }
    }
}

void SeparateSlurFromArticulation(TBar* bar)
{
    if (!bar || bar == EmptyBar)
        return;
    const int layout = Cursor.CurrentLayout;
    // First element of the kinds accepted at s's position and anchor.
    auto partner = [&](TScoreElement* s, auto accept) -> TScoreElement* {
        const double anchor = GetSymbolVerticalPosition(s, layout);
        for (const TElementPtr& ptr : bar->Elements) {
            TScoreElement* y = ptr.get();
            if (y != s && accept(y) && SamePos(y, s) && GetSymbolVerticalPosition(y, layout) == anchor)
                return y;
        }
        return nullptr;
    };
    for (const TElementPtr& ptr : bar->Elements) {
        TScoreElement* s = ptr.get();
        const int kind = GetElementKind(s);
        if (kind == KindStaccato) {
            // The dot leaves the stroke first, so that the slur is then set
            // clear of the dot's final place and stays there on later runs.
            const double extent = GetSymbolExtent(s);
            if (partner(s, [&](TScoreElement* y) {
                    return GetElementKind(y) == KindPortato && GetSymbolExtent(y) == extent;
                }))
                SetSymbolExtent(s, SideSign(extent) * (std::fabs(extent) + 1));
        }
        if (kind == KindStaccato || kind == KindPortato) {
            const double extent = GetSymbolExtent(s);
            TScoreElement* slur = partner(s, [&](TScoreElement* y) {
                const double e = GetSymbolExtent(y);
                return IsSlur(GetElementKind(y)) && !IsSlurLocked(y) && SignOf(e) == SignOf(extent)
                    && std::fabs(e - extent) < 1;
            });
            if (slur)
                SetSymbolExtent(slur, SignOf(GetSymbolExtent(slur)) * (std::fabs(extent) + 1));
        }
        if (kind == KindAccent) {
            // An accent level with or beyond a slur on its side goes inside
            // the slur, one step nearer the note, and never past the note.
            const double extent = GetSymbolExtent(s);
            TScoreElement* slur = partner(s, [&](TScoreElement* y) {
                const double e = GetSymbolExtent(y);
                return IsSlur(GetElementKind(y)) && SignOf(e) != 0 && SignOf(e) == SignOf(extent)
                    && std::fabs(extent) >= std::fabs(e) && std::fabs(e - extent) < 2;
            });
            if (slur)
                SetSymbolExtent(s, SignOf(extent) * std::max(std::fabs(GetSymbolExtent(slur)) - 1, 0.0));
        }
    }
}

} // namespace mvd
