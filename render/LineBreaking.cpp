#include "LineBreaking.h"

#include "Bar.h"
#include "Delphi.h"
#include "EvenLineBreaks.h"
#include "Hooks.h"
#include "Layout.h"
#include "LayoutProgress.h"
#include "LineMeasureStamp.h"
#include "PageBreaking.h"
#include "ProcessState.h"
#include "SpacingTable.h"
#include "StaffGapRoom.h"
#include "SystemDef.h"
#include "SystemDefLookups.h"
#include "SystemFit.h"
#include "VerseRoom.h"
#include "ViewState.h"
#include "Voice.h"
#include "Work.h"

#include <algorithm>
#include <array>
#include <deque>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>
#include <set>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

namespace mvd {

namespace {

constexpr uint8_t NormalLineEnd = 10;
constexpr uint8_t FixedLineEnd = 13;
// The width a pull counts when there is nothing to pull: more than any line holds.
constexpr int64_t NothingToPull = 9999;
constexpr int MinDensity = 10;
constexpr int MaxBalancingRounds = 1000;
constexpr int MaxLineReductionMoves = 100;
constexpr int MaxNaturalWidth = 255;
constexpr int MaxBarIndex = 32767;
constexpr uint8_t BarlineOpen = 0;
constexpr uint8_t BarlineSingle = 1;

bool IsFixedEnd(uint8_t lineEnd) { return lineEnd > 12; }

TSystemLine* LineAt(const TLayoutItemList& items, int i)
{
    if (i < 0 || i >= items.Count())
        return nullptr;
    return items[i]->As<TSystemLine>();
}

bool IsManualBreak(const TLayoutItem& item)
{
    const TPageBreakItem* pageBreak = item.As<TPageBreakItem>();
    return pageBreak && pageBreak->Manual != 0;
}

void SyncCount(TSystemLine& line) { line.BarEntryCount = static_cast<int32_t>(line.BarEntries.size()); }

std::unique_ptr<TLayoutItem> NewLineItem(uint8_t lineEnd)
{
    auto item = std::make_unique<TLayoutItem>();
    item->Kind = ItemSystemLine;
    TSystemLine line;
    line.LineEnd = lineEnd;
    item->Payload = std::move(line);
    return item;
}

// The first system line after item i; -1 at a manual page break or the end.
int NextLineIndex(const TLayoutItemList& items, int i)
{
    for (int j = i + 1; j < items.Count(); ++j) {
        if (items[j]->As<TSystemLine>())
            return j;
        if (IsManualBreak(*items[j]))
            return -1;
    }
    return -1;
}

int64_t LineWidth(const TSystemLine& line)
{
    int64_t sum = 0;
    for (const TBarEntry& e : line.BarEntries)
        sum += e.NaturalWidth;
    return sum;
}

int FixedEndsBefore(const TLayoutItemList& items, int end)
{
    int count = 0;
    for (int i = 0; i < std::min(end, items.Count()); ++i)
        if (const TSystemLine* line = items[i]->As<TSystemLine>(); line && IsFixedEnd(line->LineEnd))
            ++count;
    return count;
}

// Sheets by id; the first sheet item of an id counts, as in every lookup.
using TSheetMap = std::array<const TSystemDef*, 256>;

TSheetMap MapSheets(const TLayoutItemList& items)
{
    TSheetMap sheets {};
    for (const auto& item : items)
        if (const TSystemDef* sheet = item->Sheet(); sheet && !sheets[sheet->Id])
            sheets[sheet->Id] = sheet;
    return sheets;
}

TBar* FirstStaffBar(const TSystemDef* sheet, int bar)
{
    if (!sheet || sheet->Staves.Count() == 0)
        return EmptyBar;
    return GetBar(sheet->Staves[0]->Voice, bar);
}

bool StartsMovement(const TBarEntry& e, const TSheetMap& sheets)
{
    return FirstStaffBar(sheets[e.SheetId], e.Bar)->Header.SectionFlags != 0;
}

bool LineStartsMovement(const TSystemLine& line, const TSheetMap& sheets)
{
    return std::any_of(line.BarEntries.begin(), line.BarEntries.end(),
        [&](const TBarEntry& e) { return StartsMovement(e, sheets); });
}

// The line a push from line i hands its bars to: the next line, or one
// made right after i when there is none before a manual break or i's end
// is fixed (the new line then takes over i's end).
int PushTarget(TLayoutItemList& items, int i)
{
    TSystemLine* current = LineAt(items, i);
    int n = -1;
    if (!IsFixedEnd(current->LineEnd) && i < items.Count() - 1)
        n = NextLineIndex(items, i);
    if (n < 0) {
        auto item = NewLineItem(current->LineEnd);
        current->LineEnd = NormalLineEnd;
        n = i + 1;
        items.Insert(n, std::move(item));
    }
    return n;
}

// --- Filling ---

// The bars a filled line pushed on, not yet put into the line they went
// to. Each line pushes what it cannot hold to the front of the next one;
// a line far too long (thousands of bars added at its end) would move
// nearly all its bars once per line made from it. Held here, the bars go
// into a line only when it keeps them, so a fill moves each bar a bounded
// number of times however long the line.
class TPushedBars {
public:
    explicit TPushedBars(const TSheetMap& sheets)
        : m_sheets(sheets)
    {
    }

    bool Empty() const { return m_bars.empty(); }
    size_t Size() const { return m_bars.size(); }
    int64_t Width() const { return m_width; }
    bool HoldMovementStart() const { return m_movementStarts > 0; }
    const TBarEntry& operator[](size_t k) const { return m_bars[k]; }

    void PushBack(TBarEntry&& e)
    {
        m_width += e.NaturalWidth;
        m_movementStarts += StartsMovement(e, m_sheets) ? 1 : 0;
        m_bars.push_back(std::move(e));
    }

    TBarEntry PopFront()
    {
        TBarEntry e = std::move(m_bars.front());
        m_bars.pop_front();
        m_width -= e.NaturalWidth;
        m_movementStarts -= StartsMovement(e, m_sheets) ? 1 : 0;
        return e;
    }

    void MoveAllInFrontOf(std::vector<TBarEntry>& entries)
    {
        entries.insert(
            entries.begin(), std::make_move_iterator(m_bars.begin()), std::make_move_iterator(m_bars.end()));
        m_bars.clear();
        m_width = 0;
        m_movementStarts = 0;
    }

private:
    const TSheetMap& m_sheets;
    std::deque<TBarEntry> m_bars;
    int64_t m_width = 0;
    int m_movementStarts = 0;
};

// The pushed bars put in front of the line's own, as the pushes would
// have left them.
void TakePushedBars(TSystemLine& line, TPushedBars& pushed)
{
    if (pushed.Empty())
        return;
    pushed.MoveAllInFrontOf(line.BarEntries);
    SyncCount(line);
}

// Line i, the pushed bars in front of its own, keeps its first keep bars
// and pushes the rest on: what pushing its last bar that many times does.
void KeepFirstBars(TLayoutItemList& items, int i, TPushedBars& pushed, size_t keep)
{
    TSystemLine* line = LineAt(items, i);
    std::vector<TBarEntry>& own = line->BarEntries;
    if (keep == pushed.Size() + own.size()) {
        TakePushedBars(*line, pushed);
        return;
    }
    if (keep <= pushed.Size()) {
        // The line's own bars all go on, behind those still waiting.
        for (TBarEntry& e : own)
            pushed.PushBack(std::move(e));
        own.clear();
        while (own.size() < keep)
            own.push_back(pushed.PopFront());
    } else {
        const auto firstPushed = own.begin() + static_cast<ptrdiff_t>(keep - pushed.Size());
        std::vector<TBarEntry> rest(std::make_move_iterator(firstPushed), std::make_move_iterator(own.end()));
        own.erase(firstPushed, own.end());
        pushed.MoveAllInFrontOf(own);
        for (TBarEntry& e : rest)
            pushed.PushBack(std::move(e));
    }
    SyncCount(*line);
    // The rest goes to the line the next push would find or make; the walk
    // meets it before any other line.
    PushTarget(items, i);
}

const TBarEntry& EntryAt(const TSystemLine& line, const TPushedBars& pushed, size_t k)
{
    return k < pushed.Size() ? pushed[k] : line.BarEntries[k - pushed.Size()];
}

void FillByDensity(TLayoutItemList& items, int i, double limit, TPushedBars& pushed)
{
    TSystemLine* line = LineAt(items, i);
    int64_t used = pushed.Width() + LineWidth(*line);
    for (;;) {
        int64_t next = NothingToPull;
        if (!IsFixedEnd(line->LineEnd))
            if (const TSystemLine* following = LineAt(items, NextLineIndex(items, i));
                following && !following->BarEntries.empty())
                next = following->BarEntries.front().NaturalWidth;
        if (static_cast<double>(used + next) > limit)
            break;
        PullBarFromNextLine(items, i);
        used += next;
    }
    // Pushing from the end while the line is too wide keeps the longest
    // start that fits (widths are never negative), at least one bar.
    const size_t size = pushed.Size() + line->BarEntries.size();
    size_t keep = size;
    if (static_cast<double>(used) > limit) {
        keep = 1;
        int64_t kept = EntryAt(*line, pushed, 0).NaturalWidth;
        while (keep < size && static_cast<double>(kept + EntryAt(*line, pushed, keep).NaturalWidth) <= limit)
            kept += EntryAt(*line, pushed, keep++).NaturalWidth;
    }
    KeepFirstBars(items, i, pushed, keep);
}

void FillByCount(TLayoutItemList& items, int i, size_t count, TPushedBars& pushed)
{
    TSystemLine* line = LineAt(items, i);
    while (pushed.Size() + line->BarEntries.size() < count) {
        const size_t before = line->BarEntries.size();
        PullBarFromNextLine(items, i);
        if (line->BarEntries.size() == before)
            break;
    }
    KeepFirstBars(items, i, pushed, std::min(pushed.Size() + line->BarEntries.size(), count));
}

TPageSetup FirstPageSetup(const TLayoutItemList& items)
{
    for (const auto& item : items)
        if (const TPageSetup* setup = item->As<TPageSetup>())
            return *setup;
    return DefaultPageSetup();
}

// The width in points of each system line as the indents before it leave
// it: a permanent indent holds for all lines after it, another for the
// next line only.
class TLineWidths {
public:
    explicit TLineWidths(const TLayoutItemList& items)
    {
        const TPageSetup setup = FirstPageSetup(items);
        pageLineWidth_ = int64_t { setup.PageWidth } - setup.LeftMargin - setup.RightMargin;
        permanentWidth_ = pageLineWidth_;
    }
    // Takes note of an indent item; false for any other item.
    bool TakeIndent(const TLayoutItem& item)
    {
        const TIndentItem* indent = item.As<TIndentItem>();
        if (!indent)
            return false;
        const int64_t width = Round(static_cast<double>(pageLineWidth_) - indent->Left / 10.0 - indent->Right / 10.0);
        if (indent->Permanent != 0) {
            permanentWidth_ = width;
        } else {
            oneLineWidth_ = width;
            oneLine_ = true;
        }
        return true;
    }
    // The width of the next line, using up a one-line indent.
    int64_t NextLine()
    {
        const int64_t width = oneLine_ ? oneLineWidth_ : permanentWidth_;
        oneLine_ = false;
        return width;
    }

private:
    int64_t pageLineWidth_ = 0;
    int64_t permanentWidth_ = 0;
    int64_t oneLineWidth_ = 0;
    bool oneLine_ = false;
};

int FillLines(TLayoutItemList& items, int start, int density, int count, int mode, const TSheetMap& sheets)
{
    density = std::max(density, MinDensity);
    count = std::max(count, 1);
    TLineWidths widths(items);
    bool firstLine = true;
    TPushedBars pushed(sheets);
    for (int i = std::max(start, 0); i < items.Count(); ++i) {
        TLayoutItem& item = *items[i];
        if (widths.TakeIndent(item))
            continue;
        TSystemLine* line = item.As<TSystemLine>();
        if (!line || (line->BarEntries.empty() && pushed.Empty()))
            continue;
        if (!firstLine && (pushed.HoldMovementStart() || LineStartsMovement(*line, sheets))) {
            TakePushedBars(*line, pushed);
            return i - 1;
        }
        firstLine = false;
        const int64_t width = widths.NextLine();
        if (mode == 0)
            FillByDensity(items, i, density / 200.0 * static_cast<double>(width), pushed);
        else if (mode == 1)
            FillByCount(items, i, static_cast<size_t>(count), pushed);
    }
    return items.Count();
}

// --- Balancing ---

double SectionVariance(const std::vector<int64_t>& widths)
{
    double sum = 0;
    int counted = 0;
    for (int64_t w : widths)
        if (w != 0) {
            sum += static_cast<double>(w);
            ++counted;
        }
    if (counted == 0)
        return 0;
    const double mean = std::abs(sum / counted);
    double total = 0;
    for (int64_t w : widths)
        if (w != 0) {
            const double d = static_cast<double>(w) - mean;
            total += static_cast<double>(Round(d * d));
        }
    return total;
}

// A state of the item list that bar moves can be undone to. Moves change
// only system lines (their entries, and lines made or removed), so the
// snapshot copies the lines and keeps every other item by identity.
struct TLineSnapshot {
    struct TSlot {
        const TLayoutItem* Other = nullptr; // nullptr: the slot is a line
        TSystemLine Line;
    };
    std::vector<TSlot> Slots;
};

TLineSnapshot TakeSnapshot(const TLayoutItemList& items)
{
    TLineSnapshot snapshot;
    snapshot.Slots.reserve(static_cast<size_t>(items.Count()));
    for (const auto& item : items) {
        if (const TSystemLine* line = item->As<TSystemLine>())
            snapshot.Slots.push_back({ nullptr, *line });
        else
            snapshot.Slots.push_back({ item.get(), {} });
    }
    return snapshot;
}

void RestoreSnapshot(TLayoutItemList& items, const TLineSnapshot& snapshot)
{
    std::vector<std::unique_ptr<TLayoutItem>> old = items.ReleaseAll();
    size_t k = 0;
    for (const TLineSnapshot::TSlot& slot : snapshot.Slots) {
        if (!slot.Other) {
            auto item = NewLineItem(slot.Line.LineEnd);
            item->Payload = slot.Line;
            items.Add(std::move(item));
            continue;
        }
        // Other items keep their order through every move.
        while (k < old.size() && old[k].get() != slot.Other)
            ++k;
        if (k == old.size()) {
            auto it = std::find_if(old.begin(), old.end(), [&](const auto& p) { return p.get() == slot.Other; });
            if (it == old.end())
                continue;
            k = static_cast<size_t>(it - old.begin());
        }
        items.Add(std::move(old[k]));
    }
    // Nothing but lines may be left; anything else stays in the list.
    for (auto& item : old)
        if (item && !item->As<TSystemLine>())
            items.Add(std::move(item));
}

// The item at which section s begins (sections end with a fixed line end).
int SectionStart(const TLayoutItemList& items, int section)
{
    int s = 0;
    for (int i = 0; i < items.Count(); ++i) {
        if (s == section)
            return i;
        if (const TSystemLine* line = items[i]->As<TSystemLine>(); line && IsFixedEnd(line->LineEnd))
            ++s;
    }
    return items.Count();
}

// The last item of the section that begins at item `from`.
int SectionEnd(const TLayoutItemList& items, int from)
{
    for (int i = from; i < items.Count(); ++i)
        if (const TSystemLine* line = items[i]->As<TSystemLine>(); line && IsFixedEnd(line->LineEnd))
            return i;
    return items.Count() - 1;
}

// The balancing of one section, round by round. Each round every line
// that can pass bars on tries its move alone from the same lines, the
// widest first: a line wider than the mean pushes its last bar on, any
// other pulls the next line's first bar; the move that lowers the
// variance most (the first of equals) is made.
//
// A move is weighed by the lines it touches: it carries width from one
// line to the next, so the sum of the section's widths stays, and while
// the number of lines with width stays too, so does the mean, and the
// move changes the terms of its two lines alone. A move that empties a
// line or gives width to one without moves the mean by one line's worth:
// it is weighed against the section's total at that mean, which is kept
// for one line more and one fewer. After a move only the moves that read
// its two lines are weighed again, so a round costs the logarithm of the
// lines; a move that makes or removes a line, or changes the count or
// the mean the directions are chosen by, has the section read again.
class TSectionBalancing {
public:
    TSectionBalancing(TLayoutItemList& items, int from)
        : items_(items)
        , from_(from)
    {
        Read();
    }

    // Makes the best move of one round; false when no move lowers the
    // variance.
    bool MoveOnce()
    {
        const TBest best = Best();
        if (best.Line < 0)
            return false;
        const size_t k = static_cast<size_t>(best.Line);
        const TMove move = moves_[k];
        TLine& line = lines_[k];
        const bool reshapes = move.Push ? line.Bars == 1 || line.Next < 0 : lines_[Next(k)].Bars == 1;
        if (move.Push)
            PushBarToNextLine(items_, line.Item);
        else
            PullBarFromNextLine(items_, line.Item);
        if (reshapes || move.Shift != 0) {
            Read();
            return true;
        }
        const size_t n = Next(k);
        const int64_t sortSum = sortSum_;
        Reread(k);
        Reread(n);
        if (sortSum_ != sortSum) {
            // The mean the directions are chosen by moved.
            Read();
            return true;
        }
        if (k > 0 && lines_[k - 1].Next == static_cast<int>(k))
            Weigh(k - 1);
        Weigh(k);
        Weigh(n);
        return true;
    }

private:
    struct TLine {
        int Item = 0;
        int64_t Width = 0;
        int32_t SortWidth = 0; // the width the section's lines are sorted by
        int64_t FirstBar = 0; // natural width of the first and the last bar entry
        int64_t LastBar = 0;
        size_t Bars = 0;
        int Next = -1; // the line after it in the section; -1 past a manual page break
        bool CanPassOn = false;
    };
    // Moves by what they make of the total, then the widest line first,
    // then item order.
    using TKey = std::tuple<int64_t, int64_t, size_t>;
    // A move as weighed: Shift is how the number of lines with width
    // changes, Local the change of the total at that count's mean that
    // the move's lines make; Key where it is filed.
    struct TMove {
        bool Filed = false;
        bool Push = false;
        int Shift = 0;
        int64_t Local = 0;
        TKey Key {};
    };
    struct TBest {
        int Line = -1;
        TKey Key;
    };

    size_t Next(size_t k) const { return static_cast<size_t>(lines_[k].Next); }

    void Read()
    {
        lines_.clear();
        int lastLine = items_.Count() - 1;
        while (lastLine >= 0 && !items_[lastLine]->As<TSystemLine>())
            --lastLine;
        bool pageBreak = false;
        for (int i = from_; i <= lastLine; ++i) {
            if (IsManualBreak(*items_[i]))
                pageBreak = true;
            const TSystemLine* line = items_[i]->As<TSystemLine>();
            if (!line)
                continue;
            if (!lines_.empty() && !pageBreak)
                lines_.back().Next = static_cast<int>(lines_.size());
            pageBreak = false;
            TLine l;
            l.Item = i;
            l.CanPassOn = !IsFixedEnd(line->LineEnd) && i < lastLine;
            lines_.push_back(l);
            Measure(lines_.size() - 1);
            if (IsFixedEnd(line->LineEnd))
                break;
        }
        sum_ = 0;
        sortSum_ = 0;
        counted_ = 0;
        for (const TLine& l : lines_) {
            sum_ += l.Width;
            sortSum_ += l.SortWidth;
            counted_ += l.Width != 0 ? 1 : 0;
        }
        for (int shift = -1; shift <= 1; ++shift) {
            int64_t& total = Total(shift);
            total = 0;
            if (counted_ + shift > 0)
                for (const TLine& l : lines_)
                    total += Term(l.Width, Mean(counted_ + shift));
        }
        for (auto& filed : filed_)
            filed.clear();
        moves_.assign(lines_.size(), TMove {});
        if (lines_.size() < 2)
            return;
        threshold_ = static_cast<double>(sortSum_) / static_cast<double>(lines_.size()) - 1;
        for (size_t k = 0; k < lines_.size(); ++k)
            Weigh(k);
    }

    // A line's widths from its bar entries.
    void Measure(size_t k)
    {
        TLine& l = lines_[k];
        const TSystemLine& line = *LineAt(items_, l.Item);
        l.Width = LineWidth(line);
        l.SortWidth = static_cast<int32_t>(std::min<int64_t>(l.Width, INT32_MAX));
        l.Bars = line.BarEntries.size();
        l.FirstBar = l.Bars > 0 ? line.BarEntries.front().NaturalWidth : 0;
        l.LastBar = l.Bars > 0 ? line.BarEntries.back().NaturalWidth : 0;
    }

    // After a move that left the lines and the count as they were: the
    // line measured again and the kept totals changed by its new width.
    void Reread(size_t k)
    {
        const int64_t before = lines_[k].Width;
        sortSum_ -= lines_[k].SortWidth;
        Measure(k);
        sortSum_ += lines_[k].SortWidth;
        for (int shift = -1; shift <= 1; ++shift)
            if (counted_ + shift > 0)
                Total(shift)
                    += Term(lines_[k].Width, Mean(counted_ + shift)) - Term(before, Mean(counted_ + shift));
    }

    // The move of line k weighed and filed (or unfiled where it changes
    // nothing, as a pull past a manual page break does).
    void Weigh(size_t k)
    {
        TMove& move = moves_[k];
        if (move.Filed)
            filed_[static_cast<size_t>(move.Shift + 1)].erase(move.Key);
        move = TMove {};
        const TLine& l = lines_[k];
        if (!l.CanPassOn)
            return;
        const bool push = l.SortWidth > threshold_;
        std::array<int64_t, 2> before {};
        std::array<int64_t, 2> after {};
        size_t had = 0;
        size_t has = 0;
        if (push) {
            if (l.Bars == 0)
                return;
            before[had++] = l.Width;
            if (l.Bars > 1)
                after[has++] = l.Width - l.LastBar;
            if (l.Next < 0) {
                // The bar goes to a line made for it.
                after[has++] = l.LastBar;
            } else {
                before[had++] = lines_[Next(k)].Width;
                after[has++] = lines_[Next(k)].Width + l.LastBar;
            }
        } else {
            if (l.Next < 0 || lines_[Next(k)].Bars == 0)
                return;
            const TLine& next = lines_[Next(k)];
            before[had++] = l.Width;
            before[had++] = next.Width;
            after[has++] = l.Width + next.FirstBar;
            if (next.Bars > 1)
                after[has++] = next.Width - next.FirstBar;
        }
        int shift = 0;
        for (size_t m = 0; m < had; ++m)
            shift -= before[m] != 0 ? 1 : 0;
        for (size_t m = 0; m < has; ++m)
            shift += after[m] != 0 ? 1 : 0;
        int64_t local = 0;
        if (counted_ + shift > 0) {
            const double mean = Mean(counted_ + shift);
            for (size_t m = 0; m < had; ++m)
                local -= Term(before[m], mean);
            for (size_t m = 0; m < has; ++m)
                local += Term(after[m], mean);
        }
        move = TMove { true, push, shift, local, TKey { local, -int64_t { l.SortWidth }, k } };
        filed_[static_cast<size_t>(shift + 1)].insert(move.Key);
    }

    // The move that lowers the variance most, the first of equals in the
    // order the lines are tried; none where no move lowers it.
    TBest Best() const
    {
        TBest best;
        for (int shift = -1; shift <= 1; ++shift) {
            const std::set<TKey>& filed = filed_[static_cast<size_t>(shift + 1)];
            if (filed.empty())
                continue;
            // What the moves of this count make of the variance: the total
            // at their count's mean with their lines changed, against now.
            const int64_t offset = (counted_ + shift > 0 ? Total(shift) : 0) - Total(0);
            TKey key = *filed.begin();
            std::get<0>(key) += offset;
            if (std::get<0>(key) < 0 && (best.Line < 0 || key < best.Key))
                best = TBest { static_cast<int>(std::get<2>(key)), key };
        }
        return best;
    }

    // The mean as the balance measure takes it, from the sum of the widths.
    double Mean(int counted) const { return std::abs(static_cast<double>(sum_) / counted); }

    static int64_t Term(int64_t w, double mean)
    {
        if (w == 0)
            return 0;
        const double d = static_cast<double>(w) - mean;
        return Round(d * d);
    }

    int64_t& Total(int shift) { return totals_[static_cast<size_t>(shift + 1)]; }
    int64_t Total(int shift) const { return totals_[static_cast<size_t>(shift + 1)]; }

    TLayoutItemList& items_;
    const int from_;
    std::vector<TLine> lines_;
    std::vector<TMove> moves_;
    // The weighed moves by how they change the number of lines with width.
    std::array<std::set<TKey>, 3> filed_;
    // The sum of the section's widths, that of the widths it sorts by, and
    // the count of lines with width.
    int64_t sum_ = 0;
    int64_t sortSum_ = 0;
    int counted_ = 0;
    // The section's total of terms at the mean of one line with width
    // fewer, as many and one more.
    std::array<int64_t, 3> totals_ {};
    double threshold_ = 0;
};

// --- Keeping lines up to date ---

bool BarExists(const TSystemDef& sheet, int bar)
{
    if (bar < 0)
        return false;
    const TStimmenListe& voices = VoiceList();
    for (const auto& staff : sheet.Staves)
        if (staff->Voice >= 0 && staff->Voice < voices.Count() && bar < voices[staff->Voice]->Bars.Count())
            return true;
    return false;
}

bool KeepsRestBarsApart(const TSystemDef& sheet) { return (sheet.Options & 2) != 0; }

uint8_t EndBarlineOf(const TSystemDef* sheet, int bar) { return FirstStaffBar(sheet, bar)->Header.EndBarline; }

bool StopsJoin(const TSystemDef* sheet, int bar)
{
    const TBarHeader& h = FirstStaffBar(sheet, bar)->Header;
    return h.OutlineMark != 0 || h.Volta != 0 || h.StartBarline != 0;
}

// Splits multi-bar rests of sheets that keep rest bars apart and joins runs
// of rest bars into multi-bar rests elsewhere, across lines.
void JoinRestBars(const std::vector<TSystemLine*>& lines, const TSheetMap& sheets)
{
    struct TRef {
        size_t Line;
        size_t Index;
    };
    std::vector<TRef> order;
    for (size_t l = 0; l < lines.size(); ++l)
        for (size_t k = 0; k < lines[l]->BarEntries.size(); ++k)
            order.push_back({ l, k });
    const auto entry = [&](const TRef& r) -> TBarEntry& { return lines[r.Line]->BarEntries[r.Index]; };

    std::vector<std::vector<TBarEntry>> rebuilt(lines.size());
    for (size_t k = 0; k < order.size();) {
        TBarEntry& e = entry(order[k]);
        std::vector<TBarEntry>& out = rebuilt[order[k].Line];
        const TSystemDef* sheet = sheets[e.SheetId];
        ++k;
        if (KeepsRestBarsApart(*sheet)) {
            // Such a sheet never joins, so that an update does not undo the
            // split of the one before.
            const int covered = e.BarsCovered;
            if (covered >= 2)
                e.BarsCovered = 1;
            out.push_back(std::move(e));
            for (int j = 1; j < covered && out.back().Bar < MaxBarIndex; ++j) {
                TBarEntry single = out.back();
                single.Bar = static_cast<int16_t>(single.Bar + 1);
                single.Values.reset();
                out.push_back(std::move(single));
            }
            continue;
        }
        if (e.BarsCovered == 0) {
            out.push_back(std::move(e));
            continue;
        }
        TBarEntry joined = std::move(e);
        uint8_t previousBarline = EndBarlineOf(sheet, joined.Bar + joined.BarsCovered - 1);
        for (; k < order.size(); ++k) {
            const TBarEntry& next = entry(order[k]);
            // Only the bar right after the run continues it: a run never
            // claims bars that the layout does not show there.
            if (next.BarsCovered == 0 || next.SheetId != joined.SheetId || next.Bar != joined.Bar + joined.BarsCovered
                || StopsJoin(sheet, next.Bar) || (previousBarline != BarlineOpen && previousBarline != BarlineSingle))
                break;
            previousBarline = EndBarlineOf(sheet, next.Bar + next.BarsCovered - 1);
            joined.BarsCovered = static_cast<uint16_t>(std::min(0xFFFF, joined.BarsCovered + next.BarsCovered));
        }
        out.push_back(std::move(joined));
    }
    for (size_t l = 0; l < lines.size(); ++l) {
        lines[l]->BarEntries = std::move(rebuilt[l]);
        SyncCount(*lines[l]);
    }
}

bool IsZeroStaffEntry(const TLineStaffEntry& s)
{
    return s.HiddenByUser == 0 && s.HiddenEmpty == 0 && s.DistanceCorrection == 0;
}

bool StaffShownInLine(const TSystemLine& line, int s)
{
    if (s >= static_cast<int>(line.StaffEntries.size()))
        return true;
    const TLineStaffEntry& entry = line.StaffEntries[static_cast<size_t>(s)];
    return entry.HiddenByUser == 0 && entry.HiddenEmpty == 0;
}

// Whether the staff's bar holds nothing but a rest, as a multi-bar rest
// would take it in. Entering the bar decides it; the widths are not needed.
bool StaffBarRests(TSpacingTable& staffTable, TBar* bar, const TSystemDef& sheet, int s)
{
    ClearSpacingTable(staffTable);
    AddBarToSpacing(staffTable, bar, sheet, s);
    const bool rests = staffTable.Joinable == 1;
    FreeSpacingLists(staffTable);
    return rests;
}

// The first system of a score shows every staff, as a movement's first
// system does: a reader learns the instruments there.
bool OpensScore(const TSystemLine& line) { return !line.BarEntries.empty() && line.BarEntries.front().Bar == 0; }

// Hides the staves of a line of one sheet that rest through all its bars
// (restStaff per staff of the sheet), where the sheet allows it. Staves
// hidden as empty before are shown again first.
void HideRestingStaves(TSystemLine& line, const TSystemDef& sheet, bool oneSheet, bool opensMovement,
    const std::vector<uint8_t>& restStaff)
{
    for (TLineStaffEntry& s : line.StaffEntries)
        s.HiddenEmpty = 0;
    const int staves = sheet.Staves.Count();
    const bool hide = oneSheet && staves > 1 && (sheet.RestStaves & 1) != 0
        && !((sheet.RestStaves & 2) != 0 && opensMovement);
    if (!hide)
        return;
    // A line whose every shown staff rests keeps its first one, so that its
    // bars do not vanish from the page.
    int keep = -1;
    for (int s = 0; s < staves && keep < 0; ++s)
        if (StaffShownInLine(line, s))
            keep = s;
    bool anyShownStays = false;
    for (int s = 0; s < staves; ++s)
        if (StaffShownInLine(line, s) && !restStaff[static_cast<size_t>(s)])
            anyShownStays = true;
    for (int s = 0; s < staves; ++s) {
        if (!restStaff[static_cast<size_t>(s)] || (!anyShownStays && s == keep))
            continue;
        if (line.StaffEntries.size() <= static_cast<size_t>(s))
            line.StaffEntries.resize(static_cast<size_t>(s) + 1);
        line.StaffEntries[static_cast<size_t>(s)].HiddenEmpty = 1;
    }
}

// Widths, joinable bars and staves hidden as empty of one line.
void UpdateLine(TSystemLine& line, const TSheetMap& sheets, TSpacingTable& table, TSpacingTable& staffTable)
{
    for (TLineStaffEntry& s : line.StaffEntries)
        s.HiddenEmpty = 0;
    while (!line.StaffEntries.empty() && IsZeroStaffEntry(line.StaffEntries.back()))
        line.StaffEntries.pop_back();

    const TSystemDef* firstSheet = sheets[line.BarEntries.front().SheetId];
    const int staves = firstSheet->Staves.Count();
    // One entry past the staves carries the line's extra distance correction.
    if (line.StaffEntries.size() > static_cast<size_t>(staves) + 1)
        line.StaffEntries.resize(static_cast<size_t>(staves) + 1);

    std::vector<uint8_t> restStaff(static_cast<size_t>(staves), 1);
    bool oneSheet = true;
    bool firstStartsMovement = false;
    for (size_t k = 0; k < line.BarEntries.size(); ++k) {
        TBarEntry& e = line.BarEntries[k];
        const TSystemDef& sheet = *sheets[e.SheetId];
        oneSheet = oneSheet && &sheet == firstSheet;
        ClearSpacingTable(table);
        bool startsMovement = false;
        for (int s = 0; s < sheet.Staves.Count(); ++s) {
            bool joinable = false;
            if (StaffShownInLine(line, s)) {
                TBar* bar = GetBar(sheet.Staves[s]->Voice, e.Bar);
                if (bar->Elements.Count() > 0)
                    AddBarToSpacing(table, bar, sheet, s);
                joinable = StaffBarRests(staffTable, bar, sheet, s);
                startsMovement = startsMovement || (bar->Header.SectionFlags & 1) != 0;
            }
            if (&sheet == firstSheet && !joinable)
                restStaff[static_cast<size_t>(s)] = 0;
        }
        ComputeSpacing(table, sheet, 0);
        e.NaturalWidth = static_cast<uint16_t>(std::clamp<int32_t>(table.FlexibleSum, 0, MaxNaturalWidth));
        if (e.BarsCovered < 2)
            e.BarsCovered = table.Joinable;
        FreeSpacingLists(table);
        if (k == 0)
            firstStartsMovement = startsMovement;
    }
    HideRestingStaves(line, *firstSheet, oneSheet, firstStartsMovement || OpensScore(line), restStaff);
}

// Staves hidden as empty in every system line, as an update would hide
// them, without measuring the bars again: for a new layout, before its
// systems are stacked into pages. Which staves of a bar rest is asked once.
class TRestingStaves {
public:
    TRestingStaves()
        : table_(CreateSpacingTable())
    {
    }

    // Which staves of the sheet's bar rest, as measured by the caller.
    void Note(const TSystemDef& sheet, int bar, std::vector<uint8_t> rests)
    {
        rests_.insert_or_assign(Key(sheet, bar), std::move(rests));
    }

    void Mark(TLayoutItemList& items)
    {
        // The fit may have added sheets since: a system drawn smaller, the
        // staff groups of a split one.
        sheets_ = MapSheets(items);
        for (const auto& item : items)
            if (TSystemLine* line = item->As<TSystemLine>(); line && !line->BarEntries.empty())
                MarkLine(*line);
    }

private:
    void MarkLine(TSystemLine& line)
    {
        for (TLineStaffEntry& s : line.StaffEntries)
            s.HiddenEmpty = 0;
        const TSystemDef* sheet = sheets_[line.BarEntries.front().SheetId];
        if (!sheet)
            return;
        const int staves = sheet->Staves.Count();
        std::vector<uint8_t> restStaff(static_cast<size_t>(staves), 1);
        bool oneSheet = true;
        for (const TBarEntry& e : line.BarEntries) {
            oneSheet = oneSheet && e.SheetId == sheet->Id;
            if (!oneSheet)
                break;
            const std::vector<uint8_t>& rests = BarRests(*sheet, e.Bar);
            for (int s = 0; s < staves; ++s)
                if (!StaffShownInLine(line, s) || !rests[static_cast<size_t>(s)])
                    restStaff[static_cast<size_t>(s)] = 0;
        }
        const TBarEntry& first = line.BarEntries.front();
        bool opensMovement = OpensScore(line);
        for (int s = 0; s < staves && !opensMovement; ++s)
            opensMovement = StaffShownInLine(line, s)
                && (GetBar(sheet->Staves[s]->Voice, first.Bar)->Header.SectionFlags & 1) != 0;
        HideRestingStaves(line, *sheet, oneSheet, opensMovement, restStaff);
    }

    const std::vector<uint8_t>& BarRests(const TSystemDef& sheet, int bar)
    {
        auto [at, added] = rests_.try_emplace(Key(sheet, bar));
        if (added)
            for (int s = 0; s < sheet.Staves.Count(); ++s)
                at->second.push_back(
                    StaffBarRests(*table_, GetBar(sheet.Staves[s]->Voice, bar), sheet, s) ? 1 : 0);
        return at->second;
    }

    static uint32_t Key(const TSystemDef& sheet, int bar)
    {
        return (uint32_t { sheet.Id } << 16) | static_cast<uint16_t>(bar);
    }

    TSheetMap sheets_ {};
    std::unique_ptr<TSpacingTable> table_;
    std::unordered_map<uint32_t, std::vector<uint8_t>> rests_;
};

// Drops system lines without bar entries in one pass.
void RemoveEmptyLines(TLayoutItemList& items)
{
    bool any = false;
    for (const auto& item : items)
        if (const TSystemLine* line = item->As<TSystemLine>(); line && line->BarEntries.empty())
            any = true;
    if (!any)
        return;
    for (auto& item : items.ReleaseAll())
        if (const TSystemLine* line = item->As<TSystemLine>(); !line || !line->BarEntries.empty())
            items.Add(std::move(item));
}

// Puts `count` empty lines in at item `at`, moving the items behind them
// once.
void InsertNewLines(TLayoutItemList& items, int at, size_t count)
{
    std::vector<std::unique_ptr<TLayoutItem>> all = items.ReleaseAll();
    for (size_t i = 0; i <= all.size(); ++i) {
        if (i == static_cast<size_t>(at))
            for (size_t m = 0; m < count; ++m)
                items.Add(NewLineItem(NormalLineEnd));
        if (i < all.size())
            items.Add(std::move(all[i]));
    }
}

// Deletes the items at the given indices (in ascending order) in one pass.
void DeleteItems(TLayoutItemList& items, const std::vector<int>& indices)
{
    std::vector<std::unique_ptr<TLayoutItem>> all = items.ReleaseAll();
    auto gone = indices.begin();
    for (size_t i = 0; i < all.size(); ++i) {
        if (gone != indices.end() && static_cast<size_t>(*gone) == i) {
            ++gone;
            continue;
        }
        items.Add(std::move(all[i]));
    }
}

} // namespace

void PullBarFromNextLine(TLayoutItemList& items, int line)
{
    TSystemLine* current = LineAt(items, line);
    if (!current || IsFixedEnd(current->LineEnd))
        return;
    const int n = NextLineIndex(items, line);
    TSystemLine* next = LineAt(items, n);
    if (!next || next->BarEntries.empty())
        return;
    current->BarEntries.push_back(std::move(next->BarEntries.front()));
    next->BarEntries.erase(next->BarEntries.begin());
    SyncCount(*current);
    SyncCount(*next);
    if (next->BarEntries.empty()) {
        current->LineEnd = next->LineEnd;
        items.Delete(n);
    }
}

void PushBarToNextLine(TLayoutItemList& items, int line)
{
    TSystemLine* current = LineAt(items, line);
    if (!current || current->BarEntries.empty())
        return;
    TSystemLine* next = LineAt(items, PushTarget(items, line));
    next->BarEntries.insert(next->BarEntries.begin(), std::move(current->BarEntries.back()));
    current->BarEntries.pop_back();
    SyncCount(*current);
    SyncCount(*next);
    if (current->BarEntries.empty())
        items.Delete(line);
}

int FillSystemLines(TLayoutItemList& items, int start, int density, int count, int mode)
{
    return FillLines(items, start, density, count, mode, MapSheets(items));
}

double GetLineWidthVariance(TLayoutItemList& items, int& lineCount)
{
    lineCount = 0;
    double total = 0;
    std::vector<int64_t> widths;
    for (const auto& item : items) {
        const TSystemLine* line = item->As<TSystemLine>();
        if (!line)
            continue;
        ++lineCount;
        widths.push_back(LineWidth(*line));
        if (IsFixedEnd(line->LineEnd)) {
            total += SectionVariance(widths);
            widths.clear();
        }
    }
    return total + SectionVariance(widths);
}

void CollectSectionLines(const TLayoutItemList& items, int section, std::vector<TSectionLine>& lines, bool sorted)
{
    lines.clear();
    int lastLine = -1;
    for (int i = items.Count() - 1; i >= 0 && lastLine < 0; --i)
        if (items[i]->As<TSystemLine>())
            lastLine = i;
    int s = 0;
    for (int i = 0; i <= lastLine && s <= section; ++i) {
        const TSystemLine* line = items[i]->As<TSystemLine>();
        if (!line)
            continue;
        if (s == section)
            lines.push_back({ i, !IsFixedEnd(line->LineEnd) && i < lastLine ? 1 : 0,
                static_cast<int32_t>(std::min<int64_t>(LineWidth(*line), INT32_MAX)) });
        if (IsFixedEnd(line->LineEnd))
            ++s;
    }
    if (sorted)
        std::stable_sort(lines.begin(), lines.end(),
            [](const TSectionLine& a, const TSectionLine& b) { return a.Width > b.Width; });
}

void CollectSectionLines(std::vector<TSectionLine>& section, bool sorted)
{
    if (!ViewState.BalancingItems) {
        section.clear();
        return;
    }
    CollectSectionLines(*ViewState.BalancingItems, ViewState.BalancingSection, section, sorted);
}

void OptimizeLineBreaks(TLayoutItemList& items, int lineDelta, int item)
{
    const int firstSection = item < 0 ? 0 : FixedEndsBefore(items, item);
    const int lastSection = item < 0 ? FixedEndsBefore(items, items.Count()) : firstSection;
    std::vector<TSectionLine> lines;
    CollectSectionLines(items, firstSection, lines, false);
    if (static_cast<int>(lines.size()) < 1 - lineDelta)
        return;

    if (lineDelta > 0) {
        // Pushes may add lines; the lines are followed by identity.
        std::vector<const TLayoutItem*> order;
        for (const TSectionLine& l : lines)
            order.push_back(items[l.ItemIndex]);
        for (int round = 0; round < lineDelta; ++round)
            for (const TLayoutItem* p : order) {
                const int i = items.IndexOf(p);
                if (const TSystemLine* line = LineAt(items, i); line && line->BarEntries.size() > 1)
                    PushBarToNextLine(items, i);
            }
    } else if (lineDelta < 0) {
        const int target = static_cast<int>(lines.size()) + lineDelta;
        for (int moves = 0; static_cast<int>(lines.size()) > target && moves < MaxLineReductionMoves; ++moves) {
            PushBarToNextLine(items, lines.front().ItemIndex);
            CollectSectionLines(items, firstSection, lines, false);
            if (lines.empty())
                break;
        }
    }

    int from = SectionStart(items, firstSection);
    for (int s = firstSection; s <= lastSection && from < items.Count(); ++s) {
        TSectionBalancing section(items, from);
        for (int round = 0; round < MaxBalancingRounds && section.MoveOnce(); ++round) { }
        from = SectionEnd(items, from) + 1;
    }
    ComputePageBreaks(items, Cursor.aktzeile);
}

namespace {

// A run of lines of one sheet between which bars may move: each line
// hands on to the next (no fixed end, no manual page break between them).
struct TLineRun {
    std::vector<int> Lines; // item indices
    std::vector<int64_t> Widths; // points
};

// The lines of the sheet in runs, with their widths; moreWidth is what a
// line added after the last one would get.
std::vector<TLineRun> LineRuns(const TLayoutItemList& items, int sheetId, int64_t& moreWidth)
{
    std::vector<TLineRun> runs;
    TLineWidths widths(items);
    bool open = false;
    for (int i = 0; i < items.Count(); ++i) {
        const TLayoutItem& item = *items[i];
        if (widths.TakeIndent(item))
            continue;
        const TSystemLine* line = item.As<TSystemLine>();
        if (!line)
            continue;
        const int64_t width = widths.NextLine();
        if (line->BarEntries.empty() || line->BarEntries.front().SheetId != sheetId) {
            open = false;
            continue;
        }
        if (!open || NextLineIndex(items, runs.back().Lines.back()) != i)
            runs.emplace_back();
        runs.back().Lines.push_back(i);
        runs.back().Widths.push_back(width);
        open = !IsFixedEnd(line->LineEnd);
    }
    moreWidth = widths.NextLine();
    return runs;
}

// The room the bars of a sheet take on a line with their notes at their
// narrowest distances, the built-in widths taken as points (as the note
// density measures them): a bar's natural width and its fixed widths
// (accidentals, ...), and a line's start with its clef, key and time
// signature. fixedWidths holds the fixed sums of the sheet's bars from
// firstBar on.
class TNarrowestRoom {
public:
    TNarrowestRoom(const TSystemDef& sheet, int firstBar, const std::vector<int32_t>& fixedWidths)
        : sheet_(sheet)
        , firstBar_(firstBar)
        , fixedWidths_(fixedWidths)
        , starts_(fixedWidths.size(), -1)
    {
        for (const auto& staff : sheet.Staves)
            staffSize_ = std::max(staffSize_, staff->LineHeight);
    }

    // Clef, key and time signature at a line's start as the drawing gives
    // them room: a staff size before, 8 for the clef, the key of the staff
    // with the most accidentals there, and 6 for a time signature where the
    // line's first bar shows one.
    double LineStart(int bar) const
    {
        const size_t k = static_cast<size_t>(bar - firstBar_);
        if (k < starts_.size() && starts_[k] >= 0)
            return starts_[k];
        int64_t key = 0;
        bool time = false;
        for (const auto& staff : sheet_.Staves) {
            const int64_t size = staff->LineHeight;
            const TBarHeader& header = GetBar(staff->Voice, bar)->Header;
            key = std::max<int64_t>(key, std::abs(header.Key - 8) * size * 9 / 5 + size * 2);
            time = time || (!(header.MetreDisplay & 0x80) && header.Numerator + header.Denominator > 0);
        }
        const double points
            = (9.0 * staffSize_ + static_cast<double>(key) + (time ? 6.0 * staffSize_ : 0.0)) / 8.0;
        if (k < starts_.size())
            starts_[k] = points;
        return points;
    }

    double Bar(const TBarEntry& e) const
    {
        const size_t k = static_cast<size_t>(e.Bar - firstBar_);
        const int32_t fixed = k < fixedWidths_.size() ? fixedWidths_[k] : 0;
        return e.NaturalWidth + fixed * FixedSpaceUnit / 8.0;
    }

    // Whether a line of the run holds more bars than fit.
    bool Overfull(const TLayoutItemList& items, const TLineRun& run) const
    {
        for (size_t j = 0; j < run.Lines.size(); ++j) {
            const TSystemLine& line = *LineAt(items, run.Lines[j]);
            double points = LineStart(line.BarEntries.front().Bar);
            for (const TBarEntry& e : line.BarEntries)
                points += Bar(e);
            if (line.BarEntries.size() > 1 && points > static_cast<double>(run.Widths[j]))
                return true;
        }
        return false;
    }

    // The run's bars spread over at least `lines` lines (SpreadRun); with
    // `atMost`, over exactly `lines` or not at all.
    bool Spread(TLayoutItemList& items, const TLineRun& run, int64_t moreWidth, size_t lines, int32_t& current,
        bool atMost = false) const
    {
        std::vector<double> need;
        std::vector<double> start;
        for (const int i : run.Lines)
            for (const TBarEntry& e : LineAt(items, i)->BarEntries) {
                need.push_back(Bar(e));
                start.push_back(LineStart(e.Bar));
            }
        return SpreadRun(items, run, moreWidth, need, start, lines, current, atMost);
    }

private:
    // The bars of a run spread over its lines anew, in order: over `lines`
    // lines, more only where its bars do not fit otherwise, each line
    // holding no more than fits (a lone bar always does), and the lines as
    // evenly full as can be (the least sum of their squared fullness). So a
    // line that cannot hold its bars hands them on without leaving a lone
    // bar on the last line: the last line takes bars from the lines before
    // where they can give them. need[b] is the room bar b of the run takes,
    // start[b] the room a line's start takes before it. False where no
    // spread fits (a line start wider than its bars allow), and nothing
    // moves.
    static bool SpreadRun(TLayoutItemList& items, const TLineRun& run, int64_t moreWidth,
        const std::vector<double>& need, const std::vector<double>& start, size_t lines, int32_t& current,
        bool atMost)
    {
        const size_t n = need.size();
        const auto width = [&](size_t j) {
            return static_cast<double>(
                std::max<int64_t>(1, j < run.Widths.size() ? run.Widths[j] : moreWidth));
        };
        size_t fewest = 0;
        for (size_t i = 0; i < n; ++fewest) {
            double used = start[i] + need[i];
            size_t k = i + 1;
            while (k < n && used + need[k] <= width(fewest))
                used += need[k++];
            i = k;
        }
        if (atMost && fewest > lines)
            return false;
        lines = std::max({ fewest, lines, size_t { 1 } });
        if (lines > n)
            return false;
        std::vector<double> widths(lines);
        for (size_t j = 0; j < lines; ++j)
            widths[j] = width(j);
        const std::vector<size_t> breaks = EvenLineBreaks(need, start, widths);
        if (breaks.empty())
            return false;

        std::vector<TBarEntry> bars;
        bars.reserve(n);
        for (const int i : run.Lines) {
            TSystemLine& line = *LineAt(items, i);
            std::move(line.BarEntries.begin(), line.BarEntries.end(), std::back_inserter(bars));
            line.BarEntries.clear();
        }
        TSystemLine& last = *LineAt(items, run.Lines.back());
        const uint8_t lastEnd = last.LineEnd;
        last.LineEnd = NormalLineEnd;
        std::vector<int> targets = run.Lines;
        if (targets.size() < lines) {
            // The lines it needs more follow its last line, all put in at once.
            const int after = targets.back() + 1;
            const size_t more = lines - targets.size();
            InsertNewLines(items, after, more);
            if (after <= current)
                current += static_cast<int32_t>(more);
            for (size_t m = 0; m < more; ++m)
                targets.push_back(after + static_cast<int>(m));
        }
        for (size_t j = 0; j < lines; ++j) {
            TSystemLine& line = *LineAt(items, targets[j]);
            line.BarEntries.assign(
                std::make_move_iterator(bars.begin() + static_cast<std::ptrdiff_t>(breaks[j])),
                std::make_move_iterator(bars.begin() + static_cast<std::ptrdiff_t>(breaks[j + 1])));
            SyncCount(line);
        }
        LineAt(items, targets[lines - 1])->LineEnd = lastEnd;
        // Lines left over are the last ones of the run.
        if (targets.size() > lines) {
            const std::vector<int> over(targets.begin() + static_cast<std::ptrdiff_t>(lines), targets.end());
            current -= static_cast<int32_t>(
                std::count_if(over.begin(), over.end(), [&](int i) { return i < current; }));
            DeleteItems(items, over);
        }
        return true;
    }

    const TSystemDef& sheet_;
    int firstBar_;
    const std::vector<int32_t>& fixedWidths_;
    // Line starts measured so far, by bar from firstBar; -1 not yet.
    mutable std::vector<double> starts_;
    int32_t staffSize_ = 0;
};

// A line holds no more than fits with its notes at their narrowest
// distances: a line filled by natural widths alone would squeeze them
// until their heads touch. Where a line of a run holds more, the run's bars
// are spread anew over as many lines as it has, more where they need them.
void KeepNotesAtNarrowestDistance(
    TLayoutItemList& items, const TNarrowestRoom& room, int sheetId, int32_t& current)
{
    int64_t moreWidth = 0;
    const std::vector<TLineRun> runs = LineRuns(items, sheetId, moreWidth);
    // Later runs first: spreading a run moves the items after it.
    for (auto run = runs.rbegin(); run != runs.rend(); ++run)
        if (room.Overfull(items, *run))
            room.Spread(items, *run, moreWidth, run->Lines.size(), current);
}

// A run whose last line holds a lone bar is spread over one line fewer
// where its lines can take that bar with their notes at the narrowest
// distance: balancing evens lines by their natural widths, which leaves a
// lone bar where the density had the lines full.
void TakeInLoneLastBars(TLayoutItemList& items, const TNarrowestRoom& room, int sheetId, int32_t& current)
{
    int64_t moreWidth = 0;
    const std::vector<TLineRun> runs = LineRuns(items, sheetId, moreWidth);
    // Later runs first: spreading a run moves the items after it.
    for (auto run = runs.rbegin(); run != runs.rend(); ++run)
        if (run->Lines.size() >= 2 && LineAt(items, run->Lines.back())->BarEntries.size() == 1)
            room.Spread(items, *run, moreWidth, run->Lines.size() - 1, current, true);
}

// A piece whose last page holds one or two systems of the sheet, which the
// lines before them in their run could take at the narrowest distance,
// ends a page earlier: the run's bars are spread over one line fewer, or
// two. `settle` gives the lines their staves and room and breaks the
// pages; where that saves no page the lines stay as they were.
void SpareTheLastPage(TLayoutItemList& items, const TNarrowestRoom& room, int sheetId, int32_t& current,
    const std::function<void()>& settle)
{
    int onLastPage = 0;
    int lastLine = -1;
    for (int i = items.Count() - 1; i >= 0 && !items[i]->As<TPageBreakItem>(); --i)
        if (items[i]->As<TSystemLine>()) {
            ++onLastPage;
            lastLine = lastLine < 0 ? i : lastLine;
        }
    const int pages = CountPages(items);
    if (pages < 2 || onLastPage < 1 || onLastPage > 2)
        return;
    int64_t moreWidth = 0;
    std::vector<TLineRun> runs = LineRuns(items, sheetId, moreWidth);
    if (runs.empty() || runs.back().Lines.back() != lastLine
        || runs.back().Lines.size() <= static_cast<size_t>(onLastPage))
        return;
    // Automatic breaks are made anew by every page breaking; without them
    // the lines can be put back as they were. They go in one pass.
    std::vector<int> automatic;
    for (int i = 0; i < items.Count(); ++i)
        if (const TPageBreakItem* pageBreak = items[i]->As<TPageBreakItem>();
            pageBreak && pageBreak->Manual == 0)
            automatic.push_back(i);
    current -= static_cast<int32_t>(
        std::count_if(automatic.begin(), automatic.end(), [&](int i) { return i < current; }));
    DeleteItems(items, automatic);
    const TLineSnapshot before = TakeSnapshot(items);
    const int32_t currentBefore = current;
    // One line fewer may do where the page before has room for a system.
    for (int fewer = 1; fewer <= onLastPage; ++fewer) {
        runs = LineRuns(items, sheetId, moreWidth);
        const size_t lines = runs.back().Lines.size() - static_cast<size_t>(fewer);
        if (room.Spread(items, runs.back(), moreWidth, lines, current)
            && LineRuns(items, sheetId, moreWidth).back().Lines.size() == lines) {
            settle();
            if (CountPages(items) < pages)
                return;
        }
        RestoreSnapshot(items, before);
        current = currentBefore;
    }
    settle();
}

struct TEntryKey {
    uint8_t SheetId;
    int16_t Bar;
    uint16_t BarsCovered;
    bool operator==(const TEntryKey&) const = default;
};

std::vector<TEntryKey> EntryKeys(const TSystemLine& line)
{
    std::vector<TEntryKey> keys;
    keys.reserve(line.BarEntries.size());
    for (const TBarEntry& e : line.BarEntries)
        keys.push_back({ e.SheetId, e.Bar, e.BarsCovered });
    return keys;
}

// Drops entries of bars that are gone, joins rest bars and measures the
// lines; with `measure` given, only the lines it picks and those whose
// entries the first two steps changed. Returns how many lines it measured.
int RefreshSystemLines(TLayout& layout, const std::function<bool(const TSystemLine&)>* measure)
{
    TLayoutItemList& items = layout.Items;
    const TSheetMap sheets = MapSheets(items);

    std::vector<TSystemLine*> lines;
    std::vector<std::vector<TEntryKey>> before;
    for (const auto& item : items) {
        TSystemLine* line = item->As<TSystemLine>();
        if (!line)
            continue;
        if (measure)
            before.push_back(EntryKeys(*line));
        std::erase_if(line->BarEntries, [&](const TBarEntry& e) {
            const TSystemDef* sheet = sheets[e.SheetId];
            return !sheet || !BarExists(*sheet, e.Bar);
        });
        SyncCount(*line);
        if (!line->BarEntries.empty())
            lines.push_back(line);
        else if (measure)
            before.pop_back();
    }

    JoinRestBars(lines, sheets);

    auto table = CreateSpacingTable();
    auto staffTable = CreateSpacingTable();
    int measured = 0;
    for (size_t l = 0; l < lines.size(); ++l) {
        TSystemLine* line = lines[l];
        if (line->BarEntries.empty())
            continue;
        if (measure && !(*measure)(*line) && EntryKeys(*line) == before[l])
            continue;
        UpdateLine(*line, sheets, *table, *staffTable);
        ++measured;
    }
    RemoveEmptyLines(items);
    return measured;
}

// The stamps of the layouts' lines as last shown. A stamp found for a
// layout whose place was taken by another since matches only when the
// other's lines and everything they are measured from are alike, and then
// they need no measuring either.
std::unordered_map<const TLayout*, TLineMeasureStamp>& ShownStamps()
{
    static std::unordered_map<const TLayout*, TLineMeasureStamp> stamps;
    return stamps;
}

} // namespace

void UpdateSystemLines(TLayout& layout) { RefreshSystemLines(layout, nullptr); }

void UpdateSystemLinesAfterMove(TLayout& layout, int item)
{
    std::vector<const TSystemLine*> moved;
    if (item >= 0 && item < layout.Items.Count()) {
        moved.push_back(layout.Items[item]->As<TSystemLine>());
        if (const int next = NextLineIndex(layout.Items, item); next >= 0)
            moved.push_back(layout.Items[next]->As<TSystemLine>());
    }
    const std::function<bool(const TSystemLine&)> measure
        = [&](const TSystemLine& line) { return std::find(moved.begin(), moved.end(), &line) != moved.end(); };
    RefreshSystemLines(layout, &measure);
}

namespace {

// The layout's current item: the cursor's while the layout is shown, else
// the one its record keeps until it is entered.
int32_t& CurrentItemOf(TLayout& layout)
{
    const TLayoutList& layouts = LayoutList();
    const int current = Cursor.CurrentLayout;
    const bool shown = current >= 0 && current < layouts.Count() && layouts[current] == &layout;
    return shown ? Cursor.aktzeile : layout.SavedItemIndex;
}

// A stored layout whose systems are taller than their page gets the fit a
// new layout gets (its sheets scaled down, or its systems split into staff
// groups), and the user is told; nothing is cut off at the page's foot.
// The current item stays the one it was: the sheets and group lines the fit
// puts before it do not make another item current.
void FitStoredSystems(TLayout& layout)
{
    TLayoutItemList& items = layout.Items;
    bool changed = FitSystemsToPage(items);
    std::vector<int> sheetIds;
    for (const auto& item : items)
        if (const TSystemDef* sheet = item->Sheet())
            sheetIds.push_back(sheet->Id);
    int32_t& kept = CurrentItemOf(layout);
    for (int id : sheetIds) {
        changed = DrawTallSystemsSmaller(items, id, kept) > 0 || changed;
        changed = SplitTallSystems(items, id, kept) > 0 || changed;
    }
    if (!changed)
        return;
    ComputePageBreaks(items, kept);
    MainWindowHooks().warnung(
        "Systeme h\xF6her als die Seite wurden verkleinert oder in Systemgruppen geteilt.");
}

} // namespace

namespace {

// The staves hidden as empty, line by line: what the page budget of a
// layout's lines depends on besides its sheets.
std::vector<uint8_t> HiddenEmptyStaves(const TLayoutItemList& items)
{
    std::vector<uint8_t> hidden;
    for (const auto& item : items)
        if (const TSystemLine* line = item->As<TSystemLine>()) {
            for (const TLineStaffEntry& s : line->StaffEntries)
                if (s.HiddenEmpty)
                    hidden.push_back(static_cast<uint8_t>(&s - line->StaffEntries.data()));
            hidden.push_back(0xFF);
        }
    return hidden;
}

} // namespace

int UpdateSystemLinesForShowing(TLayout& layout)
{
    FitStoredSystems(layout);
    const std::vector<uint8_t> hiddenBefore = HiddenEmptyStaves(layout.Items);
    TWork& work = ActiveWork();
    TLineMeasureStamp now = TakeLineMeasureStamp(work, layout, work.LayoutList.IndexOf(&layout));
    auto& stamps = ShownStamps();
    // Stamps of layouts that are gone are dropped.
    std::erase_if(stamps, [&](const auto& entry) { return work.LayoutList.IndexOf(entry.first) < 0; });
    const auto found = stamps.find(&layout);
    int measured = 0;
    if (found == stamps.end() || found->second.Work != now.Work || found->second.Sheets != now.Sheets) {
        measured = RefreshSystemLines(layout, nullptr);
    } else {
        // A line as some line was after the last showing, over bars that
        // are as they were, would be measured to what it is: moves between
        // lines made since leave the lines they did not touch so.
        const TLineMeasureStamp& last = found->second;
        std::unordered_set<const TSystemLine*> asLeft;
        for (const auto& item : layout.Items)
            if (const TSystemLine* line = item->As<TSystemLine>(); line && last.Lines.contains(LineDigest(*item)))
                asLeft.insert(line);
        const std::function<bool(const TSystemLine&)> measure = [&](const TSystemLine& line) {
            return !asLeft.contains(&line)
                || std::any_of(line.BarEntries.begin(), line.BarEntries.end(), [&](const TBarEntry& e) {
                       return !now.SameBars(last, e.Bar, e.Bar + std::max<int>(e.BarsCovered, 1) - 1);
                   });
        };
        measured = RefreshSystemLines(layout, &measure);
    }
    // Pages are broken by the staves drawn: where an edit made a staff rest
    // through a system, or play again, the pages are counted anew.
    if (HiddenEmptyStaves(layout.Items) != hiddenBefore) {
        ComputePageBreaks(layout.Items, CurrentItemOf(layout));
    }
    // Measuring writes only the lines.
    DigestLayoutItems(layout, now);
    stamps.insert_or_assign(&layout, std::move(now));
    return measured;
}

namespace {

// Every movement starts with the long staff names: the first line of each
// movement after the first gets the indent for one line that stands before
// the first line of the assignment (the room a new layout makes for the
// names), where none stands before it. Filling never moves a movement's
// first bar, so each line listed still starts its movement.
void IndentMovementStarts(TLayoutItemList& items, const TSystemLine* first,
    const std::vector<TSystemLine*>& movements, int32_t& current)
{
    if (movements.empty())
        return;
    std::optional<TIndentItem> once;
    for (int i = 1; i < items.Count() && !once; ++i)
        if (items[i]->As<TSystemLine>() == first) {
            if (const TIndentItem* indent = items[i - 1]->As<TIndentItem>(); indent && !indent->Permanent)
                once = *indent;
            else
                return;
        }
    if (!once)
        return;
    const std::unordered_set<const TSystemLine*> starts(movements.begin(), movements.end());
    std::vector<std::unique_ptr<TLayoutItem>> old = items.ReleaseAll();
    const int kept = current;
    bool indented = false;
    for (size_t k = 0; k < old.size(); ++k) {
        if (static_cast<int>(k) == kept)
            current = items.Count();
        const TSystemLine* line = old[k]->As<TSystemLine>();
        const bool indent = old[k]->As<TIndentItem>() != nullptr;
        if (line && starts.contains(line) && !indented) {
            auto indent = std::make_unique<TLayoutItem>();
            indent->Kind = ItemIndent;
            indent->Payload = *once;
            items.Add(std::move(indent));
            if (static_cast<int>(k) == kept)
                current = items.Count();
        }
        items.Add(std::move(old[k]));
        indented = indent;
    }
    if (kept >= static_cast<int>(old.size()))
        current = kept + items.Count() - static_cast<int>(old.size());
}

} // namespace

void AssignLayoutSheet(const TSheetAssignment& request, TLayoutItemList& items)
{
    int32_t& current = Cursor.aktzeile;
    switch (request.Placement) {
    case 0:
        --current;
        break;
    case 2:
    case 3: {
        for (int i = items.Count() - 1; i >= 0; --i) {
            const TSystemLine* line = items[i]->As<TSystemLine>();
            if (line && std::any_of(line->BarEntries.begin(), line->BarEntries.end(),
                            [&](const TBarEntry& e) { return e.Bar == request.AtBar; })) {
                current = i;
                break;
            }
        }
        if (request.Placement == 2)
            --current;
        break;
    }
    case 4:
        current = items.Count() - 1;
        break;
    default:
        break;
    }

    const TSystemDef* sheet = FindSheetInItems(items, request.SheetId);
    if (!sheet) {
        MainWindowHooks().ShowMessage("Zuordnung des Layoutbogens nicht erfolgreich!");
        return;
    }

    const TStimmenListe& voices = VoiceList();
    int64_t largest = 0;
    int64_t smallest = INT32_MAX;
    for (const auto& staff : sheet->Staves) {
        const int64_t bars = staff->Voice >= 0 && staff->Voice < voices.Count() ? voices[staff->Voice]->Bars.Count() : 0;
        largest = std::max(largest, bars);
        smallest = std::min(smallest, bars);
    }
    int64_t first = request.AllBars ? 1 : request.FromBar;
    int64_t last = request.AllBars ? largest : request.ToBar;
    last = std::min({ last, smallest, int64_t { MaxBarIndex } + 1 });
    first = std::max<int64_t>(first, 1);

    TLayoutProgress progress(first, last - first + 1, sheet->Staves.Count());
    current = std::clamp(current, -1, items.Count() - 1);
    ++current;
    TSystemLine* line = items.Insert(current, NewLineItem(FixedLineEnd))->As<TSystemLine>();
    const TSystemLine* firstLine = line;
    std::vector<TSystemLine*> movements;
    auto table = CreateSpacingTable();
    std::vector<int32_t> fixedWidths;
    const TSheetMap sheets = MapSheets(items);
    TRestingStaves resting;
    for (int64_t b = first - 1; b <= last - 1; ++b) {
        ClearSpacingTable(*table);
        // Entering a staff's bar only ever clears the table's joinable
        // flag: set anew before each staff, it tells which staves rest.
        std::vector<uint8_t> rests(static_cast<size_t>(sheet->Staves.Count()), 0);
        uint8_t joinable = 1;
        for (int s = 0; s < sheet->Staves.Count(); ++s)
            if (StaffShownInLine(*line, s)) {
                table->Joinable = 1;
                AddBarToSpacing(*table, GetBar(sheet->Staves[s]->Voice, static_cast<int>(b)), *sheet, s);
                rests[static_cast<size_t>(s)] = table->Joinable;
                joinable &= table->Joinable;
            }
        table->Joinable = joinable;
        resting.Note(*sheet, static_cast<int>(b), std::move(rests));
        ComputeSpacing(*table, *sheet, 0);
        if (table->MovementStart && !line->BarEntries.empty()) {
            ++current;
            line = items.Insert(current, NewLineItem(FixedLineEnd))->As<TSystemLine>();
            movements.push_back(line);
        }
        TBarEntry entry;
        entry.SheetId = sheet->Id;
        entry.Bar = static_cast<int16_t>(b);
        entry.NaturalWidth = static_cast<uint16_t>(std::max(table->FlexibleSum, 0));
        entry.BarsCovered = table->Joinable;
        entry.Values.emplace();
        fixedWidths.push_back(table->FixedSum);
        line->BarEntries.push_back(std::move(entry));
        SyncCount(*line);
        FreeSpacingLists(*table);
        progress.Measured(b - first + 2);
    }
    if (line->BarEntries.empty()) {
        // No bar in range: a line must hold a bar, so nothing is added.
        items.Delete(current);
        --current;
        return;
    }

    for (int from = 0, previous = -1;;) {
        const int result = FillLines(items, from, request.Density, 6, 0, sheets);
        if (result >= items.Count() - 1 || result == previous)
            break;
        previous = result;
        from = result + 1;
    }
    IndentMovementStarts(items, firstLine, movements, current);
    progress.Reached(65);
    TStaffBarSigns signs(*sheet, static_cast<int>(first - 1), static_cast<int>(last - 1));
    // Staves that rest through a system are left out before the systems
    // are stacked, so that a page holds as many systems as fit as drawn.
    resting.Mark(items);
    // A system taller than the page is made to fit before the pages are
    // counted: scaled down, and split into staff groups where even the
    // smallest scale does not fit, rather than cut off at the page's foot.
    // The lines are balanced while they are whole: the group lines of a
    // split end fixed, so no bar could move between them afterwards. What
    // dynamics need is measured once, when the lines are balanced.
    MakeRoomBetweenStavesInLines(items, request.SheetId, signs, false);
    FitSystemsToPage(items);
    ComputePageBreaks(items, current);
    OptimizeLineBreaks(items, 0, current);
    progress.Reached(75);
    const TNarrowestRoom room(*sheet, static_cast<int>(first - 1), fixedWidths);
    KeepNotesAtNarrowestDistance(items, room, request.SheetId, current);
    TakeInLoneLastBars(items, room, request.SheetId, current);
    progress.Reached(85);
    // Balancing may have moved bars, and with them rests and words, into
    // other lines.
    const auto settle = [&] {
        resting.Mark(items);
        MakeRoomBetweenStavesInLines(items, request.SheetId, signs);
        ComputePageBreaks(items, current);
    };
    resting.Mark(items);
    MakeRoomBetweenStavesInLines(items, request.SheetId, signs);
    SplitTallSystems(items, request.SheetId, current);
    ComputePageBreaks(items, current);
    progress.Reached(90);
    SpareTheLastPage(items, room, request.SheetId, current, settle);
    progress.Reached(100);
    --current;
}

bool IsLayoutSheetUsed(int sheetId, const TLayoutItemList& items)
{
    for (const auto& item : items)
        if (const TSystemLine* line = item->As<TSystemLine>())
            for (const TBarEntry& e : line->BarEntries)
                if (e.SheetId == sheetId)
                    return true;
    return false;
}

bool LayoutSharesVoices(int layoutIndex, const TSystemDef& sheet)
{
    const TLayoutList& layouts = LayoutList();
    if (layoutIndex < 0 || layoutIndex >= layouts.Count())
        return false;
    std::vector<int32_t> voices;
    for (const auto& staff : sheet.Staves)
        voices.push_back(staff->Voice);
    std::sort(voices.begin(), voices.end());
    for (const auto& item : layouts[layoutIndex]->Items)
        if (const TSystemDef* used = item->Sheet())
            for (const auto& staff : used->Staves)
                if (std::binary_search(voices.begin(), voices.end(), staff->Voice))
                    return true;
    return false;
}

void InstallLineBreakingHooks()
{
    MainWindowHooks().UpdateSystemLines = [](TLayout& layout) { UpdateSystemLines(layout); };
    MainWindowHooks().FillSystemLines = [](TLayout& layout, int start, int density, int count, int mode) {
        return FillSystemLines(layout.Items, start, density, count, mode);
    };
}

} // namespace mvd
