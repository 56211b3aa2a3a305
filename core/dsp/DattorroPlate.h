#pragma once

#include "DelayLine.h"
#include "EffectMath.h"

/** A plate reverb with the figure-eight tank topology: pre-delay, four input diffusers per side,
    two modulated tank halves and six output taps per side. Lines are sized only by prepare(). */
class DattorroPlate
{
public:
    /** Sizes every line for the rate and clears the state. Not for the audio thread. */
    void prepare (double newSampleRate);

    /** Zeroes every line and position, the damping and cross states and the silence detector. */
    void reset() noexcept;

    /** Per-block setup: each 0 … 1, the pre-delay in milliseconds (0 … 200). */
    void setParameters (float size, float damp, float mix, float width, float preDelayMs) noexcept;

    /** Runs in place on both channels. */
    void process (float* left, float* right, int numSamples) noexcept;

    /** Advances every line and the modulation by n samples without computing. */
    void skip (int numSamples) noexcept;

    void setSilenceDetectionEnabled (bool shouldDetect) noexcept { silenceGate.enabled = shouldDetect; }

    // Read by tests.
    int getLineLength (int tankIndex) const noexcept { return tank[tankIndex].length; }
    int getDiffuserLength (int side, int index) const noexcept { return diffusers[side * 4 + index].length; }
    int getPreDelaySamples() const noexcept { return preDelaySamples; }
    int getPreDelayLength() const noexcept { return preDelayLeft.length; }
    float getDecay() const noexcept { return decay; }
    bool isSleeping() const noexcept { return silenceGate.sleeping; }

    enum TankLine { allpass1Left, allpass2Left, allpass1Right, allpass2Right,
                    delayALeft, delayBLeft, delayARight, delayBRight };

private:
    struct TankHalf { TankLine allpass1, delayA, allpass2, delayB; };
    static constexpr TankHalf leftHalf { allpass1Left, delayALeft, allpass2Left, delayBLeft };
    static constexpr TankHalf rightHalf { allpass1Right, delayARight, allpass2Right, delayBRight };

    /** Runs one half of the tank for sample s of processUntilALineEnds(): the modulated allpass
        (its delay moved by modulation samples), delay A, the damping, the second allpass and
        delay B, the tank's lines written at lines[line][s]. Returns what delay B hands to the
        other half. */
    float runTankHalf (const TankHalf& half, float input, int modulation, float& dampState,
                       float* const* lines, int s) noexcept;

    /** Runs up to numSamples, and stops where a line's read or write position reaches its end;
        returns the number of samples run. */
    int processUntilALineEnds (float* left, float* right, int numSamples) noexcept;

    /** The tank's modulation in whole samples from the phase, and for how many of the following
        samples it is sure to stay the same. */
    void updateModulation() noexcept;

    bool isStateZero() const noexcept;

    double sampleRate = 44100.0;
    DelayLine diffusers[8];
    DelayLine tank[8];
    float crossLeft = 0.0f, crossRight = 0.0f;
    float dampLeft = 0.0f, dampRight = 0.0f;
    double lfoPhase = 0.0;
    double lfoIncrement = 1.0 / 44100.0;
    int modulationSamples = 0;
    int modulationHold = 0;   // samples after the current one that keep the modulation
    float decay = 0.3f, damping = 0.05f, diffusion1 = 0.75f, diffusion2 = 0.625f, mix = 0.0f, width = 1.0f;
    int preDelaySamples = 0;
    DelayLine preDelayLeft, preDelayRight;
    int taps[12] {};
    bb::SilenceGate silenceGate;
};
