// Page breaks of a layout and the navigation between its pages. Page numbers
// are those the user sees (from the page set-up's first page on).
#pragma once

#include "LayoutItem.h"

#include <cstdint>

namespace mvd {

int FindItemOfType(int kind, const TLayoutItemList& items, int last);
int CountPages(const TLayoutItemList& items);
int FindPageStartItem(int page);
int GetItemPageNumber(int layoutIndex, int itemIndex);
int GoToFirstLayoutPage();
int GoToLastLayoutPage(int page);
int GoToPreviousLayoutPage(int page);
int GoToNextLayoutPage(int page);
void GoToLayoutPage(int page);
void ComputePageBreaks(TLayoutItemList& items, int32_t& itemIndex);

} // namespace mvd
