#pragma once

#include "LaneMath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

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

    /** Four floats from memory, at any alignment. */
    inline Float4 load4 (const float* p) noexcept
    {
        Float4 v;
        std::memcpy (&v, p, sizeof (v));
        return v;
    }

    /** A float in every lane. */
    inline Float4 splat (float value) noexcept  { return Float4 { value, value, value, value }; }

    /** |x| lane by lane, as std::abs gives it (the sign bit cleared). */
    inline Float4 absOf (Float4 x) noexcept
    {
        using Bits4 = uint32_t __attribute__ ((vector_size (16)));
        return (Float4) ((Bits4) x & 0x7fffffffu);
    }

    /** A level follower, lane by lane: the envelope rises with the attack pole and falls with the
        release pole. */
    inline void followLevel (Float4& envelope, Float4 x, Float4 attack, Float4 release) noexcept
    {
        const Float4 level = absOf (x);
        const Float4 a = level > envelope ? attack : release;
        envelope = (1.0f - a) * level + a * envelope;
    }

    /** The eight band-pass filters of both channels of the resonant filter banks: trapezoidal
        state-variable filters (states ic1, ic2) sharing one damping k. Each band's left and right
        filters sit side by side (lanes b0L b0R b1L b1R …), so that a sample of both channels runs
        as one loop over the lanes; the channels' signals travel as (left, right, left, right). */
    struct StereoBandBank
    {
        static constexpr int numBands = 8;
        static constexpr int numLanes = 2 * numBands;

        alignas (32) float ic1[numLanes] {};
        alignas (32) float ic2[numLanes] {};

        void clear() noexcept
        {
            for (int l = 0; l < numLanes; ++l)
                ic1[l] = ic2[l] = 0.0f;
        }

        /** The band coefficients g of each channel and the shared damping k of one sample. */
        struct Coefficients
        {
            alignas (32) float gLeft[numBands];
            alignas (32) float gRight[numBands];
            float k;
        };

        /** Filters x through every band and returns the band-pass outputs added up from band 0 to
            band 7, both as (left, right, left, right). */
        inline Float4 process (Float4 x, const Coefficients& c) noexcept
        {
            return run (x, c, [] (float bp, float, float, float&, float&, int) noexcept { return bp; });
        }

        /** As process(), but a band whose gain is below 0.001 is closed: it adds nothing and its
            states decay by 0.999 per sample. An open band adds its band-pass output × gain.
            gains holds each band's gain twice, (b0 b0 b1 b1 …). */
        inline Float4 processGated (Float4 x, const Coefficients& c, const float* __restrict gains) noexcept
        {
            return run (x, c, [gains] (float bp, float s1, float s2, float& next1, float& next2, int lane) noexcept
            {
                const bool closed = gains[lane] < 0.001f;
                next1 = closed ? s1 * 0.999f : next1;
                next2 = closed ? s2 * 0.999f : next2;
                return closed ? 0.0f : bp * gains[lane];
            });
        }

    private:
        static inline float flushed (float v) noexcept  { return std::abs (v) < 1.0e-18f ? 0.0f : v; }

        /** One sample of every band. The loops over the lanes are kept rolled so that the compiler
            runs them as vectors (eight lanes at once in the AVX2 build). For each lane,
            gate(bp, s1, s2, next1, next2, lane) gives what the band adds from its band-pass output
            and may replace the next states (of an open band) it is given; the states are flushed
            after it. */
        template <typename Gate>
        inline Float4 run (Float4 x, const Coefficients& c, Gate&& gate) noexcept
        {
            alignas (32) float g[numLanes], out[numLanes];

            #pragma GCC unroll 1
            for (int b = 0; b < numBands; ++b)
            {
                g[2 * b] = c.gLeft[b];
                g[2 * b + 1] = c.gRight[b];
            }

            const float xLeft = x[0], xRight = x[1];

            #pragma GCC unroll 1
            for (int lane = 0; lane < numLanes; ++lane)
            {
                const float gl = g[lane], s1 = ic1[lane], s2 = ic2[lane];
                const float xl = lane % 2 == 0 ? xLeft : xRight;
                const float d = 1.0f / ((gl + c.k) * gl + 1.0f);
                const float bp = d * s1 + gl * d * (xl - s2);
                const float lp = s2 + gl * d * s1 + gl * gl * d * (xl - s2);
                float next1 = 2.0f * bp - s1, next2 = 2.0f * lp - s2;
                out[lane] = gate (bp, s1, s2, next1, next2, lane);
                ic1[lane] = flushed (next1);
                ic2[lane] = flushed (next2);
            }

            // Band after band, the lower one first; the lanes hold (left, right) of two bands.
            Float4 sum {};

            for (int lane = 0; lane < numLanes; lane += 4)
            {
                const Float4 o = load4 (out + lane);
                sum += o;
                sum += __builtin_shufflevector (o, o, 2, 3, 2, 3);
            }

            return __builtin_shufflevector (sum, sum, 0, 1, 0, 1);
        }
    };
}
