#pragma once

// A small host for voice tests: the real parameter layout on a minimal processor, a voice
// parameter block bound to its raw values, three harmonic tables and a synthesiser (JUCE's, which
// renders its voices one after another, or the plug-in's, which renders them side by side).

#include "core/ParameterLayout.h"
#include "LayoutProcessor.h"
#include "core/VoiceParameterBlock.h"
#include "core/dsp/FMSynthesiser.h"
#include "core/dsp/FMVoice.h"
#include "core/dsp/HarmonicTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <utility>
#include <vector>

namespace voicetest
{
/** The layout, the block, the tables and a synthesiser with `numVoices` FM voices. */
template <typename Synthesiser = juce::Synthesiser>
struct BasicVoiceRig
{
    explicit BasicVoiceRig (int numVoices = 1, double rate = 44100.0)
    {
        bindVoiceParameterBlock (block, processor.state);
        block.mod1Table = &tables[0];
        block.mod2Table = &tables[1];
        block.carTable = &tables[2];

        for (int i = 0; i < numVoices; ++i)
            voices.push_back (static_cast<bb::FMVoice*> (synth.addVoice (new bb::FMVoice (block))));

        synth.addSound (new bb::FMSound());
        synth.setNoteStealingEnabled (true);
        prepare (rate);
    }

    void prepare (double rate)
    {
        sampleRate = rate;
        synth.setCurrentPlaybackSampleRate (rate);

        for (auto* voice : voices)
            voice->prepare (rate);
    }

    /** Sets a parameter by its plain (denormalised) value, as a host would. */
    void set (const char* id, float plainValue)
    {
        auto* parameter = processor.state.getParameter (id);
        jassert (parameter != nullptr);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
    }

    void set (std::initializer_list<std::pair<const char*, float>> values)
    {
        for (const auto& [id, value] : values)
            set (id, value);
    }

    float get (const char* id)
    {
        return processor.state.getRawParameterValue (id)->load();
    }

    void setMod (int destination, float sum)
    {
        block.mod[(size_t) (destination - 1)].store (sum);
    }

    /** A clean sine carrier: both modulators silent, no filter, drive 1, volume 1. */
    void plainCarrier()
    {
        set ({ { "FM_ALGO", 5.0f }, { "MOD1_LEVEL", 0.0f }, { "MOD2_LEVEL", 0.0f }, { "FILT_ON", 0.0f },
               { "VOLUME", 1.0f }, { "MONO", 0.0f }, { "ENV3_A", 0.0f }, { "ENV3_D", 0.0f }, { "ENV3_S", 1.0f } });
    }

    /** Queues a pitch-wheel message for the start of the next render. */
    void pitchWheel (int position)  { pendingMidi.addEvent (juce::MidiMessage::pitchWheel (1, position), 0); }

    void noteOn (int note, float velocity = 1.0f)   { synth.noteOn (1, note, velocity); }
    void noteOff (int note, bool tailOff = true)   { synth.noteOff (1, note, 1.0f, tailOff); }

    /** Renders `numSamples` samples in blocks of `blockSize`; returns the stereo output. */
    juce::AudioBuffer<float> render (int numSamples, int blockSize = 256)
    {
        juce::AudioBuffer<float> out (2, numSamples);
        out.clear();

        for (int start = 0; start < numSamples; start += blockSize)
        {
            const int n = std::min (blockSize, numSamples - start);
            juce::AudioBuffer<float> block2 (2, n);
            block2.clear();
            synth.renderNextBlock (block2, pendingMidi, 0, n);
            pendingMidi.clear();

            for (int ch = 0; ch < 2; ++ch)
                out.copyFrom (ch, start, block2, ch, 0, n);
        }

        return out;
    }

    int activeVoices() const
    {
        int count = 0;

        for (auto* voice : voices)
            count += voice->isVoiceActive() ? 1 : 0;

        return count;
    }

    LayoutProcessor processor;
    VoiceParameterBlock block;
    HarmonicTable tables[3];
    Synthesiser synth;
    std::vector<bb::FMVoice*> voices;
    juce::MidiBuffer pendingMidi;
    double sampleRate = 44100.0;
};

using VoiceRig = BasicVoiceRig<>;

//==============================================================================
/** Frequency from rising zero crossings (interpolated) of samples [from, to). */
inline double measureFrequency (const float* x, int from, int to, double sampleRate)
{
    double first = -1.0, last = -1.0;
    int crossings = 0;

    for (int i = from + 1; i < to; ++i)
    {
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            const double t = (double) (i - 1) + (double) (-x[i - 1]) / (double) (x[i] - x[i - 1]);

            if (crossings == 0)
                first = t;

            last = t;
            ++crossings;
        }
    }

    return crossings < 2 ? 0.0 : (double) (crossings - 1) * sampleRate / (last - first);
}

/** Peak magnitude of samples [from, to). */
inline float peakOf (const float* x, int from, int to)
{
    float peak = 0.0f;

    for (int i = from; i < to; ++i)
        peak = std::max (peak, std::abs (x[i]));

    return peak;
}

/** Root-mean-square of samples [from, to). */
inline double rmsOf (const float* x, int from, int to)
{
    double sum = 0.0;

    for (int i = from; i < to; ++i)
        sum += (double) x[i] * (double) x[i];

    return std::sqrt (sum / (double) std::max (to - from, 1));
}

} // namespace voicetest
