/*
 * Applies a format set, a list of numbered codes, to one bar, running each selected step in a
 * fixed order: lock clearing, note order, stems, beams, spacing, rests, slurs, accidentals,
 * articulation, then layout, reference and directive clean-up. Beam groups are rebuilt after the
 * steps that change beaming or beam direction, so slope formatting sees the current groups. Local
 * helpers cover stem lengths, chord conflicts, spacing, and copying attached symbols between notes
 * and their references. BarsFormattingMayChange lists the other bars a run can reach, through slur
 * ends and references, so callers know which bars changed.
 */
#include "BarFormatting.h"

#include "BarSpaces.h"
#include "ChordAccidentals.h"
#include "Delphi.h"
#include "ElementIds.h"
#include "FormatHelpers.h"
#include "ParameterSet.h"
#include "PitchArithmetic.h"
#include "ProcessState.h"
#include "RestsSlursArticulation.h"
#include "StemsAndBeams.h"
#include "Voice.h"
#include "Work.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <map>
#include <tuple>
#include <unordered_set>
#include <utility>
#include <vector>

namespace mvd {

using namespace fmt;

namespace {

// Pitch step used as the reference line: stem tests compare against it, and step − 20 is the stem
// length that reaches it.
constexpr int StaffMiddle = 20;
// Accidental codes 1..8 carry an alteration; higher codes are ignored by
// RemoveRedundantAccidentals.
constexpr int LastPitchAccidentalCode = 8;

bool LayerFiltered(const TFormatSet& set, const TScoreElement* e)
{
    // With the upper-layers option off, elements of layer 4 and above are skipped.
    return !set.UpperLayers() && GetElementLayer(e) >= 4;
}

// Locks are kept only by notes of the ordinary range; higher notes keep them.
bool TakesLockClearing(const TScoreElement* e)
{
    const int kind = GetElementKind(e);
    return kind >= KindRest && kind <= 50;
}

// Each lock is cleared only when its code is present: 20 stem direction, 21 beam, 22 slur, 23 stem
// length. The later steps skip locked elements, so this runs first in FormatBar.
void ClearLocks(TBar* bar, const TFormatSet& set)
{
    for (const TElementPtr& ptr : bar->Elements) {
        TScoreElement* e = ptr.get();
        const int kind = GetElementKind(e);
        if (set.HasCode(20) && TakesLockClearing(e))
            SetStemDirectionLocked(e, false);
        if (set.HasCode(22) && (kind == KindSlurStart || kind == KindSlurEnd))
            SetSlurLocked(e, false);
        if (set.HasCode(21) && TakesLockClearing(e))
            SetBeamLocked(e, false);
        if (set.HasCode(23) && TakesLockClearing(e))
            SetStemLengthLocked(e, false);
    }
}

// Only notes with beam state 0 or 1 get a default length. The A parameter is used when step and
// stem sign meet the inward test, otherwise B; both are divided by 10, and the stem keeps its
// sign.
void StandardStemLengths(TBar* bar, const TFormatSet& set)
{
    const TParameterSet& p = ParameterSet();
    for (const TElementPtr& ptr : bar->Elements) {
        TScoreElement* e = ptr.get();
        const int state = GetBeamState(e);
        if (!IsNote(e) || state > 1 || IsStemLengthLocked(e) || LayerFiltered(set, e))
            continue;
        const int step = GetPitchStep(e);
        const double stem = Stem(e);
        const bool inward = (step > StaffMiddle && stem > 0) || (step < StaffMiddle && stem < 0);
        const double length = (inward ? p.DefaultStemLengthA() : p.DefaultStemLengthB()) / 10.0;
        SetStemLength(e, stem < 0 ? -length : length);
    }
}

// The pitch steps of the full-size notes sounding with a note: those of its
// layer at the same position (within the tolerance), sorted. Notes at one
// position share the list, so that a chord of any size is looked at once
// and not once per note.
class TChordSteps {
public:
    explicit TChordSteps(TBar* bar)
    {
        // Records layer, position and step of every full-size note, sorted by layer then position,
        // so Of can binary-search.
        for (const TElementPtr& ptr : bar->Elements)
            if (IsNote(ptr.get()) && !GetCueSize(ptr.get()))
                m_notes.push_back({ GetElementLayer(ptr.get()), Pos(ptr.get()), GetPitchStep(ptr.get()) });
        std::sort(m_notes.begin(), m_notes.end(),
            [](const TNote& a, const TNote& b) { return a.Layer != b.Layer ? a.Layer < b.Layer : a.Position < b.Position; });
    }

    const std::vector<int>& Of(int layer, double position)
    {
        // Results are cached per exact (layer, position) key. A position with no notes leaves an
        // empty list, which is searched again on each call.
        std::vector<int>& steps = m_chords[{ layer, position }];
        if (steps.empty()) {
            // The search starts one tolerance before the position and stops one tolerance after
            // it; SamePos decides membership inside that window. The steps are returned sorted
            // ascending.
            auto it = std::lower_bound(m_notes.begin(), m_notes.end(), TNote { layer, position - PositionTolerance, 0 },
                [](const TNote& a, const TNote& b) { return a.Layer != b.Layer ? a.Layer < b.Layer : a.Position < b.Position; });
            for (; it != m_notes.end() && it->Layer == layer && it->Position < position + PositionTolerance; ++it)
                if (SamePos(it->Position, position))
                    steps.push_back(it->Step);
            std::sort(steps.begin(), steps.end());
        }
        return steps;
    }

private:
    struct TNote {
        int Layer;
        double Position;
        int Step;
    };
    std::vector<TNote> m_notes;
    std::map<std::pair<int, double>, std::vector<int>> m_chords;
};

void StemLengthCorrection(TBar* bar, const TFormatSet& set)
{
    TChordSteps chords(bar);
    for (const TElementPtr& ptr : bar->Elements) {
        TScoreElement* n = ptr.get();
        if (!IsNote(n) || GetCueSize(n) || IsStemLengthLocked(n) || LayerFiltered(set, n))
            continue;
        const int step = GetPitchStep(n);
        // Notes far from the staff have stems reaching the middle line.
        if ((step >= 28 && Stem(n) > 0) || (step < 13 && Stem(n) < 0))
            SetStemLength(n, step - StaffMiddle);
        const double stem = Stem(n);
        const double tip = step - stem;
        // The stem reaches the nearest chord note beyond its tip (the note
        // itself never lies there).
        const std::vector<int>& steps = chords.Of(GetElementLayer(n), Pos(n));
        int shortest = 99;
        if (stem > 0) {
            // lower_bound finds the first step ≥ tip, so prev is the highest chord step below it.
            // For step 24, stem 7 (tip 17) and chord {14, 24}, that is 14, giving |24 − 14| + 2 =
            // 12.
            const auto below = std::lower_bound(steps.begin(), steps.end(), tip);
            if (below != steps.begin())
                shortest = std::abs(step - *std::prev(below)) + 2;
        } else if (stem < 0) {
            // For downward stems, the first chord step above the tip is taken instead.
            const auto above = std::upper_bound(steps.begin(), steps.end(), tip);
            if (above != steps.end())
                shortest = std::abs(step - *above) + 2;
        }
        if (shortest < 99)
            SetStemLength(n, StemSign(stem) * shortest);
    }
}

void ChordStemConflicts(TBar* bar)
{
    // The notes in bar order; each takes as its chord the notes still left
    // of its layer, size and grace column (grace notes beside a main note
    // are a chord of their own) at its position. The columns are sorted by
    // position, so that a chord is gathered from the notes near it and not
    // from the whole bar.
    std::vector<TScoreElement*> pending;
    for (const TElementPtr& ptr : bar->Elements)
        if (IsNote(ptr.get()) && !IsBeamLocked(ptr.get()))
            pending.push_back(ptr.get());
    const int count = static_cast<int>(pending.size());
    std::vector<double> positions(static_cast<size_t>(count));
    // Columns are keyed by layer, cue size and, for cue notes only, horizontal offset in the
    // current layout. columnOf points at map values, and those stay in place as more keys are
    // inserted.
    std::map<std::tuple<int, bool, int>, std::vector<int>> columns;
    std::vector<const std::vector<int>*> columnOf(static_cast<size_t>(count));
    for (int k = 0; k < count; ++k) {
        TScoreElement* e = pending[static_cast<size_t>(k)];
        positions[static_cast<size_t>(k)] = Pos(e);
        const bool cue = GetCueSize(e);
        std::vector<int>& column
            = columns[{ GetElementLayer(e), cue, cue ? GetHorizontalOffset(e, Cursor.CurrentLayout) : 0 }];
        column.push_back(k);
        columnOf[static_cast<size_t>(k)] = &column;
    }
    // A stable sort keeps bar order among notes at equal positions.
    for (auto& [key, column] : columns)
        std::stable_sort(column.begin(), column.end(), [&](int a, int b) {
            return positions[static_cast<size_t>(a)] < positions[static_cast<size_t>(b)];
        });
    std::vector<char> taken(static_cast<size_t>(count), 0);
    std::vector<int> members;
    std::vector<TScoreElement*> chord;
    // Each note not yet taken starts a chord. Untaken notes of its column that SamePos matches
    // join it, so each note belongs to exactly one chord.
    for (int first = 0; first < count; ++first) {
        if (taken[static_cast<size_t>(first)])
            continue;
        TScoreElement* f = pending[static_cast<size_t>(first)];
        const double at = positions[static_cast<size_t>(first)];
        const std::vector<int>& column = *columnOf[static_cast<size_t>(first)];
        // A window wider than the tolerance; SamePos decides.
        auto k = std::partition_point(column.begin(), column.end(),
            [&](int i) { return positions[static_cast<size_t>(i)] < at - 2 * PositionTolerance; });
        members.clear();
        for (; k != column.end() && positions[static_cast<size_t>(*k)] <= at + 2 * PositionTolerance; ++k)
            if (!taken[static_cast<size_t>(*k)] && SamePos(positions[static_cast<size_t>(*k)], at))
                members.push_back(*k);
        // Sorting by index keeps the chord in bar order; f is its earliest member and is always
        // included.
        std::sort(members.begin(), members.end());
        chord.clear();
        for (int i : members) {
            taken[static_cast<size_t>(i)] = 1;
            chord.push_back(pending[static_cast<size_t>(i)]);
        }
        // Single notes are left unchanged.
        if (chord.size() < 2)
            continue;
        int beamed = 0;
        int lastState = 0;
        for (TScoreElement* e : chord) {
            if (GetBeamState(e) > 0) {
                ++beamed;
                lastState = GetBeamState(e);
            }
        }
        // Only one note of a chord carries the beam.
        if (beamed >= 2) {
            // f takes the beam state of the last beamed member in bar order; every other member is
            // cleared to 0.
            SetBeamState(f, lastState);
            for (TScoreElement* e : chord)
                if (e != f)
                    SetBeamState(e, 0);
        }
        // Other members keep their own stem length but take f's direction. With f at −7, a member
        // at 5 becomes −5.
        const int sign = StemSign(Stem(f));
        for (TScoreElement* e : chord)
            if (e != f)
                SetStemLength(e, std::fabs(Stem(e)) * sign);
    }
}

void StandardSpaces(TBar* bar)
{
    const TParameterSet& p = ParameterSet();
    for (const TElementPtr& ptr : bar->Elements) {
        TScoreElement* e = ptr.get();
        if (!IsRestOrNote(e))
            continue;
        // Rests and notes are reset from defaults: accidental-based space before, relative width
        // capped at 63, no space after, and the parameter dot distance only for dotted elements.
        SetSpaceBefore(e, DefaultSpaceBefore(e));
        SetRelativeWidth(e, std::min(DefaultElementSpace(e), 63));
        SetSpaceAfter(e, 0);
        SetDotDistance(e, IsDotted(e) ? p.DotDistance : 0);
    }
    // Barline types beyond the table keep their spacing.
    TBarHeader& h = bar->Header;
    // The table covers end barline types 0..39 and start types 0..19.
    if (16 + h.EndBarline < 56)
        h.EndBarlineSpacing = EndBarlineSpacing(p, h.EndBarline);
    if (36 + h.StartBarline < 56)
        h.StartBarlineSpacing = StartBarlineSpacing(p, h.StartBarline);
    // A key, time or clef change at the bar end stands in the room after the
    // end barline; the plain table value would let it run into the next bar.
    const bool endChange = std::any_of(bar->Elements.begin(), bar->Elements.end(), [](const TElementPtr& e) {
        const int kind = GetElementKind(e.get());
        return (kind == KindKeyChange || kind == KindTimeSignatureChange || kind == KindClefChange)
            && GetElementPosition(e.get()) >= EndOfBarPosition;
    });
    if (endChange)
        RecalcBarEndSpace(bar);
}

void GeneraliseLayoutSymbols(TBar* bar)
{
    for (const TElementPtr& ptr : bar->Elements) {
        TScoreElement* e = ptr.get();
        // Symbols, meaning kinds after the last note kind, lose their layout-specific flag and
        // layout index.
        if (GetElementKind(e) > KindLastNote && IsLayoutSpecific(e)) {
            SetLayoutSpecific(e, false);
            e->LayoutIndex = -1;
        }
    }
}

void ResolveReferences(TBar* bar)
{
    for (const TElementPtr& ptr : bar->Elements)
        SyncReferenceCopy(ptr.get());
}

void RemoveElementDirectives(TBar* bar)
{
    std::unordered_set<int32_t> ids;
    for (const TElementPtr& ptr : bar->Elements)
        ids.insert(ptr->Id);
    // Removes every playback directive whose ElementId matches any element of this bar; directives
    // for other ids stay.
    std::erase_if(bar->Directives, [&](const TPlaybackDirective& d) { return ids.count(d.ElementId) > 0; });
}

void RemoveRedundantAccidentals(TBar* bar)
{
    const TParameterSet& p = ParameterSet();
    for (const TElementPtr& ptr : bar->Elements) {
        TScoreElement* e = ptr.get();
        const int code = GetAccidental(e);
        if (!IsNote(e) || code == 0 || code > LastPitchAccidentalCode)
            continue;
        // An accidental equal to the alteration already in force at that step and position is
        // removed, and the space before is reset to the table's entry 26.
        if (AlterationOfAccidental(code) == GetAlterationInForce(bar, GetPitchStep(e), Pos(e))) {
            SetAccidental(e, 0);
            SetSpaceBefore(e, p.SpaceTable(0, 26));
        }
    }
}

// Symbols of `bar` attached to the note.
std::vector<TScoreElement*> AttachedSymbols(const TBar* bar, const TScoreElement* note)
{
    std::vector<TScoreElement*> found;
    for (const TElementPtr& ptr : bar->Elements)
        if (IsSymbolAttached(ptr.get()) && ptr->PartnerId == note->Id)
            found.push_back(ptr.get());
    return found;
}

// Adds to `target` a reference to the symbol, attached to the note, unless
// the bar already holds one at the note's position.
void AddSymbolReference(TBar* target, TScoreElement* note, TScoreElement* symbol)
{
    // A reference is a duplicate when it has the symbol as source and stands at the note's
    // position.
    for (const TElementPtr& ptr : target->Elements) {
        TScoreElement* e = ptr.get();
        if (e->SourceId == symbol->Id && SamePos(e, note) && IsReference(e))
            return;
    }
    // The copy takes the symbol's packed data and the note's position; a symbol with an extent
    // also takes the note's step as height. It is marked as an untransposed reference, octave 0,
    // attached to the note.
    TElementPtr copy = NewElement();
    TScoreElement* e = copy.get();
    e->Packed = symbol->Packed;
    if (GetSymbolExtent(symbol) != 0)
        SetSymbolVerticalPosition(e, GetPitchStep(note));
    SetElementPosition(e, Pos(note));
    e->PartnerId = note->Id;
    SetSymbolAttached(e, true);
    SetElementSourceId(e, symbol->Id);
    e->Extras.ForgetSource();
    SetReferenceFlag(e, true);
    SetReferenceTransposed(e, false);
    SetReferenceOctave(e, 0);
    target->Elements.Add(std::move(copy));
}

void TakeSymbolsFromSource(TBar* bar)
{
    // The count is taken before the loop, so symbol copies appended to this bar are not visited.
    const int count = bar->Elements.Count();
    for (int i = 0; i < count; ++i) {
        TScoreElement* note = bar->Elements[i];
        if (!IsNote(note) || !IsReference(note))
            continue;
        uint16_t voice = 0;
        uint16_t barIndex = 0;
        uint16_t index = 0;
        // The source may sit in any voice and bar; its attached symbols are found in that bar.
        TScoreElement* source = GetElementById(note->SourceId, voice, barIndex, index);
        if (!source)
            continue;
        for (TScoreElement* symbol : AttachedSymbols(GetBar(voice, barIndex), source))
            AddSymbolReference(bar, note, symbol);
    }
}

void PassSymbolsToReferences(TBar* bar)
{
    const int count = bar->Elements.Count();
    for (int i = 0; i < count; ++i) {
        TScoreElement* note = bar->Elements[i];
        if (!IsNote(note) || IsReference(note))
            continue;
        const std::vector<TScoreElement*> symbols = AttachedSymbols(bar, note);
        // Only notes with symbols to pass on look for their references.
        if (symbols.empty())
            continue;
        std::vector<TReferenceRecord> references;
        // Every bar that holds a reference to this note receives copies of its symbols;
        // AddSymbolReference skips those it already has.
        CollectReferencedElements(note->Id, references);
        for (const TReferenceRecord& r : references)
            for (TScoreElement* symbol : symbols)
                AddSymbolReference(r.Bar, r.Element, symbol);
    }
}

void AddOnce(std::vector<TBar*>& bars, TBar* bar)
{
    // Skips null, EmptyBar and bars already listed, and keeps the order of insertion.
    if (bar && bar != EmptyBar && std::find(bars.begin(), bars.end(), bar) == bars.end())
        bars.push_back(bar);
}

} // namespace

int DefaultSpaceBefore(TScoreElement* note)
{
    const int accidental = GetAccidental(note);
    // Table entry 26 + accidental, only inside the 56-entry row, plus 3 per bracket and 5 for a
    // mirrored head on a positive stem, clamped to 0..255.
    int space = accidental != 0 && 26 + accidental < 56 ? ParameterSet().SpaceTable(0, 26 + accidental) : 0;
    space += 3 * GetAccidentalBracket(note);
    if (IsHeadMirrored(note) && Stem(note) > 0)
        space += 5;
    return std::clamp(space, 0, 255);
}

void FormatBar(TBar* bar, const TFormatSet& set)
{
    if (!bar || bar == EmptyBar)
        return;
    std::array<bool, HighestFormatCode + 1> present{};
    // Codes are read until the first zero or FormatSetCodesSize entries; codes above
    // HighestFormatCode are ignored.
    for (int i = 0; i < FormatSetCodesSize && set.Stored[static_cast<size_t>(i)] != 0; ++i)
        if (set.Stored[static_cast<size_t>(i)] <= HighestFormatCode)
            present[set.Stored[static_cast<size_t>(i)]] = true;
    auto has = [&](int code) { return present[static_cast<size_t>(code)]; };
    // For voices without beams, stem-length codes 1 and 2 are skipped.
    const bool noBeams = VoiceTakesNoBeams(bar);
    std::vector<TBeamGroup> groups = BuildBeamGroups(bar);

    // Runs on every call; each lock type is cleared only when its own code is in the set.
    ClearLocks(bar, set);
    if (has(9))
        FormatSecondsControl(bar);
    if (has(16))
        FormatAccordionNoteOrder(bar, true);
    if (has(12))
        FormatAccordionNoteOrder(bar, false);
    if (has(1) && !noBeams)
        StandardStemLengths(bar, set);
    if (has(3))
        FormatUnbeamedStemDirections(bar);
    if (has(2) && !noBeams)
        StemLengthCorrection(bar, set);
    if (has(25))
        ChordStemConflicts(bar);
    // Beaming changes invalidate the groups built above, so they are rebuilt before beam
    // directions and slopes use them.
    if (has(11) || has(15) || has(24)) {
        FormatBeaming(bar, set);
        groups = BuildBeamGroups(bar);
    }
    if (has(5)) {
        FormatBeamDirections(bar, set, groups);
        groups = BuildBeamGroups(bar);
    }
    if (has(6) || has(7) || has(19))
        FormatBeamSlopes(bar, set, groups);
    if (has(8))
        StandardSpaces(bar);
    if (has(17))
        FormatRestHeights(bar, -1, 0);
    if (has(18))
        FormatSlurSides(bar);
    if (has(4))
        FormatSlurShape(bar);
    if (has(13))
        FormatChordAccidentals(bar);
    if (has(26))
        FormatArticulationDistance(KindStaccato, bar);
    // Code 27 places accents and 28 portato strokes, whatever their
    // catalogue names say: stored sets rely on the codes.
    if (has(27))
        FormatArticulationDistance(KindAccent, bar);
    if (has(28))
        FormatArticulationDistance(KindPortato, bar);
    if (has(10))
        FormatArticulationCollision(bar, 0);
    if (has(14))
        SeparateSlurFromArticulation(bar);
    if (has(29))
        GeneraliseLayoutSymbols(bar);
    if (has(30))
        ResolveReferences(bar);
    if (has(31))
        RemoveElementDirectives(bar);
    if (has(32))
        RemoveRedundantAccidentals(bar);
    if (has(33))
        TakeSymbolsFromSource(bar);
    if (has(34))
        PassSymbolsToReferences(bar);
}

// Null or EmptyBar gives an empty list; otherwise the bar itself comes first.
std::vector<TBar*> BarsFormattingMayChange(TBar* bar, const TFormatSet& set)
{
    std::vector<TBar*> bars;
    if (!bar || bar == EmptyBar)
        return bars;
    bars.push_back(bar);
    // Codes 3 and 5 can turn slurs over and code 4 reshapes them, so bars holding those slur ends
    // are included.
    const bool turnOver = set.HasCode(3) || set.HasCode(5);
    const bool shape = set.HasCode(4);
    if (turnOver || shape) {
        TBarSlurs slurs(bar);
        for (int i = 0; i < bar->Elements.Count(); ++i) {
            if (GetElementKind(bar->Elements[i]) != KindSlurStart)
                continue;
            if (turnOver)
                AddOnce(bars, slurs.TurnOverEnd(i).Bar);
            if (shape)
                AddOnce(bars, slurs.ShapeEnd(i).Bar);
        }
    }
    // Mirrors PassSymbolsToReferences: only original notes with attached symbols add the bars that
    // reference them.
    if (set.HasCode(34)) {
        for (const TElementPtr& ptr : bar->Elements) {
            TScoreElement* note = ptr.get();
            if (!IsNote(note) || IsReference(note) || AttachedSymbols(bar, note).empty())
                continue;
            std::vector<TReferenceRecord> references;
            CollectReferencedElements(note->Id, references);
            for (const TReferenceRecord& r : references)
                AddOnce(bars, r.Bar);
        }
    }
    return bars;
}

} // namespace mvd
