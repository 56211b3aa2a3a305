#pragma once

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
