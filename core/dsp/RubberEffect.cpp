/*
 * Runs a stereo effect that saturates the input, adds level-gated feedback and passes the sum
 * through eight wandering band-pass filters, then blends the result with the dry signal. prepare
 * sets the follower coefficients, reseeds the generator and starts each band. setParameters
 * derives drive, resonance, speed, release and glide from the user values. process retargets bands
 * only when their shared countdown is due, glides every band and computes the coefficients for
 * each sample. Filter state, envelope and feedback persist between blocks.
 */
#include "RubberEffect.h"

#include "FastTanh.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr float lowest[RubberEffect::numBands]  { 120.0f, 280.0f, 500.0f, 900.0f, 1600.0f, 2800.0f, 4500.0f, 7500.0f };
    constexpr float highest[RubberEffect::numBands] { 500.0f, 1000.0f, 1800.0f, 3200.0f, 5000.0f, 7500.0f, 11000.0f, 15000.0f };
}

RubberEffect::RubberEffect() noexcept : bands (lowest, highest, 0.015f, 0.085f)
{
}

void RubberEffect::prepare (double newSampleRate)
{
    sampleRate = bb::sanitiseSampleRate (newSampleRate);
    const auto sr = (float) sampleRate;
    envelopeAttack = std::exp (-1.0f / (0.001f * sr));
    envelopeRelease = std::exp (-1.0f / (0.03f * sr));

    resetState();
    // Reseeding gives the same band starts after every prepare, with one start drawn per band in
    // order.
    randomState = 12345;

    bands.prepare (sampleRate);

    for (int b = 0; b < numBands; ++b)
        bands.startBand (b, 0.02f, 0.08f, 3.3f, randomState);

    bands.startedAll();
}

void RubberEffect::setParameters (float newTone, float stretch, float warp, float newMix, float feed) noexcept
{
    const auto sr = (float) sampleRate;
    // Warp alone sets drive, speed, release and glide below.
    warp = bb::clampFinite (warp, 0.0f, 1.0f);
    tone = 0.3f * std::pow (8.333333f, bb::clampFinite (newTone, 0.0f, 1.0f));
    // Resonance spans 4 to 26, so k in process runs from 0.25 down to about 0.038.
    resonance = bb::clampFinite (stretch, 0.0f, 1.0f) * 22.0f + 4.0f;
    feedbackGain = bb::clampFinite (feed, 0.0f, 1.0f) * 0.4f;
    // Drive spans 1 to 5 and speed 0.3 to 3.3, so process's intervalDivisor spans 1.2 to 10.2.
    drive = warp * 4.0f + 1.0f;
    speed = warp * 3.0f + 0.3f;
    mix = bb::clampFinite (newMix, 0.0f, 1.0f);
    // Release time runs from 55 ms at warp 0 down to 15 ms at warp 1.
    envelopeRelease = std::exp (-1.0f / (((1.0f - warp) * 0.04f + 0.015f) * sr));
    // Glide corner runs from 5 to 35 Hz.
    glide = 1.0f - std::exp (-(warp * 30.0f + 5.0f) * 6.2832f / sr);
}

void RubberEffect::resetState() noexcept
{
    envelope[0] = envelope[1] = 0.0f;
    feedbackSample[0] = feedbackSample[1] = 0.0f;

    filters.clear();
}

// Both channels run side by side in the lanes of one vector, (left, right, left, right).
BB_AVX2_CLONE void RubberEffect::process (float* left, float* right, int numSamples) noexcept
{
    // With mix effectively zero the block is left untouched and the bands stop moving.
    if (mix < 0.0001f)
        return;

    using bb::Float4;
    const float k = 1.0f / resonance;
    const float intervalDivisor = speed * 3.0f + 0.3f;
    const Float4 attack = bb::splat (envelopeAttack), release = bb::splat (envelopeRelease), one = bb::splat (1.0f);
    Float4 level { envelope[0], envelope[1], envelope[0], envelope[1] };
    Float4 feedback { feedbackSample[0], feedbackSample[1], feedbackSample[0], feedbackSample[1] };

    for (int i = 0; i < numSamples; ++i)
    {
        if (bands.countDown())
        {
            for (int b = 0; b < numBands; ++b)
                bands.retargetIfDue (b, tone, intervalDivisor, randomState);

            bands.retargeted();
        }

        bands.glideAll (glide);
        bb::StereoBandBank::Coefficients coefficients;
        coefficients.k = k;
        bands.computeCoefficients (0.025f, coefficients);

        const Float4 x { left[i], right[i], left[i], right[i] };
        bb::followLevel (level, x, attack, release);

        // The input is saturated before it reaches the filters; feedback is added after the
        // saturation.
        const Float4 v = bb::fastTanhOf (x * drive) + feedback * feedbackGain;
        // The filter output is scaled by 0.15 before the final tanh.
        const Float4 y = bb::fastTanhOf (filters.process (v, coefficients) * 0.125f * 1.2f);
        feedback = bb::minOf (level * 20.0f, one) * y;

        const Float4 out = (1.0f - mix) * x + mix * y;
        left[i] = out[0];
        right[i] = out[1];
    }

    envelope[0] = level[0];
    envelope[1] = level[1];
    feedbackSample[0] = feedback[0];
    feedbackSample[1] = feedback[1];
}
