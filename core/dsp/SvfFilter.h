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
        const double d = x - ic2;
        const double bp = a1 * ic1 + a2 * d;
        const double lp = ic2 + a2 * ic1 + a3 * d;

        ic1 = 2.0 * bp - ic1;
        ic2 = 2.0 * lp - ic2;

        // Tiny states become 0. Branches, not selects: a predicted branch keeps the flush off the
        // chain of operations that runs from sample to sample.
        if (ic1 < 1.0e-18 && ic1 > -1.0e-18) ic1 = 0.0;
        if (ic2 < 1.0e-18 && ic2 > -1.0e-18) ic2 = 0.0;

        switch (type)
        {
            case highPass:  return (float) (x - k * bp - lp);
            case bandPass:  return (float) bp;
            case notch:     return (float) (x - k * bp);
            default:        return (float) lp;
        }
    }

    /** Filters a left and a right sample side by side: each channel gets exactly what
        process() would give it. */
    static inline void processPair (SvfFilter& left, SvfFilter& right, float& leftSample, float& rightSample,
                                    int type) noexcept
    {
        const Double2 x { (double) leftSample, (double) rightSample };
        const Double2 a1s { left.a1, right.a1 }, a2s { left.a2, right.a2 }, a3s { left.a3, right.a3 };
        Double2 ic1s { left.ic1, right.ic1 }, ic2s { left.ic2, right.ic2 };

        const Double2 d = x - ic2s;
        const Double2 bp = a1s * ic1s + a2s * d;
        const Double2 lp = ic2s + a2s * ic1s + a3s * d;

        ic1s = 2.0 * bp - ic1s;
        ic2s = 2.0 * lp - ic2s;

        const Double2 zero {};
        ic1s = ((ic1s < 1.0e-18) & (ic1s > -1.0e-18)) ? zero : ic1s;
        ic2s = ((ic2s < 1.0e-18) & (ic2s > -1.0e-18)) ? zero : ic2s;

        left.ic1 = ic1s[0];
        right.ic1 = ic1s[1];
        left.ic2 = ic2s[0];
        right.ic2 = ic2s[1];

        const Double2 ks { left.k, right.k };
        Double2 out;

        switch (type)
        {
            case highPass:  out = x - ks * bp - lp; break;
            case bandPass:  out = bp; break;
            case notch:     out = x - ks * bp; break;
            default:        out = lp; break;
        }

        leftSample = (float) out[0];
        rightSample = (float) out[1];
    }

    double getK() const noexcept  { return k; }

    /** True when both channels hold the same states (they then filter alike). */
    bool hasSameStateAs (const SvfFilter& other) const noexcept
    {
        return ic1 == other.ic1 && ic2 == other.ic2 && k == other.k && a1 == other.a1;
    }

private:
    double a1 = 1.0, a2 = 0.0, a3 = 0.0, k = 2.0;
    double ic1 = 0.0, ic2 = 0.0;
};

} // namespace bb
