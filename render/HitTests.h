// Hit tests of the score window: which page item, staff, element or slur
// point lies under a point, read from what the last paint laid out (the bar
// columns with their spacing and span anchors, the tops of the page's
// items). Points are model units.
#pragma once

#include "BarColumn.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace mvd {

struct TLineStaffEntry;
struct TScoreElement;

// The result of the last hit test; the mouse handling reads it.
struct TScoreHit {
    int32_t X = 0; // the point tested
    int32_t Y = 0;
    int32_t ElementShift = 0; // the element's horizontal offset at the hit
    int32_t Reserved = 0;
    int32_t ElementId = 0;
    int32_t Bar = -1; // -1: no hit stands
    int32_t Voice = 0;
    int32_t StaffIndex = 0;
};

inline TScoreHit ScoreHit;

// The slur point FindElementAtPoint found last, kept by place and id: the
// columns that hold its anchor are rebuilt by any re-layout, so the anchor is
// looked up again when the drag stores into it.
struct TSlurPointHit {
    bool Valid = false;
    int32_t Bar = 0;
    int32_t StaffIndex = 0;
    int32_t ElementId = 0;
};

inline TSlurPointHit LastHitAnchor;

// Forgets the hit; the columns it was found in are gone.
void ClearScoreHit();

// The layout item of the page at height y: tops[k] is the top of item
// first + k; top receives the top of the item found. -1: none.
int FindSystemAtY(int first, int count, int32_t y, int32_t& top, const std::vector<int32_t>& tops);
// A slur end point within 20 units of (x, y); y2 receives the y of the
// staff it stands on.
bool FindElementAtPoint(TScoreHit& hit, const TBarColumnList& columns, int32_t x, int32_t& y2, int32_t y);
// The element of the bar column under x nearest to (x, y), over the staves
// measured from staffY (0 in the concept view, the system's top on a page);
// staffY receives the y of the staff hit. lineStaffEntries is nullptr in the
// concept view.
bool FindStaffAtPoint(TScoreHit& hit, const TBarColumnList& columns, int32_t x,
    const std::vector<TLineStaffEntry>* lineStaffEntries, int32_t& staffY, int32_t y);
// Where the press must land to find the element of the voice's bar: the
// point FindStaffAtPoint measures its distance from, over the same staves.
// False when the columns do not show it.
bool FindElementPoint(const TBarColumnList& columns, const std::vector<TLineStaffEntry>* lineStaffEntries,
    int32_t staffY, int voice, int bar, int element, int32_t& x, int32_t& y);
// Makes the element with the id in the bar's column the cursor element;
// false (and nothing changed) when no column shows the bar.
bool SelectBarColumnByNumber(int32_t elementId, int32_t bar, int staffIndex, int32_t& staffSize, int32_t& x,
    const TBarColumnList& columns);
// Stores where the slur point of the last FindElementAtPoint was dragged to,
// in its anchor and its element. beforeChange is called with the element
// once before its bytes change. False when the anchor or its element is gone
// or nothing changed.
bool StoreDragOffset(TBarColumnList& columns, int32_t x, int32_t y,
    const std::function<void(TScoreElement*)>& beforeChange = {});

} // namespace mvd
