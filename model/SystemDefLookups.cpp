/*
 * Answers lookups on a layout's item list: a free byte id for a new layout sheet, the sheet with a
 * given id, the bar entry of a system line, and whether a line's staff entry is hidden. Each
 * lookup checks its indices first and falls back to nullptr, true or 0 instead of failing.
 * FindSystemDefOfLine chains GetLineItemEntry into FindSheetInItems through the entry's SheetId,
 * searching the same item list.
 */
#include "SystemDefLookups.h"

#include "Layout.h"
#include "SystemDef.h"
#include "Work.h"

#include <algorithm>
#include <array>

namespace mvd {

namespace {

constexpr int HighestSheetId = 255;

// Gives nullptr for an index outside the list; otherwise it gives the item as a system line, which
// callers test for nullptr.
TSystemLine* LineAt(const TLayoutItemList& items, int item)
{
    if (item < 0 || item >= items.Count())
        return nullptr;
    return items[item]->As<TSystemLine>();
}

} // namespace

int NextSystemDefId(const TLayout* layout)
{
    return layout ? NextSystemDefId(layout->Items) : 1;
}

int NextSystemDefId(const TLayoutItemList& items)
{
    // Sheet ids are bytes, so 256 flags cover every possible id; a sheet with id 0 is marked but 0
    // is never offered.
    std::array<bool, HighestSheetId + 1> used {};
    int highest = 0;
    for (const auto& item : items) {
        if (const TSystemDef* sheet = item->Sheet()) {
            used[sheet->Id] = true;
            highest = std::max<int>(highest, sheet->Id);
        }
    }
    // Gaps below the highest id are not reused while it is under 255: ids {1, 3} give 4, while ids
    // {1, 2, 255} fall through to the scan and give 3.
    if (highest < HighestSheetId)
        return highest + 1;
    // The id is a byte: past 255 it would wrap onto the ids of other sheets.
    for (int id = 1; id <= HighestSheetId; ++id)
        if (!used[static_cast<size_t>(id)])
            return id;
    return 0;
}

TSystemDef* FindSheetInItems(const TLayoutItemList& items, int id)
{
    // If two sheets share the id, the first in the list wins.
    for (const auto& item : items) {
        TSystemDef* sheet = item->Sheet();
        if (sheet && sheet->Id == id)
            return sheet;
    }
    return nullptr;
}

TSystemDef* FindSystemDefInLayout(int layout, int id)
{
    const TLayoutList& layouts = LayoutList();
    if (layout < 0 || layout >= layouts.Count())
        return nullptr;
    return FindSheetInItems(layouts[layout]->Items, id);
}

TBarEntry* GetLineItemEntry(const TLayoutItemList& items, int item, int entry)
{
    TSystemLine* line = LineAt(items, item);
    if (!line || entry < 0 || entry >= static_cast<int>(line->BarEntries.size()))
        return nullptr;
    return &line->BarEntries[static_cast<size_t>(entry)];
}

TSystemDef* FindSystemDefOfLine(const TLayoutItemList& items, int item, int entry)
{
    const TBarEntry* barEntry = GetLineItemEntry(items, item, entry);
    return barEntry ? FindSheetInItems(items, barEntry->SheetId) : nullptr;
}

bool IsSystemLineEntryPlain(const TLayoutItemList& items, int item, int staff)
{
    const TSystemLine* line = LineAt(items, item);
    if (!line || staff < 0 || staff >= static_cast<int>(line->StaffEntries.size()))
        return true;
    const TLineStaffEntry& entry = line->StaffEntries[static_cast<size_t>(staff)];
    return !entry.HiddenByUser && !entry.HiddenEmpty;
}

} // namespace mvd
