#pragma once

// A small host for voice tests: the real parameter layout on a minimal processor, a voice
// parameter block bound to its raw values, three harmonic tables and a synthesiser.

#include "core/ParameterLayout.h"
#include "core/VoiceParameterBlock.h"
#include "core/dsp/FMVoice.h"
#include "core/dsp/HarmonicTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <utility>
#include <vector>

namespace voicetest
{

class RigProcessor final : public juce::AudioProcessor
{
public:
    RigProcessor()
        : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
          state (*this, nullptr, "TessorixState", buildParameterLayout())
    {
    }

    const juce::String getName() const override                              { return "VoiceRig"; }
    void prepareToPlay (double, int) override                                 {}
    void releaseResources() override                                          {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override                              { return 0.0; }
    bool acceptsMidi() const override                                         { return true; }
    bool producesMidi() const override                                        { return false; }
    juce::AudioProcessorEditor* createEditor() override                       { return nullptr; }
    bool hasEditor() const override                                           { return false; }
    int getNumPrograms() override                                             { return 1; }
    int getCurrentProgram() override                                          { return 0; }
    void setCurrentProgram (int) override                                     {}
    const juce::String getProgramName (int) override                          { return {}; }
    void changeProgramName (int, const juce::String&) override                {}
    void getStateInformation (juce::MemoryBlock&) override                    {}
    void setStateInformation (const void*, int) override                      {}

    juce::AudioProcessorValueTreeState state;
};

/** Binds every reference of a voice parameter block to the parameter of the same ID. */
inline void bindVoiceParameterBlock (VoiceParameterBlock& b, juce::AudioProcessorValueTreeState& state)
{
    const std::pair<VoiceParameterBlock::Ref VoiceParameterBlock::*, const char*> bindings[] = {
        { &VoiceParameterBlock::mod1On, "MOD1_ON" }, { &VoiceParameterBlock::mod1Wave, "MOD1_WAVE" },
        { &VoiceParameterBlock::mod1Kb, "MOD1_KB" }, { &VoiceParameterBlock::mod1Level, "MOD1_LEVEL" },
        { &VoiceParameterBlock::mod1Coarse, "MOD1_COARSE" }, { &VoiceParameterBlock::mod1Fine, "MOD1_FINE" },
        { &VoiceParameterBlock::mod1FixedFreq, "MOD1_FIXED_FREQ" }, { &VoiceParameterBlock::mod1Multi, "MOD1_MULTI" },
        { &VoiceParameterBlock::env1A, "ENV1_A" }, { &VoiceParameterBlock::env1D, "ENV1_D" },
        { &VoiceParameterBlock::env1S, "ENV1_S" }, { &VoiceParameterBlock::env1R, "ENV1_R" },
        { &VoiceParameterBlock::mod2On, "MOD2_ON" }, { &VoiceParameterBlock::mod2Wave, "MOD2_WAVE" },
        { &VoiceParameterBlock::mod2Kb, "MOD2_KB" }, { &VoiceParameterBlock::mod2Level, "MOD2_LEVEL" },
        { &VoiceParameterBlock::mod2Coarse, "MOD2_COARSE" }, { &VoiceParameterBlock::mod2Fine, "MOD2_FINE" },
        { &VoiceParameterBlock::mod2FixedFreq, "MOD2_FIXED_FREQ" }, { &VoiceParameterBlock::mod2Multi, "MOD2_MULTI" },
        { &VoiceParameterBlock::env2A, "ENV2_A" }, { &VoiceParameterBlock::env2D, "ENV2_D" },
        { &VoiceParameterBlock::env2S, "ENV2_S" }, { &VoiceParameterBlock::env2R, "ENV2_R" },
        { &VoiceParameterBlock::carWave, "CAR_WAVE" }, { &VoiceParameterBlock::carCoarse, "CAR_COARSE" },
        { &VoiceParameterBlock::carFine, "CAR_FINE" }, { &VoiceParameterBlock::carFixedFreq, "CAR_FIXED_FREQ" },
        { &VoiceParameterBlock::carMulti, "CAR_MULTI" }, { &VoiceParameterBlock::carKb, "CAR_KB" },
        { &VoiceParameterBlock::carNoise, "CAR_NOISE" }, { &VoiceParameterBlock::carSpread, "CAR_SPREAD" },
        { &VoiceParameterBlock::env3A, "ENV3_A" }, { &VoiceParameterBlock::env3D, "ENV3_D" },
        { &VoiceParameterBlock::env3S, "ENV3_S" }, { &VoiceParameterBlock::env3R, "ENV3_R" },
        { &VoiceParameterBlock::tremor, "TREMOR" }, { &VoiceParameterBlock::vein, "VEIN" },
        { &VoiceParameterBlock::flux, "FLUX" }, { &VoiceParameterBlock::xorOn, "XOR_ON" },
        { &VoiceParameterBlock::sync, "SYNC" }, { &VoiceParameterBlock::fmAlgo, "FM_ALGO" },
        { &VoiceParameterBlock::penvOn, "PENV_ON" }, { &VoiceParameterBlock::penvAmt, "PENV_AMT" },
        { &VoiceParameterBlock::penvA, "PENV_A" }, { &VoiceParameterBlock::penvD, "PENV_D" },
        { &VoiceParameterBlock::penvS, "PENV_S" }, { &VoiceParameterBlock::penvR, "PENV_R" },
        { &VoiceParameterBlock::filtOn, "FILT_ON" }, { &VoiceParameterBlock::filtCutoff, "FILT_CUTOFF" },
        { &VoiceParameterBlock::filtRes, "FILT_RES" }, { &VoiceParameterBlock::filtType, "FILT_TYPE" },
        { &VoiceParameterBlock::volume, "VOLUME" }, { &VoiceParameterBlock::drive, "DRIVE" },
        { &VoiceParameterBlock::mono, "MONO" }, { &VoiceParameterBlock::retrig, "RETRIG" },
        { &VoiceParameterBlock::porta, "PORTA" }, { &VoiceParameterBlock::dispAmt, "DISP_AMT" },
        { &VoiceParameterBlock::carDrift, "CAR_DRIFT" }, { &VoiceParameterBlock::vortex, "VORTEX" },
        { &VoiceParameterBlock::helix, "HELIX" }, { &VoiceParameterBlock::plasma, "PLASMA" },
        { &VoiceParameterBlock::macroTime, "MACRO_TIME" }, { &VoiceParameterBlock::octave, "OCTAVE" },
    };

    for (const auto& [member, id] : bindings)
        b.*member = state.getRawParameterValue (id);
}

/** The layout, the block, the tables and a synthesiser with `numVoices` FM voices. */
struct VoiceRig
{
    explicit VoiceRig (int numVoices = 1, double rate = 44100.0)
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

    RigProcessor processor;
    VoiceParameterBlock block;
    HarmonicTable tables[3];
    juce::Synthesiser synth;
    std::vector<bb::FMVoice*> voices;
    juce::MidiBuffer pendingMidi;
    double sampleRate = 44100.0;
};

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
