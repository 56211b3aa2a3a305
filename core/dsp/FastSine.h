#pragma once

#include <algorithm>
#include <cmath>

namespace bb
{

/** sin (2 pi t) in float for any t, without a table: an exact reduction to a quarter
    cycle and an odd Taylor polynomial of degree 13 there. Within 2.5e-7 of the true sine
    (float rounding), branch-free, so that loops over it can vectorise.

    A t of 2^22 or more in magnitude is a whole number of half cycles in float, where the
    sine is 0; such t, infinities and NaN give 0.
*/
inline float sinCyclesFast (float t) noexcept
{
    // Nearest whole cycle by the float rounding constant 1.5 * 2^23: exact below 2^22.
    const float held = std::abs (t) < 4194304.0f ? t : 0.0f;
    const float whole = (held + 12582912.0f) - 12582912.0f;
    float r = held - whole;                          // -0.5 ... 0.5, exact

    // sin (2 pi r) = sin (2 pi (0.5 - r)): fold into -0.25 ... 0.25 (exact subtractions).
    r = std::min (r, 0.5f - r);
    r = std::max (r, -0.5f - r);

    const float r2 = r * r;
    float p = 3.8199525848e+00f;
    p = p * r2 - 1.5094642577e+01f;
    p = p * r2 + 4.2058693945e+01f;
    p = p * r2 - 7.6705859753e+01f;
    p = p * r2 + 8.1605249276e+01f;
    p = p * r2 - 4.1341702240e+01f;
    p = p * r2 + 6.2831853072e+00f;
    return p * r;
}

} // namespace bb
