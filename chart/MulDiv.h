#pragma once

#include <cstdint>

namespace dorvane::chart
{

// Integer scaling with the Windows rules, which the clipping arithmetic relies on:
// the product is taken in 64 bits, the quotient is rounded half away from zero, and a zero
// divisor or a result outside the 32-bit range gives -1 instead of a fault.
constexpr int MulDiv(int number, int numerator, int denominator) noexcept
{
    if (denominator == 0)
        return -1;
    std::int64_t n = number;
    std::int64_t d = denominator;
    if (d < 0)
    {
        n = -n;
        d = -d;
    }
    const std::int64_t product = n * numerator;
    const std::int64_t half = d / 2;
    const std::int64_t q = product >= 0 ? (product + half) / d : (product - half) / d;
    if (q > 2147483647 || q < -2147483647)
        return -1;
    return static_cast<int>(q);
}

} // namespace dorvane::chart
