// Page breaks of a layout and the navigation between its pages. Page numbers
// are those the user sees (from the page set-up's first page on).
#pragma once

#include "LayoutItem.h"

#include <cstdint>

namespace mvd {

struct TPageSetup;
struct TSystemLine;
struct TSystemDef;

int FindItemOfType(int kind, const TLayoutItemList& items, int last);
int CountPages(const TLayoutItemList& items);
// The first item of a page of the current layout; an empty page answers the
// break that opens it; -1 for a page that does not exist.
int FindPageStartItem(int page);
int GetItemPageNumber(int layoutIndex, int itemIndex);
int GoToFirstLayoutPage();
int GoToLastLayoutPage(int page);
int GoToPreviousLayoutPage(int page);
int GoToNextLayoutPage(int page);
void GoToLayoutPage(int page);
void ComputePageBreaks(TLayoutItemList& items, int32_t& itemIndex);

// The page set-up of the parameter set, for layouts that have none.
TPageSetup DefaultPageSetup();
// Makes the set-up the parameter set's page defaults.
void SetDefaultPageSetup(const TPageSetup& setup);
// Tenths of a point free for items on a page of the set-up; margins wider
// than the page leave nothing.
int64_t UsablePageHeight(const TPageSetup& setup);
// The room a system line takes in the page budget, in tenths of a point:
// the sheet's distance above, the line's extra correction and every staff
// the line shows with its correction. 0 without a sheet.
int64_t GetSystemBudgetHeight(const TSystemLine& line, const TSystemDef* sheet);
// The part of that room below the system's last staff that only keeps the
// next system away: the sheet's distance between systems, unless the line
// widens it for words under its last staff (those words need it). A system
// that ends a page needs none of it, so it fits on a page when the rest of
// its room does. Tenths of a point, 0 without a sheet.
int64_t GetSystemSpaceBelow(const TSystemLine& line, const TSystemDef* sheet);
// How much of that space a full page may take back: a system stands as
// close to the next one as the systems of a one-staff part stand, where
// that lets one more system onto the page. None where the line widens the
// space for words. Tenths of a point, 0 without a sheet.
int64_t GetSystemGapShrink(const TSystemLine& line, const TSystemDef* sheet);

} // namespace mvd
