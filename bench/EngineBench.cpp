// The whole engine at 48 kHz in 512-sample blocks, holding an 8-note chord or a single note. Each
// benchmark reports "core_percent": the share of one core that real-time playback of this patch
// takes. MIDI events are handled at their own samples, so a block with many of them renders in many
// pieces: the dense case moves the pitch wheel every 16 samples while the chord plays.

#include "core/TessorixProcessor.h"
#include "tests/HeavyPatch.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <span>

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;

    constexpr int chord[] { 48, 52, 55, 59, 60, 64, 67, 71 };
    constexpr int oneNote[] { 60 };

    void runChord (benchmark::State& state, bool heavy, std::span<const int> notes, int samplesBetweenEvents = 0)
    {
        juce::ScopedJuceInitialiser_GUI juce;
        TessorixProcessor processor;
        heavypatch::setParameter (processor, "MONO", 0.0f);

        if (heavy)
            heavypatch::apply (processor);
        else
            for (const char* id : heavypatch::effectSwitches)
                heavypatch::setParameter (processor, id, 0.0f);

        processor.prepareToPlay (sampleRate, blockSize);

        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;

        for (const int note : notes)
            midi.addEvent (juce::MidiMessage::noteOn (1, note, 0.8f), 0);

        processor.processBlock (buffer, midi);

        // Settle the envelopes and effects before timing.
        for (int i = 0; i < 200; ++i)
            processor.processBlock (buffer, midi);

        juce::MidiBuffer events;

        for (int i = 0; samplesBetweenEvents > 0 && i < blockSize; i += samplesBetweenEvents)
            events.addEvent (juce::MidiMessage::pitchWheel (1, 8192 + 16 * i), i);

        midi.ensureSize (4096);
        const auto start = std::chrono::steady_clock::now();

        for (auto _ : state)
        {
            midi.addEvents (events, 0, -1, 0);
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

    void BM_InitPatchChordEffectsOff (benchmark::State& state) { runChord (state, false, chord); }
    void BM_InitPatchOneNoteEffectsOff (benchmark::State& state) { runChord (state, false, oneNote); }
    void BM_HeavyPatchChord (benchmark::State& state) { runChord (state, true, chord); }
    void BM_HeavyPatchChordDenseMidi (benchmark::State& state) { runChord (state, true, chord, 16); }
}

BENCHMARK (BM_InitPatchChordEffectsOff)->Unit (benchmark::kMicrosecond)->MinTime (2.0);
BENCHMARK (BM_InitPatchOneNoteEffectsOff)->Unit (benchmark::kMicrosecond)->MinTime (2.0);
BENCHMARK (BM_HeavyPatchChord)->Unit (benchmark::kMicrosecond)->MinTime (2.0);
BENCHMARK (BM_HeavyPatchChordDenseMidi)->Unit (benchmark::kMicrosecond)->MinTime (2.0);
