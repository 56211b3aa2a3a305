#pragma once

#include "LaneMath.h"

namespace bb
{

/** sin (2 pi r) for -0.25 <= r <= 0.25: the odd Taylor polynomial of degree 13, evaluated in
    pairs of terms (Estrin's scheme) so that its chain of dependent operations stays short. */
template <typename T>
BB_LANE_INLINE T sinQuarterCycle (T r) noexcept
{
    const T r2 = r * r, r4 = r2 * r2, r8 = r4 * r4;
    const T low = 6.2831853072e+00f - 4.1341702240e+01f * r2;
    const T middle = 8.1605249276e+01f - 7.6705859753e+01f * r2;
    const T high = 4.2058693945e+01f - 1.5094642577e+01f * r2 + 3.8199525848e+00f * r4;
    return r * ((low + r4 * middle) + r8 * high);
}

/** sin (2 pi t) for -0.75 <= t <= 0.75, folded into a quarter cycle (exact subtractions):
    sin (2 pi t) = sin (2 pi (0.5 - t)). */
template <typename T>
BB_LANE_INLINE T sinCyclesNearOf (T t) noexcept
{
    T r = minOf (t, 0.5f - t);
    r = maxOf (r, -0.5f - r);
    return sinQuarterCycle (r);
}

/** sin (2 pi t) for any t, without a table: an exact reduction to the nearest whole cycle,
    then sinCyclesNear. Within 3e-7 of the true sine (float rounding), branch-free.

    A t of 2^22 or more in magnitude is a whole number of half cycles in float, where the
    sine is 0; such t, infinities and NaN give 0.
*/
template <typename T>
BB_LANE_INLINE T sinCyclesFastOf (T t) noexcept
{
    // Nearest whole cycle by the float rounding constant 1.5 * 2^23: exact below 2^22.
    const T zero {};
    const T held = ((t < 4194304.0f) & (t > -4194304.0f)) ? t : zero;
    const T whole = (held + 12582912.0f) - 12582912.0f;
    return sinCyclesNearOf (held - whole);          // -0.5 ... 0.5, exact
}

inline float sinCyclesNear (float t) noexcept  { return sinCyclesNearOf (t); }
inline float sinCyclesFast (float t) noexcept  { return sinCyclesFastOf (t); }

} // namespace bb
