// The element branch of the paste engine: loose elements set onto the
// notes of the current voice (the "Symbole" tab) or inserted with the notes
// at the cursor, moving the following notes when asked (the "Noten /
// Symbole" tab).

#include "PasteShared.h"

#include "CursorStepping.h"
#include "ElementIds.h"
#include "EntryUndo.h"
#include "Hooks.h"
#include "KeptRedoHistory.h"
#include "LayoutBarUpkeep.h"
#include "NoteValues.h"
#include "ProcessState.h"
#include "Selection.h"
#include "StoredBarLimit.h"
#include "SymbolEntry.h"
#include "Voice.h"
#include "VoiceChanges.h"
#include "Work.h"

#include <algorithm>
#include <cmath>
#include <list>
#include <memory>
#include <optional>
#include <unordered_map>

namespace mvd {

namespace {

constexpr int PasteImage = 73;
constexpr double SameTime = 0.1;
// Material longer than this (some 8000 bars of 4/4) is not pasted: only
// damaged clipboard content gets there.
constexpr double MaxPasteExtent = 1048576.0;
constexpr int MaxLayer = 11;

using TRow = TElementSnapshot;

struct TGroup {
    double Time = 0;
    std::vector<TRow*> Rows;
};

struct TGroups {
    std::vector<TGroup> List; // sorted by time

    // The group within SameTime of the time, made when there is none.
    TGroup& At(double time)
    {
        auto it = std::lower_bound(List.begin(), List.end(), time - SameTime,
            [](const TGroup& g, double t) { return g.Time <= t; });
        if (it != List.end() && std::fabs(it->Time - time) < SameTime)
            return *it;
        return *List.insert(it, TGroup { time, {} });
    }
    void Sort()
    {
        std::stable_sort(List.begin(), List.end(), [](const TGroup& a, const TGroup& b) { return a.Time < b.Time; });
    }
};

double Duration(TScoreElement* e)
{
    return IsRestOrNoteKind(GetElementKind(e)) ? GetElementDuration(e) : 0.0;
}

double RowEnd(const TGroup& g)
{
    double end = g.Time;
    for (TRow* r : g.Rows)
        end = std::max(end, g.Time + Duration(&r->Element));
    return end;
}

bool HoldsNoteOrRest(const TGroup& g)
{
    return std::any_of(g.Rows.begin(), g.Rows.end(), [](TRow* r) { return IsRestOrNoteKind(GetElementKind(&r->Element)); });
}

// Sums of (content length - 1) over the bars of a voice, for timing the
// rows; bars that do not exist count as the shared empty bar.
class TBarLengthSums {
public:
    double Before(int voice, int64_t bar)
    {
        std::vector<double>& sums = SumsOf(voice);
        const auto count = static_cast<int64_t>(sums.size()) - 1;
        const double empty = GetBarContentLength(EmptyBar) - 1.0;
        if (bar <= 0)
            return static_cast<double>(bar) * empty;
        if (bar <= count)
            return sums[static_cast<size_t>(bar)];
        return sums[static_cast<size_t>(count)] + static_cast<double>(bar - count) * empty;
    }

private:
    std::vector<double>& SumsOf(int voice)
    {
        auto it = m_sums.find(voice);
        if (it != m_sums.end())
            return it->second;
        std::vector<double> sums { 0.0 };
        if (voice >= 0 && voice < VoiceList().Count())
            for (const auto& bar : VoiceList()[voice]->Bars)
                sums.push_back(sums.back() + GetBarContentLength(bar.get()) - 1.0);
        return m_sums.emplace(voice, std::move(sums)).first->second;
    }
    std::unordered_map<int, std::vector<double>> m_sums;
};

int NominalOf(TBar* bar)
{
    return bar->Header.NominalLength;
}

// A bar too short to take anything (nominal length 0 or 1) is passed over.
bool TakesNothing(TBar* bar)
{
    return NominalOf(bar) < 2;
}

struct TElementPaste {
    TPasteRun& Run;
    TBufferEntry& Entry;
    TVoice* Voice;
    TGroups Groups;
    std::vector<std::unique_ptr<TRow>> OwnRows; // moved elements and split remainders
    double Span = 0;

    TElementPaste(TPasteRun& run, TBufferEntry& entry)
        : Run(run)
        , Entry(entry)
        , Voice(run.VoicePtr)
    {
    }

    bool SymbolsTab() const { return Run.Choice.Tab == PasteTabSymbols; }
    bool NotesTab() const { return Run.Choice.Tab == PasteTabElements; }
    int NotesVariant() const { return NotesTab() ? Run.Choice.Variant : 0; }
    bool KeepsBarTimes() const { return SymbolsTab() && Run.Choice.Variant == 3; }

    TBar* BarAt(int d) const { return d >= 0 && d < Voice->Bars.Count() ? Voice->Bars[d] : nullptr; }

    // Steps 1 to 6: rows in groups of equal count time, copies included.
    bool Prepare()
    {
        std::vector<TRow*> rows;
        for (const auto& s : Entry.Snapshots) {
            const double p = GetElementPosition(&s->Element);
            if (p > 0 && p < EndOfBarPosition)
                rows.push_back(s.get());
        }
        if (rows.empty())
            return false;
        std::stable_sort(rows.begin(), rows.end(), [](TRow* a, TRow* b) {
            if (a->BarIndex != b->BarIndex)
                return a->BarIndex < b->BarIndex;
            const double pa = GetElementPosition(&a->Element), pb = GetElementPosition(&b->Element);
            if (pa != pb)
                return pa < pb;
            return GetElementKind(&a->Element) > GetElementKind(&b->Element);
        });
        const int first = rows.front()->BarIndex;
        TBarLengthSums sums;
        for (TRow* r : rows) {
            if (GetElementLayer(&r->Element) > MaxLayer)
                SetElementLayer(&r->Element, MaxLayer);
            r->Moved = 0;
            const double time = GetElementPosition(&r->Element) + sums.Before(r->VoiceIndex, r->BarIndex)
                - sums.Before(r->VoiceIndex, first);
            Groups.At(time).Rows.push_back(r);
        }
        if (NotesTab() && Run.Choice.CloseGaps)
            CloseGaps();
        double start = 99999, end = -1e300;
        for (const TGroup& g : Groups.List) {
            start = std::min(start, g.Time);
            end = std::max(end, RowEnd(g));
        }
        start = std::min(start, Groups.List.front().Time);
        if (!KeepsBarTimes())
            for (TGroup& g : Groups.List)
                g.Time -= start;
        Span = end - start;
        const int k = Run.Choice.Count;
        if (Span * k > MaxPasteExtent || !std::isfinite(Span))
            return false;
        const size_t once = Groups.List.size();
        for (int c = 1; c < k; ++c)
            for (size_t i = 0; i < once; ++i) {
                const TGroup g = Groups.List[i];
                TGroup& copy = Groups.At(g.Time + c * Span);
                copy.Rows.insert(copy.Rows.end(), g.Rows.begin(), g.Rows.end());
            }
        return true;
    }

    // The next note starts where the longest element of the group before
    // it ends.
    void CloseGaps()
    {
        std::vector<TGroup>& list = Groups.List;
        const size_t n = list.size();
        std::vector<size_t> nextNote(n, n);
        for (size_t i = n; i-- > 0;)
            nextNote[i] = i + 1 < n ? (HoldsNoteOrRest(list[i + 1]) ? i + 1 : nextNote[i + 1]) : n;
        std::vector<double> pending(n + 1, 0.0);
        double running = 0, unconsumed = 0;
        for (size_t l = 0; l < n; ++l) {
            running += pending[l];
            unconsumed -= pending[l];
            list[l].Time += running;
            if (l + 1 == n)
                break;
            const size_t m = nextNote[l];
            // A group of symbols alone ends nothing: the notes keep their
            // distance from the note before.
            if (m >= n || !HoldsNoteOrRest(list[l]))
                continue;
            const double end = RowEnd(list[l]);
            const double timeM = list[m].Time + running + unconsumed;
            if (std::fabs(timeM - end) > 0.5) {
                pending[m] -= timeM - end;
                unconsumed -= timeM - end;
            }
        }
        Groups.Sort();
    }

    // ---- the "Symbole" tab ----------------------------------------------------

    TScoreElement* MakeSymbol(TRow* r, TBar* bar)
    {
        TElementPtr e = NewElement();
        e->Packed = r->Element.Packed;
        if (Run.Choice.Reference) {
            MakePastedReference(e.get(), r->Element.Id);
            SetReferenceTransposed(e.get(), Run.Choice.Transpose);
            SetReferenceOctave(e.get(), 0);
        }
        TScoreElement* placed = e.get();
        bar->Elements.Add(std::move(e));
        AddPastedDirectives(bar, r->Directives, placed);
        return placed;
    }

    void AttachToNoteAt(TBar* bar, TScoreElement* e, double position, bool setAttached)
    {
        const int kind = GetElementKind(e);
        if (!((kind >= KindSlurStart && kind <= KindBracketEnd) || (kind >= KindStaccato && kind <= KindPortato)))
            return;
        for (const auto& item : bar->Elements) {
            TScoreElement* n = item.get();
            if (n != e && IsNoteKind(GetElementKind(n)) && GetElementLayer(n) == GetElementLayer(e)
                && std::fabs(GetElementPosition(n) - position) < SameTime) {
                SetSymbolVerticalPosition(e, GetPitchStep(n));
                if (setAttached)
                    SetSymbolAttached(e, true);
                e->PartnerId = n->Id;
            }
        }
    }

    void FinishSymbol(TBar* bar, int d, TScoreElement* e, TRow* r, bool attach, bool setAttached)
    {
        if (attach)
            AttachToNoteAt(bar, e, GetElementPosition(e), setAttached);
        PlacePastedText(bar, e, r->Text);
        Cursor.Taak = d;
        Cursor.Elak = bar->Elements.IndexOf(e);
        SelectPlaced(Run.Voice, bar, e);
        DropKindSummary(bar);
        NoteVoiceChanged(bar->Place.Voice);
        Run.Touch(d);
    }

    bool PasteSymbols()
    {
        int d = Cursor.Taak;
        TBar* bar = BarAt(d);
        TScoreElement* current = bar ? ElementOrNull(bar, Cursor.Elak) : nullptr;
        // Set along the notes, the symbols need a note to start from.
        if (Run.Choice.Variant <= 1 && !current)
            return false;
        // Symbols change no bar list: the voice is enough to return to.
        TBufferSource source;
        source.Voice = Voice;
        RecordBufferEntry("Elemente einf\xFCgen", BufferVoice, 1, Run.Voice, Cursor.Taak, Cursor.Elak, source,
            UndoList(), PasteImage);
        switch (Run.Choice.Variant) {
        case 0:
        case 1:
            SymbolsAlongNotes(d, current, Run.Choice.Variant == 1);
            break;
        case 2:
            SymbolsKeepingDistances(d, current);
            break;
        default:
            SymbolsKeepingBarTimes(d);
            break;
        }
        return true;
    }

    static TScoreElement* ElementOrNull(TBar* bar, int index)
    {
        return index >= 0 && index < bar->Elements.Count() ? bar->Elements[index] : nullptr;
    }

    // The first note or rest of the bar at the element's position, else the
    // element.
    static int TargetAt(TBar* bar, int index)
    {
        TScoreElement* current = ElementOrNull(bar, index);
        if (!current)
            return index;
        const double p = GetElementPosition(current);
        for (int i = 0; i < bar->Elements.Count(); ++i)
            if (IsRestOrNoteKind(GetElementKind(bar->Elements[i])) && std::fabs(GetElementPosition(bar->Elements[i]) - p) < SameTime)
                return i;
        return index;
    }

    void SymbolsAlongNotes(int d, TScoreElement* current, bool notesOnly)
    {
        TBar* bar = BarAt(d);
        if (!bar || !current)
            return;
        int o = TargetAt(bar, Cursor.Elak);
        int voice = Run.Voice;
        for (const TGroup& g : Groups.List) {
            bar = BarAt(d);
            TScoreElement* target = bar ? ElementOrNull(bar, o) : nullptr;
            if (!target)
                break;
            const double position = GetElementPosition(target);
            const int layer = GetElementLayer(target);
            const int32_t targetId = target->Id;
            for (TRow* r : g.Rows) {
                TScoreElement* e = MakeSymbol(r, bar);
                SetElementPosition(e, position);
                SetElementLayer(e, layer);
                if (IsSymbolAttached(&r->Element)) {
                    SetSymbolAttached(e, true);
                    e->PartnerId = targetId;
                }
                if (Cursor.CurrentLayout >= 0) {
                    SetLayoutSpecific(e, MainWindowHooks().OwnSymbolsButtonDown());
                    e->LayoutIndex = Cursor.CurrentLayout;
                }
                FinishSymbol(bar, d, e, r, true, false);
            }
            // The next note (or note or rest) after the target.
            int line = 0, staff = 0, index = bar->Elements.IndexOf(target), b = d;
            if (!StepElementCursor(-1, StepNext, notesOnly ? StepNotesOnly : StepRestsAndNotes, 0, true, true, line,
                    staff, index, b, voice)
                || voice != Run.Voice)
                break;
            d = b;
            o = index;
        }
    }

    void SymbolsKeepingDistances(int d, TScoreElement* current)
    {
        double o = 1 - (current ? GetElementPosition(current) : 1.0);
        for (const TGroup& g : Groups.List) {
            while (BarAt(d) && (g.Time - o + 1) > GetBarContentLength(BarAt(d)) - 1) {
                o += GetBarContentLength(BarAt(d)) - 1;
                ++d;
            }
            TBar* bar = BarAt(d);
            if (!bar)
                break;
            for (TRow* r : g.Rows) {
                TScoreElement* e = MakeSymbol(r, bar);
                SetElementPosition(e, g.Time - o + 1);
                FinishSymbol(bar, d, e, r, true, false);
            }
        }
    }

    void SymbolsKeepingBarTimes(int d)
    {
        double shift = 0;
        for (const TGroup& g : Groups.List) {
            double time = g.Time - shift;
            while (BarAt(d) && time > GetBarContentLength(BarAt(d))) {
                const int length = GetBarContentLength(BarAt(d));
                if (length <= 0) {
                    ++d;
                    continue;
                }
                shift += length;
                time -= length;
                ++d;
            }
            TBar* bar = BarAt(d);
            if (!bar)
                break; // beyond the voice's last bar: dropped
            int layer = 0;
            for (const auto& item : bar->Elements)
                if (std::fabs(GetElementPosition(item.get()) - time) < 0.5) {
                    layer = GetElementLayer(item.get());
                    break;
                }
            for (TRow* r : g.Rows) {
                TScoreElement* e = MakeSymbol(r, bar);
                SetElementLayer(e, layer);
                FinishSymbol(bar, d, e, r, true, false);
            }
        }
    }

    // ---- the "Noten / Symbole" tab ----------------------------------------------

    // Where the material goes and what moves out of its way.
    struct TInsertPoint {
        double R = 0;
        int StartIndex = 0;
        bool Moves = false;
    };

    TInsertPoint FindInsertPoint()
    {
        TInsertPoint at;
        TBar* bar = BarAt(Cursor.Taak);
        const int variant = NotesVariant();
        at.Moves = variant == 0 || variant == 1;
        TScoreElement* current = ElementOrNull(bar, Cursor.Elak);
        if (!current) {
            // Before the first element: the start of the bar.
            at.R = 0;
            at.StartIndex = 0;
            return at;
        }
        const double position = GetElementPosition(current);
        int p = Cursor.Elak;
        if (variant == 1) {
            const auto atCursor = [&](int i) {
                TScoreElement* e = bar->Elements[i];
                return std::fabs(GetElementPosition(e) - position) < SameTime && !IsRestOrNoteKind(GetElementKind(e));
            };
            while (p > 0 && atCursor(p))
                --p;
            while (p + 1 < bar->Elements.Count() && atCursor(p))
                ++p;
            TScoreElement* e = bar->Elements[p];
            at.R = IsRestOrNoteKind(GetElementKind(e)) ? GetElementPosition(e) + GetElementDuration(e) - 1 : 0;
            while (p < bar->Elements.Count() && GetElementPosition(bar->Elements[p]) < at.R)
                ++p;
        } else {
            at.R = position - 1;
            while (p > 0 && std::fabs(GetElementPosition(bar->Elements[p - 1]) - position) < SameTime)
                --p;
        }
        at.StartIndex = p;
        return at;
    }

    // The elements that move: those after R from the start index in the
    // start bar and every element of the later bars up to the next
    // movement start, except those at position 0 and at the end of their
    // bar, which stay.
    struct TMovedElement {
        int Bar;
        TScoreElement* Element;
    };

    std::vector<TMovedElement> CollectMoved(const TInsertPoint& at, int& stopBar)
    {
        std::vector<TMovedElement> moved;
        stopBar = Voice->Bars.Count();
        for (int b = Cursor.Taak; b < Voice->Bars.Count(); ++b) {
            TBar* bar = Voice->Bars[b];
            if (b != Cursor.Taak && (bar->Header.SectionFlags & 1)) {
                stopBar = b;
                break;
            }
            const double after = b == Cursor.Taak ? at.R : 0;
            for (int i = b == Cursor.Taak ? at.StartIndex : 0; i < bar->Elements.Count(); ++i) {
                TScoreElement* e = bar->Elements[i];
                const double p = GetElementPosition(e);
                if (p > after && p > 0 && p < EndOfBarPosition)
                    moved.push_back({ b, e });
            }
        }
        return moved;
    }

    // Whether material reaching total (count time from the insertion point)
    // still fits before the stop bar.
    double RoomBefore(int stopBar, double r) const
    {
        double room = -r;
        for (int b = Cursor.Taak; b < stopBar; ++b)
            room += std::max(0, NominalOf(Voice->Bars[b]) - 1);
        return room;
    }

    bool PasteWithNotes()
    {
        const TInsertPoint at = FindInsertPoint();
        Span *= Run.Choice.Count;
        int stopBar = Voice->Bars.Count();
        std::vector<TMovedElement> moved;
        if (at.Moves) {
            moved = CollectMoved(at, stopBar);
            if (stopBar < Voice->Bars.Count() && !FitsBefore(moved, at, stopBar)) {
                MainWindowHooks().ShowMessage("Einf\xFCgen nicht m\xF6glich: die verschobenen Noten w\xFCrden in den n\xE4"
                                              "chsten Satz reichen!");
                return false;
            }
        }
        // Where the material runs past the voice's end, how many bars it
        // needs shows only as it is placed (notes split at bar lines): a
        // paste that would make the voice longer than a work file stores
        // is taken back whole.
        std::optional<TKeptRedoHistory> redo;
        if (Run.RecordUndo) {
            redo.emplace();
            RecordWholeWorkUndo("Elemente einf\xFCgen", PasteImage);
        }
        GiveTargets();
        if (at.Moves)
            MoveOut(moved, at);
        if (!Insert(at.R)) {
            ForgetAppendedBars(Run);
            if (redo)
                redo->RevertNewestAndPutBack();
            MainWindowHooks().ShowMessage(BarLimitRefusal(PasteRefusalLead));
            return false;
        }
        for (int b = 0; b < Voice->Bars.Count(); ++b) {
            TBar* bar = Voice->Bars[b];
            bar->Header.BarNumber = NextBarNumber(Run.Voice, b, bar->Header.Volta);
        }
        return true;
    }

    // Times of the moved elements as MoveOut gives them, checked against
    // the room before the stop bar together with the pasted material.
    bool FitsBefore(const std::vector<TMovedElement>& moved, const TInsertPoint& at, int stopBar)
    {
        const double room = RoomBefore(stopBar, at.R);
        double latest = Span;
        if (!moved.empty()) {
            double offset = 0;
            int bar = Cursor.Taak;
            double first = -1;
            for (const TMovedElement& m : moved) {
                while (bar < m.Bar)
                    offset += GetBarContentLength(Voice->Bars[bar++]) - 1;
                const double p = GetElementPosition(m.Element) + offset;
                if (first < 0)
                    first = p;
                latest = std::max(latest, p - first + Span + Duration(m.Element));
            }
        }
        return latest <= room;
    }

    void GiveTargets()
    {
        for (const auto& s : Entry.Snapshots) {
            s->TargetId = 0;
            s->TargetSourceId = Run.Choice.Reference ? s->Element.Id : -1;
        }
    }

    void MoveOut(const std::vector<TMovedElement>& moved, const TInsertPoint&)
    {
        double offset = 0;
        int bar = Cursor.Taak;
        double first = -1;
        for (const TMovedElement& m : moved) {
            while (bar < m.Bar)
                offset += GetBarContentLength(Voice->Bars[bar++]) - 1;
            TBar* owner = Voice->Bars[m.Bar];
            auto row = std::make_unique<TRow>();
            row->VoiceIndex = Run.Voice;
            row->BarIndex = m.Bar;
            row->ElementIndex = owner->Elements.IndexOf(m.Element);
            row->Element = *m.Element;
            row->Moved = 1;
            row->TargetId = m.Element->Id;
            row->TargetPartnerId = m.Element->PartnerId;
            row->TargetSourceId = m.Element->SourceId;
            row->Text = PastedElementText(owner, m.Element);
            for (const TPlaybackDirective& d : owner->Directives)
                if (d.ElementId == m.Element->Id)
                    row->Directives.push_back(d);
            const double p = GetElementPosition(m.Element) + offset;
            if (first < 0)
                first = p;
            Groups.At(p - first + Span).Rows.push_back(row.get());
            OwnRows.push_back(std::move(row));
        }
        // Exactly the elements taken up leave their bars.
        for (auto it = moved.rbegin(); it != moved.rend(); ++it) {
            TBar* owner = Voice->Bars[it->Bar];
            DeleteElementAt(owner, owner->Elements.IndexOf(it->Element));
            Run.Touch(it->Bar);
        }
    }

    // False when the bar the time falls into would make the voice longer
    // than a work file stores.
    bool AdvanceTo(double time, double r, int& d, double& v)
    {
        for (;;) {
            TBar* bar = Voice->Bars[d];
            if (!TakesNothing(bar) && time + r - v < NominalOf(bar) - 1)
                return true;
            if (d == Voice->Bars.Count() - 1) {
                TBar* added = AppendPastedBar(Run);
                if (!added)
                    return false;
                added->Header.SectionFlags = 0;
                if (TakesNothing(added))
                    added->Header.NominalLength
                        = static_cast<uint16_t>(NominalBarLength(added->Header.Numerator, added->Header.Denominator));
            }
            v += std::max(0, NominalOf(bar) - 1);
            ++d;
        }
    }

    // False, half-way, when the voice would grow longer than a work file
    // stores.
    bool Insert(double r)
    {
        int d = Cursor.Taak;
        double v = 0;
        const bool added = NotesVariant() == 2;
        m_placing.assign(Groups.List.begin(), Groups.List.end());
        for (m_current = m_placing.begin(); m_current != m_placing.end(); ++m_current) {
            const double time = m_current->Time;
            if (!AdvanceTo(time, r, d, v))
                return false;
            TBar* bar = Voice->Bars[d];
            // Ids of this placing of the clipboard rows; partners within the
            // group follow them.
            std::unordered_map<int32_t, int32_t> ids;
            const std::vector<TRow*> rows = m_current->Rows;
            for (TRow* row : rows)
                if (!row->Moved && !ids.count(row->Element.Id))
                    ids.emplace(row->Element.Id, NextElementId(WorkHeader()));
            m_groupTime = time;
            for (TRow* row : rows)
                PlaceRow(row, bar, d, time + 1 + r - v, added, ids);
        }
        return true;
    }

    void PlaceRow(TRow* row, TBar* bar, int d, double position, bool added,
        const std::unordered_map<int32_t, int32_t>& ids)
    {
        TElementPtr made = NewElement();
        made->Packed = row->Element.Packed;
        SetElementPosition(made.get(), position);
        if (row->Moved) {
            SetElementId(made.get(), row->TargetId);
            made->PartnerId = row->TargetPartnerId;
            SetElementSourceId(made.get(), row->TargetSourceId);
            made->LayoutIndex = row->Element.LayoutIndex;
        } else {
            SetElementId(made.get(), ids.at(row->Element.Id));
            const auto partner = ids.find(row->Element.PartnerId);
            made->PartnerId = IsSymbolAttached(&row->Element) && partner != ids.end() ? partner->second : 0;
            SetElementSourceId(made.get(), row->TargetSourceId);
            if (Cursor.CurrentLayout >= 0) {
                SetLayoutSpecific(made.get(), MainWindowHooks().OwnSymbolsButtonDown());
                made->LayoutIndex = Cursor.CurrentLayout;
            }
        }
        TScoreElement* e = made.get();
        const bool note = IsNoteKind(GetElementKind(e));
        if (!row->Moved) {
            SetReferenceFlag(e, made->SourceId >= 1);
            if (note) {
                SetReferenceTransposed(e, made->SourceId >= 1 && Run.Choice.Transpose);
                SetReferenceOctave(e, 0);
            }
        }
        e->Extras.ForgetSource();
        if (added && !row->Moved) {
            const int box = Run.Choice.ElementLayers;
            SetElementLayer(e, box == 5 ? 5 : std::min(6, GetElementLayer(e) + box));
        }
        const int nominal = NominalOf(bar);
        if (IsRestOrNoteKind(GetElementKind(e))) {
            const auto left = m_left.find(row);
            const double length = left != m_left.end() ? left->second : GetElementDuration(e);
            if (position + length > nominal || length - GetElementDuration(e) > SameTime)
                SplitAtBarLine(row, bar, d, e, position, nominal, length);
        }
        bar->Elements.Add(std::move(made));
        if (m_ties)
            m_ties->Added(d, e);
        AddPastedDirectives(bar, row->Directives, e);
        DropKindSummary(bar);
        NoteVoiceChanged(bar->Place.Voice);
        Run.Touch(d);
        if (row->Moved) {
            PlacePastedText(bar, e, row->Text);
            return;
        }
        AttachToNoteAt(bar, e, position, true);
        PlacePastedText(bar, e, row->Text);
        Cursor.Taak = d;
        Cursor.Elak = bar->Elements.IndexOf(e);
        SelectPlaced(Run.Voice, bar, e);
    }

    // A note or rest reaching past the bar line keeps what fits; the rest of
    // it (tied for a note) goes into the next bar through a new group. The
    // rest is length - placed exactly: when no single value is that long it
    // takes the longest one within it and the group of its own placing
    // splits again, so every part is shorter than the one before.
    void SplitAtBarLine(TRow* row, TBar* bar, int d, TScoreElement* e, double position, int nominal, double length)
    {
        TScoreElement whole = *e;
        const int layer = GetElementLayer(e);
        FitValueIntoLayer(bar, nominal, layer, e, -1);
        const double placed = GetElementDuration(e);
        if (placed <= 0 || placed >= length)
            return;
        const bool note = IsNoteKind(GetElementKind(e));
        int span = -1;
        if (note) {
            // The number the cursor at the bar's last element would find; a
            // long run of split notes asks once per bar line, so the numbers
            // in use are kept instead of searched again around each.
            if (!m_ties)
                m_ties.emplace(Voice, KindSlurStart, KindSlurEnd);
            span = m_ties->FreeNumber(d, bar->Elements.Count() - 1, layer);
        }
        auto rest = std::make_unique<TRow>();
        rest->Moved = row->Moved;
        rest->Element = whole;
        const double remainder = length - placed;
        const double factor = GetTupletFactor(&whole);
        if (factor > 0)
            SetLongestValueWithin(remainder / factor, &rest->Element);
        m_left[rest.get()] = remainder;
        rest->TargetId = NextElementId(WorkHeader());
        rest->TargetSourceId = row->TargetSourceId >= 1 ? row->TargetSourceId : -1;
        rest->TargetPartnerId = -1;
        rest->Moved = 1; // placed as it stands, never selected
        const double time = m_groupTime + placed;
        TGroup& next = PlacingAt(time);
        next.Rows.push_back(rest.get());
        OwnRows.push_back(std::move(rest));
        if (!note || span < 0)
            return;
        TElementPtr tie = NewElement();
        SetElementKind(tie.get(), KindSlurStart);
        SetCueSize(tie.get(), GetCueSize(e));
        SetElementPosition(tie.get(), position);
        SetColorIndex(tie.get(), GetColorIndex(e));
        SetElementLayer(tie.get(), layer);
        SetHorizontalOffset(tie.get(), 0);
        SetSymbolVerticalPosition(tie.get(), GetPitchStep(e));
        SetElementByte(tie.get(), 6, 64);
        SetSymbolWordA(tie.get(), 50);
        const bool up = GetStemLength(e) >= 0;
        SetSymbolWordB(tie.get(), up ? -50 : 50);
        SetElementByte(tie.get(), 11, static_cast<uint8_t>(span));
        SetSymbolExtent(tie.get(), up ? -2 : 2);
        TScoreElement* tieStart = tie.get();
        if (bar->Elements.Add(std::move(tie)))
            m_ties->Added(d, tieStart);
        auto end = std::make_unique<TRow>();
        // One blank element for every tie end: a fresh one per end would,
        // when freed, search the selection for it each time.
        if (m_blank)
            SetElementId(m_blank.get(), NextElementId(WorkHeader()));
        else
            m_blank = NewElement();
        end->Element = *m_blank;
        SetCueSize(&end->Element, GetCueSize(e));
        SetColorIndex(&end->Element, GetColorIndex(e));
        SetElementKind(&end->Element, KindSlurEnd);
        SetElementLayer(&end->Element, layer);
        SetElementByte(&end->Element, 11, static_cast<uint8_t>(span));
        end->TargetId = NextElementId(WorkHeader());
        end->TargetSourceId = -1;
        end->TargetPartnerId = -1;
        end->Moved = 1;
        PlacingAt(time).Rows.push_back(end.get());
        OwnRows.push_back(std::move(end));
    }

    // The group at the time as TGroups::At finds or makes it, among the
    // groups being placed. A split note's rest makes a group a bar line
    // later; in the sorted vector each of them moved every later group, so
    // a long run of split notes is placed from a list, searched from the
    // group being placed.
    TGroup& PlacingAt(double time)
    {
        const double after = time - SameTime;
        auto it = m_current;
        while (it != m_placing.begin() && std::prev(it)->Time > after)
            --it;
        while (it != m_placing.end() && it->Time <= after)
            ++it;
        if (it != m_placing.end() && std::fabs(it->Time - time) < SameTime)
            return *it;
        return *m_placing.insert(it, TGroup { time, {} });
    }

    TElementPtr m_blank;
    std::list<TGroup> m_placing;
    std::list<TGroup>::iterator m_current;
    // What is left of a split note or rest, for its rest row: its value may
    // be shorter when no single value is that long.
    std::unordered_map<const TRow*, double> m_left;
    double m_groupTime = 0; // of the group being placed
    // The tie numbers in use in the voice, from the first split on.
    std::optional<TSpanNumberRecord> m_ties;
};

} // namespace

bool PasteElements(TPasteRun& run, TBufferEntry& entry)
{
    TElementPaste paste(run, entry);
    if (!paste.Prepare())
        return false;
    if (paste.SymbolsTab())
        return paste.PasteSymbols();
    return paste.PasteWithNotes();
}

} // namespace mvd
