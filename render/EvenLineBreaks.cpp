#include "EvenLineBreaks.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace mvd {

namespace {

constexpr double None = std::numeric_limits<double>::infinity();

// The bars among which each break is looked for: break j (the first bar of
// line j; break `lines` is the end) from Low[j] to High[j].
struct TBand {
    std::vector<size_t> Low;
    std::vector<size_t> High;
};

// The bars whose proportional place lies within `band` lines of each
// break, and a bar more on either side so that rounding never narrows it.
// Break j's proportional place is where the bars' room reaches the share
// of the lines before j in all the lines' widths.
TBand BandOf(const std::vector<double>& need, const std::vector<double>& widths, size_t band)
{
    const size_t n = need.size();
    const size_t lines = widths.size();
    std::vector<double> room(n + 1, 0.0);
    for (size_t b = 0; b < n; ++b)
        room[b + 1] = room[b] + need[b];
    std::vector<double> share(lines + 1, 0.0);
    for (size_t j = 0; j < lines; ++j)
        share[j + 1] = share[j] + widths[j];
    TBand result { std::vector<size_t>(lines + 1, 0), std::vector<size_t>(lines + 1, n) };
    if (!(room[n] > 0) || !(share[lines] > 0))
        return result;
    const auto place = [&](size_t j) { return room[n] * (share[j] / share[lines]); };
    for (size_t j = 0; j <= lines; ++j) {
        if (j > band) {
            const auto first = std::lower_bound(room.begin(), room.end(), place(j - band));
            result.Low[j] = static_cast<size_t>(std::max<std::ptrdiff_t>(first - room.begin() - 1, 0));
        }
        if (j + band < lines) {
            const auto last = std::upper_bound(room.begin(), room.end(), place(j + band));
            result.High[j] = std::min(static_cast<size_t>(last - room.begin()), n);
        }
    }
    return result;
}

// The least sum of squared fullness over the first j lines holding the
// first i bars, by dynamic programming over the lines, for the i of break
// j's band; the breaks of the least sum over all lines, empty where none
// fits in the band. Lines are taken in order and bars in order within
// each, a sum replacing another only where it is smaller: of equal spreads
// the one with the earliest breaks is kept, so a band that holds the
// spread the search of every bar finds gives that very spread. TBars
// holds a line's number of bars (no more than there are bars).
template <typename TBars>
std::vector<size_t> BreaksWithin(const std::vector<double>& need, const std::vector<double>& start,
    const std::vector<double>& widths, const TBand& band)
{
    const size_t n = need.size();
    const size_t lines = widths.size();
    // Every line keeps at least one bar; the first begins with the first.
    const auto low = [&](size_t j) { return std::max(band.Low[j], j); };
    const auto high = [&](size_t j) { return j == 0 ? 0 : std::min(band.High[j], n - (lines - j)); };
    // bars[offset[j] + i - low(j)]: how many bars the line ending before
    // bar i holds, for break j.
    std::vector<size_t> offset(lines + 2, 0);
    for (size_t j = 0; j <= lines; ++j)
        offset[j + 1] = offset[j] + (low(j) <= high(j) ? high(j) - low(j) + 1 : 0);
    std::vector<TBars> bars(offset[lines + 1], 0);
    std::vector<double> before(1, 0.0);
    std::vector<double> after;
    for (size_t j = 0; j < lines; ++j) {
        const size_t lo = low(j);
        const size_t hi = high(j);
        const size_t nextLo = low(j + 1);
        const size_t nextHi = high(j + 1);
        if (nextLo > nextHi || lo > hi)
            return {};
        const double w = widths[j];
        after.assign(nextHi - nextLo + 1, None);
        for (size_t i = lo; i <= hi; ++i) {
            const double sum = before[i - lo];
            if (sum == None)
                continue;
            double used = start[i];
            for (size_t k = i + 1; k <= nextHi; ++k) {
                used += need[k - 1];
                if (k > i + 1 && used > w)
                    break;
                if (k < nextLo)
                    continue;
                const double full = used / w;
                if (sum + full * full < after[k - nextLo]) {
                    after[k - nextLo] = sum + full * full;
                    bars[offset[j + 1] + k - nextLo] = static_cast<TBars>(k - i);
                }
            }
        }
        before.swap(after);
    }
    if (before.back() == None)
        return {};
    std::vector<size_t> breaks(lines + 1, n);
    for (size_t j = lines; j > 0; --j)
        breaks[j - 1] = breaks[j] - bars[offset[j] + breaks[j] - low(j)];
    return breaks;
}

// Whether a break of the spread lies outside the inner band, where the
// band is narrower than the bars allow: a spread that strays so far from
// the proportional places may have been cut short by the band.
bool Strays(const std::vector<size_t>& breaks, const TBand& inner, const TBand& band, size_t n)
{
    const size_t lines = breaks.size() - 1;
    for (size_t j = 1; j < lines; ++j) {
        if (band.Low[j] > j && breaks[j] < inner.Low[j])
            return true;
        if (band.High[j] < n - (lines - j) && breaks[j] > inner.High[j])
            return true;
    }
    return false;
}

} // namespace

std::vector<size_t> EvenLineBreaks(
    const std::vector<double>& need, const std::vector<double>& start, const std::vector<double>& widths)
{
    const size_t n = need.size();
    const size_t lines = widths.size();
    if (lines == 0 || lines > n)
        return {};
    for (size_t band = BandLines;; band *= 2) {
        const TBand limits = BandOf(need, widths, band);
        std::vector<size_t> breaks = n <= std::numeric_limits<uint16_t>::max()
            ? BreaksWithin<uint16_t>(need, start, widths, limits)
            : BreaksWithin<size_t>(need, start, widths, limits);
        if (band >= lines)
            return breaks;
        if (!breaks.empty()
            && (band >= MostBandLines || !Strays(breaks, BandOf(need, widths, band - band / 4), limits, n)))
            return breaks;
    }
}

} // namespace mvd
