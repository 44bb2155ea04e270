// Integer and real arithmetic with the exact semantics the stored data was
// designed around: round half to even, truncation toward zero, and the
// fractional part keeping the sign of its argument.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace mvd {

// A whole-numbered double as a 64-bit integer: beyond either end of the
// range it saturates there, and not-a-number gives 0, so that any value a
// damaged file holds converts without undefined behaviour.
inline int64_t SaturatedInt64(double whole)
{
    if (std::isnan(whole))
        return 0;
    if (whole >= 0x1p63)
        return std::numeric_limits<int64_t>::max();
    if (whole < -0x1p63)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(whole);
}

// Round to nearest, ties to even (never std::round, which rounds ties away
// from zero). Relies on the default floating-point rounding mode.
inline int64_t Round(double x)
{
    return SaturatedInt64(std::nearbyint(x));
}

// Whole part, truncated toward zero.
inline int64_t Trunc(double x)
{
    return SaturatedInt64(std::trunc(x));
}

// Fractional part with the sign of x: Frac(-1.25) is -0.25.
inline double Frac(double x)
{
    return x - std::trunc(x);
}

// Integer division and remainder truncating toward zero, as C++ does for
// integers; spelled out so call sites read like the rules they implement.
constexpr int64_t Div(int64_t a, int64_t b) { return a / b; }
constexpr int64_t Mod(int64_t a, int64_t b) { return a % b; }

} // namespace mvd
