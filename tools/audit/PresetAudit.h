#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <array>
#include <vector>

class TessorixProcessor;

/**
    The factory-preset audit: plays the current sound of a processor through the whole engine
    (notes 36, 60 and 84, each held and then released, each after a reset) and measures what a
    listener would notice: broken samples, silence, clipping, loudness, whether the sound decays or
    sustains, and where its spectrum centres. The audit tool, the preset tests and the levelling
    of the factory set share it.
*/
namespace bb::audit
{
    /** How a sound is played. */
    struct RenderSettings
    {
        double sampleRate = 48000.0;
        int blockSize = 256;
        double holdSeconds = 1.5;
        double releaseSeconds = 0.8;
        float velocity = 100.0f / 127.0f;
    };

    /** The notes every preset is played at. */
    inline constexpr std::array<int, 3> auditNotes { 36, 60, 84 };

    /** Measurements of one played note. Levels are in dB relative to full scale. */
    struct NoteMetrics
    {
        int note = 0;
        bool finite = true;
        float peak = 0.0f;              ///< largest magnitude of any sample
        float loudnessDb = -200.0f;     ///< loudest 100 ms window (RMS of both channels)
        float endOfHoldDb = -200.0f;    ///< the 300 ms just before the note-off
        float centroidHz = 0.0f;        ///< spectral centroid of the held sound
    };

    struct PresetMetrics
    {
        juce::String name, category;
        std::array<NoteMetrics, auditNotes.size()> notes;

        /** The note-60 measurements, the ones the loudness windows and levelling use. */
        const NoteMetrics& middle() const { return notes[1]; }
    };

    /** Loudness window and character of one category. */
    struct CategoryCriteria
    {
        const char* category;
        float targetDb;     ///< level the factory set is levelled to (note 60)
        float toleranceDb;  ///< allowed distance from the target
        bool decays;        ///< the end of a 1.5 s hold is far below the loudest part
        bool sustains;      ///< the end of the hold is near the loudest part
        bool centresLow;    ///< the spectrum centres low at notes 36 and 60
    };

    /** The criteria of a category; a neutral entry for unknown categories. */
    const CategoryCriteria& criteriaFor (const juce::String& category);

    /** Plays one note of the processor's current sound (after a reset) and measures it. The
        rendered stereo audio is appended to `audio` when given.
    */
    NoteMetrics renderNote (TessorixProcessor& processor, int note, const RenderSettings& settings,
                            juce::AudioBuffer<float>* audio = nullptr);

    /** Prepares the processor and plays all audit notes of its current sound. */
    PresetMetrics measureCurrentSound (TessorixProcessor& processor, const juce::String& name,
                                       const juce::String& category,
                                       const RenderSettings& settings = {},
                                       juce::AudioBuffer<float>* audio = nullptr);

    /** What is wrong with a preset's measurements; empty when it passes. */
    juce::StringArray findProblems (const PresetMetrics& metrics);

    /** One line of measurements for reports. */
    juce::String describe (const PresetMetrics& metrics);
}
