#include "LayoutBarUpkeep.h"

#include "Bar.h"
#include "Hooks.h"
#include "Layout.h"
#include "ScoreElement.h"
#include "SystemDefLookups.h"
#include "Voice.h"
#include "Work.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace mvd {

namespace {

constexpr int MaxEntryBar = std::numeric_limits<int16_t>::max();
// A new bar's entry goes beside the nearest shown bar before it only when
// that bar lies closer than this; farther entries belong to other passages.
constexpr int NeighbourReach = 999;
constexpr uint8_t KeepRestBarsApart = 2;
// The density new layouts lay their bars out with, for layouts that keep none.
constexpr int DefaultLayoutDensity = 120;
constexpr int MinLayoutDensity = 10;
constexpr int PrefetchDistance = 16;

TLayout* LayoutAt(int layout)
{
    TLayoutList& layouts = LayoutList();
    return layout >= 0 && layout < layouts.Count() ? layouts[layout] : nullptr;
}

// The layout shows the voice through its first sheet whose first staff
// names it; sheets without staves show nothing.
const TSystemDef* SheetShowingVoice(const TLayout& layout, int voice)
{
    for (const auto& item : layout.Items)
        if (const TSystemDef* sheet = item->Sheet(); sheet && sheet->Staves.Count() > 0
            && sheet->Staves[0]->Voice == voice)
            return sheet;
    return nullptr;
}

// A run of rest bars counts at least its own bar.
int Covered(const TBarEntry& e) { return e.BarsCovered > 1 ? e.BarsCovered : 1; }

void SyncCount(TSystemLine& line) { line.BarEntryCount = static_cast<int32_t>(line.BarEntries.size()); }

// A joined run of rest bars that reaches over the inserted bar would take
// it in and push the run's last bar out of the layout: it is cut in two at
// the inserted bar, so that each part keeps its own bars.
void SplitRunsOver(TLayoutItemList& items, uint8_t sheetId, int bar)
{
    for (const auto& item : items) {
        TSystemLine* line = item->As<TSystemLine>();
        if (!line)
            continue;
        for (size_t k = 0; k < line->BarEntries.size(); ++k) {
            TBarEntry& e = line->BarEntries[k];
            if (e.SheetId != sheetId || e.Bar >= bar || e.Bar + Covered(e) <= bar)
                continue;
            TBarEntry rest = e;
            rest.Bar = static_cast<int16_t>(bar);
            rest.BarsCovered = static_cast<uint16_t>(e.Bar + Covered(e) - bar);
            rest.Values.reset();
            e.BarsCovered = static_cast<uint16_t>(bar - e.Bar);
            line->BarEntries.insert(line->BarEntries.begin() + static_cast<ptrdiff_t>(k) + 1, std::move(rest));
            ++k;
        }
        SyncCount(*line);
    }
}

struct TEntryPlace {
    int Item = -1;
    size_t Entry = 0;
};

// The shown bar the new bar's entry joins: the nearest one before it; at
// the start of the voice, where nothing lies before, the former first bar.
TEntryPlace ChooseNeighbour(const TLayoutItemList& items, uint8_t sheetId, int bar, bool& before)
{
    TEntryPlace chosen;
    TEntryPlace first;
    int best = bar - NeighbourReach;
    for (int i = 0; i < items.Count(); ++i) {
        const TSystemLine* line = items[i]->As<TSystemLine>();
        if (!line)
            continue;
        for (size_t k = 0; k < line->BarEntries.size(); ++k) {
            const TBarEntry& e = line->BarEntries[k];
            if (e.SheetId != sheetId)
                continue;
            if (e.Bar < bar && e.Bar > best) {
                best = e.Bar;
                chosen = { i, k };
            } else if (bar == 0 && e.Bar == 1 && first.Item < 0)
                first = { i, k };
        }
    }
    before = chosen.Item < 0;
    return before ? first : chosen;
}

int LayoutDensity(const TLayout& layout)
{
    const int density = layout.NoteDensity();
    return density >= MinLayoutDensity ? density : DefaultLayoutDensity;
}

// The lines of the layout measured again, with joined rest bars of the
// sheets first taken apart so that new bars can sit between them, then
// filled from the first of the given lines on.
void RefreshLines(TLayout& layout, const std::vector<uint8_t>& sheetIds, const std::vector<const TLayoutItem*>& lines)
{
    TMainWindowHooks& hooks = MainWindowHooks();
    std::vector<std::pair<TSystemDef*, uint8_t>> kept;
    for (uint8_t id : sheetIds)
        if (TSystemDef* sheet = FindSheetInItems(layout.Items, id)) {
            kept.emplace_back(sheet, sheet->Options);
            sheet->Options |= KeepRestBarsApart;
        }
    auto restore = [&] {
        for (auto& [sheet, options] : kept)
            sheet->Options = options;
    };
    if (!kept.empty()) {
        try {
            hooks.UpdateSystemLines(layout);
        } catch (...) {
            restore();
            throw;
        }
        restore();
    }
    hooks.UpdateSystemLines(layout);
    for (int i = 0; i < layout.Items.Count(); ++i)
        if (std::find(lines.begin(), lines.end(), layout.Items[i]) != lines.end()) {
            hooks.FillSystemLines(layout, i, LayoutDensity(layout), 0, 0);
            return;
        }
}

// The layouts waiting for their refresh while a TBatchedLayoutRefresh lives.
struct TPendingRefresh {
    TLayout* Layout = nullptr;
    std::vector<uint8_t> SheetIds;
    std::vector<const TLayoutItem*> Lines;
};

struct TRefreshBatch {
    int Depth = 0;
    std::vector<TPendingRefresh> Pending;
};

TRefreshBatch& RefreshBatch()
{
    static TRefreshBatch batch;
    return batch;
}

void AddUnique(auto& list, auto value)
{
    if (std::find(list.begin(), list.end(), value) == list.end())
        list.push_back(value);
}

void RefreshOrDefer(TLayout& layout, uint8_t sheetId, const TLayoutItem* line)
{
    TRefreshBatch& batch = RefreshBatch();
    if (batch.Depth == 0) {
        RefreshLines(layout, { sheetId }, { line });
        return;
    }
    auto it = std::find_if(batch.Pending.begin(), batch.Pending.end(),
        [&](const TPendingRefresh& p) { return p.Layout == &layout; });
    if (it == batch.Pending.end())
        it = batch.Pending.insert(batch.Pending.end(), TPendingRefresh { &layout, {}, {} });
    AddUnique(it->SheetIds, sheetId);
    AddUnique(it->Lines, line);
}

// InsertBarInLayout, telling where the new bar's entry went (Item -1: it
// got none) for the bars of a run that follow it.
TEntryPlace InsertOneBar(int layoutIndex, int voice, int bar)
{
    TLayout* layout = LayoutAt(layoutIndex);
    if (!layout || voice < 0 || bar < 0 || bar > MaxEntryBar)
        return {};
    const TSystemDef* sheet = SheetShowingVoice(*layout, voice);
    if (!sheet)
        return {};
    const uint8_t sheetId = sheet->Id;
    TLayoutItemList& items = layout->Items;

    // The bar that stood at the index moves up with every later one, so
    // their entries follow whether or not the new bar is shown.
    SplitRunsOver(items, sheetId, bar);
    for (const auto& item : items)
        if (TSystemLine* line = item->As<TSystemLine>())
            for (TBarEntry& e : line->BarEntries)
                if (e.SheetId == sheetId && e.Bar >= bar && e.Bar < MaxEntryBar)
                    ++e.Bar;
    if (!layout->AutoAddBars())
        return {};

    bool before = false;
    TEntryPlace neighbour = ChooseNeighbour(items, sheetId, bar, before);
    if (neighbour.Item < 0)
        return {};
    TLayoutItem* lineItem = items[neighbour.Item];
    TSystemLine& line = *lineItem->As<TSystemLine>();
    TBarEntry entry;
    entry.SheetId = sheetId;
    entry.Bar = static_cast<int16_t>(bar);
    entry.Values = line.BarEntries[neighbour.Entry].Values;
    if (!before)
        ++neighbour.Entry;
    line.BarEntries.insert(line.BarEntries.begin() + static_cast<ptrdiff_t>(neighbour.Entry), std::move(entry));
    SyncCount(line);
    RefreshOrDefer(*layout, sheetId, lineItem);
    return neighbour;
}

// --- Similar bars ---

// What a rest or note of the searched bar asks of its partner.
struct TNoteKey {
    int Kind = 0;
    double Position = 0;
    int Accidental = 0;
    bool Cue = false;
    int Value = 0;
    int Head = 0;
};

bool IsRestOrNote(int kind) { return kind >= KindRest && kind <= KindLastNote; }

void CollectKeys(TBar* bar, std::vector<TNoteKey>& keys)
{
    keys.clear();
    for (int i = 0; i < bar->Elements.Count(); ++i) {
        TScoreElement* e = bar->Elements[i];
        const int kind = GetElementKind(e);
        if (IsRestOrNote(kind))
            keys.push_back({ kind, GetElementPosition(e), GetAccidental(e), GetCueSize(e), GetNoteValue(e),
                GetNoteHeadType(e) });
    }
}

bool IsPartner(const TNoteKey& key, TScoreElement* e)
{
    return GetElementKind(e) == key.Kind && std::abs(GetElementPosition(e) - key.Position) < 0.1
        && !IsReference(e) && GetAccidental(e) == key.Accidental && GetCueSize(e) == key.Cue
        && GetNoteValue(e) == key.Value && GetNoteHeadType(e) == key.Head;
}

// Whether every key has a partner in the bar; a bar is given up at its
// first key without one, which rejects most bars after a few elements.
bool AllHavePartners(const std::vector<TNoteKey>& keys, TBar* bar)
{
    if (keys.empty())
        return false;
    const int count = bar->Elements.Count();
    for (const TNoteKey& key : keys) {
        bool found = false;
        for (int i = 0; i < count && !found; ++i)
            found = IsPartner(key, bar->Elements[i]);
        if (!found)
            return false;
    }
    return true;
}

int32_t MinimumScore(const TParameterSet& set)
{
    constexpr int at = 1375;
    return static_cast<int32_t>(static_cast<uint32_t>(set.Stored[at]) | static_cast<uint32_t>(set.Stored[at + 1]) << 8
        | static_cast<uint32_t>(set.Stored[at + 2]) << 16 | static_cast<uint32_t>(set.Stored[at + 3]) << 24);
}

bool SearchesOtherVoices(const TParameterSet& set) { return set.Stored[1379] == 0; }

// The search for one bar. Every candidate matches the searched bar with
// the same count (its number of rests and notes), and every bar of a
// backward run adds the count of the searched voice's bar at that depth,
// so the score grows with the run: the best candidate is the one with the
// longest run, the first of them on a tie. The candidates are gathered
// first and their runs followed from the one that could reach farthest, so
// that a voice repeating one bar costs one long run, not one per bar.
class TSimilarBarSearch {
public:
    TSimilarBarSearch(int voice, int bar)
        : m_voice(voice)
        , m_bar(bar)
    {
        // How far a run can reach back on the searched voice's side.
        TVoice* v = VoiceList()[voice];
        for (int b = bar; b > 0 && v->Bars[b]->Header.SectionFlags == 0; --b)
            ++m_maxSteps;
        m_keys.emplace_back();
        CollectKeys(v->Bars[bar], m_keys[0]);
        for (const TNoteKey& key : m_keys[0])
            m_kinds |= uint64_t { 1 } << (key.Kind - KindRest);
    }

    bool Empty() const { return m_keys[0].empty(); }

    // Every bar of the voice but skip, in order. Bars lie apart in memory,
    // so each is asked for a few bars ahead of its turn.
    void GatherVoice(int voice, int skip)
    {
        TVoice* v = VoiceList()[voice];
        const int count = v->Bars.Count();
        for (int i = 0; i < count && !Finished(); ++i) {
            if (i + PrefetchDistance < count)
                __builtin_prefetch(&v->Bars[i + PrefetchDistance]->KindSummary);
            // Most bars lack a kind the searched bar has; their elements
            // are never read.
            TBar* candidate = v->Bars[i];
            if (i == skip || (m_kinds & ~RestNoteKinds(candidate)) != 0 || !AllHavePartners(m_keys[0], candidate))
                continue;
            const TCandidate c { voice, i, std::min(i, m_maxSteps), static_cast<int>(m_candidates.size()) };
            // The first run that goes back as far as the searched voice
            // allows cannot be passed: the search ends with it.
            if (c.Reach == m_maxSteps && Run(c, m_maxSteps + 1) > m_maxSteps) {
                m_finished = c;
                return;
            }
            m_candidates.push_back(c);
        }
    }

    bool Finished() const { return m_finished.has_value(); }

    // The best candidate; false when there is none.
    bool Choose()
    {
        if (m_finished) {
            m_bestVoice = m_finished->Voice;
            m_bestBar = m_finished->Bar;
            m_bestRun = m_maxSteps + 1;
            return true;
        }
        std::stable_sort(m_candidates.begin(), m_candidates.end(),
            [](const TCandidate& a, const TCandidate& b) { return a.Reach > b.Reach; });
        const TCandidate* best = nullptr;
        int bestRun = 0;
        for (const TCandidate& c : m_candidates) {
            // A later candidate must pass the best run, an earlier one reach it.
            const int needed = !best ? 1 : c.Order < best->Order ? bestRun : bestRun + 1;
            if (c.Reach + 1 < needed) {
                if (c.Reach + 1 < bestRun)
                    break;
                continue;
            }
            const int run = Run(c, needed);
            if (run >= needed) {
                best = &c;
                bestRun = run;
            }
        }
        if (!best)
            return false;
        m_bestVoice = best->Voice;
        m_bestBar = best->Bar;
        m_bestRun = bestRun;
        return true;
    }

    // The result's score: the searched voice's counts over the best run.
    int64_t BestScore()
    {
        int64_t score = 0;
        for (int k = 0; k < m_bestRun; ++k)
            score += static_cast<int64_t>(KeysAt(k).size());
        return score;
    }

    int BestVoice() const { return m_bestVoice; }
    int BestBar() const { return m_bestBar; }

private:
    struct TCandidate {
        int Voice;
        int Bar;
        int Reach; // the most bars a run could go back, section starts aside
        int Order; // the order the search meets them in
    };

    const std::vector<TNoteKey>& KeysAt(int depth)
    {
        while (static_cast<int>(m_keys.size()) <= depth) {
            m_keys.emplace_back();
            CollectKeys(VoiceList()[m_voice]->Bars[m_bar - static_cast<int>(m_keys.size()) + 1], m_keys.back());
        }
        return m_keys[static_cast<size_t>(depth)];
    }

    // 1 + the bars before both that match pairwise, up to index 0 or a
    // section start on either side; 0 when it cannot reach needed.
    int Run(const TCandidate& c, int needed)
    {
        const TTakteListe& bars = VoiceList()[c.Voice]->Bars;
        // The deepest pair the run needs decides most candidates at once.
        if (needed > 1 && !AllHavePartners(KeysAt(needed - 1), bars[c.Bar - needed + 1]))
            return 0;
        int run = 1;
        while (run <= c.Reach && bars[c.Bar - run + 1]->Header.SectionFlags == 0
            && AllHavePartners(KeysAt(run), bars[c.Bar - run]))
            ++run;
        return run;
    }

    int m_voice;
    int m_bar;
    int m_maxSteps = 0;
    uint64_t m_kinds = 0; // of the searched bar's rests and notes, as RestNoteKinds
    std::vector<std::vector<TNoteKey>> m_keys; // by depth before the searched bar
    std::vector<TCandidate> m_candidates;
    std::optional<TCandidate> m_finished;
    int m_bestRun = 0;
    int m_bestVoice = -1;
    int m_bestBar = -1;
};

} // namespace

void InsertBarInLayout(int layoutIndex, int voice, int bar) { InsertOneBar(layoutIndex, voice, bar); }

void InsertBarsInLayout(int layoutIndex, int voice, int firstBar, int count)
{
    const int first = std::max(firstBar, 0);
    const int last = static_cast<int>(std::min<int64_t>(int64_t { firstBar } + count - 1, MaxEntryBar));
    if (first > last)
        return;
    // Each insertion refreshes the layout at once outside a batch, and the
    // next one meets the refilled lines: only bar by bar gives the same.
    if (RefreshBatch().Depth == 0) {
        for (int bar = first; bar <= last; ++bar)
            InsertOneBar(layoutIndex, voice, bar);
        return;
    }
    // The first bar splits the runs over it and finds the neighbour. Every
    // later one moves the same later entries up by one more, and its entry,
    // with the first's values, follows the one before it: the nearest
    // shown bar is always the bar just inserted, and when the first got no
    // entry none of the later ones finds a neighbour either.
    const TEntryPlace placed = InsertOneBar(layoutIndex, voice, first);
    const int more = last - first;
    if (more == 0)
        return;
    TLayout* layout = LayoutAt(layoutIndex);
    if (!layout || voice < 0)
        return;
    const TSystemDef* sheet = SheetShowingVoice(*layout, voice);
    if (!sheet)
        return;
    const uint8_t sheetId = sheet->Id;
    for (const auto& item : layout->Items)
        if (TSystemLine* line = item->As<TSystemLine>())
            for (TBarEntry& e : line->BarEntries)
                if (e.SheetId == sheetId && e.Bar > first)
                    e.Bar = static_cast<int16_t>(std::min(e.Bar + more, MaxEntryBar));
    if (placed.Item < 0)
        return;
    TSystemLine& line = *layout->Items[placed.Item]->As<TSystemLine>();
    std::vector<TBarEntry> added(static_cast<size_t>(more));
    for (int k = 0; k < more; ++k) {
        TBarEntry& entry = added[static_cast<size_t>(k)];
        entry.SheetId = sheetId;
        entry.Bar = static_cast<int16_t>(first + 1 + k);
        entry.Values = line.BarEntries[placed.Entry].Values;
    }
    line.BarEntries.insert(line.BarEntries.begin() + static_cast<ptrdiff_t>(placed.Entry) + 1,
        std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
    SyncCount(line);
}

void InsertBarsAtInLayout(int layoutIndex, int voice, int bar, int count)
{
    // Bar by bar, each new entry goes before the one inserted just before
    // it, which moves up: the same entries as a run from the index on, but
    // where the run would pass the last bar an entry can name, the entries
    // pile up there instead.
    if (bar < 0)
        return;
    if (RefreshBatch().Depth == 0 || int64_t { bar } + count - 1 > MaxEntryBar) {
        for (int k = 0; k < count; ++k)
            InsertOneBar(layoutIndex, voice, bar);
        return;
    }
    InsertBarsInLayout(layoutIndex, voice, bar, count);
}

TBatchedLayoutRefresh::TBatchedLayoutRefresh() { ++RefreshBatch().Depth; }

TBatchedLayoutRefresh::~TBatchedLayoutRefresh()
{
    TRefreshBatch& batch = RefreshBatch();
    if (--batch.Depth > 0)
        return;
    std::vector<TPendingRefresh> pending = std::move(batch.Pending);
    batch.Pending.clear();
    for (TPendingRefresh& p : pending) {
        // A layout deleted meanwhile is not refreshed; lines removed
        // meanwhile are passed over by the search for the first one.
        const TLayoutList& layouts = LayoutList();
        bool present = false;
        for (int i = 0; i < layouts.Count() && !present; ++i)
            present = layouts[i] == p.Layout;
        if (!present)
            continue;
        try {
            RefreshLines(*p.Layout, p.SheetIds, p.Lines);
        } catch (...) {
            // The bars are in place; lines measured wrongly are measured
            // again with the next change of the layout.
        }
    }
}

void RemoveBarFromLayouts(int voice, int bar)
{
    if (voice < 0 || bar < 0 || bar > MaxEntryBar)
        return;
    for (const auto& layout : LayoutList()) {
        const TSystemDef* sheet = SheetShowingVoice(*layout, voice);
        if (!sheet)
            continue;
        const uint8_t sheetId = sheet->Id;
        TLayoutItemList& items = layout->Items;
        for (int i = items.Count() - 1; i >= 0; --i) {
            TSystemLine* line = items[i]->As<TSystemLine>();
            if (!line || line->BarEntries.empty())
                continue;
            std::vector<TBarEntry>& entries = line->BarEntries;
            for (size_t k = entries.size(); k-- > 0;) {
                TBarEntry& e = entries[k];
                if (e.SheetId != sheetId)
                    continue;
                if (e.Bar > bar)
                    --e.Bar;
                else if (e.Bar + Covered(e) > bar) {
                    // A joined run of rest bars loses only the removed bar;
                    // the bars behind it stay shown.
                    if (e.BarsCovered > 1)
                        --e.BarsCovered;
                    else
                        entries.erase(entries.begin() + static_cast<ptrdiff_t>(k));
                }
            }
            SyncCount(*line);
            if (entries.empty())
                items.Delete(i);
        }
    }
}

int CountMatchingNotes(int voiceA, int barA, int voiceB, int barB, bool& sameCount)
{
    sameCount = false;
    TBar* a = GetBar(voiceA, barA);
    TBar* b = GetBar(voiceB, barB);
    std::vector<TNoteKey> keys;
    CollectKeys(a, keys);
    if (!AllHavePartners(keys, b))
        return 0;
    sameCount = a->Elements.Count() == b->Elements.Count();
    return static_cast<int>(keys.size());
}

bool FindSimilarBar(int voice, int bar, int& barFound, bool& sameCount, int& voiceFound)
{
    barFound = -1;
    voiceFound = -1;
    sameCount = false;
    if (GetBar(voice, bar) == EmptyBar)
        return false;
    TSimilarBarSearch search(voice, bar);
    if (search.Empty())
        return false;
    const TStimmenListe& voices = VoiceList();
    search.GatherVoice(voice, bar);
    if (SearchesOtherVoices(ParameterSet()))
        for (int v = 0; v < voices.Count() && !search.Finished(); ++v)
            if (v != voice)
                search.GatherVoice(v, -1);
    if (!search.Choose() || search.BestScore() < MinimumScore(ParameterSet()))
        return false;
    barFound = search.BestBar();
    voiceFound = search.BestVoice();
    CountMatchingNotes(voice, bar, voiceFound, barFound, sameCount);
    return true;
}

} // namespace mvd
