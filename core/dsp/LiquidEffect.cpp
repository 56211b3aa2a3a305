/*
 * Sets up and runs a stereo effect that passes input, level-following noise and its own fed-back
 * output through eight wandering, randomly gated band-pass filters and a tanh saturator, then
 * blends the result with the dry signal. prepare derives the smoothing coefficients from the
 * sample rate, reseeds the generator and starts every band. setParameters then maps the user
 * values to resonance, gains, release and glide. process calls updateBands once per sample for
 * targets, gates and coefficients, then filters. Envelope and feedback carry across blocks in
 * member arrays, so prepare must run first.
 */
#include "LiquidEffect.h"

#include "FastTanh.h"

#include <algorithm>
#include <cmath>

namespace
{
    // Per-band lower and upper centre-frequency bounds in Hz, handed to WanderingBands.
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
    // One-pole follower coefficient exp(-1/(T*sr)); at 44100 Hz the 0.8 ms attack gives
    // exp(-1/35.28), about 0.972. The release set here is replaced by setParameters.
    envelopeAttack = std::exp (-1.0f / (0.0008f * sr));
    envelopeRelease = std::exp (-1.0f / (0.04f * sr));
    // Gate coefficients are the fraction of the gap closed per sample; 8 ms at 44100 Hz gives
    // 1-exp(-1/352.8), about 0.0028.
    gateAttack = 1.0f - std::exp (-1.0f / (0.008f * sr));
    gateRelease = 1.0f - std::exp (-1.0f / (0.03f * sr));

    resetState();
    // Reseeding makes every prepare produce the same sequence, whose draws are taken in order per
    // band: start, gate, countdown.
    randomState = 77777;
    bands.prepare (sampleRate);

    for (int b = 0; b < numBands; ++b)
    {
        bands.startBand (b, 0.06f, 0.19f, 1.8f, randomState);
        bandGain[b] = 0.0f;
        // Each band starts open or closed with even odds.
        bandGate[b] = bb::nextRandom (randomState) > 0.5f ? 1.0f : 0.0f;
        // The first gate interval is 0.04 plus 0.14 times a draw, divided by 1.8, and is turned
        // into a countdown at the sample rate.
        gateCountdowns.set (b, WanderingBands::countdown ((0.04f + 0.14f * bb::nextRandom (randomState)) / 1.8f, sampleRate));
    }

    bands.startedAll();
    gateCountdowns.rearm();
}

void LiquidEffect::setParameters (float rateHz, float newDepth, float newTone, float feed, float newMix) noexcept
{
    const auto sr = (float) sampleRate;
    // Rate clamped to 0.05 to 3 Hz and divided by 3, so speed runs from about 0.0167 to 1.
    speed = bb::clampFinite (rateHz, 0.05f, 3.0f) / 3.0f;
    depth = bb::clampFinite (newDepth, 0.0f, 1.0f);
    // 0.3 times 8.333333 to the power of tone: 0 gives 0.3, 1 gives about 2.5.
    tone = 0.3f * std::pow (8.333333f, bb::clampFinite (newTone, 0.0f, 1.0f));
    // Feed is capped at 0.8, so resonance spans 8 to 32 and feedbackGain spans 0 to 0.36.
    const float f = std::min (bb::clampFinite (feed, 0.0f, 1.0f), 0.8f);
    resonance = f * 30.0f + 8.0f;
    feedbackGain = f * 0.45f;
    noiseGain = depth * 0.18f;
    mix = bb::clampFinite (newMix, 0.0f, 1.0f);
    // Release time is (1-speed)*0.06+0.02 seconds: 20 ms at speed 1, nearly 80 ms at the slowest
    // rate.
    envelopeRelease = std::exp (-1.0f / (((1.0f - speed) * 0.06f + 0.02f) * sr));
    // One-pole coefficient for a corner of speed*20+3 Hz, that is 3 to 23 Hz.
    glide = 1.0f - std::exp (-(speed * 20.0f + 3.0f) * 6.2832f / sr);
}

void LiquidEffect::resetState() noexcept
{
    envelope[0] = envelope[1] = 0.0f;
    feedbackSample[0] = feedbackSample[1] = 0.0f;

    filters.clear();
}

// Inlined into both builds of process(), which a plain inline function is not.
[[gnu::always_inline]] inline void LiquidEffect::updateBands (float intervalDivisor, bb::StereoBandBank::Coefficients& coefficients) noexcept
{
    // Both countdowns tick every sample, before either is checked.
    const bool bandsDue = bands.countDown();
    const bool gatesDue = gateCountdowns.tick();

    // Due targets and gates take their random numbers band after band, each band's target first.
    if (bandsDue || gatesDue)
    {
        for (int b = 0; b < numBands; ++b)
        {
            bands.retargetIfDue (b, tone, intervalDivisor, randomState);

            if (gateCountdowns.hasEnded (b))
            {
                // Opening chance is depth*0.55+0.15: 15% at depth 0, 70% at depth 1.
                bandGate[b] = depth * 0.55f + 0.15f > bb::nextRandom (randomState) ? 1.0f : 0.0f;
                // A new interval of 0.03 to 0.22 seconds is divided by intervalDivisor; at speed 1
                // (divisor 3.3) it becomes about 9 to 67 ms.
                gateCountdowns.set (b, WanderingBands::countdown ((0.03f + 0.19f * bb::nextRandom (randomState)) / intervalDivisor, sampleRate));
            }
        }

        bands.retargeted();
        gateCountdowns.rearm();
    }

    bands.glideAll (glide);

    #pragma GCC unroll 1
    for (int b = 0; b < numBands; ++b)
    {
        // Rising gains use the attack step and falling ones the release step.
        bandGain[b] += (bandGate[b] - bandGain[b]) * (bandGain[b] < bandGate[b] ? gateAttack : gateRelease);
        laneGain[2 * b] = laneGain[2 * b + 1] = bandGain[b];
    }

    // Coefficients for every band, closed ones included (they are not used while closed).
    bands.computeCoefficients (0.015f, coefficients);
}

// Both channels run side by side in the lanes of one vector, (left, right, left, right).
BB_AVX2_CLONE void LiquidEffect::process (float* left, float* right, int numSamples) noexcept
{
    // Below this mix the block is left untouched, and bands, gates and the generator do not
    // advance.
    if (mix < 0.0001f)
        return;

    using bb::Float4;
    // Resonance 8 gives k 0.125; resonance 32 gives about 0.031.
    const float k = 1.0f / resonance;
    const float intervalDivisor = speed * 3.0f + 0.3f;
    // Drive runs from 0.1 at depth 0 to 0.25 at depth 1.
    const float drive = (depth * 1.2f + 0.8f) * 0.125f;
    const Float4 attack = bb::splat (envelopeAttack), release = bb::splat (envelopeRelease), one = bb::splat (1.0f);
    Float4 level { envelope[0], envelope[1], envelope[0], envelope[1] };
    Float4 feedback { feedbackSample[0], feedbackSample[1], feedbackSample[0], feedbackSample[1] };

    for (int i = 0; i < numSamples; ++i)
    {
        bb::StereoBandBank::Coefficients coefficients;
        coefficients.k = k;
        updateBands (intervalDivisor, coefficients);

        // These two draws follow updateBands' draws, so reordering them changes the whole random
        // sequence.
        const float noiseLeft = 2.0f * bb::nextRandom (randomState) - 1.0f;
        const float noiseRight = 2.0f * bb::nextRandom (randomState) - 1.0f;
        const Float4 noise { noiseLeft, noiseRight, noiseLeft, noiseRight };

        const Float4 x { left[i], right[i], left[i], right[i] };
        bb::followLevel (level, x, attack, release);

        // Noise is scaled by the followed level, so silence adds none.
        const Float4 v = x + noise * level * noiseGain + feedback * feedbackGain;
        const Float4 y = bb::fastTanhOf (drive * filters.processGated (v, coefficients, laneGain));
        // Feedback is scaled by level*20 capped at 1: full once the level reaches 0.05, and fading
        // to nothing in silence.
        feedback = bb::minOf (level * 20.0f, one) * y;

        const Float4 out = (1.0f - mix) * x + mix * y;
        left[i] = out[0];
        right[i] = out[1];
    }

    // Only lanes 0 and 1 are kept, because lanes 2 and 3 repeat them.
    envelope[0] = level[0];
    envelope[1] = level[1];
    feedbackSample[0] = feedback[0];
    feedbackSample[1] = feedback[1];
}
