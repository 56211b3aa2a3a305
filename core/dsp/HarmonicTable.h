#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include "TableHandOver.h"

#include <atomic>

/** A single-cycle wavetable drawn as 32 harmonic amplitudes.

    Threads: render() runs on the message thread, or on a host's thread that holds the message
    manager lock (a state restore), never on two threads at once. It renders into a buffer that
    the audio thread does not hold and hands it over through a TableHandOver (three buffers),
    so a table taken by the audio thread stays whole however often the amplitudes change
    meanwhile. Each voice takes the newest table at the start of each render
    (takeTableForAudio) and reads only that one until its next render.
    `partials` and `dirty` are also written by the parameter listener on whichever thread
    changes a harmonic parameter (the audio thread during automation), hence atomic. */
class HarmonicTable
{
public:
    static constexpr int numPartials = 32;
    static constexpr int tableSize = 4096;   // plus one guard sample repeating sample 0

    HarmonicTable();

    /** Sums the partials (in double), peak-normalises to +-1 unless all are (almost)
        zero, renders into a buffer the audio thread does not hold and publishes it. Clears
        `dirty`. */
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

    /** The table rendered last (tableSize + 1 samples), for the threads that render. */
    const float* getNewestTable() const noexcept { return buffers[handOver.newestIndex()]; }

    /** Audio thread: takes the table published last and returns it (tableSize + 1 samples).
        It stays unchanged until the audio thread's next call. */
    const float* takeTableForAudio() noexcept { return buffers[handOver.takeNewest()]; }

    //==============================================================================
    std::atomic<float> partials[numPartials];
    std::atomic<bool> dirty { false };

private:
    float buffers[3][tableSize + 1] {};
    bb::TableHandOver handOver;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HarmonicTable)
};

/** Reads one harmonics property of a state tree into the table and renders it; a missing
    property gives the pure sine. */
void parseHarmonics (const juce::ValueTree& state, const juce::Identifier& property, HarmonicTable& table);
