/*
 * Answers which system lines of a layout show a given bar of a voice. A voice counts as shown on a
 * sheet when any staff of that sheet's system definition carries it, and the sheet ids found that
 * way filter the bar entries of every system line. FindSystemLineOfVoice returns the first match
 * as item and entry index, and NearestShownBar returns the closest matching bar in one direction.
 * PutLineItemAtCursorBar uses the first to move the cursor's current item onto a line that holds
 * its bar.
 */
#include "LayoutLookups.h"

#include "Layout.h"
#include "ProcessState.h"
#include "SystemDef.h"
#include "Work.h"

#include <algorithm>
#include <array>

namespace mvd {

namespace {

using TSheetIdSet = std::array<bool, 256>;

const TLayout* LayoutAt(int layout)
{
    const TLayoutList& layouts = LayoutList();
    // An out-of-range layout number gives nullptr, so every caller then returns false, -1 or
    // nothing.
    return layout >= 0 && layout < layouts.Count() ? layouts[layout] : nullptr;
}

// The ids of the layout's sheets that have a staff showing the voice.
TSheetIdSet SheetsShowingVoice(const TLayout& layout, int voice)
{
    // Indexed by sheet id and value-initialised, so every id starts as not showing the voice.
    TSheetIdSet ids {};
    for (const auto& item : layout.Items) {
        const TSystemDef* sheet = item->Sheet();
        if (!sheet)
            continue;
        for (const auto& staff : sheet->Staves)
            if (staff->Voice == voice)
                ids[sheet->Id] = true;
    }
    return ids;
}

} // namespace

bool FindSystemLineOfVoice(int layout, int voice, int bar, int& item, int& entry)
{
    const TLayout* l = LayoutAt(layout);
    if (!l)
        return false;
    const TSheetIdSet ids = SheetsShowingVoice(*l, voice);
    for (int i = 0; i < l->Items.Count(); ++i) {
        const TSystemLine* line = l->Items[i]->As<TSystemLine>();
        if (!line)
            continue;
        for (size_t e = 0; e < line->BarEntries.size(); ++e) {
            const TBarEntry& b = line->BarEntries[e];
            // A bar number on a sheet without the voice does not count; lines are searched in item
            // order, so the first line wins.
            if (ids[b.SheetId] && b.Bar == bar) {
                item = i;
                entry = static_cast<int>(e);
                return true;
            }
        }
    }
    return false;
}

void PutLineItemAtCursorBar()
{
    const TLayout* layout = LayoutAt(Cursor.CurrentLayout);
    if (!layout || Cursor.Stiak < 0 || Cursor.Taak < 0 || Cursor.aktzeile < 0
        || Cursor.aktzeile >= layout->Items.Count())
        return;
    const TSystemLine* line = layout->Items[Cursor.aktzeile]->As<TSystemLine>();
    // Nothing moves when the current item is no system line or already has an entry for the
    // cursor's bar; this test looks at entries of any sheet, not only those showing the voice.
    if (!line || std::any_of(line->BarEntries.begin(), line->BarEntries.end(), [](const TBarEntry& entry) {
            return entry.Bar == Cursor.Taak;
        }))
        return;
    int item = 0;
    int entry = 0;
    // When no line shows the bar, the cursor keeps its item and entry.
    if (FindSystemLineOfVoice(Cursor.CurrentLayout, Cursor.Stiak, Cursor.Taak, item, entry)) {
        Cursor.aktzeile = item;
        Cursor.LO_taktzeiger = entry;
    }
}

int NearestShownBar(int layout, int voice, int bar, bool backwards)
{
    const TLayout* l = LayoutAt(layout);
    if (!l)
        return -1;
    const TSheetIdSet ids = SheetsShowingVoice(*l, voice);
    bool found = false;
    int nearest = -1;
    for (const auto& item : l->Items) {
        const TSystemLine* line = item->As<TSystemLine>();
        if (!line)
            continue;
        for (const TBarEntry& b : line->BarEntries) {
            // The bar itself qualifies. Example: bar 10 with shown bars 4, 12 and 11 gives 11
            // forwards and 4 backwards.
            if (!ids[b.SheetId] || (backwards ? b.Bar > bar : b.Bar < bar))
                continue;
            // The flag is needed because the start value -1 would never compare as larger when
            // searching forwards.
            if (!found || (backwards ? b.Bar > nearest : b.Bar < nearest))
                nearest = b.Bar;
            found = true;
        }
    }
    return nearest;
}

} // namespace mvd
