// How far the signs of a staff's bar that the spacing gives no room (texts,
// dynamics, ornaments and their kin) reach left and right of their places,
// for a window that repaints only what an edit changed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

namespace mvd {

struct TBar;
struct TBarColumn;
struct TStaffReach;

// What such signs were measured to reach, by what their drawing reads: the
// element's bytes, the staff size and the zoom. Kept with a concept line
// and dropped with it (fonts, sheets and zoom change only with a new line).
class TSignExtents {
public:
    // Takes what the wide signs of the staff's bar in the column (laid out,
    // at the stretch in force) reach beyond the column's ends into the
    // reach, and clears its Wide flag when every such sign could be
    // measured: a sign whose drawing reads more than its own bytes and
    // place (words and letters, which join other columns, catch elements,
    // hatching, bellows lines, the changes of clef, key and metre drawn at
    // the bar's end, references, signs of a layout) keeps the reach wide.
    // places: the x of each of the column's events from its start.
    void Bound(TBar& bar, int32_t staffSize, const TBarColumn& column, const std::vector<double>& places,
        int32_t zoomNum, int32_t zoomDen, TStaffReach& reach);
    void Clear() { extents_.clear(); }

private:
    using TKey = std::array<uint8_t, 32>;
    struct TKeyHash {
        std::size_t operator()(const TKey& key) const;
    };
    // Model units left (0 or less) and right (0 or more) of the sign's place.
    std::unordered_map<TKey, std::pair<int32_t, int32_t>, TKeyHash> extents_;
};

} // namespace mvd
