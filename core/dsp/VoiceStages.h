#pragma once

#include "FastSine.h"
#include "FastTanh.h"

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

    bool hasSameStateAs (const DcBlocker& other) const noexcept
    {
        return previousInput == other.previousInput && previousOutput == other.previousOutput
            && coefficient == other.coefficient;
    }

    /** Blocks a left and a right sample side by side: each channel gets exactly what
        process() would give it. */
    static inline void processPair (DcBlocker& left, DcBlocker& right, float& leftSample, float& rightSample) noexcept
    {
        const Double2 x { (double) leftSample, (double) rightSample };
        const Double2 coefficients { left.coefficient, right.coefficient };
        const Double2 inputs { left.previousInput, right.previousInput };
        const Double2 outputs { left.previousOutput, right.previousOutput };

        const Double2 zero {};
        Double2 y = x - inputs + coefficients * outputs;
        y = ((y < 1.0e-18) & (y > -1.0e-18)) ? zero : y;

        left.previousInput = x[0];
        right.previousInput = x[1];
        left.previousOutput = y[0];
        right.previousOutput = y[1];
        leftSample = (float) y[0];
        rightSample = (float) y[1];
    }

    inline float process (float input) noexcept
    {
        const double x = (double) input;
        double y = x - previousInput + coefficient * previousOutput;

        if (y < 1.0e-18 && y > -1.0e-18)
            y = 0.0;

        previousInput = x;
        previousOutput = y;
        return (float) y;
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

    bool hasSameStateAs (const FoldStage& other) const noexcept
    {
        return previousFold == other.previousFold && previousInput == other.previousInput
            && previousOutput == other.previousOutput && coefficient == other.coefficient;
    }

    /** Folds one sample. The sines come from a polynomial that is more exact than the
        process-wide table (the table argument is kept for callers that pass it). */
    inline float process (float x, float amountValue, const float* = nullptr) noexcept
    {
        if (amountValue < 0.001f)
            return x;

        return fold (x, amountValue, previousFold, previousInput, previousOutput, coefficient);
    }

    /** Folds a left and a right sample with the same amount, side by side in one vector:
        each channel gets exactly what process() would give it. */
    static inline void processPair (FoldStage& left, FoldStage& right, float& leftSample, float& rightSample,
                                    float amountValue) noexcept
    {
        if (amountValue < 0.001f)
            return;

        Float4 folds { left.previousFold, right.previousFold, 0.0f, 0.0f };
        Float4 inputs { left.previousInput, right.previousInput, 0.0f, 0.0f };
        Float4 outputs { left.previousOutput, right.previousOutput, 0.0f, 0.0f };
        const Float4 coefficients { left.coefficient, right.coefficient, 0.0f, 0.0f };

        const Float4 result = FoldStage::fold (Float4 { leftSample, rightSample, 0.0f, 0.0f }, amountValue,
                                               folds, inputs, outputs, coefficients);

        leftSample = result[0];
        rightSample = result[1];
        left.previousFold = folds[0];
        right.previousFold = folds[1];
        left.previousInput = inputs[0];
        right.previousInput = inputs[1];
        left.previousOutput = outputs[0];
        right.previousOutput = outputs[1];
    }

    float coefficient = 0.999287f;
    float amount = 0.0f;
    float previousFold = 0.0f;
    float previousInput = 0.0f;
    float previousOutput = 0.0f;

private:
    /** The fold of an amount of at least 0.001, for a float or for channels side by side. */
    template <typename T>
    static inline T fold (T x, float a, T& previousFoldValue, T& previousInputValue, T& previousOutputValue,
                          T blockerCoefficient) noexcept
    {
        const float a2 = a * a;

        // sin (pi / 2 * u) is a quarter of a cycle per unit of u. Only the previous fold value
        // and y itself feed back from sample to sample; the amount's terms are worked out aside.
        const T u = x * (1.0f + 15.0f * a2) + 0.35f * a2 * previousFoldValue + 0.15f * a;
        T y = sinCyclesFastOf (0.25f * u);

        // |y| <= 1, so 0.5 y lies within the range of the short reduction.
        if (a > 0.3f)
            y += (sinCyclesNearOf (0.5f * y) - y) * ((a - 0.3f) * 1.4285715f * 0.5f);

        if (a > 0.6f)
            y += (fastTanhOf (2.5f * y) - y) * ((a - 0.6f) * 2.5f);

        previousFoldValue = y;
        y -= 0.15f * a;

        const T zero {};
        T z = y - previousInputValue + blockerCoefficient * previousOutputValue;
        z = ((z < 1.0e-18f) & (z > -1.0e-18f)) ? zero : z;

        previousInputValue = y;
        previousOutputValue = z;

        return x + (z - x) * a;
    }
};

} // namespace bb
