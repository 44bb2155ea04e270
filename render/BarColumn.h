// One laid-out bar of a concept line or page system, and the container that
// owns a line's columns.
#pragma once

#include "SpacingTable.h"

#include <cstdint>
#include <climits>
#include <deque>
#include <memory>
#include <vector>

namespace mvd {

struct TSystemDef;

// The staff steps a staff's bar reaches, for the clip test of a paint.
struct TStaffReach {
    int32_t Low = 0;
    int32_t High = 24;
    bool Shifted = false;
    // How far (model units, 0 or less) horizontal offsets move elements
    // left of their place, and (0 or more) right of it.
    int32_t Left = 0;
    int32_t Right = 0;
    // A sign whose width the spacing does not bound (a text, a dynamic; a
    // syllable has its room) may reach over the bar's end.
    bool Wide = false;
    // How far (model units) a volta bracket over the bar rises above the
    // staff's top, its label left aside; 0 without one.
    int32_t VoltaRise = 0;
    // On a page, where the bar ends its line: how far (model units, 0 or
    // less) left of the bar's start its words and letters may stand, as
    // the page keeps them on the paper (a text that would run past the
    // line's end ends there, closing words end at the piece's last note):
    // their offsets, the widest of them and the room of a frame and of the
    // closing words; INT32_MIN for one set at the line's start; 0 without
    // any.
    int32_t TextsLeft = 0;
};

struct TBarColumn {
    // The result part of the bar's spacing table with its span and lyric
    // anchors; the column owns it.
    TSpacingResult Spacing;
    // Page view: bars covered by a multi-bar rest, negated when the sheet
    // draws them as one bar with a number; 0 in the concept view.
    int32_t BarsCovered = 0;
    int32_t X = 0;
    // Concept view of a window: model units the column's width gives or
    // takes beyond its spacing (at most half a whole-pixel step), so that a
    // re-layout that changes its width moves the columns behind it by whole
    // device pixels and their pixels can move with them. 0 otherwise.
    int32_t Slack = 0;
    // Room for the key signature at a line start.
    int32_t KeyWidth = 0;
    int32_t Bar = 0;
    int32_t MaxStaffSize = 0;
    uint8_t HasTimeSignature = 0;
    uint8_t HasClef = 0;
    TSystemDef* Sheet = nullptr; // not owned
    uint8_t SectionStart = 0;
    uint8_t LastEntry = 0;
    // Room after the end barline for the key and metre changes its bars end
    // with (the largest over the staves); 0 when there are none.
    int32_t ChangeRoom = 0;
    // By staff index, taken when the column is laid out.
    std::vector<TStaffReach> Reach;
    // Concept view of a window that repaints bands, by staff index: a
    // digest of the staff's bar as laid out (BarDigest), so that a
    // re-layout tells which staves changed.
    std::vector<uint64_t> Digests;
    // Alongside: a digest of what the columns beside this one read of the
    // staff's bar when they are drawn (BarEdgeDigest), so that a re-layout
    // tells which staves' neighbouring bars may be drawn otherwise.
    std::vector<uint64_t> EdgeDigests;
    // The line top and stretch the span and lyric anchors were placed for.
    int32_t AnchorsTop = 0;
    double AnchorsStretch = 0;
};

// The columns of one line, left to right. A line grows and shrinks at both
// ends while it scrolls, and the drawing reads columns by index.
struct TBarColumnList {
    std::deque<std::unique_ptr<TBarColumn>> Items;
    // The columns the drawing pass in progress draws. A sign joining two
    // columns (a span, a lyric connector) is drawn by its later end, or by
    // its earlier end when the later one's column lies beyond this range.
    int DrawnFirst = 0;
    int DrawnLast = INT32_MAX;

    int Count() const { return static_cast<int>(Items.size()); }
    bool Empty() const { return Items.empty(); }
    // nullptr outside the list.
    TBarColumn* At(int index) const
    {
        return index >= 0 && index < Count() ? Items[static_cast<size_t>(index)].get() : nullptr;
    }
    TBarColumn* First() const { return Empty() ? nullptr : Items.front().get(); }
    TBarColumn* Last() const { return Empty() ? nullptr : Items.back().get(); }
};

// One laid-out system line of a layout page: its stretch and its columns.
struct TPageSystem {
    double Stretch = 12.0;
    TBarColumnList Columns;
    // What the stretch was computed from besides the columns: the line's
    // start from the paper's edge and the right indent, so that one column
    // laid out again can be fitted without composing the page.
    int32_t StretchLineStart = 0;
    int64_t StretchRightIndent = 0;
    // For the last line of a piece the stretch of the line before it, which
    // the line keeps where it is short; 0 for other lines.
    double ShortLineStretch = 0;
};

using TPageSystemList = std::vector<std::unique_ptr<TPageSystem>>;

// The two parts of a column's width: its fixed sum x FixedSpaceUnit and its
// flexible sum x SystemStretch.
struct TColumnWidthProducts {
    double Fixed = 0;
    double Flexible = 0;
};

TColumnWidthProducts ColumnWidthProducts(const TBarColumn& column);
// Both products summed and rounded to a whole model unit, as columns of one
// line stand edge to edge.
int32_t ColumnWidth(const TBarColumn& column);
// Where the events at the bar's end stand (the spacing's end column).
int32_t EndColumnX(const TBarColumn& column);
// Where the column's end barline stands: its right end, or before the room
// of the key and metre changes for the next bar, which stand after it.
int32_t EndBarlineX(const TBarColumn& column);

} // namespace mvd
