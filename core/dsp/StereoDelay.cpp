/*
 * Runs a two-channel feedback delay. prepare() sizes both lines and reset() clears them.
 * setParameters() turns seconds into sample delays held within the line. process() reads each
 * line's interpolated tap, low-passes it for the feedback, writes the input plus the feedback, and
 * mixes the dry signal with the tap. When the silence gate skips a block, advance() moves both
 * lines on so that their positions stay equal.
 */
#include "StereoDelay.h"

#include "EffectMath.h"

#include <algorithm>
#include <cmath>

StereoDelay::StereoDelay()
{
    lineLeft.setLength (2);
    lineRight.setLength (2);
}

void StereoDelay::prepare (double newSampleRate)
{
    sampleRate = bb::sanitiseSampleRate (newSampleRate);
    // At 48 kHz this is 96000 samples. The floor of 2 keeps maxDelay (length minus 1) at least 1,
    // the lower clamp bound in setParameters().
    const int length = std::max ((int) (2.0 * sampleRate), 2);
    lineLeft.setLength (length);
    lineRight.setLength (length);
    silenceGate.prepare (sampleRate);
    reset();
}

void StereoDelay::reset() noexcept
{
    lineLeft.clear();
    lineRight.clear();
    dampStateLeft = dampStateRight = 0.0f;
    silenceGate.reset();
}

void StereoDelay::setParameters (double timeSeconds, float spread, float newFeedback, float newMix, float newDamp, bool newPingPong) noexcept
{
    const double maxDelay = (double) (lineLeft.length - 1);
    const double seconds = std::isfinite (timeSeconds) ? timeSeconds : 0.0;
    delayLeft = bb::clampFinite (seconds * sampleRate, 1.0, maxDelay);
    // The right delay is up to 1.5 times the left: spread 1 with a left delay of 1000 samples
    // gives 1500, clamped to the line.
    delayRight = bb::clampFinite (delayLeft * (1.0 + 0.5 * (double) bb::clampFinite (spread, 0.0f, 1.0f)), 1.0, maxDelay);
    feedback = bb::clampFinite (newFeedback, 0.0f, 0.9f);
    mix = bb::clampFinite (newMix, 0.0f, 1.0f);
    damp = bb::clampFinite (newDamp, 0.0f, 1.0f);
    pingPong = newPingPong;
}

bool StereoDelay::isStateZero() const noexcept
{
    return dampStateLeft == 0.0f && dampStateRight == 0.0f && lineLeft.isAllZero() && lineRight.isAllZero();
}

void StereoDelay::advance (int numSamples) noexcept
{
    lineLeft.skip (numSamples);
    lineRight.skip (numSamples);
}

void StereoDelay::process (float* left, float* right, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    if (silenceGate.skipsBlock (left, right, numSamples, [this] { return isStateZero(); }))
    {
        advance (numSamples);
        return;
    }

    const float dampCoefficient = 1.0f - damp;

    for (int s = 0; s < numSamples; ++s)
    {
        const float xL = left[s];
        const float xR = right[s];
        const float tapLeft = lineLeft.readInterpolated (delayLeft);
        const float tapRight = lineRight.readInterpolated (delayRight);

        // One-pole low-pass: damp 0 gives coefficient 1, so the state equals the tap; damp 1 holds
        // the state where it is.
        dampStateLeft += (tapLeft - dampStateLeft) * dampCoefficient;
        dampStateRight += (tapRight - dampStateRight) * dampCoefficient;
        bb::flushTiny (dampStateLeft, 1.0e-20f);
        bb::flushTiny (dampStateRight, 1.0e-20f);

        // With ping-pong on, each line is fed from the other channel's damped tap.
        lineLeft.push (xL + feedback * (pingPong ? dampStateRight : dampStateLeft));
        lineRight.push (xR + feedback * (pingPong ? dampStateLeft : dampStateRight));

        left[s] = (1.0f - mix) * xL + mix * tapLeft;
        right[s] = (1.0f - mix) * xR + mix * tapRight;
    }
}
