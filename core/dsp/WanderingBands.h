#pragma once

#include "EffectMath.h"

#include <algorithm>
#include <cstdint>

namespace bb
{
/** Eight countdowns in samples that run together: a sample costs one comparison until the first
    of them ends. */
class Countdowns
{
public:
    static constexpr int size = 8;

    /** Countdown i ends after the given number of samples from now (at least one). Call rearm()
        once the countdowns are set. */
    void set (int i, int samples) noexcept  { endsAt[i] = clock + samples; }

    /** Brings the countdowns up to date after set(). */
    void rearm() noexcept
    {
        for (int i = 0; i < size; ++i)
            endsAt[i] -= clock;

        clock = 0;
        firstEnd = endsAt[0];

        for (int i = 1; i < size; ++i)
            firstEnd = std::min (firstEnd, endsAt[i]);
    }

    /** Counts one sample down on every countdown; true when one has ended (hasEnded() tells which). */
    bool tick() noexcept  { return ++clock >= firstEnd; }

    bool hasEnded (int i) const noexcept  { return endsAt[i] <= clock; }

private:
    int endsAt[size] {};   // in samples after the last rearm()
    int clock = 0;         // samples since the last rearm()
    int firstEnd = 0;
};

/** The moving centres of the Liquid and Rubber filter banks. Each of the eight bands glides
    towards a target frequency that a countdown replaces at random within the band's own range
    (scaled by the tone), and gives the trapezoidal filter coefficient of both channels, the
    right channel's bands detuned alternately down and up. */
class WanderingBands
{
public:
    static constexpr int numBands = StereoBandBank::numBands;
    static_assert (numBands == Countdowns::size);

    /** Each band's range in Hz (before the tone scales it), and how far apart its new targets
        come: minimum + spread × a random number, in seconds at speed 1. */
    constexpr WanderingBands (const float (&lowestHz)[numBands], const float (&highestHz)[numBands],
                              float intervalMinimum, float intervalSpread) noexcept
        : lowest (lowestHz), highest (highestHz), minimum (intervalMinimum), spread (intervalSpread)
    {
    }

    /** A countdown of the given length in samples, at least one. */
    static int countdown (float seconds, double sampleRate) noexcept
    {
        return std::max ((int) (seconds * sampleRate), 1);
    }

    void prepare (double newSampleRate) noexcept
    {
        sampleRate = newSampleRate;
        rate = (float) sampleRate;
        nyquistLimit = 0.45f * rate;
        piOverRate = pi / rate;
    }

    /** Band b starts at a random frequency of its range and first retargets after
        (firstMinimum + firstSpread × a random number) / firstSpeed seconds. Once every band has
        started, call startedAll(). */
    void startBand (int b, float firstMinimum, float firstSpread, float firstSpeed, uint32_t& random) noexcept
    {
        frequency[b] = target[b] = logUniform (lowest[b], highest[b], nextRandom (random));
        retargets.set (b, countdown ((firstMinimum + firstSpread * nextRandom (random)) / firstSpeed, sampleRate));
    }

    void startedAll() noexcept  { retargets.rearm(); }

    /** Counts one sample down towards each band's next target; true when a band's target is
        due: call retargetIfDue() for every band, then retargeted(). */
    bool countDown() noexcept  { return retargets.tick(); }

    /** A new target for band b when its countdown has ended. Due bands take their random
        numbers in band order. */
    void retargetIfDue (int b, float tone, float speed, uint32_t& random) noexcept
    {
        if (! retargets.hasEnded (b))
            return;

        // The lower limit wins over the upper one, which only matters at absurdly low rates.
        const float lo = std::max (std::min (tone * lowest[b], 0.4f * rate), 40.0f);
        const float hi = std::max (std::min (tone * highest[b], 0.45f * rate), lo + 20.0f);
        target[b] = logUniform (lo, hi, nextRandom (random));
        retargets.set (b, countdown ((minimum + spread * nextRandom (random)) / speed, sampleRate));
    }

    void retargeted() noexcept  { retargets.rearm(); }

    // The loops over the bands are kept rolled so that the compiler runs them as vectors, eight
    // bands at once in the AVX2 build.

    /** One glide step of every band towards its target. */
    void glideAll (float glide) noexcept
    {
        #pragma GCC unroll 1
        for (int b = 0; b < numBands; ++b)
            frequency[b] += (target[b] - frequency[b]) * glide;
    }

    /** The coefficient of every band for each channel; detune sets how far the right channel's
        bands move (relative to the frequency). The upper bound wins so that the filters stay
        below Nyquist at any rate. */
    void computeCoefficients (float detune, StereoBandBank::Coefficients& c) const noexcept
    {
        const float limit = nyquistLimit, scale = piOverRate;

        #pragma GCC unroll 1
        for (int b = 0; b < numBands; ++b)
        {
            const float w = minOf (maxOf (frequency[b], 30.0f), limit) * scale;
            const float t = fastTan (w);
            const float shift = (t * t + 1.0f) * w * detune;
            c.gLeft[b] = t;
            c.gRight[b] = b % 2 == 0 ? t - shift : t + shift;
        }
    }

    float getFrequency (int b) const noexcept { return frequency[b]; }

private:
    static constexpr float pi = 3.14159265358979f;

    const float* lowest;
    const float* highest;
    float minimum, spread;

    double sampleRate = 44100.0;
    float rate = 44100.0f, nyquistLimit = 0.45f * 44100.0f, piOverRate = pi / 44100.0f;

    alignas (32) float frequency[numBands] {};
    alignas (32) float target[numBands] {};
    Countdowns retargets;
};
} // namespace bb
