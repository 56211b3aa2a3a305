#pragma once

#include <cmath>

/** The integer part of value × 100, cut toward zero, for percentage texts ("35%", "-35%").

    A parameter on a grid stores its steps as start + interval × n in float, so 0.29 is held as
    0.28999996 and plain truncation would show 28. A nudge of a thousandth of a percent away from
    zero comes first: stored steps show their own number, and real fractions are still cut, never
    rounded (0.2899 shows 28). A value that is not finite shows 0. */
inline int truncatedPercent (float value) noexcept
{
    if (! std::isfinite (value))
        return 0;

    return (int) (value * 100.0f + std::copysign (1.0e-3f, value));
}
