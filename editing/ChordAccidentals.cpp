#include "ChordAccidentals.h"

#include "BarFormatting.h"
#include "FormatHelpers.h"
#include "ParameterSet.h"
#include "Work.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <vector>

namespace mvd {

using namespace fmt;

namespace {

// Steps above and below the note that the glyph of accidental code 0..10
// covers; code 0 stands for a mirrored head in column 0.
struct TAccidentalExtent {
    int Top;
    int Bottom;
};
constexpr TAccidentalExtent AccidentalExtents[] = {
    { 2, 0 }, { 1, 0 }, { 3, -2 }, { 3, -1 }, { 4, 0 }, { 4, 0 },
    { 3, -1 }, { 4, -1 }, { 3, -1 }, { 1, 0 }, { 1, 0 },
};
constexpr int HighestAccidentalCode = 10;
constexpr int ColumnOffset = -25;

int SlotOf(int step) { return step - TAccidentalColumns::LowestStep; }
bool HasSlot(int step) { return step >= TAccidentalColumns::LowestStep && step <= TAccidentalColumns::HighestStep; }

int AccidentalSpace(int accidental)
{
    return accidental >= 0 && 26 + accidental < 56 ? ParameterSet().SpaceTable(0, 26 + accidental) : 0;
}

void SetDefaultSpaceBefore(TScoreElement* e) { SetSpaceBefore(e, DefaultSpaceBefore(e)); }

bool FormsSecond(TScoreElement* a, TScoreElement* b)
{
    return a != b && IsNote(b) && !GetCueSize(a) && !GetCueSize(b) && SamePos(a, b)
        && GetElementLayer(a) == GetElementLayer(b) && std::abs(GetPitchStep(a) - GetPitchStep(b)) < 2
        && Stem(a) * Stem(b) >= 0;
}

// The notes that may stand a second beside a note: main notes of a layer on
// one step, with stems up (or of length 0) or with stems down (or of length
// 0), sorted by position. Asked for the notes at a note's position, they
// name the first or the last of them in the bar's order.
class TSecondPartners {
public:
    TSecondPartners(const TElementList& elements, int stemSign)
    {
        for (int i = 0; i < elements.Count(); ++i) {
            TScoreElement* e = elements[i];
            if (IsNote(e) && !GetCueSize(e) && Stem(e) * stemSign >= 0)
                m_steps[{ GetElementLayer(e), GetPitchStep(e) }].push_back({ Pos(e), i });
        }
        for (auto& [key, entries] : m_steps)
            std::stable_sort(entries.begin(), entries.end(),
                [](const TEntry& a, const TEntry& b) { return a.Position < b.Position; });
    }

    // The first (or last) such note at the position, on the step in the
    // layer; -1 when there is none.
    int Find(int layer, int step, double position, bool last) const
    {
        const auto bucket = m_steps.find({ layer, step });
        if (bucket == m_steps.end())
            return -1;
        const std::vector<TEntry>& entries = bucket->second;
        auto it = std::lower_bound(entries.begin(), entries.end(), position - PositionTolerance,
            [](const TEntry& e, double x) { return e.Position < x; });
        int found = -1;
        for (; it != entries.end() && it->Position <= position + PositionTolerance; ++it)
            if (SamePos(it->Position, position) && (found < 0 || (last ? it->Index > found : it->Index < found)))
                found = it->Index;
        return found;
    }

private:
    struct TEntry {
        double Position;
        int Index;
    };
    std::map<std::pair<int, int>, std::vector<TEntry>> m_steps;
};

} // namespace

void FormatSecondsControl(TBar* bar)
{
    if (!bar || bar == EmptyBar)
        return;
    const TElementList& elements = bar->Elements;
    const int count = elements.Count();
    std::vector<double> cuePositions;
    for (const TElementPtr& o : elements)
        if (IsNote(o.get()) && GetCueSize(o.get()))
            cuePositions.push_back(Pos(o.get()));
    std::sort(cuePositions.begin(), cuePositions.end());
    for (int i = 0; i < count; ++i) {
        TScoreElement* e = elements[i];
        if (!IsNote(e) || GetCueSize(e))
            continue;
        SetHeadMirrored(e, false);
        const double position = Pos(e);
        // A cue note beside it keeps the space it was given.
        bool cueBeside = false;
        for (auto it = std::lower_bound(cuePositions.begin(), cuePositions.end(), position - PositionTolerance);
             it != cuePositions.end() && *it <= position + PositionTolerance && !cueBeside; ++it)
            cueBeside = SamePos(*it, position);
        if (!cueBeside)
            SetDefaultSpaceBefore(e);
    }
    // Two main notes of a layer a step apart at one position, stems to the
    // same side, form a second; with stems up the upper note goes to the
    // right of the stem, with stems down the lower one to the left. A note
    // looks at the first such partner in the bar's order (stems up) or the
    // last (stems down), and leaves the pair alone when either is turned.
    const TSecondPartners below(elements, -1);
    for (int i = 0; i < count; ++i) {
        TScoreElement* a = elements[i];
        if (!IsNote(a) || Stem(a) >= 0 || GetCueSize(a))
            continue;
        const int j = below.Find(GetElementLayer(a), GetPitchStep(a) - 1, Pos(a), false);
        if (j >= 0 && !IsHeadMirrored(a) && !IsHeadMirrored(elements[j])) {
            SetHeadMirrored(a, true);
            SetDefaultSpaceBefore(a);
        }
    }
    const TSecondPartners above(elements, +1);
    for (int i = count - 1; i >= 0; --i) {
        TScoreElement* a = elements[i];
        if (!IsNote(a) || Stem(a) <= 0 || GetCueSize(a))
            continue;
        const int j = above.Find(GetElementLayer(a), GetPitchStep(a) + 1, Pos(a), true);
        if (j >= 0 && !IsHeadMirrored(a) && !IsHeadMirrored(elements[j])) {
            SetHeadMirrored(a, true);
            SetDefaultSpaceBefore(a);
        }
    }
}

int FreeAccidentalColumn(int step, int accidental, const TAccidentalColumns& table)
{
    if (accidental < 0 || accidental > HighestAccidentalCode)
        return 0;
    const TAccidentalExtent& extent = AccidentalExtents[accidental];
    for (int column = 0; column <= 4; ++column) {
        bool free = true;
        for (int s = step + extent.Bottom; s <= step + extent.Top && free; ++s)
            if (HasSlot(s) && (table.Columns[static_cast<size_t>(SlotOf(s))] >> column & 1))
                free = false;
        if (free)
            return column;
    }
    return 5;
}

void ReserveAccidentalColumn(int column, int step, int accidental, TAccidentalColumns& table)
{
    // Codes beyond the glyph table come only from damaged files: they take
    // no room, as FreeAccidentalColumn gives them column 0.
    if (accidental < 0 || accidental > HighestAccidentalCode || column < 0 || column > 7)
        return;
    const TAccidentalExtent& extent = AccidentalExtents[accidental];
    for (int s = step + extent.Bottom; s <= step + extent.Top; ++s)
        if (HasSlot(s))
            table.Columns[static_cast<size_t>(SlotOf(s))] |= static_cast<uint8_t>(1u << column);
}

void FormatChordAccidentals(TBar* bar)
{
    if (!bar || bar == EmptyBar)
        return;
    const TElementList& elements = bar->Elements;
    const int count = elements.Count();
    TAccidentalColumns table;
    double handled = 0;
    for (int i = 0; i < count; ++i) {
        TScoreElement* p = elements[i];
        if (Pos(p) <= handled)
            continue;
        handled = Pos(p);
        table.Clear();
        int found = 0;
        for (int j = 0; j < count; ++j) {
            TScoreElement* q = elements[j];
            if (!IsNote(q) || !SamePos(q, p))
                continue;
            const int step = GetPitchStep(q);
            // The chord is the main notes at the position; a cue-sized clef
            // change or grace note standing there first takes no part.
            if (GetAccidental(q) != 0 && !GetCueSize(q)) {
                ++found;
                if (HasSlot(step))
                    table.Note[static_cast<size_t>(SlotOf(step))] = j;
            }
            if (Stem(q) > 0 && IsHeadMirrored(q)) {
                ++found;
                ReserveAccidentalColumn(0, step, 0, table);
            }
        }
        if (found > 1) {
            for (int v = TAccidentalColumns::HighestStep; v >= TAccidentalColumns::LowestStep; --v) {
                const int holder = table.Note[static_cast<size_t>(SlotOf(v))];
                if (holder < 0)
                    continue;
                const int column = FreeAccidentalColumn(v, GetAccidental(elements[holder]), table);
                // The same note name in lower octaves shares the column.
                for (int s = v; s >= TAccidentalColumns::LowestStep; s -= 7) {
                    int& slot = table.Note[static_cast<size_t>(SlotOf(s))];
                    if (slot < 0)
                        continue;
                    TScoreElement* m = elements[slot];
                    const int accidental = GetAccidental(m);
                    SetAccidentalOffset(m, ColumnOffset * column);
                    SetSpaceBefore(m, AccidentalSpace(accidental) * (column + 1));
                    ReserveAccidentalColumn(column, s, accidental, table);
                    slot = -1;
                }
            }
        } else if (found == 1) {
            for (int holder : table.Note) {
                if (holder < 0)
                    continue;
                SetHorizontalOffset(elements[holder], 0);
                SetSpaceBefore(elements[holder], AccidentalSpace(GetAccidental(elements[holder])));
            }
        }
    }
}

int NoteheadSideClass(TScoreElement* note)
{
    const bool odd = IsOdd(GetPitchStep(note));
    const bool plain = GetAccidental(note) == 0 && GetNoteHeadType(note) == 0;
    return (plain ? 1 : 3) + (odd ? 0 : 1);
}

void FormatAccordionNoteOrder(TBar* bar, bool always)
{
    if (!bar || bar == EmptyBar)
        return;
    const TElementList& elements = bar->Elements;
    const int count = elements.Count();
    for (const TElementPtr& ptr : elements) {
        TScoreElement* e = ptr.get();
        if (!IsNote(e))
            continue;
        SetHeadMirrored(e, false);
        SetDefaultSpaceBefore(e);
        if (!GetCueSize(e))
            SetHorizontalOffset(e, 0);
    }
    int i = 0;
    while (i < count) {
        TScoreElement* p = elements[i];
        if (!IsNote(p)) {
            ++i;
            continue;
        }
        std::array<int, 5> counts{};
        const int classP = NoteheadSideClass(p);
        bool second = always;
        for (const TElementPtr& ptr : elements) {
            TScoreElement* q = ptr.get();
            if (!IsNote(q) || q == p || !SamePos(q, p) || GetCueSize(q))
                continue;
            const int classQ = NoteheadSideClass(q);
            if (classQ != classP) {
                ++counts[static_cast<size_t>(classQ)];
                ++counts[static_cast<size_t>(classP)];
            }
            if (FormsSecond(p, q))
                second = true;
        }
        if (!second || GetCueSize(p) || counts[1] + counts[2] + counts[3] + counts[4] == 0) {
            ++i;
            continue;
        }
        // The first class present keeps the normal side.
        std::array<int, 5> marks = counts;
        if (counts[1] > 0)
            marks = { 0, 1, -1, -1, -1 };
        else if (counts[2] > 0)
            marks = { 0, 0, 1, -1, -1 };
        else if (counts[3] > 0)
            marks = { 0, 0, 0, 1, -1 };
        int highest = i;
        for (int j = 0; j < count; ++j) {
            TScoreElement* q = elements[j];
            if (!IsNote(q) || !SamePos(q, p) || GetCueSize(q))
                continue;
            highest = std::max(highest, j);
            const int mark = marks[static_cast<size_t>(NoteheadSideClass(q))];
            const bool hasAccidental = GetAccidental(q) != 0;
            if (Stem(q) > 0 && mark < 0) {
                SetHeadMirrored(q, true);
                SetDefaultSpaceBefore(q);
                if (hasAccidental)
                    SetAccidentalOffset(q, ColumnOffset);
            } else if (Stem(q) <= 0 && mark >= 1) {
                SetHeadMirrored(q, true);
                SetDefaultSpaceBefore(q);
                SetAccidentalOffset(q, -ColumnOffset);
            } else if (hasAccidental) {
                SetAccidentalOffset(q, 0);
            }
        }
        i = highest + 1;
    }
    // Unisons of different classes: the larger class goes to the other side.
    for (const TElementPtr& pp : elements) {
        TScoreElement* p = pp.get();
        if (!IsNote(p) || GetCueSize(p))
            continue;
        for (const TElementPtr& qq : elements) {
            TScoreElement* q = qq.get();
            if (q == p || !IsNote(q) || GetCueSize(q) || !SamePos(p, q) || GetElementLayer(p) != GetElementLayer(q)
                || GetPitchStep(p) != GetPitchStep(q) || IsHeadMirrored(p) != IsHeadMirrored(q))
                continue;
            const int classP = NoteheadSideClass(p);
            const int classQ = NoteheadSideClass(q);
            if (classP == classQ)
                continue;
            SetHeadMirrored(classP > classQ ? p : q, true);
            SetHeadMirrored(classP > classQ ? q : p, false);
            SetDefaultSpaceBefore(p);
            SetDefaultSpaceBefore(q);
        }
    }
}

} // namespace mvd
