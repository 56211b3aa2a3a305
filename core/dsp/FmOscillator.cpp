/*
 * Implements one FM operator's out-of-line work: seeding, sample-rate setup, the step-corrected
 * waveforms, phase wrapping and the carrier drift walk. next() calls sample() at a phase already
 * reduced to 0 ... 1, then advance(), which passes any step leaving 0 ... 1 to wrapAround().
 * sample() uses increment as blep()'s step width, so prepare() or setFrequency() must set it
 * first.
 */
#include "FmOscillator.h"

#include "SineTable.h"
#include "XorShift.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace bb
{

namespace
{
    // Every oscillator of every voice in the process starts from its own seeds.
    std::atomic<uint32_t> oscillatorSeedCounter { 0x12345678u };

    // Each call returns the counter and moves it on by a fixed step; the relaxed atomic add keeps
    // concurrent constructors from drawing the same value.
    uint32_t drawOscillatorSeed() noexcept
    {
        return oscillatorSeedCounter.fetch_add (0x9E3779B9u, std::memory_order_relaxed);
    }

    inline double fractionOf (double x) noexcept
    {
        return x - std::floor (x);
    }
}

FmOscillator::FmOscillator()
    : sineTable (SineTable::get())
{
    noiseState = drawOscillatorSeed();
    // The seed's low 16 bits spread the starting drift rate over 0.1 ... 0.9: 0 gives 0.1, 65535
    // gives 0.9.
    driftRate = 0.1 + 0.8 * (double) (drawOscillatorSeed() & 0xffffu) / 65535.0;
    driftState = drawOscillatorSeed();
}

void FmOscillator::prepare (double newSampleRate) noexcept
{
    // Zero, negative or NaN rates fall back to 44100, so the divisions below stay finite.
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    inverseSampleRate = 1.0 / sampleRate;
    driftWalkScale = (44100.0 / sampleRate) / sampleRate;
    increment = frequency / sampleRate;
    resetPhase();
}

void FmOscillator::resetPhase() noexcept
{
    phase = 0.0;
    wrapped = false;
    triangleState = 0.0;
}

double FmOscillator::blep (double t, double dt) noexcept
{
    if (dt < 1.0e-10)
        return 0.0;

    // Just after the step the correction rises from -1 at t = 0 to 0 at t = dt; with dt = 0.01 and
    // t = 0.005, u = 0.5 gives -0.25.
    if (t < dt)
    {
        const double u = t / dt;
        return 2.0 * u - u * u - 1.0;
    }

    if (t > 1.0 - dt)
    {
        const double u = (t - 1.0) / dt;
        return u * u + 2.0 * u + 1.0;
    }

    return 0.0;
}

float FmOscillator::sample (int waveToUse, double x) noexcept
{
    const double dt = increment;

    switch (waveToUse)
    {
        case sine:
            return SineTable::lookup (sineTable, x);

        case saw:
            return (float) (2.0 * x - 1.0 - blep (x, dt));

        case square:
            return (float) ((x < 0.5 ? 1.0 : -1.0) + blep (x, dt) - blep (fractionOf (x + 0.5), dt));

        case triangle:
        {
            const double squareValue = (x < 0.5 ? 1.0 : -1.0) + blep (x, dt) - blep (fractionOf (x + 0.5), dt);
            // Leaky integrator of the corrected square: each half cycle adds about 4 dt times 0.5
            // / dt = 2, so the output swings near -1 ... 1, and the 0.999 leak pulls any offset
            // back toward 0.
            triangleState = 4.0 * dt * squareValue + 0.999 * triangleState;
            return (float) triangleState;
        }

        case pulse:
            return (float) ((x < 0.25 ? 1.0 : -1.0) + blep (x, dt) - blep (fractionOf (x + 0.75), dt));

        case custom:
        {
            if (table == nullptr)
                return SineTable::lookup (sineTable, x);

            const double u = fractionOf (x) * 4096.0;
            const int whole = (int) u;
            // The mask keeps j below 4096 should the fraction round to 1; reading j + 1 needs the
            // table's 4097th sample.
            const int j = whole & 4095;
            return table[j] + (float) (u - (double) whole) * (table[j + 1] - table[j]);
        }

        case noise:
            return (float) ((double) xorshiftStep (noiseState) * (1.0 / 2147483648.0) - 1.0);

        default:
            return 0.0f;
    }
}

void FmOscillator::wrapAround (double p) noexcept
{
    wrapped = p >= 1.0;

    // The share of this step taken before the phase reached 1: phase 0.98 with increment 0.05
    // gives 0.4.
    if (wrapped)
        wrapFraction = (float) std::min ((1.0 - phase) / increment, 1.0);

    phase = p - std::floor (p);

    // Catches NaN, and a tiny negative p whose fraction rounds up to exactly 1.
    if (! (phase >= 0.0 && phase < 1.0))
        phase = 0.0;
}

double FmOscillator::nextDriftOffset() noexcept
{
    const double state = (double) xorshiftStep (driftState);
    driftRate += (state * (2.0 / 4294967295.0) - 1.0) * driftWalkScale;
    driftRate = std::clamp (driftRate, 0.05, 5.0);

    driftPhase += driftRate * inverseSampleRate;

    if (driftPhase >= 1.0)
        driftPhase -= 1.0;

    return (double) SineTable::lookup (sineTable, driftPhase) * (double) (drift * drift) * 0.04;
}

} // namespace bb
