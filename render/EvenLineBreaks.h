// Where the bars of a run of lines break when they are spread over a given
// number of lines as evenly full as can be: the least sum of the lines'
// squared fullness, each line holding no more than fits (a lone bar
// always does).
#pragma once

#include <cstddef>
#include <vector>

namespace mvd {

// Lines on either side of the proportional place of a break, and the
// most a spread that strays widens them to.
constexpr size_t BandLines = 32;
constexpr size_t MostBandLines = 8 * BandLines;

// need[b] is the room bar b takes on a line, start[b] the room a line's
// start takes when the line begins with bar b, widths[j] the width of line
// j; there are as many lines as widths. Returns the first bar of every
// line and, last, the number of bars; empty where no spread fits.
//
// A line's break is looked for among the bars that lie within BandLines
// lines of where the break would fall if every line were exactly as full
// as its width's share of all the bars. The evenest spread of a long run
// keeps close to that share everywhere, so the search costs time and
// memory in proportion to the bars, not to the bars times the lines. The
// band is doubled where the spread found strays into its outer quarter,
// up to MostBandLines, and wherever no spread fits in it; a run of no
// more lines than the band is searched whole.
std::vector<size_t> EvenLineBreaks(
    const std::vector<double>& need, const std::vector<double>& start, const std::vector<double>& widths);

} // namespace mvd
