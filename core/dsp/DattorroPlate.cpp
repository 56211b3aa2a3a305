#include "DattorroPlate.h"

#include "EffectMath.h"

#include <algorithm>
#include <cmath>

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
    modulationHold = 0;
    silenceGate.prepare (sampleRate);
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
    silenceGate.reset();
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
    modulationHold = 0;
}

void DattorroPlate::updateModulation() noexcept
{
    constexpr double twoPi = 6.283185307179586;
    const double m = -16.0 * std::sin (twoPi * lfoPhase);
    modulationSamples = (int) m;

    // The modulation changes at whole numbers only, and moves by at most 16 × 2π × the phase
    // increment a sample, so it keeps its value while it cannot have reached the nearest whole
    // number. The margin covers the rounding of the sine and of the phase sums many times over.
    const double distance = std::min (m - std::floor (m), std::ceil (m) - m) - 1.0e-9;
    const double samples = distance / (16.0 * twoPi * 1.0001 * lfoIncrement);
    modulationHold = samples >= 1.0 ? (int) std::min (samples, 1.0e6) : 0;
}

namespace
{
    /** An allpass step on a line that is read where it is written (a delay of its whole length). */
    inline float allpassAt (float* sample, float x, float g) noexcept
    {
        const float d = *sample;
        const float v = x + g * d;
        *sample = v;
        return d - g * v;
    }

    /** A line read or written at index, which moves on by one a sample: a pointer to it, and
        numSamples held to the samples before it reaches the end of the line. */
    inline float* pointerAt (DelayLine& line, int index, int& numSamples) noexcept
    {
        numSamples = std::min (numSamples, line.length - index);
        return line.samples.data() + index;
    }

    /** The index `distance` samples (0 … length) before index. */
    inline int indexBack (const DelayLine& line, int index, int distance) noexcept
    {
        const int back = index - distance;
        return back < 0 ? back + line.length : back;
    }
}

float DattorroPlate::runTankHalf (const TankHalf& half, float input, int modulation, float& dampState,
                                  float* const* lines, int s) noexcept
{
    // The modulated allpass reads up to 16 samples nearer than its length.
    auto& ap1 = tank[half.allpass1];
    const int delay = std::clamp (ap1.length + modulation, 1, ap1.length);
    const int written = ap1.position + s;
    const float d = ap1.samples[(size_t) indexBack (ap1, written, delay)];
    const float v = input + -0.75f * d;
    ap1.samples[(size_t) written] = v;
    const float t = d - -0.75f * v;

    float* const lineA = lines[half.delayA] + s;
    const float q = *lineA;
    *lineA = t;
    dampState += (q - dampState) * damping;

    const float u = allpassAt (lines[half.allpass2] + s, dampState, 0.625f);

    float* const lineB = lines[half.delayB] + s;
    const float cross = *lineB;
    *lineB = u;
    return cross;
}

bool DattorroPlate::isStateZero() const noexcept
{
    if (crossLeft != 0.0f || crossRight != 0.0f || dampLeft != 0.0f || dampRight != 0.0f)
        return false;

    auto lineIsZero = [] (const DelayLine& line) { return line.isAllZero(); };

    return std::all_of (std::begin (diffusers), std::end (diffusers), lineIsZero)
        && std::all_of (std::begin (tank), std::end (tank), lineIsZero)
        && lineIsZero (preDelayLeft) && lineIsZero (preDelayRight);
}

void DattorroPlate::process (float* left, float* right, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    if (silenceGate.skipsBlock (left, right, numSamples, [this] { return isStateZero(); }))
    {
        skip (numSamples);
        return;
    }

    for (int done = 0; done < numSamples;)
        done += processUntilALineEnds (left + done, right + done, numSamples - done);
}

// Every line is read and written at places that move on by one a sample, so until the first of
// them reaches the end of its line they are plain pointers (the modulated allpasses' reads aside).
int DattorroPlate::processUntilALineEnds (float* left, float* right, int numSamples) noexcept
{
    int n = numSamples;

    // The pre-delay lines are always written, so raising the pre-delay never replays old audio.
    float* const preDelayInLeft = pointerAt (preDelayLeft, preDelayLeft.position, n);
    float* const preDelayInRight = pointerAt (preDelayRight, preDelayRight.position, n);
    const float* preDelayOutLeft = preDelayInLeft;
    const float* preDelayOutRight = preDelayInRight;

    if (preDelaySamples > 0)
    {
        preDelayOutLeft = pointerAt (preDelayLeft, indexBack (preDelayLeft, preDelayLeft.position, preDelaySamples), n);
        preDelayOutRight = pointerAt (preDelayRight, indexBack (preDelayRight, preDelayRight.position, preDelaySamples), n);
    }

    // Each diffuser and tank line is read where it is written, but the modulated allpasses.
    float* lines[8];
    float* diffuserAt[8];

    for (int i = 0; i < 8; ++i)
    {
        diffuserAt[i] = pointerAt (diffusers[i], diffusers[i].position, n);
        lines[i] = pointerAt (tank[i], tank[i].position, n);
    }

    // The output taps read after the sample's writes.
    const float* tapAt[12];

    for (int i = 0; i < 12; ++i)
    {
        auto& line = tank[outputTaps[i].line];
        const int next = line.position + 1 < line.length ? line.position + 1 : 0;
        tapAt[i] = pointerAt (line, indexBack (line, next, taps[i]), n);
    }

    const float gains[4] { diffusion1, diffusion1, diffusion2, diffusion2 };

    for (int s = 0; s < n; ++s)
    {
        const float xL = left[s];
        const float xR = right[s];
        float a = xL, b = xR;

        if (preDelaySamples > 0)
        {
            a = preDelayOutLeft[s];
            b = preDelayOutRight[s];
        }

        preDelayInLeft[s] = xL;
        preDelayInRight[s] = xR;

        for (int i = 0; i < 4; ++i)
        {
            a = allpassAt (diffuserAt[i] + s, a, gains[i]);
            b = allpassAt (diffuserAt[4 + i] + s, b, gains[i]);
        }

        lfoPhase += lfoIncrement;

        if (lfoPhase >= 1.0)
            lfoPhase -= 1.0;

        if (--modulationHold < 0)
            updateModulation();

        const int o = modulationSamples;

        bb::flushTiny (crossLeft, 1.0e-20f);
        bb::flushTiny (crossRight, 1.0e-20f);
        bb::flushTiny (dampLeft, 1.0e-20f);
        bb::flushTiny (dampRight, 1.0e-20f);

        // The left half first; the right half takes the left half's new output.
        crossLeft = runTankHalf (leftHalf, a + decay * crossRight, -o, dampLeft, lines, s);
        crossRight = runTankHalf (rightHalf, b + decay * crossLeft, o, dampRight, lines, s);

        float yL = 0.0f, yR = 0.0f;

        for (int i = 0; i < 6; ++i)
            yL += outputTaps[i].sign * tapAt[i][s];

        for (int i = 6; i < 12; ++i)
            yR += outputTaps[i].sign * tapAt[i][s];

        yL *= 0.3f;
        yR *= 0.3f;

        const float m = (yL + yR) * 0.5f;
        const float wetL = (yL - m) * width + m;
        const float wetR = (yR - m) * width + m;

        left[s] = (1.0f - mix) * xL + mix * wetL;
        right[s] = (1.0f - mix) * xR + mix * wetR;
    }

    // No position went past the end of its line.
    const auto advance = [n] (DelayLine& line) { line.position = line.position + n < line.length ? line.position + n : 0; };
    advance (preDelayLeft);
    advance (preDelayRight);
    std::for_each (std::begin (diffusers), std::end (diffusers), advance);
    std::for_each (std::begin (tank), std::end (tank), advance);
    return n;
}
