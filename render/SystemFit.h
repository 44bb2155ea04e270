// Systems taller than their page. The layout sheet of such a system is
// scaled down (its distance, staff distances and staff sizes together, the
// values the sheet editor shows) until its staves fit; a system that its
// words and signs, or a title above it, make taller than its room stands
// closer (the gaps between its staves, as far as its texts let them), and
// where that is not enough it alone is drawn smaller; only a system whose
// staves alone do not fit even at the smallest size is split into staff
// groups that follow each other, each on a sheet of its own, so no staff
// is lost.
#pragma once

#include "LayoutItem.h"

#include <cstdint>

namespace mvd {

// Scaling stops when the largest staff of a sheet reaches this size (model
// units per staff step): half the normal size of 20.
constexpr int32_t SmallestFittedStaffSize = 10;

// Scales every sheet whose own height (its distance above and the
// distances of the staves a line shows, not the lines' corrections) is
// greater than the usable height of a line's page by the factor that lets
// the tallest fit, or down to the smallest fitted staff size; the
// corrections of its lines shrink alike. A line still taller than its room
// (under a title, the room below it) with its corrections closes the gaps
// between its staves by negative corrections, each staff no nearer to the
// one above than a one-staff part stands and than their verses and signs
// need. True when anything changed.
bool FitSystemsToPage(TLayoutItemList& items);

// Lines of the sheet still taller than their room (under a title, the room
// below it) whose staves alone, at the sheet's distances, fit it: each is
// drawn smaller alone, on a copy of the sheet at the largest staff size it
// fits at (lines of one size share the copy, which follows the sheet),
// with a fixed line end; where even the smallest fitted size does not fit,
// its staves close up past what their texts need. itemIndex keeps
// pointing at the same item. Returns the number of lines drawn smaller or
// closed up so.
int DrawTallSystemsSmaller(TLayoutItemList& items, int sheetId, int32_t& itemIndex);

// Fits the systems to the page as FitSystemsToPage and
// DrawTallSystemsSmaller do; where a system
// line of the sheet is still taller than its page, it is replaced by one
// line per staff group (in staff order, with fixed line ends, so that bars
// never move between them), each laid out by a copy of the sheet that
// holds the group's staves, the groups measured with the room the staves
// of those lines take; brackets and braces cut by a group end at its edge.
// Every group of a line that a one-line indent stood before gets a copy
// of it: each starts with the long staff names. Lines that fit keep the
// sheet, which also stays for later assignments.
// itemIndex keeps pointing at the same item (at the first group of a split
// line). Returns the number of groups, 0 when nothing was split.
int SplitTallSystems(TLayoutItemList& items, int sheetId, int32_t& itemIndex);

} // namespace mvd
