#include "ImportedSignPlacement.h"

#include "Bar.h"
#include "ScoreElement.h"
#include "Voice.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <set>
#include <tuple>

namespace mvd {

namespace {

constexpr double Near = 0.05;

// Heights of words whose line would touch the staff: from where their
// capitals reach the bottom line up to where their descenders reach the
// top line.
constexpr double WordsOnStaffLow = WordsBelowStaff;
constexpr double WordsOnStaffHigh = 29;
// Horizontal offsets (half model units): a hairpin clear of a dynamic at
// its note.
constexpr int HairpinStartClear = 14;
constexpr int HairpinEndClear = -44;
// A hairpin the file starts and stops within one note is drawn at least
// this long (four steps), where its stop lies less than a sixteenth after
// its start.
constexpr int ShortestHairpinOffset = 40;
constexpr double ShortestHairpinTime = 8;
// Words after a dynamic keep clear of its letters, each about this wide,
// where they stand on its line (this many steps apart at most) at its note
// or at one this near after it (a sixteenth, not an eighth).
constexpr int DynamicCharacterWidth = 24;
constexpr double DynamicLineSteps = 4;
constexpr double DynamicNeighbourReach = 12;
// A hairpin keeps this many steps from its line to the ink it clears (half
// its opening and a gap); a note bracket's number reaches this far below
// and above its line.
constexpr double HairpinClearSteps = 3;
constexpr double BracketInkBelowSteps = 3;
constexpr double BracketInkAboveSteps = 2;
// A sign clears the notes at its note and up to a sixteenth after it; its
// letters reach this far above their line (below the staff) and below it
// (above the staff), in steps. A rest takes three steps each way.
constexpr double SignReach = 8;
constexpr double SignAscentSteps = 5;
constexpr double SignDescentSteps = 3;
constexpr double RestHalfSteps = 3;
constexpr double LowerRestDrop = 6;
// Signs of one side of the staff at one note that would stand on one
// another are set this many steps apart, one line over the other.
constexpr double SignLineSteps = 6;
// A fermata's arc reaches this many steps from its line; a slur or tie
// bows this far over (or under) the notes it spans.
constexpr double FermataReachSteps = 2.5;
constexpr double ArcBowSteps = 3;
constexpr double ShortArcBowSteps = 2;
// Words and tempo marks run over the notes after theirs: a note column
// takes at least this much room (half model units), a tempo mark (note,
// "=" and number) about this much.
constexpr int NarrowestColumn = 50;
constexpr int TempoMarkWidth = 100;
// Closing words set right of their note end over its head's right edge; a
// line of a page is at least this wide (offset units, 350 pt: a line of A5
// paper).
constexpr int ClosingWordsEnd = 24;
constexpr int LineRoom = 1400;

// Widens low..high (steps) by the ink of a note or rest: its head, its
// stem as formatting will turn it (down in the lower voices, else down from
// the middle line up), and the room of a rest.
void TakeInk(TScoreElement* x, double& low, double& high)
{
    constexpr double Stem = 7;
    const int kind = GetElementKind(x);
    if (kind >= KindFirstNote && kind <= KindLastNote) {
        const double step = GetPitchStep(x);
        const int value = GetNoteValue(x);
        double stem = 0;
        if (!GetCueSize(x) && (value >= 3 || value == 0))
            stem = GetElementLayer(x) > 0 || step >= 20 ? Stem : -Stem;
        low = std::min({ low, step - 1, step - stem });
        high = std::max({ high, step + 1, step - stem });
    } else if (kind == KindRest) {
        // Formatting sets rests of a lower voice as far as three spaces down.
        low = std::min(low, 20 - RestHalfSteps - (GetElementLayer(x) > 0 ? LowerRestDrop : 0));
        high = std::max(high, 20 + RestHalfSteps);
    }
}

// Where an arc of the bar bows over or under its notes: from its start (the
// bar's start for one coming from the bar before) to its end (the bar's end
// for one going on). A locked arc bows to its side (1 above, -1 below);
// formatting turns the others (0) away from the stems.
struct TArcReach {
    double From;
    double To;
    int Layer;
    int Side;
};

std::vector<TArcReach> ArcsOf(const TBar& bar)
{
    struct TEnd {
        double Position;
        TScoreElement* Sign;
    };
    std::map<std::pair<int, int>, std::vector<TEnd>> starts;
    std::vector<TArcReach> arcs;
    const auto side = [](TScoreElement* a) { return !IsSlurLocked(a) ? 0 : GetSymbolExtent(a) < 0 ? 1 : -1; };
    std::vector<TEnd> ends;
    for (const TElementPtr& owned : bar.Elements) {
        TScoreElement* a = owned.get();
        const int kind = GetElementKind(a);
        if (kind == KindSlurStart)
            starts[{ GetElementLayer(a), GetElementByte(a, 11) }].push_back({ GetElementPosition(a), a });
        else if (kind == KindSlurEnd)
            ends.push_back({ GetElementPosition(a), a });
    }
    for (auto& [key, list] : starts)
        std::sort(list.begin(), list.end(), [](const TEnd& l, const TEnd& r) { return l.Position < r.Position; });
    std::sort(ends.begin(), ends.end(), [](const TEnd& l, const TEnd& r) { return l.Position < r.Position; });
    for (const TEnd& end : ends) {
        const int layer = GetElementLayer(end.Sign);
        std::vector<TEnd>& open = starts[{ layer, GetElementByte(end.Sign, 11) }];
        // The latest start of its number before it (not one the note
        // starts anew), else one in the bar before.
        auto it = std::upper_bound(open.begin(), open.end(), end.Position - Near,
            [](double p, const TEnd& s) { return p < s.Position; });
        double from = 0;
        int locked = side(end.Sign);
        if (it != open.begin()) {
            --it;
            from = it->Position;
            locked = locked != 0 ? locked : side(it->Sign);
            open.erase(it);
        }
        arcs.push_back({ from, end.Position, layer, locked });
    }
    for (const auto& [key, list] : starts)
        for (const TEnd& s : list)
            arcs.push_back({ s.Position, 1e9, key.first, side(s.Sign) });
    return arcs;
}

// How far a text sign's letters run (half model units): words by their
// characters, a tempo mark its note, "=" and number. 0 for other signs.
int TextWidth(TScoreElement* e)
{
    const int kind = GetElementKind(e);
    if (kind == KindTempo)
        return TempoMarkWidth;
    if (kind != KindWord)
        return 0;
    const TBar* bar = e->Place.Bar;
    const size_t line = GetElementByte(e, 7);
    return bar && line < bar->TextLines.size()
        ? WordCharacterWidth * static_cast<int>(bar->TextLines[line].size())
        : 0;
}

// Where a text sign's letters run (half model units from the start of its
// bar's first note column), taking each note column the narrowest room one
// gets; by its alignment (byte 6 bits 0-1: left, centred, right).
std::pair<int, int> TextRoom(TScoreElement* e, int column)
{
    const int width = TextWidth(e);
    int from = column * NarrowestColumn + GetHorizontalOffset(e, -1);
    if (GetElementKind(e) == KindWord) {
        const int align = GetElementByte(e, 6) & 3;
        from -= align == 1 ? width / 2 : align == 2 ? width : 0;
    }
    return { from, from + width };
}

} // namespace

// The ink of a bar's notes and rests on their own staff (TakeInk), by
// position; with the bar's signs, also the fermatas over and under their
// notes and the slurs and ties bowing over their notes.
std::vector<TImportedSignPlacement::TNoteInk> TImportedSignPlacement::InkByPosition(const TBar& bar, bool withSigns)
{
    std::vector<TNoteInk> ink;
    struct TNoteAt {
        int Layer;
        size_t Ink;
        int Stem; // a note from the middle line up (stem down) 1, a lower one -1, a rest 0
        double HeadLow;
        double HeadHigh;
    };
    std::vector<TNoteAt> notes;
    for (const TElementPtr& n : bar.Elements) {
        TScoreElement* x = n.get();
        const int kind = GetElementKind(x);
        if (((kind >= KindFirstNote && kind <= KindLastNote) || kind == KindRest) && GetStaffShift(x) == 0) {
            TNoteInk at { GetElementPosition(x), 1e9, -1e9 };
            TakeInk(x, at.Low, at.High);
            const bool rest = kind == KindRest;
            const double step = rest ? 20 : GetPitchStep(x);
            notes.push_back({ GetElementLayer(x), ink.size(), rest ? 0 : step >= 20 ? 1 : -1,
                rest ? at.Low : step - 1, rest ? at.High : step + 1 });
            ink.push_back(at);
        } else if (withSigns && kind == KindFermata) {
            const double v = GetSymbolVerticalPosition(x, -1);
            if (v > 20)
                ink.push_back({ GetElementPosition(x), 1e9, v + FermataReachSteps });
            else
                ink.push_back({ GetElementPosition(x), v - FermataReachSteps, -1e9 });
        }
    }
    if (withSigns) {
        // The notes by time, so that each arc looks only at those it spans.
        std::sort(notes.begin(), notes.end(),
            [&](const TNoteAt& l, const TNoteAt& r) { return ink[l.Ink].Position < ink[r.Ink].Position; });
        for (const TArcReach& arc : ArcsOf(bar)) {
            double low = 1e9;
            double high = -1e9;
            double headLow = 1e9;
            double headHigh = -1e9;
            int stemsDown = 0;
            std::vector<double> under;
            for (auto n = std::lower_bound(notes.begin(), notes.end(), arc.From - Near,
                     [&](const TNoteAt& x, double p) { return ink[x.Ink].Position <= p; });
                 n != notes.end() && ink[n->Ink].Position < arc.To + Near; ++n) {
                const TNoteInk& i = ink[n->Ink];
                if (n->Layer == arc.Layer) {
                    low = std::min(low, i.Low);
                    high = std::max(high, i.High);
                    stemsDown += n->Stem;
                    headLow = std::min(headLow, n->HeadLow);
                    headHigh = std::max(headHigh, n->HeadHigh);
                    under.push_back(i.Position);
                }
            }
            std::sort(under.begin(), under.end());
            under.erase(std::unique(under.begin(), under.end(), [](double a, double b) { return b - a < Near; }),
                under.end());
            const bool above = arc.Side != 0 ? arc.Side > 0
                                             : arc.Layer == 0 && stemsDown >= 0;
            // A tie or a slur between neighbouring notes bows less; over
            // stems on its side an arc starts at their ends, where the
            // room a sign keeps from them holds it, and bows beyond them
            // between its ends.
            const bool neighbours = under.size() <= 2;
            const double bow = neighbours ? ShortArcBowSteps : ArcBowSteps;
            for (size_t k = 0; k < under.size(); ++k) {
                const bool end = (k == 0 && arc.From > 0) || (k + 1 == under.size() && arc.To < 1e8);
                const bool beyondStems = !neighbours && !end;
                ink.push_back(above ? TNoteInk { under[k], 1e9, std::max(high, (beyondStems ? high : headHigh) + bow) }
                                    : TNoteInk { under[k], std::min(low, (beyondStems ? low : headLow) - bow), -1e9 });
            }
        }
    }
    std::sort(ink.begin(), ink.end(), [](const auto& l, const auto& r) { return l.Position < r.Position; });
    return ink;
}

// A sign above its note stands over the highest ink sounding there, one
// below it under the lowest: heads, stems and rests (TakeInk), at the note
// and up to a sixteenth after it, where the sign's letters reach; words and
// tempo marks also over the later notes their letters run over, taking
// each note the narrowest room a column gets, and, with the measure's
// signs, over fermatas and slurs there. While the measure's signs are
// placed, the ink of each bar is taken by position once: placing signs adds
// no note and moves none, and a bar may hold thousands of signs.
void TImportedSignPlacement::KeepClearOfNotes(TScoreElement* e, TScoreElement* note)
{
    if (!note)
        return;
    double low = 1e9;
    double high = -1e9;
    const double at = GetElementPosition(note);
    std::deque<std::vector<TNoteInk>> fresh;
    const auto inkOf = [&](const TBar* bar) -> const std::vector<TNoteInk>& {
        if (m_placingSigns)
            return InkAtPositions(bar);
        fresh.push_back(InkByPosition(*bar, false));
        return fresh.back();
    };
    const std::vector<TNoteInk>& ink = inkOf(note->Place.Bar);
    const auto atNote = std::lower_bound(
        ink.begin(), ink.end(), at - Near, [](const TNoteInk& n, double p) { return n.Position < p; });
    const int width = TextWidth(e);
    const int from = GetHorizontalOffset(e, -1);
    int column = 0;
    double columnAt = at;
    for (auto it = atNote; it != ink.end(); ++it) {
        if (it->Position > columnAt + Near) {
            ++column;
            columnAt = it->Position;
        }
        const int x = column * NarrowestColumn;
        const bool underLetters = width > 0 && x + NarrowestColumn > from && x < from + width;
        if (it->Position >= at + SignReach && !underLetters) {
            if (width == 0 || x >= from + width)
                break;
            continue;
        }
        low = std::min(low, it->Low);
        high = std::max(high, it->High);
    }
    // Letters that start before their note (words centred or set right of
    // it, or moved left) also run over the notes before it, back into the
    // bars before where they reach so far; a bar without notes takes a
    // column's room.
    const int before = TextRoom(e, 0).first;
    const TBar* bar = note->Place.Bar;
    const TVoice* voice = bar->Place.Voice;
    const std::vector<TNoteInk>* list = &ink;
    auto end = atNote;
    column = 0;
    columnAt = at;
    while (width > 0 && column * NarrowestColumn > before) {
        for (auto it = end; it != list->begin() && column * NarrowestColumn > before;) {
            --it;
            if (it->Position < columnAt - Near) {
                --column;
                columnAt = it->Position;
            }
            if (column * NarrowestColumn + NarrowestColumn <= before)
                break;
            low = std::min(low, it->Low);
            high = std::max(high, it->High);
        }
        if (!voice || bar->BarIndex <= 0 || bar->BarIndex > voice->Bars.Count())
            break;
        bar = voice->Bars[bar->BarIndex - 1];
        list = &inkOf(bar);
        end = list->end();
        columnAt = std::numeric_limits<double>::infinity();
        if (list->empty())
            --column;
    }
    const double v = GetSymbolVerticalPosition(e, -1);
    if (v > 20 && high > -1e9)
        SetSymbolVerticalPosition(e, std::min(40.0, std::max(v, high + SignDescentSteps)));
    else if (v <= 20 && low < 1e9)
        SetSymbolVerticalPosition(e, std::max(-20.0, std::min(v, low - SignAscentSteps)));
}

const std::vector<TImportedSignPlacement::TNoteInk>& TImportedSignPlacement::InkAtPositions(const TBar* bar)
{
    auto [it, made] = m_inkByPosition.try_emplace(bar);
    if (made)
        it->second = InkByPosition(*bar, true);
    return it->second;
}

// Words the file sets on the staff, or so close under it that the bottom
// line crosses their capitals, move off it, to their side.
void TImportedSignPlacement::KeepWordsOffTheStaff(TScoreElement* words, TScoreElement* note, int placement)
{
    const double v = GetSymbolVerticalPosition(words, -1);
    if (v > WordsOnStaffLow && v < WordsOnStaffHigh) {
        SetSymbolVerticalPosition(words, placement < 0 || (placement == 0 && v < 20) ? WordsBelowStaff : TextAboveStaff);
        KeepClearOfNotes(words, note);
    }
}

void TImportedSignPlacement::BeginMeasureSigns() { m_placingSigns = true; }

void TImportedSignPlacement::EndMeasureSigns()
{
    m_placingSigns = false;
    StackSignsAtOneNote();
    KeepWordsAfterDynamics();
    KeepTempoMarksOffChordSymbols();
    KeepTextsApart();
    m_inkByPosition.clear();
    m_columns.clear();
    KeepHairpinsClearOfTheirEnds();
}

void TImportedSignPlacement::NoteStacked(TScoreElement* sign, TStackRank rank) { m_measureStack.push_back({ sign, rank }); }

void TImportedSignPlacement::ForgetHairpin(TScoreElement* start) { std::erase(m_measureHairpins, start); }

bool TImportedSignPlacement::IsShortHairpin(double units) { return units < ShortestHairpinTime; }

// Words at the last note of a piece that would run on past its final
// barline end at that note instead, set right of it: drawn from their note,
// a page would move them back over the bar's earlier notes and slurs they
// were not placed clear of, and onto the barline. They then clear what
// their letters cover before their note, and the texts of the bar stay
// apart. Only words the room before their note surely holds move: a page's
// line, which the last bar fills alone at the least, gives its notes a
// share of at least LineRoom, and the note must have notes before it in its
// bar. Words at the only note of the bar (a closing fermata, an organ's
// last chord) keep their place: the bar's room is the note's, which only a
// page knows, and a page ends those that would run into the final barline
// at their note.
void TImportedSignPlacement::KeepClosingWordsInTheLastBar()
{
    bool moved = false;
    m_placingSigns = true;
    for (const auto& [e, note] : m_lastMeasureTexts) {
        TBar* bar = e->Place.Bar;
        TVoice* voice = bar ? bar->Place.Voice : nullptr;
        if (GetElementKind(e) != KindWord || GetElementByte(e, 9) != 0 || !note || !voice
            || bar != voice->Bars[voice->Bars.Count() - 1])
            continue;
        // The bar's note columns: those before the words' note, and all.
        const double at = GetElementPosition(note);
        int columns = 0;
        int before = 0;
        bool later = false;
        double last = -1;
        for (const TNoteInk& n : InkAtPositions(bar)) {
            if (columns > 0 && n.Position < last + Near)
                continue;
            last = n.Position;
            ++columns;
            before += n.Position < at - Near ? 1 : 0;
            later = later || n.Position > at + Near;
        }
        const int end = TextRoom(e, 0).second;
        if (later || end <= NarrowestColumn || TextWidth(e) > LineRoom * before / std::max(columns, 1))
            continue;
        SetElementByte(e, 6, static_cast<uint8_t>((GetElementByte(e, 6) & ~3) | 2));
        SetHorizontalOffset(e, std::clamp(std::min(end, ClosingWordsEnd), -255, 255));
        KeepClearOfNotes(e, note);
        moved = true;
    }
    m_placingSigns = false;
    if (moved) {
        m_measureTexts.swap(m_lastMeasureTexts);
        KeepTextsApart();
    }
    m_lastMeasureTexts.clear();
    m_inkByPosition.clear();
    m_columns.clear();
}

// The note column of a position in a bar, counted from its first (the
// columns of the notes' ink, taken once per bar).
int TImportedSignPlacement::ColumnOf(const TBar* bar, double position)
{
    auto [it, made] = m_columns.try_emplace(bar);
    if (made)
        for (const TNoteInk& n : InkAtPositions(bar))
            if (it->second.empty() || n.Position > it->second.back() + Near)
                it->second.push_back(n.Position);
    const std::vector<double>& at = it->second;
    return static_cast<int>(std::lower_bound(at.begin(), at.end(), position - Near) - at.begin());
}

// A tempo mark stands a line over (under) the chord symbols its note, "="
// and figures run over on its side of the staff: a chord's raised figures
// reach up to the mark's.
void TImportedSignPlacement::KeepTempoMarksOffChordSymbols()
{
    if (m_measureChords.empty())
        return;
    // The farthest line from the staff of the chord symbols in each column,
    // on each side.
    std::map<std::tuple<const TBar*, int, bool>, double> chords;
    for (TScoreElement* c : m_measureChords) {
        const TBar* bar = c->Place.Bar;
        if (!bar)
            continue;
        const double line = GetSymbolVerticalPosition(c, -1);
        const bool below = line < 20;
        auto [it, made] = chords.try_emplace({ bar, ColumnOf(bar, GetElementPosition(c)), below }, line);
        if (!made)
            it->second = below ? std::min(it->second, line) : std::max(it->second, line);
    }
    m_measureChords.clear();
    for (const auto& [e, note] : m_measureTexts) {
        const TBar* bar = e->Place.Bar;
        if (GetElementKind(e) != KindTempo || !bar)
            continue;
        const double line = GetSymbolVerticalPosition(e, -1);
        const bool below = line < 20;
        const int column = ColumnOf(bar, GetElementPosition(e));
        const auto [from, to] = TextRoom(e, column);
        double clear = line;
        for (int c = std::max(0, from / NarrowestColumn); c * NarrowestColumn < to; ++c) {
            const auto it = chords.find({ bar, c, below });
            if (it != chords.end())
                clear = below ? std::min(clear, it->second - SignLineSteps) : std::max(clear, it->second + SignLineSteps);
        }
        SetSymbolVerticalPosition(e, std::clamp(clear, -20.0, 40.0));
    }
}

// A hairpin starts after a dynamic at its note and ends before a dynamic
// or words on its side of the staff there ("dim." after a diminuendo); one
// within one note is at least a short wedge long, after its start has moved
// clear of a dynamic.
void TImportedSignPlacement::KeepHairpinsClearOfTheirEnds()
{
    for (TScoreElement* hairpin : m_measureHairpins) {
        TBar* bar = hairpin->Place.Bar;
        const bool start = GetElementKind(hairpin) == KindHairpinStart;
        const bool below = GetSymbolVerticalPosition(hairpin, -1) < 20;
        const auto atItsNote = [&](int kind) {
            return std::any_of(bar->Elements.begin(), bar->Elements.end(), [&](const TElementPtr& e) {
                return GetElementKind(e.get()) == kind && e->PartnerId == hairpin->PartnerId
                    && (kind != KindWord || (GetElementByte(e.get(), 9) == 0
                        && (GetSymbolVerticalPosition(e.get(), -1) < 20) == below));
            });
        };
        const bool clear = hairpin->PartnerId >= 0 && (atItsNote(KindDynamics) || (!start && atItsNote(KindWord)));
        if (clear)
            SetHorizontalOffset(hairpin, GetHorizontalOffset(hairpin, -1) + (start ? HairpinStartClear : HairpinEndClear));
    }
    m_measureHairpins.clear();
    for (const auto& [start, end] : m_shortHairpins)
        SetHorizontalOffset(end,
            std::clamp(std::max(GetHorizontalOffset(end, -1),
                           GetHorizontalOffset(start, -1) + ShortestHairpinOffset),
                -255, 255));
    m_shortHairpins.clear();
}

// Signs of one side of the staff at one note that would stand on one
// another go one line apart, away from the staff: the dynamic nearest the
// staff, then words, then a pedal mark, signs of one kind in the file's
// order. A dynamic and words stand side by side instead
// (KeepWordsAfterDynamics).
void TImportedSignPlacement::StackSignsAtOneNote()
{
    std::stable_sort(m_measureStack.begin(), m_measureStack.end(),
        [](const TStacked& a, const TStacked& b) { return a.Rank < b.Rank; });
    const auto line = [](TScoreElement* e) { return GetSymbolVerticalPosition(e, -1); };
    // The signs by their note (a bar may hold thousands of signs): by bar,
    // then by the note the file gives or else by position, each note's in
    // the order of their rank.
    std::vector<TStacked>& byNote = m_measureStack;
    std::stable_sort(byNote.begin(), byNote.end(), [](const TStacked& a, const TStacked& b) {
        if (a.Sign->Place.Bar != b.Sign->Place.Bar)
            return std::less<const TBar*>()(a.Sign->Place.Bar, b.Sign->Place.Bar);
        const bool aLoose = a.Sign->PartnerId < 0;
        if (aLoose != (b.Sign->PartnerId < 0))
            return !aLoose;
        if (!aLoose)
            return a.Sign->PartnerId < b.Sign->PartnerId;
        return GetElementPosition(a.Sign) < GetElementPosition(b.Sign);
    });
    const auto atOneNote = [](TScoreElement* a, TScoreElement* b) {
        return a->Place.Bar == b->Place.Bar
            && (a->PartnerId >= 0
                    ? a->PartnerId == b->PartnerId
                    : b->PartnerId < 0 && std::fabs(GetElementPosition(a) - GetElementPosition(b)) < Near);
    };
    // Earlier signs at one note on one line act alike: each line is looked
    // at once (with whether a dynamic stands there, beside which words may).
    std::vector<std::pair<double, bool>> taken;
    std::set<std::pair<double, bool>> seen;
    const auto take = [&](const TStacked& s) {
        const std::pair<double, bool> at { line(s.Sign), s.Rank == TStackRank::Dynamics };
        if (seen.insert(at).second)
            taken.push_back(at);
    };
    for (size_t first = 0, end = 0; first < byNote.size(); first = end) {
        for (end = first + 1; end < byNote.size() && atOneNote(byNote[first].Sign, byNote[end].Sign);)
            ++end;
        taken.clear();
        seen.clear();
        take(byNote[first]);
        for (size_t i = first + 1; i < end; ++i) {
            TScoreElement* e = byNote[i].Sign;
            const bool below = line(e) < 20;
            for (bool moved = true; moved;) {
                moved = false;
                for (const auto& [other, dynamic] : taken) {
                    const bool sideBySide = dynamic && byNote[i].Rank == TStackRank::Words;
                    if (sideBySide || (other < 20) != below || std::fabs(line(e) - other) >= SignLineSteps)
                        continue;
                    SetSymbolVerticalPosition(
                        e, std::clamp(other + (below ? -SignLineSteps : SignLineSteps), -20.0, 40.0));
                    moved = line(e) > -20 && line(e) < 40;
                }
            }
            take(byNote[i]);
        }
    }
    m_measureStack.clear();
}

// Words and tempo marks of one side of a staff whose letters would run into
// one another (also at different notes, and where the file gives the height
// of one of them) go one line apart: the later one away from the staff, a
// tempo mark over words only as far as its small figures need. A tempo mark
// with no room left over the words (they rose over a fermata or high notes
// their letters run over) stands as low as its own notes let it, and the
// words over it.
void TImportedSignPlacement::KeepTextsApart()
{
    struct TText {
        TScoreElement* Sign;
        TScoreElement* Note;
        const TBar* Bar;
        bool Below;
        int From;
        int To;
    };
    std::vector<TText> texts;
    for (const auto& [e, note] : m_measureTexts) {
        const TBar* bar = e->Place.Bar;
        if (!bar)
            continue;
        const auto [from, to] = TextRoom(e, ColumnOf(bar, GetElementPosition(e)));
        texts.push_back({ e, note, bar, GetSymbolVerticalPosition(e, -1) < 20, from, to });
    }
    // The texts of the last measure that had any: closing words end it.
    if (!m_measureTexts.empty())
        m_lastMeasureTexts.swap(m_measureTexts);
    m_measureTexts.clear();
    std::stable_sort(texts.begin(), texts.end(), [](const TText& a, const TText& b) {
        if (a.Bar != b.Bar)
            return std::less<const TBar*>()(a.Bar, b.Bar);
        if (a.Below != b.Below)
            return a.Below;
        return a.From < b.From;
    });
    const auto line = [](TScoreElement* e) { return GetSymbolVerticalPosition(e, -1); };
    // The lines taken where a text starts: by height and whether words stand
    // there, each with how far its letters run (a bar may hold thousands of
    // tempo marks, on a few lines).
    struct TTaken {
        double Line;
        bool Words;
        int To;
        TScoreElement* Sign;
    };
    // The notes' ink of the bars (with their fermatas and slurs) is still
    // the one the signs were placed by.
    m_placingSigns = true;
    std::vector<TTaken> taken;
    for (size_t i = 0; i < texts.size(); ++i) {
        const TText& t = texts[i];
        if (i == 0 || t.Bar != texts[i - 1].Bar || t.Below != texts[i - 1].Below)
            taken.clear();
        // Only texts whose letters still run where this one starts.
        std::erase_if(taken, [&](const TTaken& o) { return o.To <= t.From; });
        const bool tempo = GetElementKind(t.Sign) == KindTempo;
        bool swapped = false;
        for (bool moved = true; moved;) {
            moved = false;
            for (TTaken& o : taken) {
                const bool tempoOverWords = !t.Below && tempo && o.Words;
                const double gap = tempoOverWords && line(t.Sign) >= o.Line ? TempoRaiseOverWords : SignLineSteps;
                if (std::fabs(line(t.Sign) - o.Line) >= gap)
                    continue;
                const double wanted = o.Line + (t.Below ? -gap : gap);
                if (wanted > 40 && tempoOverWords && !swapped) {
                    // Once: the words then stand clear of it.
                    swapped = true;
                    const double was = line(t.Sign);
                    SetSymbolVerticalPosition(t.Sign, TextAboveStaff);
                    KeepClearOfNotes(t.Sign, t.Note);
                    if (line(t.Sign) + SignLineSteps <= 40) {
                        SetSymbolVerticalPosition(o.Sign, std::max(o.Line, line(t.Sign) + SignLineSteps));
                        o.Line = line(o.Sign);
                        moved = true;
                        continue;
                    }
                    SetSymbolVerticalPosition(t.Sign, was);
                }
                SetSymbolVerticalPosition(t.Sign, std::clamp(wanted, -20.0, 40.0));
                moved = line(t.Sign) > -20 && line(t.Sign) < 40;
            }
        }
        const auto same = std::find_if(taken.begin(), taken.end(),
            [&](const TTaken& o) { return o.Line == line(t.Sign) && o.Words == !tempo; });
        if (same == taken.end())
            taken.push_back({ line(t.Sign), !tempo, t.To, t.Sign });
        else if (same->To < t.To)
            *same = { line(t.Sign), !tempo, t.To, t.Sign };
    }
    m_placingSigns = false;
}

// Words on the line of a dynamic at their note, or at the next one a short
// note later, stand after its letters ("p dolce", "p dim."), on either side
// of the staff.
void TImportedSignPlacement::KeepWordsAfterDynamics()
{
    const auto line = [](TScoreElement* e) { return GetSymbolVerticalPosition(e, -1); };
    for (TScoreElement* w : m_measureWords)
        for (TScoreElement* d : m_measureDynamics) {
            const double later = GetElementPosition(w) - GetElementPosition(d);
            const bool near = (w->PartnerId >= 0 && w->PartnerId == d->PartnerId)
                || (later > -Near && later < DynamicNeighbourReach);
            if (w->Place.Bar != d->Place.Bar || !near || (line(w) < 20) != (line(d) < 20)
                || std::fabs(line(w) - line(d)) >= DynamicLineSteps)
                continue;
            int letters = 0;
            while (letters < 5 && GetElementByte(d, 6 + letters) != ' ' && GetElementByte(d, 6 + letters) != 0)
                ++letters;
            const int width = std::min(DynamicCharacterWidth * letters + DynamicCharacterWidth / 2, 120);
            SetHorizontalOffset(w, std::clamp(std::max(GetHorizontalOffset(w, -1), GetHorizontalOffset(d, -1) + width), -255, 255));
        }
    m_measureWords.clear();
    m_measureDynamics.clear();
}

// A hairpin stands clear of the heads, stems and note brackets (tuplet
// numbers) of its staff over its whole length, away from the staff.
void TImportedSignPlacement::KeepHairpinClear(TScoreElement* start, TScoreElement* end)
{
    TBar* firstBar = start->Place.Bar;
    TBar* lastBar = end->Place.Bar;
    TVoice* voice = firstBar->Place.Voice;
    if (!voice || lastBar->Place.Voice != voice)
        return;
    double low = 1e9;
    double high = -1e9;
    for (int b = firstBar->BarIndex; b <= lastBar->BarIndex && b < voice->Bars.Count(); ++b) {
        TBar* bar = voice->Bars[b];
        const double from = bar == firstBar ? GetElementPosition(start) - Near : 0;
        const double to
            = bar == lastBar ? GetElementPosition(end) + Near : std::numeric_limits<double>::infinity();
        for (const TElementPtr& owned : bar->Elements) {
            TScoreElement* x = owned.get();
            const double p = GetElementPosition(x);
            const int kind = GetElementKind(x);
            if (p < from || p > to || GetStaffShift(x) != 0)
                continue;
            TakeInk(x, low, high);
            if (kind == KindBracketStart || kind == KindBracketEnd) {
                const double v = GetSymbolVerticalPosition(x, -1);
                low = std::min(low, v - BracketInkBelowSteps);
                high = std::max(high, v + BracketInkAboveSteps);
            }
        }
    }
    const double v = GetSymbolVerticalPosition(start, -1);
    double clear = v;
    if (v < 20 && low < 1e8)
        clear = std::max(-20.0, std::min(v, low - HairpinClearSteps));
    else if (v >= 20 && high > -1e8)
        clear = std::min(40.0, std::max(v, high + HairpinClearSteps));
    SetSymbolVerticalPosition(start, clear);
    SetSymbolVerticalPosition(end, clear);
}

// The height of an octave line over (under) the notes of its staff from its
// start to its end, at least as far from the staff as a sign there stands.
double TImportedSignPlacement::OctaveLineHeight(TScoreElement* start, TScoreElement* end, bool up)
{
    TBar* first = start->Place.Bar;
    TBar* last = end->Place.Bar;
    TVoice* voice = first->Place.Voice;
    double height = up ? SignAboveStaff - 1 : SignBelowStaff - 4;
    if (!voice || voice != last->Place.Voice)
        return height;
    for (int b = first->BarIndex; b <= last->BarIndex && b < voice->Bars.Count(); ++b)
        for (const TElementPtr& e : voice->Bars[b]->Elements) {
            const int kind = GetElementKind(e.get());
            const double p = GetElementPosition(e.get());
            if (kind < KindFirstNote || kind > KindLastNote
                || (b == first->BarIndex && p < GetElementPosition(start) - Near)
                || (b == last->BarIndex && p > GetElementPosition(end) + Near))
                continue;
            const int step = GetPitchStep(e.get());
            height = up ? std::max(height, step + 4.0) : std::min(height, step - 4.0);
        }
    return std::clamp(height, -20.0, 40.0);
}

} // namespace mvd
