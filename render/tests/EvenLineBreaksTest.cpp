// The evenest spread of a run's bars over a given number of lines: the
// spread found within the band around the proportional breaks is the one
// a search over every bar finds, also for runs far longer than the band.

#include "EvenLineBreaks.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace mvd::test {
namespace {

// Every first i bars on every first j lines, the least sum kept (the first
// found of equal sums): what the band narrows.
std::vector<size_t> SearchEveryBar(
    const std::vector<double>& need, const std::vector<double>& start, const std::vector<double>& widths)
{
    const size_t n = need.size();
    const size_t lines = widths.size();
    constexpr double none = std::numeric_limits<double>::infinity();
    std::vector<std::vector<double>> sum(lines + 1, std::vector<double>(n + 1, none));
    std::vector<std::vector<size_t>> from(lines + 1, std::vector<size_t>(n + 1, 0));
    sum[0][0] = 0;
    for (size_t j = 0; j < lines; ++j)
        for (size_t i = j; i + (lines - j) <= n; ++i) {
            if (sum[j][i] == none)
                continue;
            double used = start[i];
            for (size_t k = i + 1; k + (lines - j - 1) <= n; ++k) {
                used += need[k - 1];
                if (k > i + 1 && used > widths[j])
                    break;
                const double full = used / widths[j];
                if (sum[j][i] + full * full < sum[j + 1][k]) {
                    sum[j + 1][k] = sum[j][i] + full * full;
                    from[j + 1][k] = i;
                }
            }
        }
    if (sum[lines][n] == none)
        return {};
    std::vector<size_t> breaks(lines + 1, n);
    for (size_t j = lines; j > 0; --j)
        breaks[j - 1] = from[j][breaks[j]];
    return breaks;
}

struct TRun {
    std::vector<double> Need;
    std::vector<double> Start;
    std::vector<double> Widths;
};

// Bars of the given rooms, a clef and key of 27.5 points before each line
// (40 before the bars that change the key), lines of 480 points but the
// first, indented by 60.
TRun LongRun(const std::vector<double>& need, size_t lines, size_t keyChangeEvery = 0)
{
    TRun run { need, std::vector<double>(need.size(), 27.5), std::vector<double>(lines, 480.0) };
    for (size_t b = 0; keyChangeEvery > 0 && b < need.size(); b += keyChangeEvery)
        run.Start[b] = 40;
    run.Widths[0] = 420;
    return run;
}

TEST(EvenLineBreaks, ALongRunIsSpreadAsASearchOfEveryBarSpreadsIt)
{
    const auto bars = [](size_t n, auto room) {
        std::vector<double> need(n);
        for (size_t b = 0; b < n; ++b)
            need[b] = room(b);
        return need;
    };
    const struct {
        const char* Name;
        TRun Run;
    } cases[] = {
        // 200 lines of five bars and one bar over, spread over 200 lines
        // of room for seven: equal spreads of a sixth bar somewhere.
        { "equal bars, one over", LongRun(bars(1001, [](size_t) { return 52.0; }), 200) },
        { "equal bars, a line fewer", LongRun(bars(1000, [](size_t) { return 52.0; }), 199) },
        // Blocks of wide and narrow bars: lines of the wide ones hold fewer.
        { "blocks of wide and narrow bars",
            LongRun(
                bars(1200, [](size_t b) { return (b / 37) % 2 ? 130.0 : 45.0 + static_cast<double>(b % 3); }),
                330) },
        // Bars wider than a line stand alone on theirs.
        { "bars wider than a line",
            LongRun(
                bars(900,
                    [](size_t b) { return b % 23 == 5 ? 600.0 : 20.0 + static_cast<double>(b * 37 % 50); }),
                260, 17) },
        // As many lines as the fewest that hold the bars.
        { "no line to spare",
            LongRun(bars(700, [](size_t b) { return 60.0 + static_cast<double>(b * 13 % 40); }), 137) },
        // A line each for 300 wide bars, then five a line for 1,500
        // narrow ones: the breaks lie up to 37 lines from their
        // proportional places, past the first band, with no line or
        // three lines to spare.
        { "breaks far from their proportional places",
            LongRun(bars(1800, [](size_t b) { return b < 300 ? 300.0 : 80.0; }), 600) },
        { "breaks far from their proportional places, lines to spare",
            LongRun(bars(1800, [](size_t b) { return b < 300 ? 300.0 : 80.0; }), 603) },
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Name);
        ASSERT_GT(k.Run.Widths.size(), 2 * BandLines) << "a run the band narrows";
        const std::vector<size_t> expected = SearchEveryBar(k.Run.Need, k.Run.Start, k.Run.Widths);
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(EvenLineBreaks(k.Run.Need, k.Run.Start, k.Run.Widths), expected);
    }
}

TEST(EvenLineBreaks, EdgesOfTheSpread)
{
    const struct {
        const char* Name;
        std::vector<double> Need;
        std::vector<double> Widths;
        std::vector<size_t> Breaks;
    } cases[] = {
        { "no lines", { 50, 50 }, {}, {} },
        { "more lines than bars", { 50, 50 }, { 480, 480, 480 }, {} },
        { "a bar a line", { 50, 50, 50 }, { 480, 480, 480 }, { 0, 1, 2, 3 } },
        { "a bar wider than its line stands alone", { 50, 700, 50 }, { 480, 480, 480 }, { 0, 1, 2, 3 } },
        { "too few lines for the bars", { 300, 300, 300 }, { 480, 480 }, {} },
        // Lines of 200 and 400 points are as full as can be with one bar
        // on the narrow line and two on the wide one.
        { "lines of different widths", { 90, 90, 90 }, { 200, 400 }, { 0, 1, 3 } },
        // Of equal spreads the one with the earlier breaks.
        { "equal spreads", { 60, 60, 60, 60, 60 }, { 480, 480 }, { 0, 2, 5 } },
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Name);
        const std::vector<double> start(k.Need.size(), 0.0);
        EXPECT_EQ(EvenLineBreaks(k.Need, start, k.Widths), k.Breaks);
    }
}

} // namespace
} // namespace mvd::test
