// Systems taller than their page. The layout sheet of such a system is
// scaled down (its distance, staff distances and staff sizes together, the
// values the sheet editor shows) until its systems fit; where even the
// smallest scale does not fit, the systems are split into staff groups that
// follow each other, each on a sheet of its own, so no staff is lost.
#pragma once

#include "LayoutItem.h"

#include <cstdint>

namespace mvd {

// Scaling stops when the largest staff of a sheet reaches this size (model
// units per staff step): half the normal size of 20.
constexpr int32_t SmallestFittedStaffSize = 10;

// Scales every sheet one of whose system lines is taller than the usable
// height of its page (its distance above and the line's corrections
// included) by the factor that lets the tallest of them fit, or down to
// the smallest fitted staff size. A system at that size that fits a whole
// page but not the room under a title has its sheet's distances shrunk
// alone. True when a sheet changed.
bool FitSystemsToPage(TLayoutItemList& items);

// Where a system line of the sheet is still taller than its page, every
// line of the sheet is replaced by one line per staff group (in staff
// order, with fixed line ends, so that bars never move between them), each
// laid out by a copy of the sheet that holds the group's staves; brackets
// and braces cut by a group end at its edge. The sheet itself stays for
// later assignments. itemIndex keeps pointing at the same item (at the
// first group of a split line). Returns the number of groups, 0 when
// nothing was split.
int SplitTallSystems(TLayoutItemList& items, int sheetId, int32_t& itemIndex);

} // namespace mvd
