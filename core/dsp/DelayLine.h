#pragma once

#include "EffectMath.h"

#include <algorithm>
#include <cstddef>
#include <vector>

/** A circular delay line: the plate reverb's lines and the stereo delay's. Sized only by
    setLength(), which allocates; everything else is for the audio thread. */
struct DelayLine
{
    std::vector<float> samples = std::vector<float> (1, 0.0f);
    int position = 0;
    int length = 1;

    /** Resizes to newLength samples (at least 1), cleared. Not for the audio thread. */
    void setLength (int newLength)
    {
        length = std::max (newLength, 1);
        samples.assign ((size_t) length, 0.0f);
        position = 0;
    }

    /** Zeroes every sample and the position. */
    void clear() noexcept
    {
        std::fill (samples.begin(), samples.end(), 0.0f);
        position = 0;
    }

    /** Advances the position by numSamples without writing. */
    void skip (int numSamples) noexcept
    {
        position = (int) (((long long) position + numSamples) % length);
    }

    /** True when every sample is exactly zero. */
    bool isAllZero() const noexcept
    {
        return bb::isAllZero (samples.data(), length);
    }

    /** The line `distance` samples (1 … length − 1, fractional) before the current position,
        interpolated linearly. */
    float readInterpolated (double distance) const noexcept
    {
        double p = (double) position - distance;

        if (p < 0.0)
            p += (double) length;

        int i = (int) p;
        const auto f = (float) (p - (double) i);

        if (i >= length)
            i = length - 1;

        const int next = i + 1 < length ? i + 1 : 0;
        return (1.0f - f) * samples[(size_t) i] + f * samples[(size_t) next];
    }

    /** Writes at the current position and advances it. */
    void push (float value) noexcept
    {
        samples[(size_t) position] = value;
        position = position + 1 < length ? position + 1 : 0;
    }
};
