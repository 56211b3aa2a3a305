#pragma once

#include "SineTable.h"
#include "XorShift.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace bb
{

/** One operator oscillator of an FM voice: seven waveforms with polynomial step
    correction, phase modulation in radians, hard-sync bookkeeping and, for the
    carriers, a slow random pitch drift.

    next() is the oscillator's definition, one sample at a time; a voice renders its
    oscillators side by side with other voices' (VoiceLanes), with the same results.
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
    inline float next (double phaseModulation) noexcept
    {
        double x = phaseModulation * (1.0 / twoPi) + phase;

        if (drift > 0.0f)
            x += nextDriftOffset();

        // A runaway modulation must not reach the table index as NaN or infinity.
        if (! std::isfinite (x))
            x = phase;

        const float value = wave == sine ? sineAt (sineTable, x) : sample (wave, x - std::floor (x));
        advance();
        return value;
    }

    /** next (0.0): without modulation or drift the phase itself is the position in the cycle. */
    inline float nextUnmodulated() noexcept
    {
        if (drift > 0.0f)
            return next (0.0);

        const float value = valueAt (phase);
        advance();
        return value;
    }

    /** The table sine at any finite x in cycles: the same value as SineTable::lookup at
        x - floor (x), without taking the fraction first. Scaling by the table size is exact,
        so the table index is the whole part of 4096 x (its low 12 bits) and the interpolation
        fraction is the fraction of 4096 x, both exactly as from the reduced x. */
    static inline float sineAt (const float* table, double x) noexcept
    {
        const double scaled = x * (double) SineTable::size;

        if (! (scaled > -4.0e15 && scaled < 4.0e15))
            return SineTable::lookup (table, x - std::floor (x));

        const double lower = std::floor (scaled);
        const auto j = (int) ((int64_t) lower & (SineTable::size - 1));
        const auto f = (float) (scaled - lower);
        return table[j] + f * (table[j + 1] - table[j]);
    }

    /** The waveform function at x (0 <= x < 1) for the current increment. */
    float sample (int waveToUse, double x) noexcept;

    /** Two-sided polynomial step correction around a discontinuity at t = 0. */
    static double blep (double t, double dt) noexcept;

    /** Copies the phase, wrap and triangle states of another oscillator (a twin carrier). */
    void copyRunningStateFrom (const FmOscillator& other) noexcept
    {
        frequency = other.frequency;
        increment = other.increment;
        phase = other.phase;
        wrapped = other.wrapped;
        wrapFraction = other.wrapFraction;
        triangleState = other.triangleState;
    }

    /** True when this oscillator would run exactly like `other` given the same inputs. */
    bool runsLike (const FmOscillator& other) const noexcept
    {
        return phase == other.phase && triangleState == other.triangleState && wave == other.wave
            && table == other.table && wave != noise && drift <= 0.0f && other.drift <= 0.0f;
    }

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
    friend class VoiceLanes;

    static constexpr double twoPi = 6.283185307179586476925286766559;

    inline float valueAt (double x) noexcept
    {
        return wave == sine ? SineTable::lookup (sineTable, x) : sample (wave, x);
    }

    /** Steps the phase by one increment, noting a wrap for hard sync. */
    inline void advance() noexcept
    {
        const double p = phase + increment;

        if (p >= 0.0 && p < 1.0)
        {
            wrapped = false;
            phase = p;
        }
        else
        {
            wrapAround (p);
        }
    }

    /** The phase step that left 0 ... 1: the wrap flag, its fraction and the new phase. */
    void wrapAround (double p) noexcept;

    /** Advances the drift walk by one sample and returns its phase offset in cycles. */
    double nextDriftOffset() noexcept;

    const float* sineTable;
    double inverseSampleRate = 1.0 / 44100.0;
    double driftWalkScale = 1.0 / 44100.0;   // (44100 / sample rate) / sample rate
};

} // namespace bb
