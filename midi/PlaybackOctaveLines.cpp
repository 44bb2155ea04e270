/*
 * Follows octave lines bar by bar for one voice. Follow rebuilds the bar's list from the lines
 * left open by the previous bar plus the starts and ends found in this bar, and keeps those still
 * open for the next call. When asked, it sums for each note element the semitones of every line
 * covering its position. Calls must come in bar order, because m_open carries state from one bar
 * to the next.
 */
#include "PlaybackOctaveLines.h"

#include "Bar.h"
#include "ScoreElement.h"

#include <algorithm>
#include <limits>

namespace mvd {

namespace {

// Tolerance in position units for a note or end standing at a line's start or end.
constexpr double Near = 0.05;
// As From, an infinite value marks a line carried in from before the bar; as To, a line not yet
// ended.
constexpr double Open = std::numeric_limits<double>::infinity();

} // namespace

int OctaveLineSemitones(int sign)
{
    switch (sign) {
    case 2: return 12;
    case 3: return -12;
    case 4: case 6: return 24;
    case 5: case 7: return -24;
    default: return 0;
    }
}

bool TOctaveLines::Follow(const TBar* bar, std::vector<int>* shifts)
{
    // The lines open at the bar's start cover it from its beginning.
    m_lines.clear();
    for (TLine line : m_open) {
        line.From = -Open;
        m_lines.push_back(line);
    }
    const int count = bar->Elements.Count();
    bool lines = !m_lines.empty();
    // With no carried line and no start or end element, the bar has no lines and m_open stays as
    // it is.
    for (int i = 0; i < count && !lines; ++i) {
        const int kind = GetElementKind(bar->Elements[i]);
        lines = kind == KindLineStart || kind == KindLineEnd;
    }
    if (!lines)
        return false;
    // Starts and ends in the order of their places; an end closes the
    // latest open line of its layer and span number.
    std::vector<int> marks;
    for (int i = 0; i < count; ++i) {
        TScoreElement* e = bar->Elements[i];
        const int kind = GetElementKind(e);
        // Only starts whose sign yields a shift are kept; every end is kept, since it may close
        // any kept line.
        if ((kind == KindLineStart && OctaveLineSemitones(GetElementByte(e, 7)) != 0) || kind == KindLineEnd)
            marks.push_back(i);
    }
    // The stable sort keeps element order among equal positions, so a start and end at one place
    // are taken in stored order.
    std::stable_sort(marks.begin(), marks.end(), [bar](int a, int b) {
        return GetElementPosition(bar->Elements[a]) < GetElementPosition(bar->Elements[b]);
    });
    for (int i : marks) {
        TScoreElement* e = bar->Elements[i];
        const double at = GetElementPosition(e);
        const int layer = GetElementLayer(e);
        const int span = GetElementByte(e, 11);
        if (GetElementKind(e) == KindLineStart) {
            m_lines.push_back({ layer, span, OctaveLineSemitones(GetElementByte(e, 7)), at, Open });
            continue;
        }
        for (auto it = m_lines.rbegin(); it != m_lines.rend(); ++it)
            if (it->To == Open && it->Layer == layer && it->Span == span && it->From <= at + Near) {
                it->To = at;
                break;
            }
    }
    m_open.clear();
    for (const TLine& line : m_lines)
        if (line.To == Open)
            m_open.push_back(line);
    // Pass stops here, once m_open is updated.
    if (!shifts)
        return false;
    shifts->assign(static_cast<size_t>(count), 0);
    bool any = false;
    for (int i = 0; i < count; ++i) {
        TScoreElement* e = bar->Elements[i];
        const int kind = GetElementKind(e);
        if (kind < KindFirstNote || kind > KindLastNote)
            continue;
        const double at = GetElementPosition(e);
        int semitones = 0;
        // Lines add up: a note under an 8va and a 15ma line together gets 36.
        for (const TLine& line : m_lines)
            if (line.From - Near <= at && at <= line.To + Near)
                semitones += line.Semitones;
        (*shifts)[static_cast<size_t>(i)] = semitones;
        any = any || semitones != 0;
    }
    return any;
}

} // namespace mvd
