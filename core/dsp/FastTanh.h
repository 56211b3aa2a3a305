#pragma once

#include "LaneMath.h"

namespace bb
{

/** tanh for the voice's saturation stages: a 13/6 rational fit on [-9, 9], within 4e-7
    of std::tanh everywhere and never beyond +-1, at a fraction of its cost.
*/
template <typename T>
BB_LANE_INLINE T fastTanhOf (T x) noexcept
{
    x = clampOf (x, -9.0f, 9.0f);

    // Both polynomials in pairs of terms (Estrin's scheme): a short chain of dependent operations.
    const T x2 = x * x, x4 = x2 * x2, x8 = x4 * x4;
    const T p01 = 4.89352455891786e-03f + 6.37261928875436e-04f * x2;
    const T p23 = 1.48572235717979e-05f + 5.12229709037114e-08f * x2;
    const T p45 = -8.60467152213735e-11f + 2.00018790482477e-13f * x2;
    const T p = x * ((p01 + x4 * p23) + x8 * (p45 - 2.76076847742355e-16f * x4));

    const T q = (4.89352518554385e-03f + 2.26843463243900e-03f * x2)
              + x4 * (1.18534705686654e-04f + 1.19825839466702e-06f * x2);

    return clampOf (p / q, -1.0f, 1.0f);
}

inline float fastTanh (float x) noexcept  { return fastTanhOf (x); }

} // namespace bb
