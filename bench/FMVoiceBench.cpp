// Eight sounding FM voices on a heavy patch at 48 kHz: every operator on, the voice filter
// with its LFO, fold, drive, drift and noise. Reports nanoseconds per output sample.

#include "core/ParameterLayout.h"
#include "core/VoiceParameterBlock.h"
#include "core/dsp/FMVoice.h"
#include "core/dsp/HarmonicTable.h"

#include <benchmark/benchmark.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace
{
class BenchProcessor final : public juce::AudioProcessor
{
public:
    BenchProcessor()
        : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
          state (*this, nullptr, "TessorixState", buildParameterLayout())
    {
    }

    const juce::String getName() const override                              { return "VoiceBench"; }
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

void bindBlock (VoiceParameterBlock& b, juce::AudioProcessorValueTreeState& s)
{
    auto ref = [&s] (const char* id) { return s.getRawParameterValue (id); };

    b.mod1On = ref ("MOD1_ON"); b.mod1Wave = ref ("MOD1_WAVE"); b.mod1Kb = ref ("MOD1_KB");
    b.mod1Level = ref ("MOD1_LEVEL"); b.mod1Coarse = ref ("MOD1_COARSE"); b.mod1Fine = ref ("MOD1_FINE");
    b.mod1FixedFreq = ref ("MOD1_FIXED_FREQ"); b.mod1Multi = ref ("MOD1_MULTI");
    b.env1A = ref ("ENV1_A"); b.env1D = ref ("ENV1_D"); b.env1S = ref ("ENV1_S"); b.env1R = ref ("ENV1_R");
    b.mod2On = ref ("MOD2_ON"); b.mod2Wave = ref ("MOD2_WAVE"); b.mod2Kb = ref ("MOD2_KB");
    b.mod2Level = ref ("MOD2_LEVEL"); b.mod2Coarse = ref ("MOD2_COARSE"); b.mod2Fine = ref ("MOD2_FINE");
    b.mod2FixedFreq = ref ("MOD2_FIXED_FREQ"); b.mod2Multi = ref ("MOD2_MULTI");
    b.env2A = ref ("ENV2_A"); b.env2D = ref ("ENV2_D"); b.env2S = ref ("ENV2_S"); b.env2R = ref ("ENV2_R");
    b.carWave = ref ("CAR_WAVE"); b.carCoarse = ref ("CAR_COARSE"); b.carFine = ref ("CAR_FINE");
    b.carFixedFreq = ref ("CAR_FIXED_FREQ"); b.carMulti = ref ("CAR_MULTI"); b.carKb = ref ("CAR_KB");
    b.carNoise = ref ("CAR_NOISE"); b.carSpread = ref ("CAR_SPREAD");
    b.env3A = ref ("ENV3_A"); b.env3D = ref ("ENV3_D"); b.env3S = ref ("ENV3_S"); b.env3R = ref ("ENV3_R");
    b.tremor = ref ("TREMOR"); b.vein = ref ("VEIN"); b.flux = ref ("FLUX"); b.xorOn = ref ("XOR_ON");
    b.sync = ref ("SYNC"); b.fmAlgo = ref ("FM_ALGO"); b.penvOn = ref ("PENV_ON"); b.penvAmt = ref ("PENV_AMT");
    b.penvA = ref ("PENV_A"); b.penvD = ref ("PENV_D"); b.penvS = ref ("PENV_S"); b.penvR = ref ("PENV_R");
    b.filtOn = ref ("FILT_ON"); b.filtCutoff = ref ("FILT_CUTOFF"); b.filtRes = ref ("FILT_RES");
    b.filtType = ref ("FILT_TYPE"); b.volume = ref ("VOLUME"); b.drive = ref ("DRIVE"); b.mono = ref ("MONO");
    b.retrig = ref ("RETRIG"); b.porta = ref ("PORTA"); b.dispAmt = ref ("DISP_AMT"); b.carDrift = ref ("CAR_DRIFT");
    b.vortex = ref ("VORTEX"); b.helix = ref ("HELIX"); b.plasma = ref ("PLASMA"); b.macroTime = ref ("MACRO_TIME");
    b.octave = ref ("OCTAVE");
}

void BM_EightVoicesHeavyPatch (benchmark::State& state)
{
    // Scoped to the run, declared first so that it ends last: a static initialiser would shut
    // JUCE down at process exit, after JUCE's own statics (its shutdown list) are destroyed.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    auto processor = std::make_unique<BenchProcessor>();
    VoiceParameterBlock block;
    HarmonicTable tables[3];
    bindBlock (block, processor->state);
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

    juce::Synthesiser synth;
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

    for (auto _ : state)
    {
        buffer.clear();
        synth.renderNextBlock (buffer, midi, 0, blockSize);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        samples += blockSize;
    }

    // Rate counters divide by the elapsed seconds; inverted, samples x 1e-9 gives ns per sample.
    state.counters["ns_per_sample"] = benchmark::Counter ((double) samples * 1.0e-9,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed (samples);
}

} // namespace

BENCHMARK (BM_EightVoicesHeavyPatch)->Unit (benchmark::kMicrosecond);
