// Layouts as a whole: deleting one with everything that belongs to it
// alone, copying one, and the figures the layout dialogs show.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace mvd {

struct TLayout;
struct TWork;

// Removes the layout at the index from the work's layout list together with
// its layout-specific elements and its per-layout offsets; the elements and
// offsets of later layouts move down one index with their layout. The last
// layout shown keeps naming its layout, or the one now at its place when it was
// the deleted one; it stays a valid index (or -1). False for an index
// outside the list.
bool DeleteLayout(TWork& work, int index);

// The stored fields of one layout record copied into another (the item
// lists stay as they are).
void CopyLayoutRecord(const TLayout& from, TLayout& to);

// A new layout record with the fields of the source record and a copy of
// the source's item list written and read back at the work's version.
std::unique_ptr<TLayout> CopyLayout(const TLayout& record, const TLayout& itemsOf);

// The name a page export proposes for a layout: its name with "/", "\"
// and control characters as "_", so that it never names a folder;
// "Seite" for an empty name.
std::string PageFileName(const std::string& layoutName);

// The counts of "Layout-Parameter": system lines, text blocks (kind 14 and
// flowing rich-text blocks) and bars (a multi-bar rest entry counts once).
struct TLayoutCounts {
    int SystemLines = 0;
    int TextBlocks = 0;
    int Bars = 0;
};
TLayoutCounts CountLayoutItems(const TLayout& layout);

// The staff counts of the layout's sheets, each distinct count once in the
// order of first appearance, enclosed by blanks: " 4 8 ".
std::string LayoutStaffCountsText(const TLayout& layout);

// Working time as total hours and minutes, hours with at least two digits:
// 90000 seconds give "25:00".
std::string WorkingTimeText(int32_t seconds);

} // namespace mvd
