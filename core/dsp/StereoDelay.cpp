#include "StereoDelay.h"

#include "EffectMath.h"

#include <algorithm>
#include <cmath>

void StereoDelay::prepare (double newSampleRate)
{
    sampleRate = bb::sanitiseSampleRate (newSampleRate);
    length = std::max ((int) (2.0 * sampleRate), 2);
    lineLeft.assign ((size_t) length, 0.0f);
    lineRight.assign ((size_t) length, 0.0f);
    silenceLimit = std::max ((int) sampleRate, 1);
    reset();
}

void StereoDelay::reset() noexcept
{
    std::fill (lineLeft.begin(), lineLeft.end(), 0.0f);
    std::fill (lineRight.begin(), lineRight.end(), 0.0f);
    writePosition = 0;
    dampStateLeft = dampStateRight = 0.0f;
    silentSamples = 0;
    sleeping = false;
}

void StereoDelay::setParameters (double timeSeconds, float spread, float newFeedback, float newMix, float newDamp, bool newPingPong) noexcept
{
    const double maxDelay = (double) (length - 1);
    const double seconds = std::isfinite (timeSeconds) ? timeSeconds : 0.0;
    delayLeft = bb::clampFinite (seconds * sampleRate, 1.0, maxDelay);
    delayRight = bb::clampFinite (delayLeft * (1.0 + 0.5 * (double) bb::clampFinite (spread, 0.0f, 1.0f)), 1.0, maxDelay);
    feedback = bb::clampFinite (newFeedback, 0.0f, 0.9f);
    mix = bb::clampFinite (newMix, 0.0f, 1.0f);
    damp = bb::clampFinite (newDamp, 0.0f, 1.0f);
    pingPong = newPingPong;
}

bool StereoDelay::isStateZero() const noexcept
{
    return dampStateLeft == 0.0f && dampStateRight == 0.0f
        && bb::isAllZero (lineLeft.data(), length)
        && bb::isAllZero (lineRight.data(), length);
}

void StereoDelay::advance (int numSamples) noexcept
{
    writePosition = (int) (((long long) writePosition + numSamples) % length);
}

void StereoDelay::process (float* left, float* right, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    if (silenceDetection && bb::isExactlySilent (left, right, numSamples))
    {
        if (sleeping)
        {
            advance (numSamples);
            return;
        }

        silentSamples += numSamples;

        if (silentSamples >= silenceLimit)
        {
            silentSamples = 0;

            if (isStateZero())
            {
                sleeping = true;
                advance (numSamples);
                return;
            }
        }
    }
    else
    {
        silentSamples = 0;
        sleeping = false;
    }

    const float dampCoefficient = 1.0f - damp;

    auto readTap = [this] (const std::vector<float>& line, double delay) noexcept
    {
        double p = (double) writePosition - delay;

        if (p < 0.0)
            p += (double) length;

        int i = (int) p;
        const auto f = (float) (p - (double) i);

        if (i >= length)
            i = length - 1;

        const int next = i + 1 < length ? i + 1 : 0;
        return (1.0f - f) * line[(size_t) i] + f * line[(size_t) next];
    };

    for (int s = 0; s < numSamples; ++s)
    {
        const float xL = left[s];
        const float xR = right[s];
        const float tapLeft = readTap (lineLeft, delayLeft);
        const float tapRight = readTap (lineRight, delayRight);

        dampStateLeft += (tapLeft - dampStateLeft) * dampCoefficient;
        dampStateRight += (tapRight - dampStateRight) * dampCoefficient;
        bb::flushTiny (dampStateLeft, 1.0e-20f);
        bb::flushTiny (dampStateRight, 1.0e-20f);

        if (pingPong)
        {
            lineLeft[(size_t) writePosition] = xL + feedback * dampStateRight;
            lineRight[(size_t) writePosition] = xR + feedback * dampStateLeft;
        }
        else
        {
            lineLeft[(size_t) writePosition] = xL + feedback * dampStateLeft;
            lineRight[(size_t) writePosition] = xR + feedback * dampStateRight;
        }

        left[s] = (1.0f - mix) * xL + mix * tapLeft;
        right[s] = (1.0f - mix) * xR + mix * tapRight;

        if (++writePosition >= length)
            writePosition = 0;
    }
}
