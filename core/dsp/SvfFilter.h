#pragma once

#include "LaneMath.h"

namespace bb
{

/** Trapezoidal state-variable filter for one channel of a voice, in double precision.
    Low-pass, high-pass, band-pass and notch outputs share one set of states.
*/
class SvfFilter
{
public:
    enum Type
    {
        lowPass = 0,
        highPass,
        bandPass,
        notch
    };

    /** Computes the coefficients for a cutoff in Hz and a resonance 0 ... 1. The cutoff
        is held between 20 Hz and 0.49 times the sample rate. */
    void setCoefficients (double cutoffHz, double resonance, double sampleRate) noexcept;

    /** Takes another channel's coefficients (both channels share one cutoff and resonance). */
    void copyCoefficientsFrom (const SvfFilter& other) noexcept
    {
        a1 = other.a1;
        a2 = other.a2;
        a3 = other.a3;
        k = other.k;
    }

    /** Clears the two integrator states. */
    void reset() noexcept;

    /** Clears the states when either has become NaN or infinite. */
    void clearIfNotFinite() noexcept;

    /** Filters one sample and returns the output of the given type. */
    inline float process (float input, int type) noexcept
    {
        const double x = (double) input;

        switch (type)
        {
            case highPass:  return (float) step<highPass> (x, a1, a2, a3, k, ic1, ic2);
            case bandPass:  return (float) step<bandPass> (x, a1, a2, a3, k, ic1, ic2);
            case notch:     return (float) step<notch> (x, a1, a2, a3, k, ic1, ic2);
            default:        return (float) step<lowPass> (x, a1, a2, a3, k, ic1, ic2);
        }
    }

    /** One step of the filter on double lanes (or a double) with the given coefficients and
        states: the output of the given type. States below 1e-18 in magnitude become 0. process()
        is this step on one channel. */
    template <int type, typename D>
    static BB_LANE_INLINE D step (D x, D c1, D c2, D c3, D damping, D& s1, D& s2) noexcept
    {
        const D d = x - s2;
        const D bp = c1 * s1 + c2 * d;
        const D lp = s2 + c2 * s1 + c3 * d;

        s1 = 2.0 * bp - s1;
        s2 = 2.0 * lp - s2;
        s1 = flushTiny (s1);
        s2 = flushTiny (s2);

        if constexpr (type == highPass)
            return x - damping * bp - lp;
        else if constexpr (type == bandPass)
            return bp;
        else if constexpr (type == notch)
            return x - damping * bp;
        else
            return lp;
    }

private:
    friend class VoiceLanes;

    double a1 = 1.0, a2 = 0.0, a3 = 0.0, k = 2.0;
    double ic1 = 0.0, ic2 = 0.0;
};

} // namespace bb
