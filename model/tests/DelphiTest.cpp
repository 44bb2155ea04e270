// Rounding and truncation of reals into whole numbers: the rules stored
// values depend on, and a defined result for any real a damaged file holds.
#include "Delphi.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace mvd {
namespace {

TEST(DelphiArithmetic, RoundAndTruncTakeEveryReal)
{
    constexpr int64_t Most = std::numeric_limits<int64_t>::max();
    constexpr int64_t Least = std::numeric_limits<int64_t>::min();
    constexpr double Infinity = std::numeric_limits<double>::infinity();
    const struct {
        double X;
        int64_t Rounded, Truncated;
    } cases[] = {
        { 2.5, 2, 2 },
        { 3.5, 4, 3 },
        { -2.5, -2, -2 },
        { -2.7, -3, -2 },
        { 3.2e22, Most, Most },
        { -3.2e22, Least, Least },
        { 0x1p63, Most, Most },
        { -0x1p63, Least, Least },
        { 0x1p62, int64_t { 1 } << 62, int64_t { 1 } << 62 },
        { Infinity, Most, Most },
        { -Infinity, Least, Least },
        { std::nan(""), 0, 0 },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Round(c.X), c.Rounded) << c.X;
        EXPECT_EQ(Trunc(c.X), c.Truncated) << c.X;
    }
}

} // namespace
} // namespace mvd
