#pragma once

#include <cmath>
#include <cstdint>

namespace bb
{
    /** The engine's random step: a 32-bit xorshift (13, 17, 5) with fixed seeds. */
    inline float nextRandom (uint32_t& state) noexcept
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return (float) (state & 0x7fffffffu) * (1.0f / 2147483648.0f);
    }

    /** lo × (hi / lo)^t: a pick that is uniform on a logarithmic scale. */
    inline float logUniform (float lo, float hi, float t) noexcept
    {
        return lo * std::pow (hi / lo, t);
    }

    /** Clamps into [lo, hi]; a value that is not finite (NaN) becomes lo. */
    template <typename T>
    inline T clampFinite (T value, T lo, T hi) noexcept
    {
        if (! (value >= lo))
            return lo;

        return value > hi ? hi : value;
    }

    /** Flushes a feedback state that has decayed below the given magnitude to zero. */
    inline void flushTiny (float& value, float threshold) noexcept
    {
        if (std::abs (value) < threshold)
            value = 0.0f;
    }

    /** True when every sample of both channels has the bit pattern of +0.0. */
    bool isExactlySilent (const float* left, const float* right, int numSamples) noexcept;

    /** True when every value is exactly zero. */
    bool isAllZero (const float* data, int numValues) noexcept;

    /** A sample rate a host might pass, made usable: not finite or not positive gives 44100,
        otherwise it is held within 1 Hz … 768 kHz. */
    inline double sanitiseSampleRate (double sampleRate) noexcept
    {
        if (! std::isfinite (sampleRate) || sampleRate <= 0.0)
            return 44100.0;

        return sampleRate < 1.0 ? 1.0 : (sampleRate > 768000.0 ? 768000.0 : sampleRate);
    }

    /** One band of the resonant filter banks: a trapezoidal state-variable filter. */
    struct SvfState
    {
        float ic1 = 0.0f, ic2 = 0.0f;

        inline float bandPass (float x, float g, float k) noexcept
        {
            const float d = 1.0f / ((g + k) * g + 1.0f);
            const float bp = d * ic1 + g * d * (x - ic2);
            const float lp = ic2 + g * d * ic1 + g * g * d * (x - ic2);
            ic1 = 2.0f * bp - ic1;
            ic2 = 2.0f * lp - ic2;
            flushTiny (ic1, 1.0e-18f);
            flushTiny (ic2, 1.0e-18f);
            return bp;
        }

        void clear() noexcept { ic1 = ic2 = 0.0f; }
    };
}
