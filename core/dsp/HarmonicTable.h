#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <atomic>

/** A single-cycle wavetable drawn as 32 harmonic amplitudes.

    Threads: render() runs on the message thread only; it writes the buffer that is not
    active and then publishes it with a release store of `active`. The voices read the
    published buffer through getActiveTable() (acquire) without a lock.
    `partials` and `dirty` are also written by the parameter listener on whichever thread
    changes a harmonic parameter (the audio thread during automation), hence atomic. */
class HarmonicTable
{
public:
    static constexpr int numPartials = 32;
    static constexpr int tableSize = 4096;   // plus one guard sample repeating sample 0

    HarmonicTable();

    /** Sums the partials (in double), peak-normalises to +-1 unless all are (almost)
        zero, writes the inactive buffer and publishes it. Clears `dirty`. */
    void render();

    /** Sets the amplitudes to the spectrum of an operator wave choice and renders
        (1 Saw, 2 Square, 3 Tri, 4 Pulse, anything else a pure sine).

        The triangle's odd partials are stored by magnitude, 1/n². Amplitudes are never negative
        (the hidden parameters, the state text and render() all hold 0 and up), so the table
        sounds what the harmonic editor draws and what a saved preset reloads. */
    void loadWaveShape (int waveChoice);

    /** Reads the harmonics text form (32 comma-separated values, clamped to 0..16,
        missing or unreadable values 0) and renders. */
    void setPartialsFromText (const juce::String& text);

    /** The harmonics text form: 32 values with four decimals, joined by ",". */
    juce::String toText() const;

    /** Sets all amplitudes to a pure sine (1, 0, 0, ...) without rendering. */
    void setPureSine() noexcept;

    /** The published buffer: tableSize + 1 samples. */
    const float* getActiveTable() const noexcept { return active.load (std::memory_order_acquire); }

    //==============================================================================
    std::atomic<float> partials[numPartials];
    float buffers[2][tableSize + 1] {};
    std::atomic<float*> active { buffers[0] };
    std::atomic<bool> dirty { false };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HarmonicTable)
};

/** Reads one harmonics property of a state tree into the table and renders it; a missing
    property gives the pure sine. */
void parseHarmonics (const juce::ValueTree& state, const juce::Identifier& property, HarmonicTable& table);
