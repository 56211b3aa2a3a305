#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>

struct ScopeRingBuffer;

/**
    The visualiser's view of the instance's output: a smoothed magnitude spectrum and a smoothed
    waveform grid, both over the newest 512 samples of the two scope buffers.

    - Waveform grid: 64 rows of 8 values in 0 ... 1, one per sample (0.5 is silence), each moving
      toward the new value by 1 - 0.7^1.5 per frame.
    - Spectrum: a periodic Hann window over the mean of both channels, a 512-point magnitude FFT
      (the upper half mirrors the lower), -100 ... -30 dB mapped to 0 ... 1 and smoothed with
      0.8^1.5 of the previous frame kept.

    One object belongs to one render thread; nothing here takes a lock or allocates after
    construction.
*/
class FlubberAnalysis
{
public:
    static constexpr int windowSize = 512;
    using Values = std::array<float, windowSize>;

    FlubberAnalysis();

    /** Forgets the smoothing memory: spectrum 0, waveform 0.5 (a new context starts from here). */
    void reset() noexcept;

    /** Analyses the newest samples of both channels; each points at windowSize samples, oldest
        first. */
    void analyse (const float* left, const float* right) noexcept;

    /** Copies the newest samples of both scope buffers (while the audio thread may be writing
        them; a copy may mix two blocks) and analyses them. */
    void analyse (const ScopeRingBuffer& left, const ScopeRingBuffer& right) noexcept;

    /** The smoothed spectrum, 0 ... 1 per bin. */
    const Values& spectrum() const noexcept     { return spectrumState; }

    /** The smoothed waveform, 64 rows of 8 samples in time order, 0 ... 1. */
    const Values& waveGrid() const noexcept     { return waveState; }

private:
    juce::dsp::FFT fft { 9 };
    std::array<float, 2 * windowSize> fftBuffer {};
    Values spectrumState {}, waveState {};
    Values leftCopy {}, rightCopy {};

    JUCE_DECLARE_NON_COPYABLE (FlubberAnalysis)
};
