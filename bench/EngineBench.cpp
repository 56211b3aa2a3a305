// The whole engine at 48 kHz in 512-sample blocks, holding an 8-note chord. Each benchmark reports
// "core_percent": the share of one core that real-time playback of this patch takes.

#include "core/TessorixProcessor.h"
#include "core/dsp/EffectMath.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;

    void set (TessorixProcessor& processor, const juce::String& id, float value)
    {
        if (auto* p = processor.parameters.getParameter (id))
            p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    void applyHeavyPatch (TessorixProcessor& processor)
    {
        set (processor, "MONO", 0.0f);

        for (const char* id : { "LIQ_ON", "RUB_ON", "DLY_ON", "REV_ON", "SHAPER_ON" })
            set (processor, id, 1.0f);

        set (processor, "RUB_MIX", 0.4f);
        set (processor, "DLY_MIX", 0.4f);
        set (processor, "REV_MIX", 0.4f);
        set (processor, "SHAPER_DEPTH", 0.6f);

        int destination = 1;

        for (int lfo = 1; lfo <= 3; ++lfo)
        {
            const auto prefix = "LFO" + juce::String (lfo) + "_";
            set (processor, prefix + "RATE", 0.7f * (float) lfo);
            set (processor, prefix + "WAVE", (float) (lfo - 1));

            for (int slot = 1; slot <= 8; ++slot)
            {
                set (processor, prefix + "DEST" + juce::String (slot), (float) destination);
                set (processor, prefix + "AMT" + juce::String (slot), slot % 2 == 0 ? 0.3f : -0.2f);
                destination = destination % 64 + 1;
            }
        }
    }

    void runChord (benchmark::State& state, bool heavy)
    {
        juce::ScopedJuceInitialiser_GUI juce;
        TessorixProcessor processor;
        set (processor, "MONO", 0.0f);

        if (heavy)
            applyHeavyPatch (processor);
        else
            for (const char* id : { "LIQ_ON", "RUB_ON", "DLY_ON", "REV_ON", "SHAPER_ON" })
                set (processor, id, 0.0f);

        processor.prepareToPlay (sampleRate, blockSize);

        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;

        for (const int note : { 48, 52, 55, 59, 60, 64, 67, 71 })
            midi.addEvent (juce::MidiMessage::noteOn (1, note, 0.8f), 0);

        processor.processBlock (buffer, midi);

        // Settle the envelopes and effects before timing.
        for (int i = 0; i < 200; ++i)
            processor.processBlock (buffer, midi);

        const auto start = std::chrono::steady_clock::now();

        for (auto _ : state)
        {
            processor.processBlock (buffer, midi);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }

        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        const double secondsPerBlock = elapsed.count() / (double) std::max<benchmark::IterationCount> (state.iterations(), 1);
        state.counters["core_percent"] = 100.0 * secondsPerBlock / (blockSize / sampleRate);
        state.counters["voices"] = 0.0;

        for (int i = 0; i < processor.synth.getNumVoices(); ++i)
            if (processor.synth.getVoice (i)->isVoiceActive())
                state.counters["voices"] += 1.0;
    }

    void BM_InitPatchChordEffectsOff (benchmark::State& state) { runChord (state, false); }
    void BM_HeavyPatchChord (benchmark::State& state) { runChord (state, true); }
}

BENCHMARK (BM_InitPatchChordEffectsOff)->Unit (benchmark::kMicrosecond)->MinTime (2.0);
BENCHMARK (BM_HeavyPatchChord)->Unit (benchmark::kMicrosecond)->MinTime (2.0);
