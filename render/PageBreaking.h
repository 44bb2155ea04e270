// Page breaks of a layout and the navigation between its pages. Page numbers
// are those the user sees (from the page set-up's first page on).
#pragma once

#include "LayoutItem.h"
#include "StaffGapRoom.h"

#include <cstdint>

namespace mvd {

struct TBar;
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
// The element the cursor takes in a bar of the line it is placed on: the
// bar's first note or rest, 0 where it has none.
int PlacedCursorElement(const TBar& bar);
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
// next system away (the sheet's distance between systems; with what the
// line adds for words under its last staff), as a page counts it, in
// tenths of a point, 0 without a sheet:
struct TSystemSpaceBelow {
    // What a system that ends a page needs none of: the distance less how
    // far the last staff's ink reaches under it (low notes, fermatas,
    // words, the octave sign of its clef), below 0 where the ink reaches
    // further; none of a distance widened for words. A system fits on a
    // page when the rest of its room does.
    int64_t Spare = 0;
    // What a full page may take back of the distance, where that lets one
    // more system onto the page: the systems may stand as close as the ink
    // between them leaves a step clear, eight steps at the least; none
    // where the line widens the distance for words. `next` is the system
    // line that follows on the page, nullptr where none does.
    int64_t Shrink = 0;
};
// `reach` is the line's as MeasureSystemReach gives it, `nextReach` the next
// line's.
TSystemSpaceBelow GetSystemSpaceBelow(const TSystemLine& line, const TSystemDef* sheet, const TSystemReach& reach,
    const TSystemLine* next, const TSystemDef* nextSheet, const TSystemReach& nextReach);
// The index of the system line that follows item i with nothing that takes
// room on a page between them (indents, sheets and page breaks may stand
// there); -1 where a space, a text, a picture or the end comes first.
int FollowingSystemLine(const TLayoutItemList& items, int i);

} // namespace mvd
