#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

/** The 32-step volume shaper: a pattern of step levels played as a gain over the output.
    The step levels are shared with the editor, the parameter listeners and the randomizer, and the
    phase is read by the step display, so both are atomics. */
struct VolumeShaper
{
    static constexpr int numSteps = 32;

    VolumeShaper() noexcept
    {
        for (auto& s : steps)
            s.store (1.0f, std::memory_order_relaxed);
    }

    /** Sample rate, phase 0, a 3 ms gain ramp and a gain of 1. */
    void prepare (double newSampleRate) noexcept;

    /** Multiplies every channel by the shaper's gain. A restart sample within 0 … n − 1 sets
        the phase back to 0 at that sample; pass -1 for none. */
    void process (float* const* channels, int numChannels, int numSamples,
                  float newRate, float newDepth, int restartSample) noexcept;

    std::atomic<float> steps[numSteps];
    double sampleRate = 44100.0;
    std::atomic<double> phase { 0.0 };
    float rate = 4.0f;
    float depth = 0.0f;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> gain { 1.0f };
};
