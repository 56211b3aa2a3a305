// Eight sounding FM voices on a heavy patch at 48 kHz, rendered side by side by the processor's
// synthesiser: every operator on, the voice filter with its LFO, fold, drive, drift and noise.
// Reports "ns_per_voice_sample", the nanoseconds one voice takes for one output sample, and
// "core_percent", the share of one core that real-time playback of the eight voices takes.

#include "core/VoiceParameterBlock.h"
#include "core/dsp/FMSynthesiser.h"
#include "core/dsp/FMVoice.h"
#include "core/dsp/HarmonicTable.h"
#include "tests/LayoutProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <chrono>
#include <memory>

namespace
{
void BM_EightVoicesHeavyPatch (benchmark::State& state)
{
    // Scoped to the run, declared first so that it ends last: a static initialiser would shut
    // JUCE down at process exit, after JUCE's own statics (its shutdown list) are destroyed.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    auto processor = std::make_unique<LayoutProcessor>();
    VoiceParameterBlock block;
    HarmonicTable tables[3];
    bindVoiceParameterBlock (block, processor->state);
    block.mod1Table = &tables[0];
    block.mod2Table = &tables[1];
    block.carTable = &tables[2];

    auto set = [&processor] (const char* id, float value)
    {
        auto* parameter = processor->state.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    };

    // Heavy patch: all operators sounding in the Stack routing, MOD2 on its custom table,
    // filter with its LFO and moving resonance, fold, drive, drift, noise, spread, vibrato.
    set ("FM_ALGO", 2.0f);
    set ("MOD1_WAVE", 1.0f);
    set ("MOD1_LEVEL", 0.6f);
    set ("MOD2_WAVE", 5.0f);
    set ("MOD2_LEVEL", 0.5f);
    set ("CAR_WAVE", 2.0f);
    set ("MONO", 0.0f);
    set ("FILT_ON", 1.0f);
    set ("FILT_CUTOFF", 2500.0f);
    set ("FILT_RES", 0.6f);
    set ("VEIN", 0.7f);
    set ("TREMOR", 0.2f);
    set ("FLUX", 0.3f);
    set ("DISP_AMT", 0.8f);
    set ("DRIVE", 3.0f);
    set ("CAR_DRIFT", 0.6f);
    set ("CAR_NOISE", 0.2f);
    set ("CAR_SPREAD", 0.7f);
    set ("PENV_ON", 1.0f);
    set ("PENV_AMT", 12.0f);
    set ("ENV3_S", 1.0f);

    for (int i = 0; i < 32; ++i)
        tables[1].partials[i].store (1.0f / (float) (i + 1));

    tables[1].render();

    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 256;

    bb::FMSynthesiser synth;
    synth.addSound (new bb::FMSound());

    for (int i = 0; i < 8; ++i)
        synth.addVoice (new bb::FMVoice (block));

    synth.setNoteStealingEnabled (true);
    synth.setCurrentPlaybackSampleRate (sampleRate);

    for (int i = 0; i < synth.getNumVoices(); ++i)
        static_cast<bb::FMVoice*> (synth.getVoice (i))->prepare (sampleRate);

    for (int i = 0; i < 8; ++i)
        synth.noteOn (1, 48 + 3 * i, 0.8f);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    int64_t samples = 0;
    const auto start = std::chrono::steady_clock::now();

    for (auto _ : state)
    {
        buffer.clear();
        synth.renderNextBlock (buffer, midi, 0, blockSize);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        samples += blockSize;
    }

    // Plain counters in units that keep them small: the console prints such values as they are
    // (from 1100 on it adds SI prefixes, and to rate counters a unit of seconds). Repetitions
    // aggregate counters, so their medians can be read directly.
    const std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
    const double nanosecondsPerSample = elapsed.count() / (double) std::max<int64_t> (samples, 1);
    state.counters["ns_per_voice_sample"] = nanosecondsPerSample / synth.getNumVoices();
    state.counters["core_percent"] = 100.0 * nanosecondsPerSample * 1.0e-9 * sampleRate;
    state.SetItemsProcessed (samples);
}

} // namespace

BENCHMARK (BM_EightVoicesHeavyPatch)->Unit (benchmark::kMicrosecond);
