#pragma once

#include "DelayLine.h"
#include "EffectMath.h"

/** A stereo delay with damped feedback, ping-pong and spread. Lines hold two seconds and are
    sized only by prepare(). A silent input with a fully decayed state puts it to sleep. */
class StereoDelay
{
public:
    StereoDelay();

    /** Sizes both lines to two seconds at the rate and clears them. Not for the audio thread. */
    void prepare (double newSampleRate);

    /** Zeroes both lines, the position, the damping states and the silence detector. */
    void reset() noexcept;

    /** Per-block setup: time in seconds, the others 0 … 1 (feedback 0 … 0.9). */
    void setParameters (double timeSeconds, float spread, float feedback, float mix, float damp, bool pingPong) noexcept;

    /** Runs in place on both channels. */
    void process (float* left, float* right, int numSamples) noexcept;

    /** Tests compare runs with and without the silence detection. */
    void setSilenceDetectionEnabled (bool shouldDetect) noexcept { silenceGate.enabled = shouldDetect; }

    int getLength() const noexcept { return lineLeft.length; }
    double getDelayLeft() const noexcept { return delayLeft; }
    double getDelayRight() const noexcept { return delayRight; }
    bool isSleeping() const noexcept { return silenceGate.sleeping; }

private:
    bool isStateZero() const noexcept;
    void advance (int numSamples) noexcept;

    double sampleRate = 44100.0;
    DelayLine lineLeft, lineRight;   // written in step, so their positions stay equal
    double delayLeft = 1.0, delayRight = 1.0;
    float feedback = 0.0f;
    float mix = 0.0f;
    float damp = 0.0f;
    bool pingPong = false;
    float dampStateLeft = 0.0f, dampStateRight = 0.0f;
    bb::SilenceGate silenceGate;
};
