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
        Padé approximant, within about 1e-7 of std::tan there. For float and Float4. */
    template <typename T>
    inline T fastTan (T x) noexcept
    {
        const T x2 = x * x;
        const T numerator = x * (135135.0f + x2 * (-17325.0f + x2 * (378.0f - x2)));
        const T denominator = 135135.0f + x2 * (-62370.0f + x2 * (3150.0f - 28.0f * x2));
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

    /** Four floats from memory and back, at any alignment. */
    inline Float4 load4 (const float* p) noexcept
    {
        Float4 v;
        std::memcpy (&v, p, sizeof (v));
        return v;
    }

    inline void store4 (float* p, Float4 v) noexcept  { std::memcpy (p, &v, sizeof (v)); }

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
        as four steps of four lanes; the channels' signals travel as (left, right, left, right). */
    struct StereoBandBank
    {
        static constexpr int numBands = 8;
        static constexpr int numLanes = 2 * numBands;

        alignas (16) float ic1[numLanes] {};
        alignas (16) float ic2[numLanes] {};

        void clear() noexcept
        {
            for (int l = 0; l < numLanes; ++l)
                ic1[l] = ic2[l] = 0.0f;
        }

        /** The band coefficients g of each channel (bands 0 … 3 and 4 … 7 in two vectors) and the
            shared damping k of one sample. */
        struct Coefficients
        {
            Float4 gLeft[2], gRight[2];
            float k;
        };

        /** Filters x through every band and returns the band-pass outputs added up from band 0 to
            band 7, both as (left, right, left, right). */
        inline Float4 process (Float4 x, const Coefficients& c) noexcept
        {
            return run (x, c, [] (Float4 bp, Float4, Float4, Float4 next1, Float4 next2, int) noexcept
                        { return Outputs { bp, next1, next2 }; });
        }

        /** As process(), but a band whose gain is below 0.001 is closed: it adds nothing and its
            states decay by 0.999 per sample. An open band adds its band-pass output × gain.
            gains holds each band's gain twice, (b0 b0 b1 b1 …). */
        inline Float4 processGated (Float4 x, const Coefficients& c, const float* __restrict gains) noexcept
        {
            return run (x, c, [gains] (Float4 bp, Float4 s1, Float4 s2, Float4 next1, Float4 next2, int lane) noexcept
            {
                const Float4 gain = load4 (gains + lane);
                const auto closed = gain < 0.001f;
                const Float4 zero {};
                return Outputs { closed ? zero : bp * gain, closed ? s1 * 0.999f : next1, closed ? s2 * 0.999f : next2 };
            });
        }

    private:
        struct Outputs { Float4 out, ic1, ic2; };

        static inline Float4 flushed (Float4 v) noexcept
        {
            const Float4 zero {};
            return absOf (v) < 1.0e-18f ? zero : v;
        }

        /** One sample of every band. For four lanes at a time, gate(bp, s1, s2, next1, next2, lane)
            gives what the bands add and their next states, from their band-pass output, their
            states and the next states of an open band; the states are flushed after it. */
        template <typename Gate>
        inline Float4 run (Float4 x, const Coefficients& c, Gate&& gate) noexcept
        {
            Float4 sum {};

            for (int lane = 0; lane < numLanes; lane += 4)
            {
                // The four lanes' band coefficients, (left, right) of two bands.
                const int half = lane / 8;
                const Float4 g = lane % 8 == 0 ? __builtin_shufflevector (c.gLeft[half], c.gRight[half], 0, 4, 1, 5)
                                               : __builtin_shufflevector (c.gLeft[half], c.gRight[half], 2, 6, 3, 7);
                const Float4 d = 1.0f / ((g + c.k) * g + 1.0f);
                const Float4 gd = g * d, ggd = g * g * d;

                const Float4 s1 = load4 (ic1 + lane), s2 = load4 (ic2 + lane);
                const Float4 bp = d * s1 + gd * (x - s2);
                const Float4 lp = s2 + gd * s1 + ggd * (x - s2);
                const Outputs o = gate (bp, s1, s2, 2.0f * bp - s1, 2.0f * lp - s2, lane);
                store4 (ic1 + lane, flushed (o.ic1));
                store4 (ic2 + lane, flushed (o.ic2));

                // The two bands of these lanes, the lower one first.
                sum += o.out;
                sum += __builtin_shufflevector (o.out, o.out, 2, 3, 2, 3);
            }

            return __builtin_shufflevector (sum, sum, 0, 1, 0, 1);
        }
    };
}
