#pragma once

#include "EffectMath.h"
#include "WanderingBands.h"

#include <cstdint>

/** Rubber: a saturated input through eight resonant band-pass filters per channel whose centre
    frequencies jump between fixed ranges and glide towards each new target. */
class RubberEffect
{
public:
    static constexpr int numBands = bb::WanderingBands::numBands;

    RubberEffect() noexcept;

    void prepare (double newSampleRate);

    /** Per-block setup from the effective values, each 0 … 1. */
    void setParameters (float tone, float stretch, float warp, float mix, float feed) noexcept;

    /** Runs in place on both channels. */
    void process (float* left, float* right, int numSamples) noexcept;

    /** Zeroes envelopes, filter states and feedback; frequencies and the generator stay. */
    void resetState() noexcept;

    // Read by tests.
    uint32_t getRandomState() const noexcept { return randomState; }
    float getDrive() const noexcept { return drive; }
    float getResonance() const noexcept { return resonance; }

private:
    double sampleRate = 44100.0;
    float envelope[2] {};
    float envelopeAttack = 0.0f;
    float envelopeRelease = 0.0f;
    bb::StereoBandBank filters;
    bb::WanderingBands bands;
    float glide = 0.0f;
    float feedbackSample[2] {};
    float feedbackGain = 0.0f, resonance = 4.0f, tone = 0.3f, drive = 1.0f, speed = 0.3f, mix = 0.0f;
    uint32_t randomState = 12345;
};
