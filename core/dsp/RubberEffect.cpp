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
    randomState = 12345;

    bands.prepare (sampleRate);

    for (int b = 0; b < numBands; ++b)
        bands.startBand (b, 0.02f, 0.08f, 3.3f, randomState);
}

void RubberEffect::setParameters (float newTone, float stretch, float warp, float newMix, float feed) noexcept
{
    const auto sr = (float) sampleRate;
    warp = bb::clampFinite (warp, 0.0f, 1.0f);
    tone = 0.3f * std::pow (8.333333f, bb::clampFinite (newTone, 0.0f, 1.0f));
    resonance = bb::clampFinite (stretch, 0.0f, 1.0f) * 22.0f + 4.0f;
    feedbackGain = bb::clampFinite (feed, 0.0f, 1.0f) * 0.4f;
    drive = warp * 4.0f + 1.0f;
    speed = warp * 3.0f + 0.3f;
    mix = bb::clampFinite (newMix, 0.0f, 1.0f);
    envelopeRelease = std::exp (-1.0f / (((1.0f - warp) * 0.04f + 0.015f) * sr));
    glide = 1.0f - std::exp (-(warp * 30.0f + 5.0f) * 6.2832f / sr);
}

void RubberEffect::resetState() noexcept
{
    envelope[0] = envelope[1] = 0.0f;
    feedbackSample[0] = feedbackSample[1] = 0.0f;

    for (auto& bank : filters)
        bank.clear();
}

void RubberEffect::process (float* left, float* right, int numSamples) noexcept
{
    if (mix < 0.0001f)
        return;

    float* channels[2] { left, right };
    const float k = 1.0f / resonance;
    const float intervalDivisor = speed * 3.0f + 0.3f;
    float gLeft[numBands], gRight[numBands];

    for (int i = 0; i < numSamples; ++i)
    {
        for (int b = 0; b < numBands; ++b)
            bands.advanceBand (b, tone, intervalDivisor, glide, randomState);

        bands.computeCoefficients (0.025f, gLeft, gRight);

        for (int c = 0; c < 2; ++c)
        {
            const float x = channels[c][i];
            bb::followLevel (envelope[c], x, envelopeAttack, envelopeRelease);

            const float v = bb::fastTanh (x * drive) + feedbackSample[c] * feedbackGain;
            const float* g = c == 0 ? gLeft : gRight;

            float outputs[numBands];
            filters[c].process (v, g, k, outputs);

            float sum = 0.0f;

            for (const float bp : outputs)
                sum += bp;

            const float y = bb::fastTanh (sum * 0.125f * 1.2f);
            feedbackSample[c] = std::min (envelope[c] * 20.0f, 1.0f) * y;
            channels[c][i] = (1.0f - mix) * x + mix * y;
        }
    }
}
