#pragma once

#include "FastSine.h"
#include "FastTanh.h"
#include "LaneMath.h"

#include <cmath>

namespace bb
{

/** One-pole DC blocker in double precision: y = x - x1 + c * y1, c = 1 - 10 pi / sample rate. */
struct DcBlocker
{
    void prepare (double sampleRate) noexcept
    {
        coefficient = 1.0 - 10.0 * 3.14159265358979323846 / sampleRate;
        reset();
    }

    void reset() noexcept
    {
        previousInput = 0.0;
        previousOutput = 0.0;
    }

    void clearIfNotFinite() noexcept
    {
        if (! (std::isfinite (previousInput) && std::isfinite (previousOutput)))
            reset();
    }

    /** One step of the blocker on double lanes (or a double): y = x - x1 + c y1, with outputs
        below 1e-18 in magnitude flushed to 0. process() is this step on one channel. */
    template <typename D>
    static BB_LANE_INLINE D step (D x, D c, D& previousX, D& previousY) noexcept
    {
        const D y = flushTiny (x - previousX + c * previousY);
        previousX = x;
        previousY = y;
        return y;
    }

    inline float process (float input) noexcept
    {
        return (float) step ((double) input, coefficient, previousInput, previousOutput);
    }

    double coefficient = 0.999287;
    double previousInput = 0.0;
    double previousOutput = 0.0;
};

/** The wave-folding stage ("HemoFold") of one channel, with its own float DC blocker.
    Below an amount of 0.001 the stage passes its input unchanged.
*/
struct FoldStage
{
    void prepare (double sampleRate) noexcept
    {
        coefficient = (float) (1.0 - 10.0 * 3.14159265358979323846 / sampleRate);
        reset();
    }

    void reset() noexcept
    {
        previousFold = 0.0f;
        previousInput = 0.0f;
        previousOutput = 0.0f;
    }

    void clearIfNotFinite() noexcept
    {
        if (! (std::isfinite (previousFold) && std::isfinite (previousInput) && std::isfinite (previousOutput)))
            reset();
    }

    /** Folds one sample. The sines come from a polynomial that is more exact than the
        process-wide table (the table argument is kept for callers that pass it). */
    inline float process (float x, float amountValue, const float* = nullptr) noexcept
    {
        if (amountValue < 0.001f)
            return x;

        return fold (x, amountValue, previousFold, previousInput, previousOutput, coefficient);
    }

    /** The fold of an amount of at least 0.001, on a float or on float lanes, each lane with its
        own amount `a`. process() is this on one channel. */
    template <typename T>
    static BB_LANE_INLINE T fold (T x, T a, T& previousFoldValue, T& previousInputValue, T& previousOutputValue,
                                  T blockerCoefficient) noexcept
    {
        const T a2 = a * a;

        // sin (pi / 2 * u) is a quarter of a cycle per unit of u. Only the previous fold value
        // and y itself feed back from sample to sample; the amount's terms are worked out aside.
        const T u = x * (1.0f + 15.0f * a2) + 0.35f * a2 * previousFoldValue + 0.15f * a;
        T y = sinCyclesFastOf (0.25f * u);

        // |y| <= 1, so 0.5 y lies within the range of the short reduction.
        y = select (a > 0.3f, y + (sinCyclesNearOf (0.5f * y) - y) * ((a - 0.3f) * 1.4285715f * 0.5f), y);
        y = select (a > 0.6f, y + (fastTanhOf (2.5f * y) - y) * ((a - 0.6f) * 2.5f), y);

        previousFoldValue = y;
        y -= 0.15f * a;

        T z = y - previousInputValue + blockerCoefficient * previousOutputValue;
        z = select ((z < 1.0e-18f) & (z > -1.0e-18f), T {}, z);

        previousInputValue = y;
        previousOutputValue = z;

        return x + (z - x) * a;
    }

    float coefficient = 0.999287f;
    float amount = 0.0f;
    float previousFold = 0.0f;
    float previousInput = 0.0f;
    float previousOutput = 0.0f;
};

} // namespace bb
