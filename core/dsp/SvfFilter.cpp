/*
 * Sets the trapezoidal filter's coefficients and clears its two states, always or only once they
 * stop being finite.
 */
#include "SvfFilter.h"

#include <algorithm>
#include <cmath>

namespace bb
{

void SvfFilter::setCoefficients (double cutoffHz, double resonance, double sampleRate) noexcept
{
    const double f = std::clamp (cutoffHz, 20.0, 0.49 * sampleRate);
    const double g = std::tan (3.14159265358979323846 * f / sampleRate);

    // Resonance 1 gives k 0, raised to 0.01 so the damping never vanishes.
    k = std::max (2.0 - 2.0 * resonance, 0.01);
    a1 = 1.0 / (1.0 + g * (g + k));
    a2 = g * a1;
    a3 = g * a2;
}

void SvfFilter::reset() noexcept
{
    ic1 = 0.0;
    ic2 = 0.0;
}

void SvfFilter::clearIfNotFinite() noexcept
{
    if (! (std::isfinite (ic1) && std::isfinite (ic2)))
        reset();
}

} // namespace bb
