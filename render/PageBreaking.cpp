#include "PageBreaking.h"
#include "Bar.h"

#include "Layout.h"
#include "MemoryStream.h"
#include "PageItems.h"
#include "ParameterSet.h"
#include "ProcessState.h"
#include "RecordCodecs.h"
#include "ScoreElement.h"
#include "StaffGapRoom.h"
#include "SystemDef.h"
#include "SystemDefLookups.h"
#include "SystemFit.h"
#include "Work.h"

#include <algorithm>
#include <array>

namespace mvd {

namespace {

constexpr int DefaultPageSetupOffset = 1699;
constexpr int StoredPageSetupSize = 27;

bool IsPageBreak(const TLayoutItem& item) { return item.As<TPageBreakItem>() != nullptr; }

bool IsAutomaticBreak(const TLayoutItem& item)
{
    const TPageBreakItem* pageBreak = item.As<TPageBreakItem>();
    return pageBreak && pageBreak->Manual == 0;
}

TLayout* ShownLayout()
{
    const TLayoutList& layouts = LayoutList();
    const int index = Cursor.CurrentLayout;
    return index >= 0 && index < layouts.Count() ? layouts[index] : nullptr;
}

const TPageSetup* FindFirstPageSetup(const TLayoutItemList& items)
{
    for (const auto& item : items)
        if (const TPageSetup* setup = item->As<TPageSetup>())
            return setup;
    return nullptr;
}

int FirstPageNumber(const TLayoutItemList& items)
{
    const TPageSetup* setup = FindFirstPageSetup(items);
    return setup ? setup->FirstPage : DefaultPageSetup().FirstPage;
}

// The room an item takes in the page budget, in tenths of a point. Pictures
// and rich-text spaces are whole points, rich-text and text-block heights
// model units (1/8 point).
int64_t ItemBudgetHeight(const TLayoutItem& item, const std::array<const TSystemDef*, 256>& sheets,
                         const TPageSetup& setup)
{
    if (const TSystemLine* line = item.As<TSystemLine>()) {
        if (line->BarEntries.empty())
            return 0;
        return GetSystemBudgetHeight(*line, sheets[line->BarEntries.front().SheetId]);
    }
    if (const TVerticalSpace* space = item.As<TVerticalSpace>())
        return space->Space;
    if (const TTextBlockItem* text = item.As<TTextBlockItem>())
        return int64_t { text->Block.SpaceBefore } + int64_t { GetTextBlockHeight(*text) } * 5 / 4
            + text->Block.SpaceAfter;
    if (const TTextBlockPlacement* block = item.As<TTextBlockPlacement>()) {
        // Bit 0 alone says whether a block stands at a fixed position; the
        // page bits only choose pages.
        if (block->Flags & 1)
            return 0;
        return int64_t { GetRichTextHeight(*block, setup) } * 5 / 4;
    }
    if (const TPictureItem* picture = item.As<TPictureItem>()) {
        if (picture->WholePage)
            return 0;
        return (int64_t { picture->Height } + picture->SpaceBefore + picture->SpaceAfter) * 10;
    }
    return 0;
}

void PlaceLayoutCursor(TLayout& layout, int i)
{
    Cursor.aktzeile = i;
    layout.SavedStaffIndex = 0;
    layout.SavedBarEntryIndex = 0;
    Cursor.Syzeizeiger = 0;
    if (i < 0 || i >= layout.Items.Count())
        return;
    const TSystemLine* line = layout.Items[i]->As<TSystemLine>();
    if (!line || line->BarEntries.empty())
        return;
    const TBarEntry& entry = line->BarEntries.front();
    const TSystemDef* sheet = FindSheetInItems(layout.Items, entry.SheetId);
    if (sheet && sheet->Staves.Count() > 0)
        Cursor.Stiak = sheet->Staves[0]->Voice;
    Cursor.Taak = entry.Bar;
    Cursor.Elak = PlacedCursorElement(*GetBar(Cursor.Stiak, Cursor.Taak));
}

// Places the cursor on the start of the page when that is an item after the first.
bool GoToPageStart(int page)
{
    TLayout* layout = ShownLayout();
    const int i = FindPageStartItem(page);
    if (!layout || i <= 0 || i >= layout->Items.Count())
        return false;
    PlaceLayoutCursor(*layout, i);
    return true;
}

} // namespace

int64_t UsablePageHeight(const TPageSetup& setup)
{
    return (int64_t { setup.PageHeight } - setup.BottomMargin - setup.TopMargin) * 10;
}

TPageSetup DefaultPageSetup()
{
    const auto& stored = ParameterSet().Stored;
    TMemoryStream s(std::vector<uint8_t>(stored.begin() + DefaultPageSetupOffset,
                                         stored.begin() + DefaultPageSetupOffset + StoredPageSetupSize));
    TPageSetup setup;
    ReadPageSetup(s, setup);
    if (setup.FirstPage == 0)
        setup.FirstPage = 1;
    return setup;
}

void SetDefaultPageSetup(const TPageSetup& setup)
{
    TMemoryStream s;
    WritePageSetup(s, setup);
    auto& stored = ParameterSet().Stored;
    const size_t size = std::min<size_t>(s.Data.size(), StoredPageSetupSize);
    std::copy(s.Data.begin(), s.Data.begin() + static_cast<std::ptrdiff_t>(size), stored.begin() + DefaultPageSetupOffset);
}

int64_t GetSystemBudgetHeight(const TSystemLine& line, const TSystemDef* sheet)
{
    if (!sheet)
        return 0;
    const size_t staves = static_cast<size_t>(sheet->Staves.Count());
    int64_t h = sheet->DistanceAbove;
    if (line.StaffEntries.size() > staves)
        h += line.StaffEntries[staves].DistanceCorrection;
    for (size_t s = 0; s < staves; ++s) {
        const int64_t distance = sheet->Staves[static_cast<int>(s)]->Distance;
        if (s >= line.StaffEntries.size()) {
            h += distance;
            continue;
        }
        const TLineStaffEntry& entry = line.StaffEntries[s];
        if (entry.HiddenByUser == 0 && entry.HiddenEmpty == 0)
            h += distance + entry.DistanceCorrection;
    }
    return h;
}

namespace {

// The least distance between two systems, and what the ink between them
// leaves clear, in steps.
constexpr int64_t LeastSystemGapSteps = 8;
constexpr int64_t SystemInkClearSteps = 1;

// The room over the top line of the line's first shown staff that its
// distance gives.
int64_t RoomOverFirstStaff(const TSystemLine& line, const TSystemDef& sheet)
{
    for (int s = 0; s < sheet.Staves.Count(); ++s) {
        const size_t i = static_cast<size_t>(s);
        const TLineStaffEntry entry = i < line.StaffEntries.size() ? line.StaffEntries[i] : TLineStaffEntry {};
        if (entry.HiddenByUser || entry.HiddenEmpty)
            continue;
        const TStaffEntry& staff = *sheet.Staves[s];
        // A staff is eight steps high.
        return std::max<int64_t>(
            0, int64_t { staff.Distance } + entry.DistanceCorrection - int64_t { StaffSize(staff) } * 8 * 5 / 4);
    }
    return 0;
}

} // namespace

TSystemSpaceBelow GetSystemSpaceBelow(const TSystemLine& line, const TSystemDef* sheet, const TSystemReach& reach,
    const TSystemLine* next, const TSystemDef* nextSheet, const TSystemReach& nextReach)
{
    if (!sheet || line.BarEntries.empty())
        return {};
    const size_t staves = static_cast<size_t>(sheet->Staves.Count());
    const int64_t extra = line.StaffEntries.size() > staves ? line.StaffEntries[staves].DistanceCorrection : 0;
    const int64_t distance = std::max<int64_t>(0, sheet->DistanceAbove);
    if (extra > 0)
        return { std::min<int64_t>(0, distance + extra - reach.MostBelow()), 0 };
    const bool followed = next && nextSheet && !next->BarEntries.empty();
    const int64_t roomOver = followed ? RoomOverFirstStaff(*next, *nextSheet) : 0;
    int64_t shrink = distance - LeastSystemGapSteps * reach.Step;
    for (size_t k = 0; k < SystemReachParts; ++k)
        shrink = std::min(shrink,
            distance + roomOver - reach.Below[k] - (followed ? nextReach.Above[k] : 0) - SystemInkClearSteps * reach.Step);
    return { distance - reach.MostBelow(), std::clamp<int64_t>(shrink, 0, distance) };
}

int FollowingSystemLine(const TLayoutItemList& items, int i)
{
    for (int j = i + 1; j < items.Count(); ++j) {
        const TLayoutItem& item = *items[j];
        if (item.As<TSystemLine>())
            return j;
        // A break leaves the gap to the page's foot, where it does not
        // count; automatic breaks are made anew by every page breaking.
        if (!item.As<TIndentItem>() && !item.Sheet() && !item.As<TPageSetup>() && !IsPageBreak(item))
            return -1;
    }
    return -1;
}

int FindItemOfType(int kind, const TLayoutItemList& items, int last)
{
    last = std::min(last, items.Count() - 1);
    for (int i = 0; i <= last; ++i)
        if (items[i]->Kind == kind)
            return i;
    return -1;
}

int CountPages(const TLayoutItemList& items)
{
    int pages = 1;
    for (const auto& item : items)
        if (IsPageBreak(*item))
            ++pages;
    return pages;
}

int FindPageStartItem(int page)
{
    const TLayout* layout = ShownLayout();
    if (!layout)
        return -1;
    const TLayoutItemList& items = layout->Items;
    const int first = FirstPageNumber(items);
    const int last = first + CountPages(items) - 1;
    if (page < first || page > last)
        return -1;
    int opening = -1;
    if (page == first) {
        for (int i = 0; i < items.Count() && opening < 0; ++i)
            if (items[i]->As<TPageSetup>())
                opening = i;
    } else {
        int count = first;
        for (int i = 0; i < items.Count() && opening < 0; ++i)
            if (IsPageBreak(*items[i]) && ++count == page)
                opening = i;
        if (opening < 0)
            return -1;
    }
    int start = opening + 1;
    while (start < items.Count() && items[start]->Sheet())
        ++start;
    // An empty page has nothing of its own to start at: it is answered by
    // the break that opens it, so that the pages after it keep their places.
    if (opening >= 0 && (start >= items.Count() || IsPageBreak(*items[start])))
        return opening;
    return start;
}

int GetItemPageNumber(int layoutIndex, int itemIndex)
{
    const TLayoutList& layouts = LayoutList();
    if (layoutIndex < 0 || layoutIndex >= layouts.Count())
        return -1;
    const TLayoutItemList& items = layouts[layoutIndex]->Items;
    const int n = std::min(itemIndex, items.Count() - 1);
    if (n < 0)
        return -1;
    int page = 1;
    for (int i = 0; i <= n; ++i) {
        if (const TPageSetup* setup = items[i]->As<TPageSetup>())
            page = setup->FirstPage;
        else if (IsPageBreak(*items[i]))
            ++page;
    }
    return page;
}

int GoToFirstLayoutPage()
{
    int page = 1;
    TLayout* layout = ShownLayout();
    if (!layout)
        return page;
    for (int i = 0; i < layout->Items.Count(); ++i) {
        const TLayoutItem& item = *layout->Items[i];
        if (const TPageSetup* setup = item.As<TPageSetup>())
            page = setup->FirstPage;
        else if (IsPageBreak(item))
            ++page;
        else if (item.As<TSystemLine>()) {
            PlaceLayoutCursor(*layout, i);
            break;
        }
    }
    return page;
}

int GoToLastLayoutPage(int page)
{
    TLayout* layout = ShownLayout();
    if (!layout)
        return page;
    int line = -1;
    int found = page;
    for (int i = layout->Items.Count() - 1; i >= 0; --i) {
        if (IsPageBreak(*layout->Items[i])) {
            found = GetItemPageNumber(Cursor.CurrentLayout, i);
            break;
        }
        if (layout->Items[i]->As<TSystemLine>())
            line = i;
    }
    if (line >= 0)
        PlaceLayoutCursor(*layout, line);
    return found;
}

int GoToPreviousLayoutPage(int page) { return GoToPageStart(page - 1) ? page - 1 : page; }

int GoToNextLayoutPage(int page) { return GoToPageStart(page + 1) ? page + 1 : page; }

void GoToLayoutPage(int page) { GoToPageStart(page); }

int PlacedCursorElement(const TBar& bar)
{
    // The bar's first note or rest, not a syllable or symbol sorted before
    // it: selecting those switches the keyboard layout (to lyrics, chord
    // symbols, ...), which placing the cursor must not do.
    for (int e = 0; e < bar.Elements.Count(); ++e)
        if (IsRestOrNoteKind(GetElementKind(bar.Elements[e])))
            return e;
    return 0;
}

void ComputePageBreaks(TLayoutItemList& items, int32_t& itemIndex)
{
    // A system taller than its page would be cut off at the page's foot:
    // its sheet is scaled down first.
    FitSystemsToPage(items);
    std::array<const TSystemDef*, 256> sheets {};
    const TPageSetup* lastSetup = nullptr;
    for (const auto& item : items) {
        if (const TSystemDef* sheet = item->Sheet(); sheet && !sheets[sheet->Id])
            sheets[sheet->Id] = sheet;
        if (const TPageSetup* setup = item->As<TPageSetup>())
            lastSetup = setup;
    }
    const TPageSetup fallback = DefaultPageSetup();
    const TPageSetup* firstSetup = FindFirstPageSetup(items);
    int64_t usable = UsablePageHeight(lastSetup ? *lastSetup : fallback);

    // Heights first, while the list is whole: measuring may fail, moving
    // items may not.
    std::vector<int64_t> heights(static_cast<size_t>(items.Count()));
    std::vector<int64_t> spaceBelow(static_cast<size_t>(items.Count()));
    // What the gap after an item may give up on a full page: a system's
    // share of its space below; a vertical space gives nothing (the page's
    // gaps shrink alike, see TSystemSpaceBelow); -1 takes no gap.
    std::vector<int64_t> gapShrink(static_cast<size_t>(items.Count()), -1);
    // What the lines' ink reaches beyond their staves, measured once.
    const auto sheetOf = [&](const TSystemLine& line) {
        return line.BarEntries.empty() ? nullptr : sheets[line.BarEntries.front().SheetId];
    };
    std::vector<TSystemReach> reaches(static_cast<size_t>(items.Count()));
    for (int i = 0; i < items.Count(); ++i)
        if (const TSystemLine* line = items[i]->As<TSystemLine>(); line && sheetOf(*line))
            reaches[static_cast<size_t>(i)] = MeasureSystemReach(*line, *sheetOf(*line));
    const TPageSetup* setup = firstSetup ? firstSetup : &fallback;
    for (int i = 0; i < items.Count(); ++i) {
        if (const TPageSetup* s = items[i]->As<TPageSetup>())
            setup = s;
        const size_t k = static_cast<size_t>(i);
        heights[k] = ItemBudgetHeight(*items[i], sheets, *setup);
        if (const TSystemLine* line = items[i]->As<TSystemLine>(); line && !line->BarEntries.empty()) {
            const int j = FollowingSystemLine(items, i);
            const TSystemLine* next = j >= 0 ? items[j]->As<TSystemLine>() : nullptr;
            const TSystemSpaceBelow below = GetSystemSpaceBelow(*line, sheetOf(*line), reaches[k], next,
                next ? sheetOf(*next) : nullptr, j >= 0 ? reaches[static_cast<size_t>(j)] : TSystemReach {});
            spaceBelow[k] = std::min(heights[k], below.Spare);
            gapShrink[k] = std::min(heights[k], below.Shrink);
        } else if (items[i]->As<TVerticalSpace>()) {
            gapShrink[k] = 0;
        }
    }

    // The list is rebuilt in one pass; positions below are those of the
    // list being built, so the kept index moves as breaks come and go
    // before it.
    std::vector<std::unique_ptr<TLayoutItem>> old = items.ReleaseAll();
    std::vector<std::unique_ptr<TLayoutItem>> out;
    out.reserve(old.size());
    int64_t used = 0;
    // The gaps of the page so far and the least any of them may give up.
    int64_t pageGaps = 0;
    int64_t pageShrink = 0;
    for (size_t k = 0; k < old.size(); ++k) {
        std::unique_ptr<TLayoutItem>& item = old[k];
        const int position = static_cast<int>(out.size());
        if (IsAutomaticBreak(*item)) {
            if (position <= itemIndex)
                --itemIndex;
            continue;
        }
        if (const TPageSetup* s = item->As<TPageSetup>())
            usable = UsablePageHeight(*s);
        if (IsPageBreak(*item)) {
            used = 0;
            pageGaps = 0;
            out.push_back(std::move(item));
            continue;
        }
        const int64_t h = heights[k];
        // A system moves up to the page before whenever its staves fit
        // there: the space it keeps below its last staff for the next
        // system is not needed at the page's foot, and the gaps between
        // the page's systems may close up to the smallest distance between
        // systems (the page drawing closes them alike). An item taller than
        // the page stands alone: it opens a page unless the page is still
        // empty, and the next item starts a new one.
        const int64_t closing = item->As<TSystemLine>() ? pageGaps * pageShrink : 0;
        if (h > 0 && used > 0 && used + h - spaceBelow[k] - closing > usable) {
            auto pageBreak = std::make_unique<TLayoutItem>();
            pageBreak->Kind = ItemPageBreak;
            pageBreak->Payload = TPageBreakItem {};
            if (itemIndex >= position)
                ++itemIndex;
            out.push_back(std::move(pageBreak));
            used = h;
            pageGaps = 0;
        } else {
            used += h;
        }
        if (gapShrink[k] >= 0) {
            pageShrink = pageGaps == 0 ? gapShrink[k] : std::min(pageShrink, gapShrink[k]);
            ++pageGaps;
        }
        out.push_back(std::move(item));
    }

    // A new page starts with its indents: an automatic break moves in front
    // of the indents just before it.
    for (size_t j = 1; j < out.size();) {
        if (IsAutomaticBreak(*out[j]) && out[j - 1]->As<TIndentItem>()) {
            std::swap(out[j - 1], out[j]);
            if (itemIndex == static_cast<int32_t>(j))
                itemIndex = static_cast<int32_t>(j - 1);
            else if (itemIndex == static_cast<int32_t>(j - 1))
                itemIndex = static_cast<int32_t>(j);
            if (j > 1)
                --j;
        } else {
            ++j;
        }
    }
    for (auto& item : out)
        items.Add(std::move(item));
}

} // namespace mvd
