#include "StemsAndBeams.h"

#include "Delphi.h"
#include "FormatHelpers.h"
#include "FormatSet.h"
#include "ParameterSet.h"
#include "Work.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace mvd {

using namespace fmt;

namespace {

bool OpensGroup(int state) { return state == 2 || state == 5 || state == 13; }
bool ClosesGroup(int state) { return state == 4 || state == 6 || state == 14; }
bool IsInnerState(int state) { return state == 3 || (state >= 7 && state <= 16); }

// Positions and last units of a bar's elements, read once per call: the
// steps compare every element with every other, and no step here moves one.
// The last units hold only while no beam state changes (an abbreviation
// lasts half as long inside a beam).
// A whole rest alone in its layer at the bar's start stands for the whole
// bar, however long the bar is.
bool IsWholeBarRest(const TBar* bar, int i)
{
    TScoreElement* rest = bar->Elements[i];
    if (GetElementKind(rest) != KindRest || GetNoteValue(rest) != 2 || IsDotted(rest) || !SamePos(Pos(rest), 1.0))
        return false;
    for (int k = 0; k < bar->Elements.Count(); ++k) {
        TScoreElement* e = bar->Elements[k];
        if (k != i && IsRestOrNote(e) && GetElementLayer(e) == GetElementLayer(rest))
            return false;
    }
    return true;
}

// The last unit an element sounds in; a whole-bar rest holds to the bar's end.
double LastUnit(const TBar* bar, int i, double start)
{
    const double last = start + GetElementDuration(bar->Elements[i]) - 1;
    if (last < bar->Header.NominalLength - 1 && IsWholeBarRest(bar, i))
        return bar->Header.NominalLength - 1;
    return last;
}

struct TTimes {
    std::vector<double> Start;
    std::vector<double> End;
    explicit TTimes(const TBar* bar)
        : m_bar(bar)
    {
        const int count = bar->Elements.Count();
        Start.resize(static_cast<size_t>(count));
        End.resize(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            Start[static_cast<size_t>(i)] = fmt::Pos(bar->Elements[i]);
            End[static_cast<size_t>(i)] = LastUnit(bar, i, Start[static_cast<size_t>(i)]);
        }
    }
    double Pos(int i) const { return Start[static_cast<size_t>(i)]; }
    double EndOf(int i) const { return End[static_cast<size_t>(i)]; }

    // The elements at the position (SamePos), in bar order: found from the
    // elements by position, and kept for the position, as every note of a
    // chord asks for its chord.
    const std::vector<int>& At(double position) const
    {
        const auto [kept, made] = m_at.try_emplace(position);
        if (!made)
            return kept->second;
        if (m_byPosition.empty() && !Start.empty()) {
            for (size_t i = 0; i < Start.size(); ++i)
                m_byPosition.emplace_back(Start[i], static_cast<int>(i));
            std::sort(m_byPosition.begin(), m_byPosition.end());
        }
        // Twice the tolerance: rounding leaves out nothing SamePos takes.
        for (auto it = std::lower_bound(m_byPosition.begin(), m_byPosition.end(),
                 std::make_pair(position - 2 * PositionTolerance, std::numeric_limits<int>::min()));
             it != m_byPosition.end() && it->first <= position + 2 * PositionTolerance; ++it)
            if (SamePos(it->first, position))
                kept->second.push_back(it->second);
        std::sort(kept->second.begin(), kept->second.end());
        return kept->second;
    }

    // Whether an element of the bar is an abbreviation, whose length then
    // follows its beam state.
    bool HasAbbreviations() const
    {
        if (!m_abbreviations) {
            m_abbreviations = false;
            for (int k = 0; k < m_bar->Elements.Count() && !*m_abbreviations; ++k)
                m_abbreviations = GetAbbreviation(m_bar->Elements[k]);
        }
        return *m_abbreviations;
    }

    // The layers 0 to 3 with a visible full-size note or rest sounding at
    // the position, as a mask: by the last units read when the times were,
    // which hold while no abbreviation's beam state changes.
    unsigned SoundingAt(double position) const
    {
        if (!m_sounding) {
            m_sounding.emplace();
            for (int k = 0; k < m_bar->Elements.Count(); ++k) {
                TScoreElement* e = m_bar->Elements[k];
                if (IsRestOrNote(e) && !IsInvisible(e) && !GetCueSize(e) && GetElementLayer(e) <= 3)
                    (*m_sounding)[static_cast<size_t>(GetElementLayer(e))].push_back({ Pos(k), EndOf(k) });
            }
            // By start, each with the latest end up to it.
            for (std::vector<std::pair<double, double>>& spans : *m_sounding) {
                std::sort(spans.begin(), spans.end(),
                    [](const auto& a, const auto& b) { return a.first < b.first; });
                for (size_t i = 1; i < spans.size(); ++i)
                    spans[i].second = std::max(spans[i].second, spans[i - 1].second);
            }
        }
        unsigned mask = 0;
        for (size_t layer = 0; layer < m_sounding->size(); ++layer) {
            const std::vector<std::pair<double, double>>& spans = (*m_sounding)[layer];
            const auto after = std::upper_bound(spans.begin(), spans.end(), position,
                [](double at, const std::pair<double, double>& s) { return at < s.first; });
            if (after != spans.begin() && position <= std::prev(after)->second)
                mask |= 1u << layer;
        }
        return mask;
    }

private:
    const TBar* m_bar;
    mutable std::vector<std::pair<double, int>> m_byPosition;
    mutable std::map<double, std::vector<int>> m_at;
    mutable std::optional<std::array<std::vector<std::pair<double, double>>, 4>> m_sounding;
    mutable std::optional<bool> m_abbreviations;
};

// The chords a pass over a bar has set the stems of, so that the pass sets
// each chord once and not once for each of its notes. It holds only where
// chords are clear-cut: the elements at a position lie closer together than
// the position tolerance and farther from all others, so every note of a
// chord finds the same chord. A chord is remembered with the direction it
// was set in only where setting it again from another of its notes would
// change nothing (see StemTarget); setting it in another way forgets it.
class TChordsSet {
public:
    TChordsSet(const TBar* bar, const TTimes& times)
        : m_clearCut(static_cast<size_t>(bar->Elements.Count()), 0)
        , m_direction(static_cast<size_t>(bar->Elements.Count()), None)
    {
        const int count = bar->Elements.Count();
        std::vector<int> order(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            order[static_cast<size_t>(i)] = i;
        std::sort(order.begin(), order.end(), [&](int a, int b) { return times.Pos(a) < times.Pos(b); });
        for (size_t first = 0; first < order.size();) {
            size_t last = first;
            while (last + 1 < order.size() && SamePos(times.Pos(order[last]), times.Pos(order[last + 1])))
                ++last;
            const bool clearCut = SamePos(times.Pos(order[first]), times.Pos(order[last]));
            for (size_t k = first; k <= last; ++k)
                m_clearCut[static_cast<size_t>(order[k])] = clearCut;
            first = last + 1;
        }
        for (int i = 0; i < count; ++i)
            m_abbreviations = m_abbreviations || GetAbbreviation(bar->Elements[i]);
    }

    bool IsSet(int i, int direction) const { return m_direction[static_cast<size_t>(i)] == direction; }
    bool ClearCut(int i) const { return m_clearCut[static_cast<size_t>(i)]; }
    // Lengths of abbreviations follow their beam state, so where there are
    // any, the layers sounding at a position may change as stems are set.
    bool HasAbbreviations() const { return m_abbreviations; }
    void Mark(int i, int direction) { m_direction[static_cast<size_t>(i)] = direction; }
    static constexpr int None = -100;

private:
    std::vector<char> m_clearCut;
    std::vector<int> m_direction;
    bool m_abbreviations = false;
};

bool LayerFiltered(const TFormatSet& set, const TScoreElement* e)
{
    return !set.UpperLayers() && GetElementLayer(e) >= 4;
}

// The slur starts a pass over a bar has turned, each carrying its end along
// once. Both are made on the first turn: a pass that turns no slur, as most
// of the many passes over a bar of beam groups, costs nothing here.
struct TTurnedSlurs {
    bool TurnFirstTime(TBar* bar, int k)
    {
        if (Turned.empty())
            Turned.resize(static_cast<size_t>(bar->Elements.Count()), 0);
        if (Turned[static_cast<size_t>(k)])
            return false;
        Turned[static_cast<size_t>(k)] = 1;
        return true;
    }
    TSlurEnd EndOf(TBar* bar, int k)
    {
        if (!Slurs)
            Slurs.emplace(bar);
        return Slurs->TurnOverEnd(k);
    }
    std::vector<char> Turned;
    std::optional<TBarSlurs> Slurs;
};

// The symbols of a bar in the order of their positions, so that the marks
// of a note are found without walking the bar for every note whose stem
// turns. Made on the first turn and kept for the bar: setting stems moves,
// adds and removes no element.
class TBarMarks {
public:
    explicit TBarMarks(const TBar* bar)
        : m_bar(bar)
    {
    }
    // The indices of the symbols at the position, in the bar's order; kept
    // for the position, as every note of a chord whose stem turns asks.
    const std::vector<int>& At(double position)
    {
        if (!m_built) {
            m_built = true;
            for (int k = 0; k < m_bar->Elements.Count(); ++k)
                if (GetElementKind(m_bar->Elements[k]) >= KindFirstSymbol)
                    m_byPosition.push_back({ Pos(m_bar->Elements[k]), k });
            std::sort(m_byPosition.begin(), m_byPosition.end());
        }
        const auto [found, made] = m_found.try_emplace(position);
        if (!made)
            return found->second;
        auto it = std::lower_bound(m_byPosition.begin(), m_byPosition.end(),
            std::pair<double, int>(position - PositionTolerance, std::numeric_limits<int>::min()));
        for (; it != m_byPosition.end() && it->first < position + PositionTolerance; ++it)
            if (SamePos(it->first, position))
                found->second.push_back(it->second);
        std::sort(found->second.begin(), found->second.end());
        return found->second;
    }

private:
    const TBar* m_bar;
    bool m_built = false;
    std::vector<std::pair<double, int>> m_byPosition;
    std::map<double, std::vector<int>> m_found;
};

// Marks attached to a note on its own turn to the other side with its stem.
// A slur start carries its end along, once per pass; a locked slur keeps
// its side (both ends of it: one turned alone would bow both ways).
void TurnMarksOfNote(TBar* bar, TScoreElement* note, TTurnedSlurs& turnedSlurs, TBarMarks& marks)
{
    const int step = GetPitchStep(note);
    const int layer = GetElementLayer(note);
    for (const int k : marks.At(Pos(note))) {
        TScoreElement* y = bar->Elements[k];
        const int kind = GetElementKind(y);
        if (GetElementLayer(y) != layer || GetSymbolVerticalPosition(y, -1) != step)
            continue;
        const double extent = GetSymbolExtent(y);
        switch (kind) {
        case KindBracketStart:
        case KindBracketEnd:
        case KindStaccato:
        case KindAccent:
        case KindPortato:
            // Only marks standing close to the head (at most one step out)
            // change side; farther ones were placed on purpose.
            if (extent > 0 && extent <= 1)
                SetSymbolExtent(y, -extent);
            break;
        case KindSlurStart: {
            if (IsSlurLocked(y) || !turnedSlurs.TurnFirstTime(bar, k))
                break;
            SetSymbolExtent(y, -extent);
            SetSymbolWordB(y, -GetSymbolWordB(y));
            const TSlurEnd end = turnedSlurs.EndOf(bar, k);
            if (end.Element && !IsSlurLocked(end.Element))
                SetSymbolExtent(end.Element, -GetSymbolExtent(end.Element));
            break;
        }
        case KindSlurEnd:
            if (!IsSlurLocked(y))
                SetSymbolExtent(y, -extent);
            break;
        default:
            break;
        }
    }
}

// The entry of the stem tables a layer's stems follow: that of the highest
// layer sounding, or, where no other of the ordinary layers sounds, that of
// a single voice.
struct TStemRule {
    int Sounding = 0;
    int Layer = 0;
};

TStemRule StemRule(int sounding, int layer, bool otherLayerSounds)
{
    return otherLayerSounds || layer > 3 ? TStemRule { sounding, layer } : TStemRule { 0, 0 };
}

void StemTarget(TBar* bar, const TTimes& times, int i, int direction, bool noBeams, int index,
                TTurnedSlurs& turnedSlurs, TBarMarks& marks, TChordsSet* chords)
{
    if (chords && chords->IsSet(i, direction))
        return;
    const bool abbreviations = chords ? chords->HasAbbreviations() : times.HasAbbreviations();
    const TParameterSet& p = ParameterSet();
    const TElementList& elements = bar->Elements;
    const int count = elements.Count();
    TScoreElement* t = elements[i];
    const int layer = GetElementLayer(t);
    const double position = times.Pos(i);
    const bool cue = GetCueSize(t);
    const int s0 = StemSign(Stem(t));
    int beam = GetBeamState(t);
    int d = direction;

    // A chord is the notes of one size: grace notes at a main note's
    // position form their own chord and beam among themselves, and never
    // take the main note's beam or stem.
    int hi = GetPitchStep(t);
    int lo = hi;
    int firstState = 0;
    const std::vector<int>& atPosition = times.At(position);
    for (const int k : atPosition) {
        TScoreElement* e = elements[k];
        if (!IsNote(e) || IsInvisible(e) || GetCueSize(e) != cue || GetElementLayer(e) != layer
            || OtherGraceColumn(e, t))
            continue;
        hi = std::max(hi, GetPitchStep(e));
        lo = std::min(lo, GetPitchStep(e));
        if (firstState == 0)
            firstState = GetBeamState(e);
    }

    if (layer == 4 || layer == 5) {
        d = p.StemReferenceSteps(layer) != 0 ? -1 : 1;
    } else if (layer <= 3) {
        int sounding = 0;
        bool otherLayer = false;
        // Only an automatic direction asks which layers sound. Where the bar
        // holds abbreviations the ends are read afresh: an abbreviation's
        // length follows its beam state, which this step changes.
        if (direction == 0 && !abbreviations) {
            const unsigned mask = times.SoundingAt(position);
            for (int sounds = 0; sounds <= 3; ++sounds)
                if (mask >> sounds & 1) {
                    sounding = sounds;
                    otherLayer = otherLayer || sounds != layer;
                }
        }
        for (int k = 0; k < count && direction == 0 && abbreviations; ++k) {
            TScoreElement* e = elements[k];
            if (!IsRestOrNote(e) || IsInvisible(e) || GetCueSize(e) || GetElementLayer(e) > 3)
                continue;
            if (times.Pos(k) <= position && position <= LastUnit(bar, k, times.Pos(k))) {
                sounding = std::max(sounding, GetElementLayer(e));
                otherLayer = otherLayer || GetElementLayer(e) != layer;
            }
        }
        if (beam == 0)
            beam = firstState;
        if (direction == 0) {
            // A layer that sounds alone takes the stems of a single voice,
            // whichever layer it is.
            const TStemRule rule = StemRule(sounding, layer, otherLayer);
            const int reference = p.StemReferenceSteps(rule.Sounding);
            const bool up = (p.StemUpMasks(rule.Sounding) >> rule.Layer) & 1;
            if (reference == 0 || hi - reference > reference - lo)
                d = up ? -1 : 1;
            else
                d = up ? 1 : -1;
        }
    } else if (direction == 0) {
        // Layers above the cue layers have no rule for an automatic direction.
        return;
    }

    // Setting the chord again from another of its notes changes nothing
    // when that note finds the same chord, the same highest and lowest step
    // (this note is one of the chord) and the same beam (a layer up to 3
    // takes the chord's beam when its own is 0, and the beam goes to the
    // notes at the stem's end), and turns no marks again (a stem of length
    // 0 counts as down whatever the direction).
    bool again = chords && chords->ClearCut(i) && !IsInvisible(t) && layer <= 3 && !noBeams
        && std::abs(direction) < 2 && (direction != 0 || !chords->HasAbbreviations());
    std::vector<int> chord;
    for (const int k : atPosition) {
        TScoreElement* e = elements[k];
        if (!IsNote(e) || IsInvisible(e) || GetElementLayer(e) != layer || GetCueSize(e) != cue
            || OtherGraceColumn(e, t))
            continue;
        SetStemLength(e, std::abs(direction) >= 2 ? d : std::fabs(Stem(e)) * d);
        if (hi == lo && StemSign(Stem(e)) != s0)
            TurnMarksOfNote(bar, e, turnedSlurs, marks);
        if (chords) {
            chord.push_back(k);
            again = again && (hi != lo || Stem(e) != 0);
        }
    }
    for (int k : chord)
        chords->Mark(k, again ? direction : TChordsSet::None);

    if (noBeams) {
        const int first = index > 0 ? index - 1 : 0;
        const int last = index > 0 ? index : bar->Elements.Count() - 1;
        for (int k = first; k <= last; ++k)
            if (IsRestOrNote(bar->Elements[k]))
                SetBeamState(bar->Elements[k], 0);
    } else if (hi != lo) {
        // Only the note at the stem's end carries the beam.
        for (const int k : atPosition) {
            TScoreElement* e = elements[k];
            if (!IsNote(e) || GetCueSize(e) != cue || GetElementLayer(e) != layer || OtherGraceColumn(e, t))
                continue;
            const int step = GetPitchStep(e);
            SetBeamState(e, (d > 0 && step <= lo) || (d < 0 && step >= hi) ? beam : 0);
        }
    }
}

// One pass over a layer that repairs beam states: openers without a closer
// and inner notes without an opener.
void BeamPass(TBar* bar, int direction, int layer, bool restsBreak)
{
    const int count = bar->Elements.Count();
    bool open = false;
    for (int n = 0; n < count; ++n) {
        TScoreElement* e = bar->Elements[direction > 0 ? n : count - 1 - n];
        const int kind = GetElementKind(e);
        if (kind < KindRest || kind >= KindLastNote || GetElementLayer(e) != layer || GetAbbreviation(e)
            || GetCueSize(e))
            continue;
        const bool rest = kind == KindRest;
        const int key = rest ? 0 : GetBeamState(e);
        const bool locked = IsBeamLocked(e);
        if (direction > 0) {
            if (key == 0) {
                if ((restsBreak && rest) || (!rest && GetNoteValue(e) < 5))
                    open = false;
            } else if (key == 2 || key == 5) {
                open = true;
            } else if (key == 3 || (key >= 7 && key <= 16)) {
                if (!open) {
                    if (!locked)
                        SetBeamState(e, 2);
                    open = true;
                }
            } else if (key == 4 || key == 6) {
                if (open)
                    open = false;
                else if (!locked)
                    SetBeamState(e, 1);
            }
        } else {
            if (key == 0) {
                if (!rest && GetNoteValue(e) < 5)
                    open = false;
            } else if (key == 2 || key == 5) {
                if (open)
                    open = false;
                else if (!locked)
                    SetBeamState(e, 1);
            } else if (key == 3 || (key >= 7 && key <= 16)) {
                if (!open) {
                    if (!locked)
                        SetBeamState(e, 4);
                    open = true;
                }
            } else if (key == 4 || key == 6) {
                open = true;
            }
        }
    }
}

// The length of the metre's groups for the group table's types 1 to 6.
double MetreGroupLength(int type, int beat, int numerator)
{
    switch (type) {
    case 1: return static_cast<double>(Round(beat * 0.5));
    case 2: return beat;
    case 3: return 2.0 * beat;
    case 4: return 3.0 * beat;
    case 5: return numerator * beat / 2.0;
    default: return static_cast<double>(numerator) * beat;
    }
}

// Which of the metre's groups the position (from the bar's start) falls
// in; -1 where the table gives no groups.
int MetreGroupAt(const TParameterSet& p, const TMeterGrouping& grouping, int numerator, int denominator, double pos)
{
    const int type = p.BeamGroupTable(grouping.Class, 0);
    if (type >= 1 && type <= 6) {
        const int64_t unit = Round(MetreGroupLength(type, grouping.Beat, numerator));
        return unit > 0 ? static_cast<int>(Round(pos) / unit) : -1;
    }
    if (type == 7 && denominator != 0) {
        const int64_t u = Round(128.0 / denominator);
        const int64_t b1 = p.BeamGroupTable(grouping.Class, 1) * u;
        const int64_t b2 = b1 + p.BeamGroupTable(grouping.Class, 2) * u;
        return pos < b1 - 0.5 ? 0 : (pos < b2 - 0.5 ? 1 : 2);
    }
    return -1;
}

// The state the metre gives a note before the passes; -1 leaves it.
int MetreBeamState(const TParameterSet& p, const TMeterGrouping& grouping, int numerator, int denominator,
                   double offset, TScoreElement* e)
{
    const int type = p.BeamGroupTable(grouping.Class, 0);
    const double pos = Pos(e) - 1 + offset;
    const int beat = grouping.Beat;
    if (type == 0)
        return 1;
    if (type >= 1 && type <= 6) {
        const double x = MetreGroupLength(type, beat, numerator);
        const double k = type == 1 ? 2.0 * beat : x;
        const int64_t unit = Round(x);
        if (unit == 0)
            return -1;
        if (Round(pos) % unit == 0)
            return 2;
        if (Round(pos + k) % unit == 0)
            return 4;
        return 3;
    }
    if (type == 7) {
        if (denominator == 0)
            return -1;
        const int64_t u = Round(128.0 / denominator);
        const int64_t b1 = p.BeamGroupTable(grouping.Class, 1) * u;
        const int64_t b2 = b1 + p.BeamGroupTable(grouping.Class, 2) * u;
        const int64_t b3 = b2 + p.BeamGroupTable(grouping.Class, 3) * u;
        auto near = [](double a, int64_t b) { return std::fabs(a - static_cast<double>(b)) < 1; };
        if (near(pos, 0) || near(pos, b1) || near(pos, b2))
            return 2;
        const double end = pos + GetElementDuration(e);
        if (near(end, b1) || near(end, b2) || near(end, b3))
            return 4;
        return 3;
    }
    return -1;
}

// A tuplet group is a beam group of its own: the metre's groups are cut
// where a group begins or ends, so that two triplets under one beat group
// get two beams and no beam runs from plain notes into a tuplet. A group
// runs over the notes and rests of one tuplet number and base until they
// fill the base count of the longest value among them (three triplet
// eighths fill two eighths).
void EndBeamsAtTupletGroups(TBar* bar, const TFormatSet& set, int layer)
{
    struct TEvent {
        double Position;
        std::vector<TScoreElement*> Notes; // those whose beam state the metre set
        bool Boundary = false; // a group begins or ends before this event
    };
    std::vector<TEvent> events;
    int number = 1, base = 0;
    double sum = 0, largest = 0;
    bool open = false;
    bool closedBefore = false;
    for (const TElementPtr& ptr : bar->Elements) {
        TScoreElement* e = ptr.get();
        if (!IsRestOrNote(e) || GetElementLayer(e) != layer || GetCueSize(e) || Pos(e) >= 2046)
            continue;
        const bool beamable = IsNote(e) && !LayerFiltered(set, e) && GetNoteValue(e) >= 5 && GetBeamState(e) >= 1
            && GetBeamState(e) <= 18 && !GetAbbreviation(e) && !IsBeamLocked(e);
        if (!events.empty() && SamePos(events.back().Position, Pos(e))) {
            if (beamable)
                events.back().Notes.push_back(e);
            continue;
        }
        const int n = GetAbbreviation(e) ? 1 : GetTupletNumber(e);
        const bool tuplet = n > 1;
        TEvent event { Pos(e), {}, closedBefore };
        closedBefore = false;
        if (tuplet && (!open || n != number || GetTupletBase(e) != base)) {
            event.Boundary = event.Boundary || open || !events.empty();
            open = true;
            number = n;
            base = GetTupletBase(e);
            sum = 0;
            largest = 0;
        } else if (!tuplet && open) {
            event.Boundary = true;
            open = false;
        }
        if (beamable)
            event.Notes.push_back(e);
        events.push_back(std::move(event));
        if (open) {
            sum += GetElementDuration(e);
            largest = std::max(largest, static_cast<double>(NoteValueDuration(GetNoteValue(e))));
            if (sum >= base * largest - 0.01) {
                open = false;
                closedBefore = true;
            }
        }
    }
    for (size_t i = 1; i < events.size(); ++i) {
        if (!events[i].Boundary)
            continue;
        for (TScoreElement* e : events[i - 1].Notes) {
            const int state = GetBeamState(e);
            if (state == 2 || state == 3)
                SetBeamState(e, state == 2 ? 1 : 4);
        }
        for (TScoreElement* e : events[i].Notes) {
            const int state = GetBeamState(e);
            if (state == 3 || state == 4)
                SetBeamState(e, state == 4 ? 1 : 2);
        }
    }
}

// Which layers (0 to 3) have a visible note or rest sounding with an
// element, that is one whose time span holds the element's start or its
// last unit. The spans of each layer are kept by start with the latest end
// so far, so one element is answered by a search per layer; the answers are
// kept, as a note is asked about once for every group it belongs to.
class TLayersSounding {
public:
    TLayersSounding(const TBar* bar, const TTimes& times)
        : m_times(times)
        , m_masks(static_cast<size_t>(bar->Elements.Count()), Unknown)
    {
        for (int k = 0; k < bar->Elements.Count(); ++k) {
            TScoreElement* e = bar->Elements[k];
            if (IsRestOrNote(e) && !IsInvisible(e))
                m_spans[static_cast<size_t>(std::min(GetElementLayer(e), 3))].push_back(
                    { times.Pos(k), times.EndOf(k) });
        }
        for (std::vector<TSpan>& spans : m_spans) {
            std::sort(spans.begin(), spans.end(), [](const TSpan& a, const TSpan& b) { return a.Start < b.Start; });
            for (size_t i = 1; i < spans.size(); ++i)
                spans[i].End = std::max(spans[i].End, spans[i - 1].End);
        }
    }

    unsigned With(int j)
    {
        unsigned& mask = m_masks[static_cast<size_t>(j)];
        if (mask == Unknown) {
            mask = 0;
            for (size_t layer = 0; layer < m_spans.size(); ++layer)
                if (Holds(m_spans[layer], m_times.Pos(j)) || Holds(m_spans[layer], m_times.EndOf(j)))
                    mask |= 1u << layer;
        }
        return mask;
    }

private:
    struct TSpan {
        double Start;
        double End; // the latest end among this span and those before it
    };
    static constexpr unsigned Unknown = ~0u;

    static bool Holds(const std::vector<TSpan>& spans, double at)
    {
        const auto after = std::upper_bound(
            spans.begin(), spans.end(), at, [](double x, const TSpan& s) { return x < s.Start; });
        return after != spans.begin() && at <= std::prev(after)->End;
    }

    const TTimes& m_times;
    std::array<std::vector<TSpan>, 4> m_spans;
    std::vector<unsigned> m_masks;
};

// The notes of each layer that may join a beam group (cue notes form no
// groups), in bar order. Where a layer's notes stand in position order, a
// group's walk starts at its opener's position and ends past its closing
// note instead of crossing the whole bar for every group.
class TLayerNotes {
public:
    TLayerNotes(const TBar* bar, const TTimes& times)
        : m_times(times)
    {
        for (int j = 0; j < bar->Elements.Count(); ++j) {
            TScoreElement* o = bar->Elements[j];
            if (!IsNote(o) || GetCueSize(o))
                continue;
            TLayer& layer = m_layers[GetElementLayer(o)];
            if (!layer.Notes.empty() && times.Pos(j) < times.Pos(layer.Notes.back()))
                layer.InPositionOrder = false;
            layer.Notes.push_back(j);
        }
    }

    const std::vector<int>& Of(int layer) const { return m_layers.at(layer).Notes; }
    bool InPositionOrder(int layer) const { return m_layers.at(layer).InPositionOrder; }

    // The first note of the layer a group starting at `start` may take.
    std::vector<int>::const_iterator FirstNotBefore(int layer, double start) const
    {
        const TLayer& l = m_layers.at(layer);
        if (!l.InPositionOrder)
            return l.Notes.begin();
        return std::partition_point(l.Notes.begin(), l.Notes.end(), [&](int j) {
            const double pos = m_times.Pos(j);
            return pos < start && !SamePos(pos, start);
        });
    }

private:
    struct TLayer {
        std::vector<int> Notes;
        bool InPositionOrder = true;
    };
    const TTimes& m_times;
    std::map<int, TLayer> m_layers;
};

// What the walk of a group finds, before its opener's own values join in.
struct TGroupWalk {
    std::vector<int> Members;
    int LastCloser = -1;
    int HeightSum = 0;
    int HighestAny = std::numeric_limits<int>::min();
    int LowestAny = std::numeric_limits<int>::max();
    // The first member (counted from 1) at the highest and the lowest
    // height among the beamed ones.
    int HighestBeamed = std::numeric_limits<int>::min();
    int HighestMember = 1;
    int LowestBeamed = std::numeric_limits<int>::max();
    int LowestMember = 1;
    int ShortestValue = std::numeric_limits<int>::min();
    int SoundingLayers = 0;
    bool OtherLayerSounds = false;
    bool Shifted = false;
};

} // namespace

std::vector<TBeamGroup> BuildBeamGroups(TBar* bar)
{
    std::vector<TBeamGroup> groups;
    if (!bar)
        return groups;
    const TElementList& elements = bar->Elements;
    const int count = elements.Count();
    const TTimes times(bar);
    TLayersSounding layersSounding(bar, times);
    const TLayerNotes layerNotes(bar, times);
    // Every opener of one layer at one position walks alike: the notes of
    // its layer from its position on, up to the position of the last closing
    // note met. A chord of openers makes the walk once.
    std::map<std::pair<int, double>, TGroupWalk> walks;
    auto walkFrom = [&](int layer, double start) -> const TGroupWalk& {
        const auto [it, isNew] = walks.try_emplace({ layer, start });
        TGroupWalk& w = it->second;
        if (!isNew)
            return w;
        const std::vector<int>& notes = layerNotes.Of(layer);
        for (auto k = layerNotes.FirstNotBefore(layer, start); k != notes.end(); ++k) {
            const int j = *k;
            TScoreElement* o = elements[j];
            const double pos = times.Pos(j);
            if (pos < start && !SamePos(pos, start))
                continue;
            const int state = GetBeamState(o);
            if (state != 0 && (state < 2 || state > 14))
                continue;
            if (w.LastCloser >= 0) {
                const double closing = times.Pos(w.LastCloser);
                if (pos > closing && !SamePos(pos, closing)) {
                    // In position order no later note comes back.
                    if (layerNotes.InPositionOrder(layer))
                        break;
                    continue;
                }
            }
            w.Members.push_back(j);
            const int h = Height(o);
            w.HeightSum += h;
            w.HighestAny = std::max(w.HighestAny, h);
            w.LowestAny = std::min(w.LowestAny, h);
            if (state > 0 && h > w.HighestBeamed) {
                w.HighestBeamed = h;
                w.HighestMember = static_cast<int>(w.Members.size());
            }
            if (state > 0 && h < w.LowestBeamed) {
                w.LowestBeamed = h;
                w.LowestMember = static_cast<int>(w.Members.size());
            }
            w.ShortestValue = std::max(w.ShortestValue, GetNoteValue(o));
            if (ClosesGroup(state))
                w.LastCloser = j;
            if (GetStaffShift(o) != 0)
                w.Shifted = true;
            const unsigned mask = layersSounding.With(j);
            for (int sounding = 0; sounding <= 3; ++sounding) {
                if (!(mask >> sounding & 1))
                    continue;
                w.SoundingLayers = std::max(w.SoundingLayers, sounding);
                w.OtherLayerSounds = w.OtherLayerSounds || sounding != std::min(layer, 3);
            }
        }
        return w;
    };
    for (int i = 0; i < count; ++i) {
        TScoreElement* opener = elements[i];
        if (!IsNote(opener) || GetCueSize(opener) || !OpensGroup(GetBeamState(opener)))
            continue;
        const TGroupWalk& w = walkFrom(GetElementLayer(opener), times.Pos(i));
        // Beams across staves are left as the user set them.
        if (w.Shifted)
            continue;
        TBeamGroup g;
        g.Members = w.Members;
        g.FirstNote = i;
        g.LastNote = w.LastCloser >= 0 ? w.LastCloser : i;
        g.StemSign = StemSign(Stem(opener));
        // The opener's own height is where the group's heights start from:
        // a member counts as the highest or lowest only beyond it.
        const int own = Height(opener);
        g.HighestAny = std::max(own, w.HighestAny);
        g.LowestAny = std::min(own, w.LowestAny);
        g.HighestBeamed = std::max(own, w.HighestBeamed);
        g.LowestBeamed = std::min(own, w.LowestBeamed);
        if (w.HighestBeamed > own)
            g.HighestMember = w.HighestMember;
        if (w.LowestBeamed < own)
            g.LowestMember = w.LowestMember;
        g.HeightSum = w.HeightSum;
        g.ShortestValue = std::max(GetNoteValue(opener), w.ShortestValue);
        g.SoundingLayers = w.SoundingLayers;
        g.OtherLayerSounds = w.OtherLayerSounds;
        const int n = static_cast<int>(g.Members.size());
        const double half = (n - 1) / 2.0;
        const int h = g.StemSign == -1 ? g.HighestMember : g.LowestMember;
        bool anchorFirst;
        if (half < n - h) {
            anchorFirst = true;
        } else if (half > n - h) {
            anchorFirst = false;
        } else {
            const int first = GetPitchStep(elements[g.FirstNote]);
            const int last = GetPitchStep(elements[g.LastNote]);
            anchorFirst = g.StemSign == -1 ? first > last : first < last;
        }
        g.AnchorNote = anchorFirst ? g.FirstNote : g.LastNote;
        g.OtherEndNote = anchorFirst ? g.LastNote : g.FirstNote;
        groups.push_back(std::move(g));
    }
    return groups;
}

namespace {

// FormatStemDirections over times read by the caller, who may run it for
// many notes of a bar: stem steps move no element.
void StemDirections(TBar* bar, const TTimes& times, int index, int direction, TChordsSet* chords = nullptr,
    TBarMarks* barMarks = nullptr)
{
    if (!bar || bar == EmptyBar || index >= bar->Elements.Count())
        return;
    const bool noBeams = VoiceTakesNoBeams(bar);
    const int count = bar->Elements.Count();
    TTurnedSlurs turnedSlurs;
    std::optional<TBarMarks> ownMarks;
    if (!barMarks)
        barMarks = &ownMarks.emplace(bar);
    const int first = index < 0 ? 0 : index;
    const int last = index < 0 ? count - 1 : index;
    for (int i = first; i <= last; ++i) {
        // Rests and symbols have no stem to set: as targets they would only
        // reset the stems of the notes at their position.
        if (IsNote(bar->Elements[i]))
            StemTarget(bar, times, i, direction, noBeams, index, turnedSlurs, *barMarks, chords);
    }
}

} // namespace

void FormatStemDirections(TBar* bar, int index, int direction)
{
    if (!bar || bar == EmptyBar || index >= bar->Elements.Count())
        return;
    StemDirections(bar, TTimes(bar), index, direction);
}

void FormatUnbeamedStemDirections(TBar* bar)
{
    const TTimes times(bar);
    TChordsSet chords(bar, times);
    TBarMarks marks(bar);
    for (int i = 0; i < bar->Elements.Count(); ++i) {
        TScoreElement* e = bar->Elements[i];
        if (!IsNote(e))
            continue;
        const bool unbeamed = GetNoteValue(e) < 5 || GetBeamState(e) == 1;
        if (unbeamed && !GetCueSize(e) && !IsStemDirectionLocked(e))
            StemDirections(bar, times, i, 0, &chords, &marks);
    }
}

namespace {

// What the element at i (of the layer, a note or rest) says about the
// neighbour of start's beam group in direction d: an index or a code, or
// NeighbourNone when the search goes on past it.
int NeighbourAt(TScoreElement* e, int i, int start, int d)
{
    const int state = GetBeamState(e);
    if (state == 0)
        return GetNoteValue(e) < 5 ? (d < 0 ? NeighbourBoundaryB : NeighbourBoundaryA) : NeighbourNone;
    if (state == 1)
        return d < 0 ? NeighbourBoundaryB : NeighbourBoundaryA;
    if (OpensGroup(state)) {
        if (d < 0)
            return i < start ? i : (i == start ? NeighbourOpensGroup : NeighbourNone);
        return i != start ? NeighbourBoundaryB : NeighbourNone;
    }
    if (ClosesGroup(state)) {
        if (d < 0)
            return i != start ? NeighbourBoundaryA : NeighbourNone;
        return i > start ? i : (i == start ? NeighbourClosesGroup : NeighbourNone);
    }
    return i != start ? i : NeighbourNone;
}

bool InSearchedLayer(TScoreElement* e, int layer)
{
    return GetElementLayer(e) == layer && GetElementKind(e) < KindLastNote;
}

// Past the start, the search stops at the first element of the layer that
// is not an unbeamed note of a beamable value. Beam grouping changes only
// beam states that are not 0 into others that are not, so these places
// stay while it runs: they are found once per layer.
class TNeighbourStops {
public:
    explicit TNeighbourStops(TBar* bar)
    {
        for (int i = 0; i < bar->Elements.Count(); ++i) {
            TScoreElement* e = bar->Elements[i];
            if (GetElementKind(e) < KindLastNote && (GetBeamState(e) != 0 || GetNoteValue(e) < 5))
                m_stops[GetElementLayer(e)].push_back(i);
        }
    }

    int Neighbour(TBar* bar, int start, int layer, int direction) const
    {
        const int d = direction < 0 ? -1 : 1;
        TScoreElement* e = bar->Elements[start];
        if (InSearchedLayer(e, layer))
            if (const int r = NeighbourAt(e, start, start, d); r != NeighbourNone)
                return r;
        const auto stops = m_stops.find(layer);
        if (stops == m_stops.end())
            return NeighbourNone;
        const std::vector<int>& at = stops->second;
        if (d > 0) {
            const auto next = std::upper_bound(at.begin(), at.end(), start);
            return next == at.end() ? NeighbourNone : NeighbourAt(bar->Elements[*next], *next, start, d);
        }
        const auto next = std::lower_bound(at.begin(), at.end(), start);
        return next == at.begin() ? NeighbourNone : NeighbourAt(bar->Elements[*std::prev(next)], *std::prev(next), start, d);
    }

private:
    std::map<int, std::vector<int>> m_stops;
};

} // namespace

int NeighbourNoteInLayer(TBar* bar, int start, int layer, int direction)
{
    const int d = direction < 0 ? -1 : 1;
    int r = NeighbourNone;
    if (!bar)
        return r;
    for (int i = start; i >= 0 && i < bar->Elements.Count() && r <= -5; i += d) {
        TScoreElement* e = bar->Elements[i];
        if (InSearchedLayer(e, layer))
            r = NeighbourAt(e, i, start, d);
    }
    return r;
}

void ApplyBeamGrouping(TBar* bar, int from, int to)
{
    if (!bar)
        return;
    from = std::max(from, 0);
    to = std::min(to, bar->Elements.Count() - 1);
    // A few notes look around themselves; a longer stretch finds the stops
    // of the bar once.
    std::optional<TNeighbourStops> stops;
    if (to - from >= 8)
        stops.emplace(bar);
    const auto neighbour = [&](int i, int layer, int direction) {
        return stops ? stops->Neighbour(bar, i, layer, direction) : NeighbourNoteInLayer(bar, i, layer, direction);
    };
    for (int i = from; i <= to; ++i) {
        TScoreElement* e = bar->Elements[i];
        const int value = GetNoteValue(e);
        if (!IsNote(e) || value < 5 || value > 16 || GetAbbreviation(e) || GetCueSize(e))
            continue;
        const int layer = GetElementLayer(e);
        const int p = neighbour(i, layer, -1);
        const int n = neighbour(i, layer, +1);
        auto note = [&](int k) { return k >= 0 && IsNote(bar->Elements[k]) ? bar->Elements[k] : nullptr; };
        auto longer = [&](int k) { return note(k) && GetNoteValue(note(k)) < value; };
        const bool treated = (p == NeighbourOpensGroup && longer(n))
            || (longer(p) && (n == NeighbourClosesGroup || longer(n)));
        if (!treated)
            continue;
        const int state = GetBeamState(e);
        int next = state;
        if (state == 2 || state == 5) {
            next = 5;
        } else if (state == 4 || state == 6) {
            next = 6;
        } else if (IsInnerState(state)) {
            if (note(p) && IsDotted(note(p)))
                next = state == 3 ? 8 : state == 9 ? 11 : state == 13 ? 15 : state;
            else if (note(n) && IsDotted(note(n)))
                next = state == 3 ? 7 : state == 10 ? 12 : state == 14 ? 16 : state;
            else if (state == 3)
                next = 7;
        }
        SetBeamState(e, next);
    }
}

TMeterGrouping BeamGroupingForMeter(int numerator, int denominator, int metreFlags)
{
    const int flag = metreFlags & 0x7F;
    auto is = [&](int n, int d) { return numerator == n && denominator == d; };
    if (is(4, 2)) return { 64, 0 };
    if (is(3, 2)) return { 64, 1 };
    if (is(2, 2) || flag == 2) return { 64, 2 };
    if (is(6, 4)) return { 32, 3 };
    if (is(5, 4)) return { 32, 4 };
    if (is(4, 4) || flag == 1) return { 32, 5 };
    if (is(3, 4)) return { 32, 6 };
    if (is(2, 4)) return { 32, 7 };
    if (is(9, 8)) return { 16, 8 };
    if (is(7, 8)) return { 16, 9 };
    if (is(6, 8)) return { 16, 10 };
    if (is(5, 8)) return { 16, 11 };
    if (is(4, 8)) return { 16, 12 };
    if (is(3, 8)) return { 16, 13 };
    return { 16, 14 };
}

double BeamSlopeValue(int step, int type, double x)
{
    const int64_t q = Trunc(std::fabs(x) * 2 - 0.75);
    const bool odd = IsOdd(step);
    int64_t r;
    switch (type) {
    case 1: r = odd && x != 0 ? 2 : 0; break;
    case 2: r = (odd && x < 0) || (!odd && x > 0) ? 3 : 1; break;
    default: r = !odd && x != 0 ? 3 : 1; break;
    }
    const int64_t c = 4 * (q / 4) + r;
    const int64_t n = std::llabs(q - c) < std::llabs(q - c + 4) ? c : c - 4;
    const double result = (static_cast<double>(n) + 0.75) / 2;
    return x < 0 ? -result : result;
}

void FormatBeaming(TBar* bar, const TFormatSet& set)
{
    if (VoiceTakesNoBeams(bar))
        return;
    const TParameterSet& p = ParameterSet();
    const TBarHeader& h = bar->Header;
    const TMeterGrouping grouping = BeamGroupingForMeter(h.Numerator, h.Denominator, h.MetreDisplay);
    double offset = 0;
    if (set.HasCode(24) && h.Incomplete != 0) {
        const double full = h.Denominator != 0 ? h.Numerator * 128.0 / h.Denominator : 128.0;
        offset = static_cast<double>(Round(full - h.NominalLength + 1));
    }
    // A note in a later group than its layer's last note or rest opens a
    // beam of its own, also where its group's start falls in a gap of the
    // layer (an imported voice that skips a beat).
    // The notes of a chord compare with what stood before the chord.
    struct TLayerEnd {
        double Position = -1;
        int Group = -1;
        int GroupBefore = -1;
    };
    std::array<TLayerEnd, 16> ends {};
    for (const TElementPtr& ptr : bar->Elements) {
        TScoreElement* e = ptr.get();
        if (!IsRestOrNote(e) || GetCueSize(e))
            continue;
        TLayerEnd& end = ends[static_cast<size_t>(std::clamp(GetElementLayer(e), 0, 15))];
        const int group = MetreGroupAt(p, grouping, h.Numerator, h.Denominator, Pos(e) - 1 + offset);
        if (!SamePos(end.Position, Pos(e))) {
            end.GroupBefore = end.Group;
            end.Position = Pos(e);
            end.Group = group;
        }
        const int before = end.GroupBefore;
        const int state = GetBeamState(e);
        if (LayerFiltered(set, e) || !IsNote(e) || GetNoteValue(e) < 5 || state < 1 || state > 18
            || GetAbbreviation(e) || IsBeamLocked(e))
            continue;
        int first = MetreBeamState(p, grouping, h.Numerator, h.Denominator, offset, e);
        if (first == 3 && group >= 0 && group != before)
            first = 2;
        if (first >= 0)
            SetBeamState(e, first);
    }
    const bool restsBreak = set.HasCode(11);
    for (int layer = 0; layer <= 11; ++layer) {
        if (layer >= 4 && !set.UpperLayers())
            break;
        EndBeamsAtTupletGroups(bar, set, layer);
        BeamPass(bar, +1, layer, restsBreak);
        BeamPass(bar, -1, layer, restsBreak);
        BeamPass(bar, +1, layer, restsBreak);
    }
    ApplyBeamGrouping(bar, 0, bar->Elements.Count() - 1);
}

void FormatBeamDirections(TBar* bar, const TFormatSet& set, const std::vector<TBeamGroup>& groups)
{
    const TParameterSet& p = ParameterSet();
    const TTimes times(bar);
    TChordsSet chords(bar, times);
    TBarMarks marks(bar);
    for (const TBeamGroup& g : groups) {
        TScoreElement* opener = bar->Elements[g.FirstNote];
        if (LayerFiltered(set, opener) || IsStemDirectionLocked(opener) || g.Members.empty())
            continue;
        const TStemRule rule = StemRule(g.SoundingLayers, std::min(4, GetElementLayer(opener)), g.OtherLayerSounds);
        const int sounding = rule.Sounding;
        const bool bit = (p.StemUpMasks(sounding) >> rule.Layer) & 1;
        bool up;
        if (sounding > 0 || p.StemReferenceSteps(sounding) == 0) {
            up = bit;
        } else {
            const int reference = p.StemReferenceSteps(0);
            if (g.HighestAny == g.LowestBeamed) {
                StemDirections(bar, times, g.FirstNote, 0, &chords, &marks);
                up = Stem(opener) < 0;
            } else {
                const int a = std::abs(reference - g.HighestAny);
                const int b = std::abs(reference - g.LowestAny);
                if (a == b) {
                    const double average = static_cast<double>(g.HeightSum) / static_cast<double>(g.Members.size());
                    up = reference < average ? bit : !bit;
                } else {
                    up = a < b;
                }
            }
        }
        for (int member : g.Members)
            StemDirections(bar, times, member, up ? -1 : 1, &chords, &marks);
    }
}

namespace {

struct TSlopeRule {
    int Type;
    bool Raised; // h2: a slope of two steps following the notes
};

TSlopeRule SlopeRule(int slopeCase, int distance, bool code7)
{
    // Columns: d >= 4 with code 7, d = 3 with code 7, d >= 3 without, d <= 2.
    static const TSlopeRule table[4][4] = {
        { { 1, true }, { 0, false }, { 0, false }, { 1, false } },
        { { 0, true }, { 1, true }, { 0, false }, { 0, false } },
        { { 2, true }, { 1, true }, { 2, false }, { 2, false } },
        { { 1, true }, { 2, false }, { 2, false }, { 0, false } },
    };
    int column = 3;
    if (distance >= 4 && code7)
        column = 0;
    else if (distance == 3 && code7)
        column = 1;
    else if (distance >= 3)
        column = 2;
    return table[slopeCase - 2][column];
}

} // namespace

void FormatBeamSlopes(TBar* bar, const TFormatSet& set, std::vector<TBeamGroup>& groups)
{
    if (VoiceTakesNoBeams(bar))
        return;
    const TParameterSet& p = ParameterSet();
    const double extra = 2.0 * static_cast<double>(Round(static_cast<double>(Round(p.DefaultStemLengthA() / 10.0 - 7)) / 2));
    const bool code7 = set.HasCode(7);
    const bool level = set.HasCode(19);
    // The heights of the notes, read once: the groups of a large chord
    // share most of their members, and slopes move no head.
    std::vector<int> heights;
    auto heightOf = [&](int index) {
        if (heights.empty()) {
            heights.resize(static_cast<size_t>(bar->Elements.Count()));
            for (int i = 0; i < bar->Elements.Count(); ++i)
                heights[static_cast<size_t>(i)] = IsNote(bar->Elements[i]) ? Height(bar->Elements[i]) : 0;
        }
        return heights[static_cast<size_t>(index)];
    };
    for (TBeamGroup& g : groups) {
        TScoreElement* opener = bar->Elements[g.FirstNote];
        if (LayerFiltered(set, opener) || IsStemDirectionLocked(opener) || g.Members.empty())
            continue;
        TScoreElement* a = bar->Elements[g.AnchorNote];
        TScoreElement* b = bar->Elements[g.OtherEndNote];
        TScoreElement* first = bar->Elements[g.FirstNote];
        TScoreElement* last = bar->Elements[g.LastNote];
        const bool up = g.StemSign < 0;
        const int v = g.ShortestValue;
        const double x = (v > 6 ? 2 : 0) + (v > 8 ? 2 : 0);
        const int sa = GetPitchStep(a);
        const int sb = GetPitchStep(b);
        const int hb = g.HighestBeamed;
        const int lb = g.LowestBeamed;

        int slopeCase = 0;
        if (level) {
            g.Horizontal = true;
        } else if ((up && hb <= 11) || (!up && lb > 27)) {
            // Far from the staff: both ends reach the middle line.
            SetStemLength(first, GetPitchStep(first) - 20);
            SetStemLength(last, GetPitchStep(last) - 20);
            g.Horizontal = true;
        } else if (up && IsOdd(hb)) {
            slopeCase = 2;
            SetStemLength(a, v < 6 ? -5.875 - extra - (hb - sa)
                                   : BeamSlopeValue(sa, 1, -7.875 - extra - (hb - sa) - x));
        } else if (up) {
            slopeCase = 3;
            SetStemLength(a, -6.375 - extra - (hb - sa) - x);
        } else if (!IsOdd(lb)) {
            slopeCase = 4;
            SetStemLength(a, (sa - lb) + 6.375 + extra + x);
        } else {
            slopeCase = 5;
            SetStemLength(a, v < 6 ? (sa - lb) + 5.75 + extra : (sa - lb) + 7.375 + extra + x);
        }

        const int extreme = up ? hb : lb;
        if (sa != extreme && std::abs(GetPitchStep(first) - GetPitchStep(last)) < 2)
            g.Horizontal = true;
        const int n = static_cast<int>(g.Members.size());
        bool inFirstHalf = false;
        bool inSecondHalf = false;
        for (int k = 0; k < n; ++k) {
            if (heightOf(g.Members[static_cast<size_t>(k)]) != extreme)
                continue;
            (k + 1 <= n / 2 ? inFirstHalf : inSecondHalf) = true;
        }
        if (inFirstHalf && inSecondHalf)
            g.Horizontal = true;

        if (g.Horizontal) {
            const double tip = sa + Stem(a);
            if (15 < tip && tip < 25)
                SetStemLength(a, StemSign(Stem(a)) * (std::abs(sa - extreme) + 7 + extra));
            SetStemLength(b, Stem(a) - (sa - sb));
        } else if (slopeCase >= 2) {
            const int distance = std::abs(extreme - sb);
            const int rising = sa > sb ? 1 : 0;
            const double h = Stem(a) + sb - sa;
            const TSlopeRule rule = SlopeRule(slopeCase, distance, code7);
            SetStemLength(b, BeamSlopeValue(sb, rule.Type, rule.Raised ? h - 2 + 4 * rising : h));
        }

        const int signA = StemSign(Stem(a));
        const int signB = StemSign(Stem(b));
        const double oa = (sa - Stem(a) - 20) * signA;
        const double ob = (sb - Stem(b) - 20) * signB;
        if (oa > 0 || ob > 0) {
            const double m = std::max(oa, ob);
            SetStemLength(a, Stem(a) + signA * m);
            if (b != a)
                SetStemLength(b, Stem(b) + signB * m);
        }
    }
}

} // namespace mvd
