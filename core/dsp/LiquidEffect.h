#pragma once

#include "EffectMath.h"
#include "WanderingBands.h"

#include <cstdint>

/** Liquid: eight resonant band-pass filters per channel whose centre frequencies wander between
    fixed ranges, with level-following noise and bands that open and close at random. */
class LiquidEffect
{
public:
    static constexpr int numBands = bb::WanderingBands::numBands;

    LiquidEffect() noexcept;

    void prepare (double newSampleRate);

    /** Per-block setup from the effective values: rate in Hz (0.05 … 3), the others 0 … 1. */
    void setParameters (float rateHz, float depth, float tone, float feed, float mix) noexcept;

    /** Runs in place on both channels. */
    void process (float* left, float* right, int numSamples) noexcept;

    /** Zeroes envelopes, filter states and feedback; frequencies, gates and the generator stay. */
    void resetState() noexcept;

    // Read by tests.
    uint32_t getRandomState() const noexcept { return randomState; }
    float getBandFrequency (int band) const noexcept { return bands.getFrequency (band); }
    float getResonance() const noexcept { return resonance; }
    float getFeedbackGain() const noexcept { return feedbackGain; }
    float getNoiseGain() const noexcept { return noiseGain; }
    float getTone() const noexcept { return tone; }

private:
    /** One sample of the bands: due targets and gates, glides and gains; gives the filter
        coefficients. */
    void updateBands (float intervalDivisor, bb::StereoBandBank::Coefficients& coefficients) noexcept;

    double sampleRate = 44100.0;
    float envelope[2] {};
    float envelopeAttack = 0.0f;
    float envelopeRelease = 0.0f;
    bb::StereoBandBank filters;
    bb::WanderingBands bands;
    alignas (32) float bandGain[numBands] {};
    alignas (32) float bandGate[numBands] {};
    bb::Countdowns gateCountdowns;
    float glide = 0.0f;
    float gateAttack = 0.0f;
    float gateRelease = 0.0f;
    float feedbackSample[2] {};
    float feedbackGain = 0.0f, noiseGain = 0.0f, resonance = 8.0f, speed = 0.0f, depth = 0.0f, tone = 0.3f, mix = 0.0f;
    uint32_t randomState = 77777;

    alignas (32) float laneGain[2 * numBands] {};   // each band's gain twice, for the filter lanes
};
