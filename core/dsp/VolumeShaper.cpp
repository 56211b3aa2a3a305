/*
 * Plays the 32 atomic step levels as a smoothed gain over a block of channels. The phase advances
 * rate / sample rate per sample, picks step floor(phase × 32), and is stored back atomically at
 * the block's end so the next block and the step display continue from it. prepare() must run
 * first to set the sample rate and the length of the gain ramp.
 */
#include "VolumeShaper.h"

#include "EffectMath.h"

#include <cmath>

void VolumeShaper::prepare (double newSampleRate) noexcept
{
    sampleRate = bb::sanitiseSampleRate (newSampleRate);
    phase.store (0.0, std::memory_order_relaxed);
    // The ramp lasts floor(0.003 × rate) samples, e.g. 132 at 44100 Hz.
    gain.reset ((int) std::floor (0.003 * sampleRate));
    gain.setCurrentAndTargetValue (1.0f);
}

void VolumeShaper::process (float* const* channels, int numChannels, int numSamples,
                            float newRate, float newDepth, int restartSample) noexcept
{
    rate = std::isfinite (newRate) ? newRate : 0.1f;
    depth = bb::clampFinite (newDepth, 0.0f, 1.0f);

    const double increment = (double) rate / sampleRate;
    double p = phase.load (std::memory_order_relaxed);

    for (int j = 0; j < numSamples; ++j)
    {
        if (j == restartSample)
            p = 0.0;

        // A negative rate drives p below 0, and a NaN fails both tests; either case restarts the
        // pattern here.
        if (! (p >= 0.0 && p < 1.0))
            p = 0.0;

        // The float product can round up to 32 just below p = 1, so the min keeps the index at 31
        // or below.
        const int index = std::min ((int) ((float) p * (float) numSteps), numSteps - 1);
        const float step = bb::clampFinite (steps[index].load (std::memory_order_relaxed), 0.0f, 1.0f);

        p += increment;

        if (p >= 1.0)
            p -= std::floor (p);

        // With step 0.25 and depth 0.8 the target is 1 − 0.75 × 0.8 = 0.4; depth 0 always targets
        // 1.
        gain.setTargetValue (1.0f - (1.0f - step) * depth);
        float g = gain.getNextValue();

        if (g < 0.001f)
            g = 0.0f;

        for (int c = 0; c < numChannels; ++c)
            channels[c][j] *= g;
    }

    if (! (p >= 0.0 && p < 1.0))
        p = 0.0;

    phase.store (p, std::memory_order_relaxed);
}
