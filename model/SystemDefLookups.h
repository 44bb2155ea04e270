// Lookups that connect a layout's item list, its layout sheets and the bar
// entries of its system lines. Each answers nullptr, false or 0 when nothing
// matches; none reports an error.
#pragma once

#include "LayoutItem.h"

namespace mvd {

struct TLayout;
struct TSystemDef;

// A free id for a new sheet of the layout: 1 + the highest id in use, or,
// when that would pass 255, the lowest id from 1 that no sheet has; 0 when
// every id from 1 to 255 is taken. 1 for a missing layout.
int NextSystemDefId(const TLayout* layout);
// The same for the sheets of an item list.
int NextSystemDefId(const TLayoutItemList& items);
// The sheet with the id among the sheets of the layout (an index into
// LayoutList()).
TSystemDef* FindSystemDefInLayout(int layout, int id);
// The sheet of the list with the id; nullptr when none has it.
TSystemDef* FindSheetInItems(const TLayoutItemList& items, int id);
// The sheet that lays out the bar entry of the system line at the item.
TSystemDef* FindSystemDefOfLine(const TLayoutItemList& items, int item, int entry);
// The bar entry of the system line at the item.
TBarEntry* GetLineItemEntry(const TLayoutItemList& items, int item, int entry);
// True unless the item is a system line whose entry for the staff hides it.
bool IsSystemLineEntryPlain(const TLayoutItemList& items, int item, int staff);

} // namespace mvd
