// What a layout's lines were last measured against, so that showing the
// layout again measures only the lines whose bars changed since. The stamp
// digests the stored form of everything measuring reads: the bars the lines
// show (by bar index, over the voices on the layout's sheets), the layout's
// sheets and each of its lines as saved (with their widths and hidden
// staves; page breaks, texts and the like are not measured), and the
// font table, the voices' layout offsets and bar counts, the parameters and
// whether the layout shown keeps its own offsets (they apply then). What
// changes as the user works without changing the music (working times,
// zoom, cursors) stays out.
#pragma once

#include <cstdint>
#include <unordered_set>
#include <vector>

namespace mvd {

struct TBar;
struct TLayout;
struct TLayoutItem;
struct TWork;

struct TLineMeasureStamp {
    // Everything but the bars and the layout's items.
    uint64_t Work = 0;
    // The layout's sheets, in their order (the first of an id counts).
    uint64_t Sheets = 0;
    // Each line as saved, one digest a line.
    std::unordered_set<uint64_t> Lines;
    // By bar index; bar b of every voice on the layout's sheets goes into
    // entry b, and a bar no line shows has 0.
    std::vector<uint64_t> Bars;

    // Whether bars from `first` to `last` (inclusive) have the same digest
    // in both stamps.
    bool SameBars(const TLineMeasureStamp& other, int first, int last) const;
};

// The stamp of the work's state for the layout at layoutIndex of its list.
TLineMeasureStamp TakeLineMeasureStamp(TWork& work, const TLayout& layout, int layoutIndex);
// The digest of one line as saved.
uint64_t LineDigest(TLayoutItem& line);
// The digest of one bar as measuring and drawing read it: its stored
// header, text lines and elements with the sources of its references.
uint64_t BarDigest(const TBar& bar);
// Takes the digests of the layout's items anew, for a stamp whose lines
// were measured since (measuring changes nothing else).
void DigestLayoutItems(const TLayout& layout, TLineMeasureStamp& stamp);

} // namespace mvd
