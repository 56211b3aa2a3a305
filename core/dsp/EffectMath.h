#pragma once

#include <algorithm>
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

    /** tan(x) for 0 ≤ x ≤ 0.45π, the range of the filter banks' prewarped frequencies: the [7/6]
        Padé approximant, within about 1e-7 of std::tan there. */
    inline float fastTan (float x) noexcept
    {
        const float x2 = x * x;
        const float numerator = x * (135135.0f + x2 * (-17325.0f + x2 * (378.0f - x2)));
        const float denominator = 135135.0f + x2 * (-62370.0f + x2 * (3150.0f - 28.0f * x2));
        return numerator / denominator;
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

    /** A level follower: the envelope rises with the attack pole and falls with the release pole. */
    inline void followLevel (float& envelope, float x, float attack, float release) noexcept
    {
        const float level = std::abs (x);
        const float a = level > envelope ? attack : release;
        envelope = (1.0f - a) * level + a * envelope;
    }

    /** True when every sample of both channels has the bit pattern of +0.0. */
    bool isExactlySilent (const float* left, const float* right, int numSamples) noexcept;

    /** True when every value is exactly zero. */
    bool isAllZero (const float* data, int numValues) noexcept;

    /** Puts a tail effect to sleep: after a second of exactly silent input, once its whole state
        is zero, it skips blocks until the input is no longer silent. */
    struct SilenceGate
    {
        int silentSamples = 0;
        int silenceLimit = 44100;
        bool sleeping = false;
        bool enabled = true;

        void prepare (double sampleRate) noexcept
        {
            silenceLimit = std::max ((int) sampleRate, 1);
        }

        void reset() noexcept
        {
            silentSamples = 0;
            sleeping = false;
        }

        /** True when the effect skips this block: it only advances its positions. stateIsZero()
            is asked only once the input has been silent for the whole limit. */
        template <typename StateIsZero>
        bool skipsBlock (const float* left, const float* right, int numSamples, StateIsZero&& stateIsZero) noexcept
        {
            if (! enabled || ! isExactlySilent (left, right, numSamples))
            {
                reset();
                return false;
            }

            if (sleeping)
                return true;

            silentSamples += numSamples;

            if (silentSamples < silenceLimit)
                return false;

            silentSamples = 0;
            sleeping = stateIsZero();
            return sleeping;
        }
    };

    /** A sample rate a host might pass, made usable: not finite or not positive gives 44100,
        otherwise it is held within 1 Hz … 768 kHz. */
    inline double sanitiseSampleRate (double sampleRate) noexcept
    {
        if (! std::isfinite (sampleRate) || sampleRate <= 0.0)
            return 44100.0;

        return sampleRate < 1.0 ? 1.0 : (sampleRate > 768000.0 ? 768000.0 : sampleRate);
    }

    /** The eight band-pass filters of one channel of the resonant filter banks: trapezoidal
        state-variable filters (states ic1, ic2) sharing one damping k, laid out so that the
        compiler can run the bands side by side. */
    struct BandBank
    {
        static constexpr int numBands = 8;

        float ic1[numBands] {};
        float ic2[numBands] {};

        void clear() noexcept
        {
            for (int b = 0; b < numBands; ++b)
                ic1[b] = ic2[b] = 0.0f;
        }

        /** Filters x through every band; out[b] = band b's band-pass output. */
        inline void process (float x, const float* __restrict g, float k, float* __restrict out) noexcept
        {
            for (int b = 0; b < numBands; ++b)
            {
                float bp, n1, n2;
                step (x, g[b], k, ic1[b], ic2[b], bp, n1, n2);
                ic1[b] = n1;
                ic2[b] = n2;
                out[b] = bp;
            }
        }

        /** As process(), but a band whose gain is below 0.001 is closed: it adds nothing and its
            states decay by 0.999 per sample. out[b] = band-pass output × gain, or 0. */
        inline void processGated (float x, const float* __restrict g, float k,
                                  const float* __restrict gain, float* __restrict out) noexcept
        {
            for (int b = 0; b < numBands; ++b)
            {
                float bp, n1, n2;
                step (x, g[b], k, ic1[b], ic2[b], bp, n1, n2);
                const bool closed = gain[b] < 0.001f;
                ic1[b] = closed ? flushed (ic1[b] * 0.999f) : n1;
                ic2[b] = closed ? flushed (ic2[b] * 0.999f) : n2;
                out[b] = closed ? 0.0f : bp * gain[b];
            }
        }

    private:
        static inline float flushed (float v) noexcept { return std::abs (v) < 1.0e-18f ? 0.0f : v; }

        static inline void step (float x, float g, float k, float s1, float s2,
                                 float& bp, float& n1, float& n2) noexcept
        {
            const float d = 1.0f / ((g + k) * g + 1.0f);
            bp = d * s1 + g * d * (x - s2);
            const float lp = s2 + g * d * s1 + g * g * d * (x - s2);
            n1 = flushed (2.0f * bp - s1);
            n2 = flushed (2.0f * lp - s2);
        }
    };
}
