/*
 * Turns the newest 512 samples of both channels into a smoothed waveform grid and spectrum. Each
 * pass sums the channels per sample, eases the grid toward the new value and fills the windowed
 * FFT input, then eases each bin's level toward its new value.
 */
#include "FlubberAnalysis.h"

#include "core/dsp/ScopeRingBuffer.h"

#include <cmath>

namespace
{
    // The smoothing of both curves was tuned at 30 frames per second and is applied at 20.
    const float waveformFollow = 1.0f - std::pow (0.7f, 1.5f);
    // Raising a per-frame factor to the power 30 / 20 = 1.5 keeps the same decay per second,
    // giving waveformFollow ≈ 0.414 and spectrumKeep ≈ 0.716.
    const float spectrumKeep = std::pow (0.8f, 1.5f);

    // The periodic Hann window of the spectrum.
    const auto hannWindow = []
    {
        std::array<float, FlubberAnalysis::windowSize> w {};

        // Dividing by N rather than N - 1 makes the window periodic: w[0] = 0 and w[256] = 1.
        for (int i = 0; i < FlubberAnalysis::windowSize; ++i)
            w[(size_t) i] = 0.5f * (1.0f - std::cos (juce::MathConstants<float>::twoPi * (float) i
                                                     / (float) FlubberAnalysis::windowSize));
        return w;
    }();
}

FlubberAnalysis::FlubberAnalysis()
{
    reset();
}

void FlubberAnalysis::reset() noexcept
{
    spectrumState.fill (0.0f);
    waveState.fill (0.5f);
}

void FlubberAnalysis::analyse (const ScopeRingBuffer& left, const ScopeRingBuffer& right) noexcept
{
    left.copyNewest (leftCopy.data(), windowSize);
    right.copyNewest (rightCopy.data(), windowSize);
    analyse (leftCopy.data(), rightCopy.data());
}

void FlubberAnalysis::analyse (const float* left, const float* right) noexcept
{
    for (size_t j = 0; j < (size_t) windowSize; ++j)
    {
        // A sample that is not a number would stay in both smoothing memories for good.
        const float sum = left[j] + right[j];
        const float x = std::isfinite (sum) ? sum : 0.0f;

        const float v = 0.25f * x + 0.5f;
        waveState[j] = waveformFollow * v + (1.0f - waveformFollow) * waveState[j];
        fftBuffer[j] = hannWindow[j] * 0.5f * x;
    }

    std::fill (fftBuffer.begin() + windowSize, fftBuffer.end(), 0.0f);
    fft.performFrequencyOnlyForwardTransform (fftBuffer.data());

    for (size_t i = 0; i < (size_t) windowSize; ++i)
    {
        const float magnitude = fftBuffer[i] / (float) windowSize;
        // Example: magnitude 0.001 is -60 dB, giving (-60 + 100) / 70 ≈ 0.571. The 1e-10 floor
        // keeps log10 away from zero and clamps to 0.
        const float level = juce::jlimit (0.0f, 1.0f, (20.0f * std::log10 (std::max (magnitude, 1.0e-10f)) + 100.0f) / 70.0f);
        spectrumState[i] = (1.0f - spectrumKeep) * level + spectrumKeep * spectrumState[i];
    }
}
