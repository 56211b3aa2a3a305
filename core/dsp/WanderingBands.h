#pragma once

#include "EffectMath.h"

#include <algorithm>
#include <cstdint>

namespace bb
{
/** The moving centres of the Liquid and Rubber filter banks. Each of the eight bands glides
    towards a target frequency that a countdown replaces at random within the band's own range
    (scaled by the tone), and gives the trapezoidal filter coefficient of both channels, the
    right channel's bands detuned alternately down and up. */
class WanderingBands
{
public:
    static constexpr int numBands = BandBank::numBands;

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
        (firstMinimum + firstSpread × a random number) / firstSpeed seconds. */
    void startBand (int b, float firstMinimum, float firstSpread, float firstSpeed, uint32_t& random) noexcept
    {
        frequency[b] = target[b] = logUniform (lowest[b], highest[b], nextRandom (random));
        retargetCountdown[b] = countdown ((firstMinimum + firstSpread * nextRandom (random)) / firstSpeed, sampleRate);
    }

    /** One sample of band b: a new target when its countdown ends, then a glide step. */
    void advanceBand (int b, float tone, float speed, float glide, uint32_t& random) noexcept
    {
        if (--retargetCountdown[b] <= 0)
        {
            // The lower limit wins over the upper one, which only matters at absurdly low rates.
            const float lo = std::max (std::min (tone * lowest[b], 0.4f * rate), 40.0f);
            const float hi = std::max (std::min (tone * highest[b], 0.45f * rate), lo + 20.0f);
            target[b] = logUniform (lo, hi, nextRandom (random));
            retargetCountdown[b] = countdown ((minimum + spread * nextRandom (random)) / speed, sampleRate);
        }

        frequency[b] += (target[b] - frequency[b]) * glide;
    }

    /** The coefficient of every band for each channel; detune sets how far the right channel's
        bands move (relative to the frequency). The upper bound wins so that the filters stay
        below Nyquist at any rate. */
    void computeCoefficients (float detune, float* gLeft, float* gRight) const noexcept
    {
        for (int b = 0; b < numBands; ++b)
        {
            const float w = std::min (std::max (frequency[b], 30.0f), nyquistLimit) * piOverRate;
            const float t = fastTan (w);
            const float shift = (t * t + 1.0f) * w * detune;
            gLeft[b] = t;
            gRight[b] = b % 2 == 0 ? t - shift : t + shift;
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

    float frequency[numBands] {};
    float target[numBands] {};
    int retargetCountdown[numBands] {};
};
} // namespace bb
