#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "core/VoiceParameterBlock.h"
#include "core/dsp/FmOscillator.h"
#include "core/dsp/LfoCurve.h"
#include "core/dsp/SvfFilter.h"
#include "core/dsp/VoiceEnvelope.h"
#include "core/dsp/VoiceLanes.h"
#include "core/dsp/VoiceStages.h"

#include <cmath>
#include <cstdint>

namespace bb
{

//==============================================================================
/** The one sound of the synthesiser: every voice plays every note on every channel. */
class FMSound : public juce::SynthesiserSound
{
public:
    ~FMSound() override = default;

    bool appliesToNote (int) override     { return true; }
    bool appliesToChannel (int) override  { return true; }
};

//==============================================================================
/** An operator's frequency: with keyboard tracking its ratio to the note, without it a
    fixed frequency in Hz.

    Tracking on: c = coarse (1 ... 48, 0.5 for coarse <= 0), base = c ^ (2 vortex),
    ratio = base (1 + 0.3 helix) 2 ^ (cents / 1200).
    Tracking off: fixed x {0.0001, 0.001, 0.01, 0.1, 1, 10}[multiplierIndex].
*/
double operatorFrequency (int coarse, double cents, bool tracking, double fixedFrequency,
                          int multiplierIndex, double vortex, double helix) noexcept;

//==============================================================================
/** One voice of the FM synthesiser: two modulators and a carrier that runs as a left
    and a right copy, in one of six routings, with four envelopes, a pitch envelope, a
    state-variable filter and the fold, drive and volume stages.

    All parameters come from the shared VoiceParameterBlock, read once per block and
    smoothed into the sample loop. The synthesiser renders its sounding voices side by side
    (VoiceLanes); renderNextBlock() renders this voice alone, with the same result. Runs on the
    audio thread only, apart from prepare().
*/
class FMVoice final : public juce::SynthesiserVoice
{
public:
    explicit FMVoice (VoiceParameterBlock& parameterBlock);
    ~FMVoice() override = default;

    bool canPlaySound (juce::SynthesiserSound*) override;
    void startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound*, int currentPitchWheelPosition) override;
    void stopNote (float velocity, bool allowTailOff) override;
    void pitchWheelMoved (int newPitchWheelValue) override;
    void controllerMoved (int, int) override {}
    void renderNextBlock (juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples) override;
    using juce::SynthesiserVoice::renderNextBlock;

    /** Hands the sample rate to every part of the voice and clears its states.
        Called by the processor's prepareToPlay while no block runs. */
    void prepare (double newSampleRate);

    //==============================================================================
    /** Routing choices of FM_ALGO. */
    enum Routing { series = 0, parallel, stack, ring, feedback, mix };

    /** Envelope indices. */
    enum EnvelopeIndex { env1 = 0, env2, env3, pitchEnvelope, numEnvelopes };

    /** Oscillator indices. */
    enum OscillatorIndex { osc1 = 0, osc2, carrierLeft, carrierRight, numOscillators };

    // Read-only views for tests and displays.
    double getNoteFrequency() const noexcept            { return noteFrequency; }
    double getGlideFrequency() const noexcept           { return glideFrequency; }
    double getPitchBend() const noexcept                { return pitchBend; }
    const VoiceEnvelope& getEnvelope (int index) const  { return envelopes[index]; }
    const FmOscillator& getOscillator (int index) const { return oscillators[index]; }
    bool isFadingOut() const noexcept                   { return killCountdown > 0; }

private:
    friend class VoiceLanes;

    /** Smoother indices. */
    enum Smoother
    {
        volumeSmoother = 0, cutoffSmoother, resonanceSmoother, level1Smoother, level2Smoother,
        noiseSmoother, spreadSmoother,                                           // 20 ms
        driveSmoother, foldSmoother,                                             // 10 ms
        modPitch, modCutoff, modRes, modVolume, modDrive, modLevel1, modLevel2,
        modNoise, modSpread, modFold,                                            // 5 ms
        numSmoothers
    };

    struct EnvelopeSettings { float attack = -1.0f, decay = -1.0f, sustain = -1.0f, release = -1.0f; };

    /** Values read once per block. */
    struct BlockValues
    {
        double vortex = 0.5, helix = 0.0;
        float tremor = 0.0f, vein = 0.0f, flux = 0.0f, drift = 0.0f;
        float pitchEnvelopeAmount = 0.0f;
        float timeFactor = 1.0f;
        int routing = series;
        int filterType = SvfFilter::lowPass;
        bool filterOn = true;
        bool sync = false;
        bool mod1Tracking = true, mod2Tracking = true, carrierTracking = true;
        float gain = 0.0f;                                  // this voice's velocity times the expression
        double f1 = 1.0, f2 = 1.0, fc = 1.0;
    };

    /** Everything the start of a block reads from the parameter block: the same for every voice. */
    struct BlockParameters
    {
        BlockValues values;
        float expression = 1.0f;
        float smootherTargets[numSmoothers] {};
        int waves[3] {};                                    // MOD1, MOD2, carrier
        const float* tables[3] {};                          // their wavetables (nullptr: none)
        EnvelopeSettings envelopes[numEnvelopes];
        uint16_t xorMask = 0;
    };

    /** Reads the block's values, smoother targets, waves, wavetables (taking the newest ones)
        and envelope settings. Audio thread, or the thread that prepares while no block runs. */
    static void readBlockParameters (VoiceParameterBlock& parameterBlock, BlockParameters& parameters) noexcept;

    /** Gives this voice a block's values: smoother targets, the oscillators' waves, tables and
        drift, the envelope settings and the gain. */
    void applyBlockParameters (const BlockParameters& parameters) noexcept;

    /** readBlockParameters() and applyBlockParameters() for this voice alone. */
    void readAndApplyBlockParameters() noexcept;

    /** Gives an envelope new settings when one of them moved by more than 0.0001. */
    void updateEnvelope (int index, const EnvelopeSettings& settings) noexcept;

    /** Per-render reading state of the voice's private LFOs, and whether its pitch holds. */
    struct LfoRun
    {
        const float* vibratoTable = nullptr;
        const float* filterTable = nullptr;
        double vibratoPhase = 0.0, filterPhase = 0.0;
        double vibratoIncrement = 0.0, filterIncrement = 0.0;
        bool pitchHolds = false;
    };

    /** Frees the voice and returns true when its carrier envelope is idle: it then renders nothing. */
    bool freeIfSilent() noexcept;

    /** The start of a render of a sounding voice: the block's values are applied and the LFO run
        is set up. */
    void beginRender (const BlockParameters& parameters) noexcept;

    /** The end of a render: stores the LFO phases, clears states that are no longer finite and
        frees the voice when its carrier envelope has become idle. */
    void finishRender() noexcept;

    /** The end of the hard-stop fade: every envelope idle and the voice freed. */
    void finishFadeOut() noexcept;

    /** Works out the filter's cutoff and resonance from their inputs and sets its coefficients
        when they moved far enough; true when the coefficients changed. */
    bool updateFilterControls (float cutoffInput, float cutoffModulation, float lfoValue, float resonance,
                               bool useLfo) noexcept;

    /** Clears filter, DC and fold states that have become NaN or infinite. */
    void clearNonFiniteStates() noexcept;

    static float readVoiceLfo (const float* table, double phase) noexcept;

    //==============================================================================
    VoiceParameterBlock* block;

    FmOscillator oscillators[numOscillators];
    float feedbackSample = 0.0f;
    VoiceEnvelope envelopes[numEnvelopes];
    LfoCurve vibratoLfo, filterLfo;
    SvfFilter filterLeft, filterRight;
    uint16_t xorMask = 0;
    DcBlocker dcLeft, dcRight;
    FoldStage foldLeft, foldRight;

    double noteFrequency = 440.0;
    float velocity = 0.0f;
    double targetFrequency = 440.0, glideFrequency = 440.0;
    double glideCoefficient = 0.0;
    double pitchBend = 0.0;

    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> smoothers[numSmoothers];

    EnvelopeSettings envelopeCache[numEnvelopes];

    float filterCacheCutoff = -1.0f, filterCacheResonance = -1.0f;

    int killCountdown = 0, killLength = 1;
    int rampCountdown = 0, rampLength = 1;

    uint32_t noiseSeedLeft = 0x12345678u, noiseSeedRight = 0x9ABCDEF0u;

    double sampleRate = 44100.0;

    BlockValues values;
    LfoRun run;

    // Caches of the per-sample pitch and cutoff mappings: recomputed only when their inputs move.
    float lastSemitones = 0.0f;
    double lastPitchFactor = 1.0;
    float lastCutoffInput = -1.0f, lastCutoffModulation = 0.0f, lastBaseCutoff = 20000.0f;
    float lastCutoffShape = 1.0f;
    float lastLfoInput = 0.0f, lastLfoFactor = 1.0f;
    float lastUsedCutoff = 20000.0f, lastUsedResonance = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FMVoice)
};

} // namespace bb
