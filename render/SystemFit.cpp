#include "SystemFit.h"

#include "PageBreaking.h"
#include "PageItems.h"
#include "StaffGapRoom.h"
#include "SystemDef.h"
#include "SystemDefLookups.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mvd {

namespace {

constexpr uint8_t FixedLineEnd = 13;
constexpr size_t MaxSheetName = 40;
constexpr size_t BracketField = 0;
constexpr size_t BraceField = 1;
constexpr uint8_t JoinStarts = 1;
constexpr uint8_t JoinEnds = 2;
constexpr uint8_t JoinAlone = 3;

using TSheetMap = std::array<TSystemDef*, 256>;

TSheetMap MapSheets(const TLayoutItemList& items)
{
    TSheetMap sheets {};
    for (const auto& item : items)
        if (TSystemDef* sheet = item->Sheet(); sheet && !sheets[sheet->Id])
            sheets[sheet->Id] = sheet;
    return sheets;
}

// The usable height of the page each item stands on, as the page breaking
// measures it: items before the first set-up go by the last one. The first
// system after text blocks at a page's head (a title) has the room below
// them, so that it stays on the title's page. Automatic breaks are made
// anew by every page breaking: one that a system too tall for the title's
// page left between them does not give the system a page of its own.
std::vector<int64_t> UsableHeights(const TLayoutItemList& items)
{
    const TPageSetup fallback = DefaultPageSetup();
    const TPageSetup* setup = &fallback;
    for (const auto& item : items)
        if (const TPageSetup* s = item->As<TPageSetup>())
            setup = s;
    std::vector<int64_t> heights;
    heights.reserve(static_cast<size_t>(items.Count()));
    int64_t textAbove = 0;
    for (const auto& item : items) {
        if (const TPageSetup* s = item->As<TPageSetup>())
            setup = s;
        int64_t usable = UsablePageHeight(*setup);
        if (const TTextBlockPlacement* block = item->As<TTextBlockPlacement>(); block && !(block->Flags & 1)) {
            textAbove += int64_t { GetRichTextHeight(*block, *setup) } * 5 / 4;
        } else if (item->As<TSystemLine>()) {
            usable = std::max<int64_t>(0, usable - textAbove);
            textAbove = 0;
        } else if (const TPageBreakItem* pageBreak = item->As<TPageBreakItem>(); pageBreak && pageBreak->Manual) {
            textAbove = 0;
        }
        heights.push_back(usable);
    }
    return heights;
}

TSystemDef* SheetOfLine(const TSystemLine& line, const TSheetMap& sheets)
{
    return line.BarEntries.empty() ? nullptr : sheets[line.BarEntries.front().SheetId];
}

// The part of a line's height that scales with its sheet: the sheet's
// distance and the distances of the staves the line shows.
int64_t ScalableHeight(const TSystemLine& line, const TSystemDef& sheet)
{
    int64_t h = sheet.DistanceAbove;
    for (int s = 0; s < sheet.Staves.Count(); ++s) {
        const size_t i = static_cast<size_t>(s);
        if (i < line.StaffEntries.size() && (line.StaffEntries[i].HiddenByUser || line.StaffEntries[i].HiddenEmpty))
            continue;
        h += sheet.Staves[s]->Distance;
    }
    return h;
}

int32_t Scaled(int32_t value, double factor)
{
    return value > 0 ? static_cast<int32_t>(std::floor(value * factor)) : value;
}

void ScaleSheet(TSystemDef& sheet, double factor)
{
    sheet.DistanceAbove = Scaled(sheet.DistanceAbove, factor);
    for (auto& staff : sheet.Staves) {
        staff->Distance = Scaled(staff->Distance, factor);
        staff->LineHeight = std::max(1, Scaled(staff->LineHeight, factor));
    }
}

int32_t LargestStaffSize(const TSystemDef& sheet)
{
    int32_t largest = 0;
    for (const auto& staff : sheet.Staves)
        largest = std::max(largest, StaffSize(*staff));
    return largest;
}

// Staff groups in staff order, each no taller than room with the sheet's
// distance above; heights[s] is the room staff s takes (its distance with
// what its lines add for their words and signs). As few groups as greedy
// filling needs, then as even as they can be, so that no two groups of one
// system share a page.
std::vector<std::pair<int, int>> StaffGroups(const TSystemDef& sheet, const std::vector<int64_t>& heights, int64_t room)
{
    const auto fill = [&](int64_t limit) {
        std::vector<std::pair<int, int>> groups;
        int64_t used = 0;
        for (int s = 0; s < static_cast<int>(heights.size()); ++s) {
            const int64_t d = heights[static_cast<size_t>(s)];
            if (groups.empty() || used + d > limit) {
                groups.push_back({ s, 0 });
                used = 0;
            }
            ++groups.back().second;
            used += d;
        }
        return groups;
    };
    const int64_t available = std::max<int64_t>(0, room - sheet.DistanceAbove);
    const size_t count = fill(available).size();
    if (count < 2)
        return fill(available);
    int64_t total = 0;
    for (int64_t d : heights)
        total += d;
    int64_t low = (total + static_cast<int64_t>(count) - 1) / static_cast<int64_t>(count);
    int64_t high = std::max(low, available);
    while (low < high) {
        const int64_t mid = low + (high - low) / 2;
        if (fill(mid).size() <= count)
            high = mid;
        else
            low = mid + 1;
    }
    return fill(low);
}

// Whether a bracket or brace is open after a staff of the code.
bool OpenAfter(bool open, uint8_t code)
{
    if (code == JoinStarts)
        return true;
    return open && code != JoinEnds && code != JoinAlone;
}

// Brackets and braces cut by the group end at its edges: an open one
// reopens on the group's first staff and closes on its last.
void CloseJoinsAtEdges(const TSystemDef& sheet, int first, int count, TSystemDef& part)
{
    for (size_t field : { BracketField, BraceField }) {
        bool open = false;
        for (int s = 0; s < first; ++s)
            open = OpenAfter(open, sheet.Staves[s]->Flags[field]);
        uint8_t& head = part.Staves[0]->Flags[field];
        if (open && head == 0)
            head = JoinStarts;
        else if (open && head == JoinEnds)
            head = JoinAlone;
        for (int s = 0; s < count; ++s)
            open = OpenAfter(open, part.Staves[s]->Flags[field]);
        uint8_t& tail = part.Staves[count - 1]->Flags[field];
        if (open && tail == 0)
            tail = JoinEnds;
        else if (open && tail == JoinStarts)
            tail = JoinAlone;
    }
}

std::unique_ptr<TLayoutItem> SheetItem(std::unique_ptr<TSystemDef> sheet)
{
    auto item = std::make_unique<TLayoutItem>();
    item->Kind = ItemSheetUse;
    item->Payload = std::move(sheet);
    return item;
}

std::unique_ptr<TLayoutItem> IndentItem(const TIndentItem& indent)
{
    auto item = std::make_unique<TLayoutItem>();
    item->Kind = ItemIndent;
    item->Payload = indent;
    return item;
}

std::unique_ptr<TLayoutItem> LineItem(TSystemLine line)
{
    line.BarEntryCount = static_cast<int32_t>(line.BarEntries.size());
    auto item = std::make_unique<TLayoutItem>();
    item->Kind = ItemSystemLine;
    item->Payload = std::move(line);
    return item;
}

// The line of one staff group: the bars of the line on the group's sheet,
// the line's staff entries of the group's staves and its extra correction.
TSystemLine GroupLine(const TSystemLine& line, int sheetId, int staffCount, int partId, int first, int count)
{
    TSystemLine part;
    part.LineEnd = FixedLineEnd;
    for (const TBarEntry& e : line.BarEntries)
        if (e.SheetId == sheetId) {
            part.BarEntries.push_back(e);
            part.BarEntries.back().SheetId = static_cast<uint8_t>(partId);
        }
    const size_t staves = static_cast<size_t>(staffCount);
    if (line.StaffEntries.size() > static_cast<size_t>(first)) {
        for (int s = first; s < first + count; ++s)
            part.StaffEntries.push_back(static_cast<size_t>(s) < line.StaffEntries.size()
                    ? line.StaffEntries[static_cast<size_t>(s)]
                    : TLineStaffEntry {});
    }
    if (line.StaffEntries.size() > staves) {
        part.StaffEntries.resize(static_cast<size_t>(count));
        part.StaffEntries.push_back(line.StaffEntries[staves]);
    }
    // A group has a page of its own: the staves of the whole line stood
    // closer to fit it on one, the group's need not.
    for (TLineStaffEntry& entry : part.StaffEntries)
        entry.DistanceCorrection = std::max(0, entry.DistanceCorrection);
    return part;
}

// A line that mixes the sheet with others becomes one line per run of
// entries of one sheet, so that the sheet's runs can be split alone.
std::vector<TSystemLine> SheetRuns(TSystemLine& line)
{
    std::vector<TSystemLine> runs;
    for (TBarEntry& e : line.BarEntries) {
        if (runs.empty() || runs.back().BarEntries.back().SheetId != e.SheetId) {
            runs.emplace_back();
            runs.back().LineEnd = FixedLineEnd;
            runs.back().StaffEntries = line.StaffEntries;
        }
        runs.back().BarEntries.push_back(std::move(e));
    }
    runs.back().LineEnd = line.LineEnd;
    return runs;
}

} // namespace

namespace {

// The factor by which each sheet's own height (its distance above and the
// distances of the staves a line shows) must shrink so that its lines fit
// the room each has (1 where they fit). The lines' corrections, the room
// their words and signs need, do not count: texts never make the staves of
// a whole score smaller; a line they make too tall stands closer instead.
std::array<double, 256> SizeFactors(
    const TLayoutItemList& items, const TSheetMap& sheets, const std::vector<int64_t>& usable)
{
    std::array<double, 256> factors;
    factors.fill(1.0);
    for (int i = 0; i < items.Count(); ++i) {
        const TSystemLine* line = items[i]->As<TSystemLine>();
        const TSystemDef* sheet = line ? SheetOfLine(*line, sheets) : nullptr;
        if (!sheet)
            continue;
        const int64_t room = usable[static_cast<size_t>(i)];
        const int64_t scalable = ScalableHeight(*line, *sheet);
        // A page without room has nothing to fit to.
        if (scalable <= room || room <= 0)
            continue;
        factors[sheet->Id] = std::min(factors[sheet->Id], static_cast<double>(room) / static_cast<double>(scalable));
    }
    return factors;
}

// The corrections of the sheet's lines were measured at the staff size the
// sheet had: they shrink with it.
void ScaleCorrections(TLayoutItemList& items, int sheetId, double factor)
{
    for (const auto& item : items)
        if (TSystemLine* line = item->As<TSystemLine>(); line && !line->BarEntries.empty()
            && line->BarEntries.front().SheetId == sheetId)
            for (TLineStaffEntry& entry : line->StaffEntries)
                entry.DistanceCorrection = static_cast<int32_t>(std::trunc(entry.DistanceCorrection * factor));
}

bool StaffShown(const TSystemLine& line, int s)
{
    const size_t i = static_cast<size_t>(s);
    return i >= line.StaffEntries.size() || (!line.StaffEntries[i].HiddenByUser && !line.StaffEntries[i].HiddenEmpty);
}

// The least distance of a staff of the size: as close as the staves of a
// one-staff part stand.
int64_t LeastStaffDistance(const TStaffEntry& staff)
{
    return (int64_t { OneStaffDistance } * StaffSize(staff) + 19) / 20;
}

// A line taller than its room by `excess` (tenths of a point) closes the
// gaps between its staves: each staff moves up towards the least distance
// of its size, never nearer to the staff above than their verses and
// signs need, all by the same share of what they can give. With
// `overTexts`, the last resort of a line whose staves alone fit its room,
// the gaps close past what the verses and signs need, down to the least
// distance or the sheet's own where that is closer. False when the line
// gives nothing.
bool CloseUpLine(TSystemLine& line, const TSystemDef& sheet, int64_t excess, bool overTexts = false)
{
    const int staves = sheet.Staves.Count();
    if (line.StaffEntries.size() < static_cast<size_t>(staves) + 1)
        line.StaffEntries.resize(static_cast<size_t>(staves) + 1);
    const auto distance = [&](int s) {
        return int64_t { sheet.Staves[s]->Distance } + line.StaffEntries[static_cast<size_t>(s)].DistanceCorrection;
    };
    const auto least = [&](int s) {
        const int64_t one = LeastStaffDistance(*sheet.Staves[s]);
        return overTexts ? std::min<int64_t>(one, std::max(0, sheet.Staves[s]->Distance)) : one;
    };
    // A line closed up as far as it goes is not measured again at every
    // page breaking.
    bool open = false;
    for (int s = 0; s < staves && !open; ++s)
        open = StaffShown(line, s) && distance(s) > least(s);
    if (!open)
        return false;
    std::vector<int64_t> rooms(static_cast<size_t>(staves), 0);
    if (!overTexts) {
        const TBarEntry& last = line.BarEntries.back();
        TStaffBarSigns signs(sheet, line.BarEntries.front().Bar, last.Bar + std::max<int>(last.BarsCovered, 1) - 1);
        rooms = StaffGapRooms(line, sheet, signs);
    }
    std::vector<int64_t> closable(static_cast<size_t>(staves), 0);
    int64_t total = 0;
    int above = -1;
    for (int s = 0; s < staves; ++s) {
        if (!StaffShown(line, s))
            continue;
        const int64_t need = above >= 0 ? rooms[static_cast<size_t>(above)] : 0;
        closable[static_cast<size_t>(s)] = std::max<int64_t>(0, distance(s) - std::max(least(s), need));
        total += closable[static_cast<size_t>(s)];
        above = s;
    }
    if (total <= 0)
        return false;
    const int64_t take = std::min(excess, total);
    for (size_t s = 0; s < closable.size(); ++s) {
        const int64_t give = closable[s];
        // Rounded up, so that the line fits; no staff gives more than it can.
        const int64_t cut = std::min(give, (give * take + total - 1) / total);
        line.StaffEntries[s].DistanceCorrection -= static_cast<int32_t>(cut);
    }
    return true;
}

} // namespace

bool FitSystemsToPage(TLayoutItemList& items)
{
    const TSheetMap sheets = MapSheets(items);
    const std::vector<int64_t> usable = UsableHeights(items);
    const std::array<double, 256> factors = SizeFactors(items, sheets, usable);
    bool changed = false;
    for (int id = 0; id < 256; ++id) {
        TSystemDef* sheet = sheets[static_cast<size_t>(id)];
        if (!sheet || factors[static_cast<size_t>(id)] >= 1.0)
            continue;
        const int32_t largest = LargestStaffSize(*sheet);
        const double smallest = largest > 0 ? std::min(1.0, double { SmallestFittedStaffSize } / largest) : 1.0;
        const double factor = std::max(factors[static_cast<size_t>(id)], smallest);
        if (factor >= 1.0)
            continue;
        ScaleSheet(*sheet, factor);
        ScaleCorrections(items, id, factor);
        changed = true;
    }
    // A line that its words and signs, or the title above it, make taller
    // than its room stands closer: so it starts on the title's page, and a
    // score whose first system carries many texts keeps its staff size.
    for (int i = 0; i < items.Count(); ++i) {
        TSystemLine* line = items[i]->As<TSystemLine>();
        const TSystemDef* sheet = line ? SheetOfLine(*line, sheets) : nullptr;
        if (!sheet)
            continue;
        const int64_t excess = GetSystemBudgetHeight(*line, sheet) - usable[static_cast<size_t>(i)];
        if (excess > 0 && usable[static_cast<size_t>(i)] > 0)
            changed = CloseUpLine(*line, *sheet, excess) || changed;
    }
    return changed;
}

namespace {

// A value of a sheet at staff size `size` where its largest staff has
// `largest`: distances shrink alike (rounded down, as the sheet's scaling
// rounds them), corrections towards 0.
int64_t DistanceAtSize(int64_t value, int32_t size, int32_t largest)
{
    return value > 0 ? value * size / largest : value;
}

int32_t CorrectionAtSize(int32_t value, int32_t size, int32_t largest)
{
    return static_cast<int32_t>(int64_t { value } * size / largest);
}

// The room the line takes in the page budget with its sheet and its
// corrections at that size.
int64_t BudgetAtSize(const TSystemLine& line, const TSystemDef& sheet, int32_t size, int32_t largest)
{
    const size_t staves = static_cast<size_t>(sheet.Staves.Count());
    int64_t h = DistanceAtSize(sheet.DistanceAbove, size, largest);
    if (line.StaffEntries.size() > staves)
        h += CorrectionAtSize(line.StaffEntries[staves].DistanceCorrection, size, largest);
    for (size_t s = 0; s < staves; ++s) {
        if (!StaffShown(line, static_cast<int>(s)))
            continue;
        h += DistanceAtSize(sheet.Staves[static_cast<int>(s)]->Distance, size, largest);
        if (s < line.StaffEntries.size())
            h += CorrectionAtSize(line.StaffEntries[s].DistanceCorrection, size, largest);
    }
    return h;
}

// The room the line needs on a page at that size: its budget, and more
// where the ink under its last staff (`below` at the sheet's size)
// reaches past the space the line keeps under it, as the page breaking
// counts a page's foot.
int64_t NeedAtSize(const TSystemLine& line, const TSystemDef& sheet, int64_t below, int32_t size, int32_t largest)
{
    const size_t staves = static_cast<size_t>(sheet.Staves.Count());
    const int64_t extra
        = line.StaffEntries.size() > staves ? CorrectionAtSize(line.StaffEntries[staves].DistanceCorrection, size, largest) : 0;
    const int64_t distance = std::max<int64_t>(0, DistanceAtSize(sheet.DistanceAbove, size, largest));
    const int64_t ink = (below * size + largest - 1) / largest;
    const int64_t spare = extra > 0 ? std::min<int64_t>(0, distance + extra - ink) : distance - ink;
    return BudgetAtSize(line, sheet, size, largest) + std::max<int64_t>(0, -spare);
}

// A copy of the sheet at that size, for the lines drawn smaller alone.
std::unique_ptr<TSystemDef> SheetAtSize(const TSystemDef& sheet, int id, int32_t size, int32_t largest)
{
    auto copy = CreateItemSystemDef();
    AssignSystemDef(copy.get(), &sheet);
    copy->Id = static_cast<uint8_t>(id);
    const std::string suffix = " (" + std::to_string(size * 100 / largest) + " %)";
    copy->Name = sheet.Name.substr(0, MaxSheetName - std::min(MaxSheetName, suffix.size())) + suffix;
    copy->DistanceAbove = static_cast<int32_t>(DistanceAtSize(sheet.DistanceAbove, size, largest));
    for (auto& staff : copy->Staves) {
        staff->Distance = static_cast<int32_t>(DistanceAtSize(staff->Distance, size, largest));
        staff->LineHeight = std::max(1, static_cast<int32_t>(int64_t { staff->LineHeight } * size / largest));
    }
    return copy;
}

} // namespace

int DrawTallSystemsSmaller(TLayoutItemList& items, int sheetId, int32_t& itemIndex)
{
    const TSystemDef* sheet = FindSheetInItems(items, sheetId);
    if (!sheet)
        return 0;
    const int32_t largest = LargestStaffSize(*sheet);
    const int32_t smallest = std::min(largest, SmallestFittedStaffSize);
    const std::vector<int64_t> usable = UsableHeights(items);
    // The lines to draw smaller, each with its room and the size it fits
    // at; the lines of one size share a sheet.
    struct TSmaller {
        TSystemLine* Line;
        int64_t Room;
        int64_t Below; // the ink under its last staff
        int32_t Size;
        int64_t Excess(const TSystemDef& sheet, int32_t size, int32_t largest) const
        {
            return NeedAtSize(*Line, sheet, Below, size, largest) - Room;
        }
    };
    std::vector<TSmaller> smaller;
    int fitted = 0;
    for (int i = 0; i < items.Count(); ++i) {
        TSystemLine* line = items[i]->As<TSystemLine>();
        const int64_t room = usable[static_cast<size_t>(i)];
        if (!line || line->BarEntries.empty() || room <= 0
            || std::any_of(line->BarEntries.begin(), line->BarEntries.end(),
                [&](const TBarEntry& e) { return e.SheetId != sheetId; })
            || GetSystemBudgetHeight(*line, sheet) <= room || ScalableHeight(*line, *sheet) > room)
            continue;
        TSmaller k { line, room, MeasureSystemReach(*line, *sheet).MostBelow(), largest - 1 };
        while (k.Size > smallest && k.Excess(*sheet, k.Size, largest) > 0)
            --k.Size;
        if (k.Size >= smallest && k.Size > 0)
            smaller.push_back(k);
        else
            fitted += CloseUpLine(*line, *sheet, k.Excess(*sheet, largest, largest), true) ? 1 : 0;
    }
    int sheetIndex = 0;
    while (sheetIndex < items.Count() && items[sheetIndex]->Sheet() != sheet)
        ++sheetIndex;
    std::vector<std::pair<int32_t, const TSystemDef*>> sizes;
    for (const TSmaller& k : smaller) {
        auto known = std::find_if(sizes.begin(), sizes.end(), [&](const auto& z) { return z.first == k.Size; });
        if (known == sizes.end()) {
            const int id = NextSystemDefId(items);
            // A layout whose ids are all taken keeps the line at its size,
            // closer.
            if (id == 0) {
                fitted += CloseUpLine(*k.Line, *sheet, k.Excess(*sheet, largest, largest), true) ? 1 : 0;
                continue;
            }
            const int at = sheetIndex + 1 + static_cast<int>(sizes.size());
            const TLayoutItem* added = items.Insert(at, SheetItem(SheetAtSize(*sheet, id, k.Size, largest)));
            if (itemIndex >= at)
                ++itemIndex;
            known = sizes.insert(sizes.end(), { k.Size, added->Sheet() });
        }
        const TSystemDef& copy = *known->second;
        const int64_t excess = k.Excess(*sheet, k.Size, largest);
        for (TBarEntry& e : k.Line->BarEntries)
            e.SheetId = copy.Id;
        for (TLineStaffEntry& entry : k.Line->StaffEntries)
            entry.DistanceCorrection = CorrectionAtSize(entry.DistanceCorrection, k.Size, largest);
        // Bars never move between it and the lines of the sheet's size.
        k.Line->LineEnd = FixedLineEnd;
        ++fitted;
        // Even at the smallest size its texts make it taller than its
        // room: a system whose staves fit its page is never split, its
        // staves close up past what their texts need.
        if (excess > 0)
            CloseUpLine(*k.Line, copy, excess, true);
    }
    return fitted;
}

int SplitTallSystems(TLayoutItemList& items, int sheetId, int32_t& itemIndex)
{
    TSystemDef* sheet = FindSheetInItems(items, sheetId);
    if (!sheet)
        return 0;
    FitSystemsToPage(items);
    DrawTallSystemsSmaller(items, sheetId, itemIndex);
    if (sheet->Staves.Count() < 2)
        return 0;
    const std::vector<int64_t> usable = UsableHeights(items);
    int64_t room = std::numeric_limits<int64_t>::max();
    // The lines still too tall, and per staff the most room one of them
    // gives it: each staff group of such a line has a page of its own, so
    // its staves keep the room their words and signs need, not less.
    std::vector<const TLayoutItem*> tall;
    std::vector<int64_t> heights(static_cast<size_t>(sheet->Staves.Count()));
    for (int s = 0; s < sheet->Staves.Count(); ++s)
        heights[static_cast<size_t>(s)] = std::max<int32_t>(0, sheet->Staves[s]->Distance);
    for (int i = 0; i < items.Count(); ++i) {
        const TSystemLine* line = items[i]->As<TSystemLine>();
        // A mixed line counts as if the sheet laid all of it out.
        if (!line || std::none_of(line->BarEntries.begin(), line->BarEntries.end(),
                         [&](const TBarEntry& e) { return e.SheetId == sheetId; })
            || GetSystemBudgetHeight(*line, sheet) <= usable[static_cast<size_t>(i)])
            continue;
        tall.push_back(items[i]);
        room = std::min(room, usable[static_cast<size_t>(i)]);
        for (size_t s = 0; s < heights.size() && s < line->StaffEntries.size(); ++s)
            heights[s] = std::max(heights[s], int64_t { sheet->Staves[static_cast<int>(s)]->Distance }
                    + std::max<int32_t>(0, line->StaffEntries[s].DistanceCorrection));
    }
    if (tall.empty())
        return 0;
    const std::vector<std::pair<int, int>> groups = StaffGroups(*sheet, heights, room);
    const int parts = static_cast<int>(groups.size());
    if (parts < 2)
        return 0;

    // The group sheets come right after the sheet; a layout whose ids are
    // all taken keeps its lines as they are.
    const int sheetIndex = [&] {
        for (int i = 0; i < items.Count(); ++i)
            if (items[i]->Sheet() == sheet)
                return i;
        return -1;
    }();
    std::vector<int> ids;
    int shifted = 0;
    for (int g = 0; g < parts; ++g) {
        const int id = NextSystemDefId(items);
        if (id == 0) {
            for (int k = 0; k < g; ++k)
                items.Delete(sheetIndex + 1);
            itemIndex -= shifted;
            return 0;
        }
        auto part = CreateItemSystemDef();
        AssignSystemDef(part.get(), sheet);
        part->Id = static_cast<uint8_t>(id);
        const std::string suffix = " (" + std::to_string(g + 1) + "/" + std::to_string(parts) + ")";
        part->Name = sheet->Name.substr(0, MaxSheetName - std::min(MaxSheetName, suffix.size())) + suffix;
        const auto [first, count] = groups[static_cast<size_t>(g)];
        part->Staves.Clear();
        for (int s = first; s < first + count; ++s)
            part->Staves.Add(std::make_unique<TStaffEntry>(*sheet->Staves[s]));
        part->StaffCount = static_cast<uint8_t>(count);
        CloseJoinsAtEdges(*sheet, first, count, *part);
        items.Insert(sheetIndex + 1 + g, SheetItem(std::move(part)));
        if (itemIndex > sheetIndex + g) {
            ++itemIndex;
            ++shifted;
        }
        ids.push_back(id);
    }

    // The lines are rebuilt in one pass.
    std::vector<std::unique_ptr<TLayoutItem>> old = items.ReleaseAll();
    std::vector<std::unique_ptr<TLayoutItem>> out;
    out.reserve(old.size());
    const int kept = itemIndex;
    // The indent for the next line alone, where one stands before it: it
    // makes room for the long staff names a system starts with, which
    // every group of a split system draws.
    std::optional<TIndentItem> once;
    for (size_t k = 0; k < old.size(); ++k) {
        std::unique_ptr<TLayoutItem>& item = old[k];
        if (static_cast<int>(k) == kept)
            itemIndex = static_cast<int32_t>(out.size());
        if (const TIndentItem* indent = item->As<TIndentItem>())
            once = indent->Permanent ? std::nullopt : std::optional<TIndentItem>(*indent);
        TSystemLine* line = item->As<TSystemLine>();
        if (!line || std::find(tall.begin(), tall.end(), item.get()) == tall.end()) {
            if (line)
                once.reset();
            out.push_back(std::move(item));
            continue;
        }
        bool first = true;
        for (TSystemLine& run : SheetRuns(*line)) {
            if (run.BarEntries.front().SheetId != sheetId) {
                out.push_back(LineItem(std::move(run)));
                first = false;
                continue;
            }
            for (int g = 0; g < parts; ++g) {
                const auto [from, count] = groups[static_cast<size_t>(g)];
                if (!first && once)
                    out.push_back(IndentItem(*once));
                out.push_back(LineItem(GroupLine(run, sheetId, sheet->Staves.Count(), ids[static_cast<size_t>(g)], from, count)));
                first = false;
            }
        }
        once.reset();
    }
    if (kept >= static_cast<int>(old.size()))
        itemIndex = static_cast<int32_t>(kept + static_cast<int>(out.size()) - static_cast<int>(old.size()));
    for (auto& item : out)
        items.Add(std::move(item));
    return parts;
}

} // namespace mvd
