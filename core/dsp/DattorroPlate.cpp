#include "DattorroPlate.h"

#include "EffectMath.h"

#include <algorithm>
#include <cmath>

void DelayLine::setLength (int newLength)
{
    length = std::max (newLength, 1);
    samples.assign ((size_t) length, 0.0f);
    position = 0;
}

void DelayLine::clear() noexcept
{
    std::fill (samples.begin(), samples.end(), 0.0f);
    position = 0;
}

void DelayLine::skip (int numSamples) noexcept
{
    position = (int) (((long long) position + numSamples) % length);
}

namespace
{
    constexpr double referenceRate = 29761.0;

    constexpr int diffuserLengths[8] { 142, 107, 379, 277,     // left
                                       149, 113, 389, 283 };   // right

    // In the order of DattorroPlate::TankLine.
    constexpr int tankLengths[8] { 672, 1800, 908, 2656, 4453, 3720, 4217, 3163 };

    struct Tap { int line; int distance; float sign; };

    constexpr Tap outputTaps[12]
    {
        { DattorroPlate::delayALeft,     266,  1.0f },
        { DattorroPlate::delayALeft,     2974, 1.0f },
        { DattorroPlate::allpass2Right,  1913, -1.0f },
        { DattorroPlate::delayBRight,    1996, 1.0f },
        { DattorroPlate::delayBLeft,     1990, -1.0f },
        { DattorroPlate::allpass2Left,   187,  -1.0f },

        { DattorroPlate::delayARight,    353,  1.0f },
        { DattorroPlate::delayARight,    3627, 1.0f },
        { DattorroPlate::allpass2Left,   1228, -1.0f },
        { DattorroPlate::delayBLeft,     2058, 1.0f },
        { DattorroPlate::delayBRight,    2641, -1.0f },
        { DattorroPlate::allpass2Right,  163,  -1.0f },
    };

    constexpr float diffuserGains[4] { 0.75f, 0.75f, 0.625f, 0.625f };
}

void DattorroPlate::prepare (double newSampleRate)
{
    sampleRate = bb::sanitiseSampleRate (newSampleRate);
    const double r = sampleRate / referenceRate;

    for (int i = 0; i < 8; ++i)
        diffusers[i].setLength ((int) (r * diffuserLengths[i]));

    for (int i = 0; i < 8; ++i)
        tank[i].setLength ((int) (r * tankLengths[i]));

    for (int i = 0; i < 12; ++i)
        taps[i] = std::min ((int) (r * outputTaps[i].distance), tank[outputTaps[i].line].length - 1);

    const int preDelayLength = 1 + (int) (0.2 * sampleRate);
    preDelayLeft.setLength (preDelayLength);
    preDelayRight.setLength (preDelayLength);

    lfoIncrement = 1.0 / sampleRate;
    lfoPhase = 0.0;
    silenceLimit = std::max ((int) sampleRate, 1);
    reset();
}

void DattorroPlate::reset() noexcept
{
    for (auto& line : diffusers)
        line.clear();

    for (auto& line : tank)
        line.clear();

    preDelayLeft.clear();
    preDelayRight.clear();
    crossLeft = crossRight = 0.0f;
    dampLeft = dampRight = 0.0f;
    silentSamples = 0;
    sleeping = false;
}

void DattorroPlate::setParameters (float size, float damp, float newMix, float newWidth, float preDelayMs) noexcept
{
    decay = std::min (bb::clampFinite (size, 0.0f, 1.0f) * 0.55f + 0.3f, 0.85f);
    damping = bb::clampFinite (damp, 0.0f, 1.0f) * 0.7f + 0.05f;
    diffusion1 = 0.75f;
    diffusion2 = 0.625f;
    mix = bb::clampFinite (newMix, 0.0f, 1.0f);
    width = bb::clampFinite (newWidth, 0.0f, 1.0f);
    const float ms = bb::clampFinite (preDelayMs, 0.0f, 200.0f);
    preDelaySamples = std::min ((int) (ms * 0.001 * sampleRate), preDelayLeft.length - 1);
}

void DattorroPlate::skip (int numSamples) noexcept
{
    for (auto& line : diffusers)
        line.skip (numSamples);

    for (auto& line : tank)
        line.skip (numSamples);

    preDelayLeft.skip (numSamples);
    preDelayRight.skip (numSamples);

    lfoPhase += (double) numSamples * lfoIncrement;
    lfoPhase -= std::floor (lfoPhase);
}

bool DattorroPlate::isStateZero() const noexcept
{
    if (crossLeft != 0.0f || crossRight != 0.0f || dampLeft != 0.0f || dampRight != 0.0f)
        return false;

    auto lineIsZero = [] (const DelayLine& line) { return bb::isAllZero (line.samples.data(), line.length); };

    return std::all_of (std::begin (diffusers), std::end (diffusers), lineIsZero)
        && std::all_of (std::begin (tank), std::end (tank), lineIsZero)
        && lineIsZero (preDelayLeft) && lineIsZero (preDelayRight);
}

void DattorroPlate::process (float* left, float* right, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    if (silenceDetection && bb::isExactlySilent (left, right, numSamples))
    {
        if (sleeping)
        {
            skip (numSamples);
            return;
        }

        silentSamples += numSamples;

        if (silentSamples >= silenceLimit)
        {
            silentSamples = 0;

            if (isStateZero())
            {
                sleeping = true;
                skip (numSamples);
                return;
            }
        }
    }
    else
    {
        silentSamples = 0;
        sleeping = false;
    }

    constexpr double twoPi = 6.283185307179586;
    DelayLine* const leftDiffusers = diffusers;
    DelayLine* const rightDiffusers = diffusers + 4;
    const float gains[4] { diffusion1, diffusion1, diffusion2, diffusion2 };

    for (int s = 0; s < numSamples; ++s)
    {
        const float xL = left[s];
        const float xR = right[s];

        // The pre-delay lines are always written, so raising the pre-delay never replays old audio.
        float a = xL, b = xR;

        if (preDelaySamples > 0)
        {
            a = preDelayLeft.readBack (preDelaySamples);
            b = preDelayRight.readBack (preDelaySamples);
        }

        preDelayLeft.push (xL);
        preDelayRight.push (xR);

        for (int i = 0; i < 4; ++i)
        {
            a = leftDiffusers[i].allpass (a, gains[i], leftDiffusers[i].length);
            b = rightDiffusers[i].allpass (b, gains[i], rightDiffusers[i].length);
        }

        lfoPhase += lfoIncrement;

        if (lfoPhase >= 1.0)
            lfoPhase -= 1.0;

        const int o = (int) (-16.0 * std::sin (twoPi * lfoPhase));

        bb::flushTiny (crossLeft, 1.0e-20f);
        bb::flushTiny (crossRight, 1.0e-20f);
        bb::flushTiny (dampLeft, 1.0e-20f);
        bb::flushTiny (dampRight, 1.0e-20f);

        // Left half of the tank.
        {
            auto& ap1 = tank[allpass1Left];
            const int delay = std::clamp (ap1.length - o, 1, ap1.length);
            const float t = ap1.allpass (a + decay * crossRight, -0.75f, delay);

            auto& lineA = tank[delayALeft];
            const float q = lineA.readBack (lineA.length);
            lineA.push (t);
            dampLeft += (q - dampLeft) * damping;

            auto& ap2 = tank[allpass2Left];
            const float u = ap2.allpass (dampLeft, 0.625f, ap2.length);

            auto& lineB = tank[delayBLeft];
            crossLeft = lineB.readBack (lineB.length);
            lineB.push (u);
        }

        // Right half, fed by the left half's new output.
        {
            auto& ap1 = tank[allpass1Right];
            const int delay = std::clamp (ap1.length + o, 1, ap1.length);
            const float t = ap1.allpass (b + decay * crossLeft, -0.75f, delay);

            auto& lineA = tank[delayARight];
            const float q = lineA.readBack (lineA.length);
            lineA.push (t);
            dampRight += (q - dampRight) * damping;

            auto& ap2 = tank[allpass2Right];
            const float u = ap2.allpass (dampRight, 0.625f, ap2.length);

            auto& lineB = tank[delayBRight];
            crossRight = lineB.readBack (lineB.length);
            lineB.push (u);
        }

        float yL = 0.0f, yR = 0.0f;

        for (int i = 0; i < 6; ++i)
            yL += outputTaps[i].sign * tank[outputTaps[i].line].readBack (taps[i]);

        for (int i = 6; i < 12; ++i)
            yR += outputTaps[i].sign * tank[outputTaps[i].line].readBack (taps[i]);

        yL *= 0.3f;
        yR *= 0.3f;

        const float m = (yL + yR) * 0.5f;
        const float wetL = (yL - m) * width + m;
        const float wetR = (yR - m) * width + m;

        left[s] = (1.0f - mix) * xL + mix * wetL;
        right[s] = (1.0f - mix) * xR + mix * wetR;
    }
}
