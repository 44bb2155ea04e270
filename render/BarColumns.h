// Lines of bar columns: building and laying them out over a layout sheet,
// and drawing a line with its line start, staff by staff and bar by bar.
#pragma once

#include "BarColumn.h"
#include "DrawContext.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace mvd {

struct TBar;
struct TScoreElement;
struct TBarEntry;
struct TLineStaffEntry;
struct TStaffEntry;
struct TSystemDef;
struct TScoreViewContext;

using TLineStaffEntries = std::vector<TLineStaffEntry>;

// A model rectangle with exclusive right and bottom edges.
struct TModelClip {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;
};

// Model rows from top to bottom, both inclusive.
struct TModelRows {
    int64_t Top = 0;
    int64_t Bottom = 0;
};

// Concept view (barEntries nullptr): bars firstBar, firstBar + 1, ... while
// the right end stays below widthLimit and the bar index does not pass
// count. Returns the line's height.
int32_t BuildBarColumns(TScoreViewContext& view, int32_t x0, int32_t firstBar, int64_t widthLimit, int32_t count,
    const std::vector<TBarEntry>* barEntries, TSystemDef* sheet, TBarColumnList& list,
    const TLineStaffEntries* lineStaffEntries);
// Returns the column's height over the sheet's staves.
int32_t LayoutBarColumn(TScoreViewContext& view, int32_t bar, TBarColumn& column,
    const TLineStaffEntries* lineStaffEntries, TSystemDef* sheet);
void FreeBarColumns(TScoreViewContext& view, TBarColumnList& list);
// Frees every system of a page with its columns (the lent ones in the view's
// BarColumns too) and empties the list.
void FreeSystemColumns(TScoreViewContext& view, TPageSystemList& list);

// How far (model units) offsets move the column's signs, over every staff:
// left of it (0 or less) and right of its end (0 or more).
int32_t ColumnLeftReach(const TBarColumn& column);
int32_t ColumnRightReach(const TBarColumn& column);
// How far (model units) the ink of the column's plain end barline reaches
// past the column's end.
int32_t EndBarlineInk(const TBarColumn& column);
// Whether a sign of the column has no known width (see TStaffReach::Wide):
// it may reach anywhere in the line.
bool HasWideSigns(const TBarColumn& column);
// The same for a column's reach as it was taken before a change.
bool HasWideSigns(const std::vector<TStaffReach>& reach);

// The rows over which staff staffIndex draws in a concept line's columns
// (staves from y 0 on), its bar with the reach `earlier` included: what a
// repaint of that staff's row covers.
TModelRows StaffRowsInLine(const TBarColumnList& list, int staffIndex, const TStaffReach& earlier);

// The rows over which the staves of a column of a page system whose top is
// `top` draw, with their reach by staff index (the column's own, or what it
// was before a re-layout).
TModelRows ColumnRowsInSystem(
    const TBarColumn& column, const std::vector<TStaffReach>& reach, int32_t top, const TLineStaffEntries* entries);
// The rows a page system whose top is `top` and whose staves take `height`
// draws in: its staves and what its columns' signs reach above and below.
TModelRows SystemRows(const TBarColumnList& list, int32_t top, int32_t height, const TLineStaffEntries* entries);

void DrawBarColumnLine(TScoreViewContext& view, TDrawContext c, int32_t x0, const TLineStaffEntries* lineStaffEntries,
    TBarColumnList& list, const TModelClip& clip, int itemIndex, int32_t top);
void DrawSystemStart(TScoreViewContext& view, TDrawContext c, int32_t x, const TLineStaffEntries* lineStaffEntries,
    const TModelClip& clip, const TBarColumn& firstColumn, int32_t top);
void DrawStaffName(TDrawContext c, int32_t x, int alignment, bool isLongName, int transposition,
    bool showTransposition, std::string_view text, int32_t staffSize, int32_t textHeight, int32_t y);
// How much further left than the sheet's indent says the name of each of
// its staves ends at a line start that shows them all (model units): a
// brace, whose ink reaches further left than a bracket's, keeps from the
// names of its staves the room a bracket keeps.
std::vector<int32_t> StaffNameShifts(const TSystemDef& sheet);
int32_t GetConnectedStaffSize(const TSystemDef& sheet, int index, const TLineStaffEntries* lineStaffEntries);
void DrawBarColumn(TScoreViewContext& view, TDrawContext c, int32_t top, const TLineStaffEntries* lineStaffEntries,
    bool isLast, const TModelClip& clip, TBarColumnList& list, int columnIndex, int itemIndex);
int FindTrailingSymbolIndex(TBar* bar);
// The x handed to the drawing of an element at the bar's end, ex being the
// end column's x: key and metre changes stand after the end barline, a clef
// change ends before it; other elements stay at ex.
int32_t BarEndSignX(TDrawContext c, TScoreElement* e, int32_t ex, int32_t barlineX);
// The x a clef change within a bar is drawn at (before its own offset), from
// the x where the room before its event starts.
int32_t MidBarClefX(TScoreElement* e, int32_t roomX);

// A staff of a system line is hidden when the line's entry for it says so.
bool IsStaffHidden(const TLineStaffEntries* lineStaffEntries, int staffIndex);
// The y of a staff of a system whose staves begin below top, where the
// columns draw it: hidden staves take no room, and the line's corrections
// move the staves below them.
int32_t StaffYInLine(const TSystemDef& sheet, const TLineStaffEntries* lineStaffEntries, int staffIndex, int64_t top);
// The name of a transposing-instrument key -7..7.
std::string_view TranspositionKeyName(int key);

} // namespace mvd
