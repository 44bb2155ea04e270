// What a layout's lines were last measured against, so that showing the
// layout again measures only the lines whose bars changed since. The stamp
// digests the stored form of everything measuring reads: the bars the lines
// show (by bar index, over the voices on the layout's sheets), and apart
// from them the work header, the voice headers with their verses and layout
// offsets, the layout records, the layout's own items as saved (lines with
// their widths and hidden staves, sheets, page set-up), fonts, parameters
// and the layout that is shown (its offsets apply).
#pragma once

#include <cstdint>
#include <vector>

namespace mvd {

struct TLayout;
struct TWork;

struct TLineMeasureStamp {
    // Everything but the bars and the layout's items.
    uint64_t Work = 0;
    uint64_t Items = 0;
    // By bar index; bar b of every voice on the layout's sheets goes into
    // entry b, and a bar no line shows has 0.
    std::vector<uint64_t> Bars;

    // Whether bars from `first` to `last` (inclusive) have the same digest
    // in both stamps.
    bool SameBars(const TLineMeasureStamp& other, int first, int last) const;
};

// The stamp of the work's state for the layout at layoutIndex of its list.
TLineMeasureStamp TakeLineMeasureStamp(TWork& work, const TLayout& layout, int layoutIndex);
// The digest of the layout's items alone, for a stamp whose lines were
// measured anew (measuring changes nothing else).
uint64_t LayoutItemsDigest(const TLayout& layout);

} // namespace mvd
