#pragma once

#include <algorithm>

namespace bb
{

/** tanh for the voice's saturation stages: a 13/6 rational fit on [-9, 9], within 4e-7
    of std::tanh everywhere and never beyond +-1, at a fraction of its cost.
*/
inline float fastTanh (float x) noexcept
{
    x = std::clamp (x, -9.0f, 9.0f);
    const float x2 = x * x;

    float p = x2 * -2.76076847742355e-16f + 2.00018790482477e-13f;
    p = p * x2 - 8.60467152213735e-11f;
    p = p * x2 + 5.12229709037114e-08f;
    p = p * x2 + 1.48572235717979e-05f;
    p = p * x2 + 6.37261928875436e-04f;
    p = p * x2 + 4.89352455891786e-03f;
    p *= x;

    float q = x2 * 1.19825839466702e-06f + 1.18534705686654e-04f;
    q = q * x2 + 2.26843463243900e-03f;
    q = q * x2 + 4.89352518554385e-03f;

    return std::clamp (p / q, -1.0f, 1.0f);
}

} // namespace bb
