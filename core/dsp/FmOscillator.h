#pragma once

#include <cstdint>

namespace bb
{

/** One operator oscillator of an FM voice: seven waveforms with polynomial step
    correction, phase modulation in radians, hard-sync bookkeeping and, for the
    carriers, a slow random pitch drift.
*/
class FmOscillator
{
public:
    enum Wave
    {
        sine = 0,
        saw,
        square,
        triangle,
        pulse,
        custom,
        noise
    };

    FmOscillator();

    /** Sets the sample rate and brings the phase, wrap flag and triangle state back to 0. */
    void prepare (double newSampleRate) noexcept;

    /** Phase, wrap flag and triangle state back to 0 (a note start). */
    void resetPhase() noexcept;

    void setFrequency (double hz) noexcept
    {
        frequency = hz;
        increment = hz * inverseSampleRate;
    }

    /** Returns one sample with the given phase modulation (radians) and advances. */
    float next (double phaseModulation) noexcept;

    /** The waveform function at x (0 <= x < 1) for the current increment. */
    float sample (int waveToUse, double x) noexcept;

    /** Two-sided polynomial step correction around a discontinuity at t = 0. */
    static double blep (double t, double dt) noexcept;

    double sampleRate = 44100.0;
    double frequency = 440.0;
    double increment = 0.01;
    double phase = 0.0;
    int wave = sine;

    /** Samples of the operator's custom wavetable (4097 values), or nullptr for a sine. */
    const float* table = nullptr;

    bool wrapped = false;
    float wrapFraction = 0.0f;
    double triangleState = 0.0;
    uint32_t noiseState = 0;

    float drift = 0.0f;
    double driftPhase = 0.0;
    double driftRate = 0.5;
    uint32_t driftState = 0;

private:
    const float* sineTable;
    double inverseSampleRate = 1.0 / 44100.0;
    double driftWalkScale = 1.0 / 44100.0;   // (44100 / sample rate) / sample rate
};

} // namespace bb
