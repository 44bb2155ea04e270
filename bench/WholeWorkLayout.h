// A layout of a whole work as "Layout erstellen..." makes one: A4, a copy of
// the concept sheet, every bar. The benchmarks on the large work's pages and
// sheets share it.
#pragma once

#include "Layout.h"
#include "LayoutItem.h"
#include "LineBreaking.h"
#include "ProcessState.h"
#include "SystemDef.h"
#include "Work.h"

#include <memory>
#include <vector>

namespace mvd::bench {

// Adds the layout of bars 1 to `bars` to the work; its index in the work's
// layouts, and the item indexes of its system lines.
inline int AddWholeWorkLayout(TWork& work, int bars, std::vector<int>& lines)
{
    auto made = std::make_unique<TLayout>();
    TPageSetup setup;
    setup.PageHeight = 842;
    setup.PageWidth = 595;
    setup.TopMargin = setup.BottomMargin = setup.LeftMargin = setup.RightMargin = 57;
    setup.FirstPage = 1;
    made->Items.Add(std::make_unique<TLayoutItem>())->Kind = ItemPageSetup;
    made->Items[0]->Payload = setup;
    auto sheet = CreateItemSystemDef();
    AssignSystemDef(sheet.get(), &work.ConceptSystemDef);
    sheet->Id = 1;
    TLayoutItem* use = made->Items.Add(std::make_unique<TLayoutItem>());
    use->Kind = ItemSheetUse;
    use->Payload = std::move(sheet);
    const int layout = work.LayoutList.Count();
    TLayout& added = *work.LayoutList.Add(std::move(made));
    TSheetAssignment request;
    request.FromBar = 1;
    request.ToBar = bars;
    request.SheetId = 1;
    request.Density = 120;
    request.Placement = 4;
    Cursor.aktzeile = 0;
    AssignLayoutSheet(request, added.Items);
    lines.clear();
    for (int i = 0; i < added.Items.Count(); ++i)
        if (added.Items[i]->Kind == ItemSystemLine)
            lines.push_back(i);
    return layout;
}

} // namespace mvd::bench
