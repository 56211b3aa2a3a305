#include "LiquidEffect.h"

#include "FastTanh.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr float lowest[LiquidEffect::numBands]  { 200.0f, 400.0f, 700.0f, 1200.0f, 2000.0f, 3500.0f, 5500.0f, 8000.0f };
    constexpr float highest[LiquidEffect::numBands] { 800.0f, 1500.0f, 2500.0f, 4000.0f, 6500.0f, 9000.0f, 13000.0f, 16000.0f };

    using bb::WanderingBands;
}

LiquidEffect::LiquidEffect() noexcept : bands (lowest, highest, 0.04f, 0.26f)
{
}

void LiquidEffect::prepare (double newSampleRate)
{
    sampleRate = bb::sanitiseSampleRate (newSampleRate);
    const auto sr = (float) sampleRate;
    envelopeAttack = std::exp (-1.0f / (0.0008f * sr));
    envelopeRelease = std::exp (-1.0f / (0.04f * sr));
    gateAttack = 1.0f - std::exp (-1.0f / (0.008f * sr));
    gateRelease = 1.0f - std::exp (-1.0f / (0.03f * sr));

    resetState();
    randomState = 77777;
    bands.prepare (sampleRate);

    for (int b = 0; b < numBands; ++b)
    {
        bands.startBand (b, 0.06f, 0.19f, 1.8f, randomState);
        bandGain[b] = 0.0f;
        bandGate[b] = bb::nextRandom (randomState) > 0.5f ? 1.0f : 0.0f;
        gateCountdown[b] = WanderingBands::countdown ((0.04f + 0.14f * bb::nextRandom (randomState)) / 1.8f, sampleRate);
    }
}

void LiquidEffect::setParameters (float rateHz, float newDepth, float newTone, float feed, float newMix) noexcept
{
    const auto sr = (float) sampleRate;
    speed = bb::clampFinite (rateHz, 0.05f, 3.0f) / 3.0f;
    depth = bb::clampFinite (newDepth, 0.0f, 1.0f);
    tone = 0.3f * std::pow (8.333333f, bb::clampFinite (newTone, 0.0f, 1.0f));
    const float f = std::min (bb::clampFinite (feed, 0.0f, 1.0f), 0.8f);
    resonance = f * 30.0f + 8.0f;
    feedbackGain = f * 0.45f;
    noiseGain = depth * 0.18f;
    mix = bb::clampFinite (newMix, 0.0f, 1.0f);
    envelopeRelease = std::exp (-1.0f / (((1.0f - speed) * 0.06f + 0.02f) * sr));
    glide = 1.0f - std::exp (-(speed * 20.0f + 3.0f) * 6.2832f / sr);
}

void LiquidEffect::resetState() noexcept
{
    envelope[0] = envelope[1] = 0.0f;
    feedbackSample[0] = feedbackSample[1] = 0.0f;

    for (auto& bank : filters)
        bank.clear();
}

void LiquidEffect::updateBands() noexcept
{
    const float intervalDivisor = speed * 3.0f + 0.3f;

    for (int b = 0; b < numBands; ++b)
    {
        bands.advanceBand (b, tone, intervalDivisor, glide, randomState);

        if (--gateCountdown[b] <= 0)
        {
            bandGate[b] = depth * 0.55f + 0.15f > bb::nextRandom (randomState) ? 1.0f : 0.0f;
            gateCountdown[b] = WanderingBands::countdown ((0.03f + 0.19f * bb::nextRandom (randomState)) / intervalDivisor, sampleRate);
        }

        bandGain[b] += (bandGate[b] - bandGain[b]) * (bandGain[b] < bandGate[b] ? gateAttack : gateRelease);
    }

    // Coefficients for every band, closed ones included (they are not used while closed).
    bands.computeCoefficients (0.015f, gLeft, gRight);
}

void LiquidEffect::process (float* left, float* right, int numSamples) noexcept
{
    if (mix < 0.0001f)
        return;

    float* channels[2] { left, right };
    const float k = 1.0f / resonance;
    const float drive = (depth * 1.2f + 0.8f) * 0.125f;

    for (int i = 0; i < numSamples; ++i)
    {
        updateBands();

        for (int c = 0; c < 2; ++c)
        {
            const float x = channels[c][i];
            bb::followLevel (envelope[c], x, envelopeAttack, envelopeRelease);

            const float noise = 2.0f * bb::nextRandom (randomState) - 1.0f;
            const float v = x + noise * envelope[c] * noiseGain + feedbackSample[c] * feedbackGain;
            const float* g = c == 0 ? gLeft : gRight;

            float outputs[numBands];
            filters[c].processGated (v, g, k, bandGain, outputs);

            float sum = 0.0f;

            for (const float contribution : outputs)
                sum += contribution;

            const float y = bb::fastTanh (drive * sum);
            feedbackSample[c] = std::min (envelope[c] * 20.0f, 1.0f) * y;
            channels[c][i] = (1.0f - mix) * x + mix * y;
        }
    }
}
