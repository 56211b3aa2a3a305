#include "FMVoice.h"

#include "core/dsp/FastTanh.h"
#include "core/dsp/HarmonicTable.h"
#include "core/dsp/XorShift.h"

#include <algorithm>
#include <cmath>

namespace bb
{

namespace
{
    constexpr float spreadAtFull = 0.008664339757f;   // 2 ^ (15 / 1200) - 1: 15 cents

    inline float clamp01 (float x) noexcept
    {
        return x > 0.0f ? (x < 1.0f ? x : 1.0f) : 0.0f;   // NaN reads as 0
    }

    inline float read (VoiceParameterBlock::Ref ref, float fallback) noexcept
    {
        return VoiceParameterBlock::get (ref, fallback);
    }

    inline bool isOn (VoiceParameterBlock::Ref ref, bool fallback) noexcept
    {
        return read (ref, fallback ? 1.0f : 0.0f) > 0.5f;
    }

    /** The newest table of an operator's spectrum, which stays whole until this voice's next
        render (nullptr without a table). */
    inline const float* takeSamplesOf (HarmonicTable* table) noexcept
    {
        return table != nullptr ? table->takeTableForAudio() : nullptr;
    }

    /** Adds a voice's samples to an output channel; a value that is not finite adds nothing. */
    inline void addFinite (float* destination, const float* source, int num) noexcept
    {
        for (int i = 0; i < num; ++i)
            destination[i] += std::isfinite (source[i]) ? source[i] : 0.0f;
    }

    inline float xorStage (float x, uint16_t mask) noexcept
    {
        if (! std::isfinite (x))
            return 0.0f;

        const int k = (int) (std::clamp (x, -1.0f, 1.0f) * 32767.0f);
        const auto folded = (int16_t) (uint16_t) ((unsigned) (k ^ (int) mask) & 0xffffu);
        return (float) folded / 32767.0f;
    }
}

//==============================================================================
double operatorFrequency (int coarse, double cents, bool tracking, double fixedFrequency,
                          int multiplierIndex, double vortex, double helix) noexcept
{
    if (! tracking)
    {
        static constexpr double multipliers[] = { 0.0001, 0.001, 0.01, 0.1, 1.0, 10.0 };
        return fixedFrequency * multipliers[std::clamp (multiplierIndex, 0, 5)];
    }

    const double c = coarse <= 0 ? 0.5 : (double) std::min (coarse, 48);
    const double base = std::pow (c, 2.0 * vortex);
    return (base + 0.3 * helix * base) * std::exp2 (cents / 1200.0);
}

//==============================================================================
FMVoice::FMVoice (VoiceParameterBlock& parameterBlock)
    : block (&parameterBlock)
{
    prepare (44100.0);
}

bool FMVoice::canPlaySound (juce::SynthesiserSound* sound)
{
    return dynamic_cast<FMSound*> (sound) != nullptr;
}

void FMVoice::prepare (double newSampleRate)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    setCurrentPlaybackSampleRate (sampleRate);

    for (auto& oscillator : oscillators)
        oscillator.prepare (sampleRate);

    for (auto& envelope : envelopes)
        envelope.setSampleRate (sampleRate);

    vibratoLfo.sampleRate = sampleRate;
    vibratoLfo.rate = 3.5;
    vibratoLfo.phase.store (0.0, std::memory_order_relaxed);

    filterLfo.sampleRate = sampleRate;
    filterLfo.rate = 2.0;
    filterLfo.phase.store (0.0, std::memory_order_relaxed);

    filterLeft.reset();
    filterRight.reset();
    dcLeft.prepare (sampleRate);
    dcRight.prepare (sampleRate);
    foldLeft.prepare (sampleRate);
    foldRight.prepare (sampleRate);
    feedbackSample = 0.0f;

    // The smoothers start at the current parameter values, not at a ramp from stale ones.
    readBlockParameters();

    for (int i = 0; i < numSmoothers; ++i)
    {
        const double seconds = i <= spreadSmoother ? 0.02 : (i <= foldSmoother ? 0.01 : 0.005);
        smoothers[i].reset (sampleRate, seconds);
        smoothers[i].setCurrentAndTargetValue (smoothers[i].getTargetValue());
    }

    filterCacheCutoff = -1.0f;
    filterCacheResonance = -1.0f;
    lastCutoffInput = -1.0f;

    killLength = std::max ((int) (0.005 * sampleRate), 1);
    killCountdown = 0;
    rampLength = std::max ((int) (0.003 * sampleRate), 1);
    rampCountdown = 0;
}

//==============================================================================
void FMVoice::updateEnvelope (int index, float attack, float decay, float sustain, float release) noexcept
{
    auto& cache = envelopeCache[index];

    if (std::abs (attack - cache.attack) > 0.0001f || std::abs (decay - cache.decay) > 0.0001f
        || std::abs (sustain - cache.sustain) > 0.0001f || std::abs (release - cache.release) > 0.0001f)
    {
        cache = { attack, decay, sustain, release };
        envelopes[index].setParameters ({ attack, decay, sustain, release });
    }
}

void FMVoice::readBlockParameters() noexcept
{
    auto& b = *block;

    values.vortex = clamp01 (read (b.vortex, 0.5f) + mod (61));
    values.helix = clamp01 (read (b.helix, 0.0f) + mod (62));
    const float plasmaFactor = std::pow (4.0f, 2.0f * clamp01 (read (b.plasma, 0.5f) + mod (63)) - 1.0f);

    const float level1Target = (isOn (b.mod1On, true) ? read (b.mod1Level, 0.5f) : 0.0f) * plasmaFactor;
    const float level2Target = (isOn (b.mod2On, true) ? read (b.mod2Level, 0.5f) : 0.0f) * plasmaFactor;

    values.tremor = clamp01 (read (b.tremor, 0.0f) + mod (58));
    values.vein = clamp01 (read (b.vein, 0.0f) + mod (59));
    values.flux = clamp01 (read (b.flux, 0.0f) + mod (60));
    values.drift = clamp01 (read (b.carDrift, 0.0f) + mod (13));
    values.pitchEnvelopeAmount = isOn (b.penvOn, false)
                                   ? std::clamp (read (b.penvAmt, 0.0f) + 96.0f * mod (24), -96.0f, 96.0f)
                                   : 0.0f;
    values.timeFactor = std::pow (4.0f, 2.0f * clamp01 (read (b.macroTime, 0.5f) + mod (64)) - 1.0f);
    values.routing = (int) read (b.fmAlgo, 0.0f);
    values.filterType = std::clamp ((int) read (b.filtType, 0.0f), 0, 3);
    values.filterOn = isOn (b.filtOn, true);
    values.sync = isOn (b.sync, false);
    values.gain = velocity * b.expression.load (std::memory_order_relaxed);
    xorMask = isOn (b.xorOn, false) ? (uint16_t) 0x5A5A : (uint16_t) 0;

    // Operator frequencies.
    values.mod1Tracking = isOn (b.mod1Kb, true);
    values.mod2Tracking = isOn (b.mod2Kb, true);
    values.carrierTracking = isOn (b.carKb, true);

    auto coarseOf = [] (float coarse, float modulation)
    {
        return std::clamp ((int) (coarse + 24.0f * modulation), 0, 48);
    };

    values.f1 = operatorFrequency (coarseOf (read (b.mod1Coarse, 1.0f), mod (55)),
                                   read (b.mod1Fine, 0.0f) + 100.0f * mod (11),
                                   values.mod1Tracking, read (b.mod1FixedFreq, 440.0f),
                                   (int) read (b.mod1Multi, 4.0f), values.vortex, values.helix);
    values.f2 = operatorFrequency (coarseOf (read (b.mod2Coarse, 1.0f), mod (56)),
                                   read (b.mod2Fine, 0.0f) + 100.0f * mod (12),
                                   values.mod2Tracking, read (b.mod2FixedFreq, 440.0f),
                                   (int) read (b.mod2Multi, 4.0f), values.vortex, values.helix);
    values.fc = operatorFrequency (coarseOf (read (b.carCoarse, 1.0f), mod (57)),
                                   read (b.carFine, 0.0f) + 100.0f * mod (14)
                                       + 100.0f * b.modWheel.load (std::memory_order_relaxed),
                                   values.carrierTracking, read (b.carFixedFreq, 440.0f),
                                   (int) read (b.carMulti, 4.0f), values.vortex, values.helix);

    // Smoother targets.
    smoothers[volumeSmoother].setTargetValue (read (b.volume, 0.5f));
    smoothers[cutoffSmoother].setTargetValue (read (b.filtCutoff, 20000.0f));
    smoothers[resonanceSmoother].setTargetValue (read (b.filtRes, 0.0f));
    smoothers[level1Smoother].setTargetValue (level1Target);
    smoothers[level2Smoother].setTargetValue (level2Target);
    smoothers[noiseSmoother].setTargetValue (read (b.carNoise, 0.0f));
    smoothers[spreadSmoother].setTargetValue (read (b.carSpread, 0.0f));
    smoothers[driveSmoother].setTargetValue (read (b.drive, 1.0f));
    smoothers[foldSmoother].setTargetValue (read (b.dispAmt, 0.0f));
    smoothers[modPitch].setTargetValue (mod (1));
    smoothers[modCutoff].setTargetValue (mod (2));
    smoothers[modRes].setTargetValue (mod (3));
    smoothers[modLevel1].setTargetValue (mod (4));
    smoothers[modLevel2].setTargetValue (mod (5));
    smoothers[modVolume].setTargetValue (mod (6));
    smoothers[modDrive].setTargetValue (mod (7));
    smoothers[modNoise].setTargetValue (mod (8));
    smoothers[modSpread].setTargetValue (mod (9));
    smoothers[modFold].setTargetValue (mod (10));

    // Oscillators.
    oscillators[osc1].wave = (int) read (b.mod1Wave, 1.0f);
    oscillators[osc2].wave = (int) read (b.mod2Wave, 1.0f);
    oscillators[carrierLeft].wave = oscillators[carrierRight].wave = (int) read (b.carWave, 0.0f);

    oscillators[osc1].table = takeSamplesOf (b.mod1Table);
    oscillators[osc2].table = takeSamplesOf (b.mod2Table);
    oscillators[carrierLeft].table = oscillators[carrierRight].table = takeSamplesOf (b.carTable);

    oscillators[carrierLeft].drift = oscillators[carrierRight].drift = values.drift;

    // Envelopes: times scaled by the macro time factor.
    const float t = values.timeFactor;

    auto settings = [&] (int index, VoiceParameterBlock::Ref a, VoiceParameterBlock::Ref d,
                         VoiceParameterBlock::Ref s, VoiceParameterBlock::Ref r,
                         float defaultA, float defaultD, float defaultS, float defaultR, int firstDestination)
    {
        updateEnvelope (index,
                        std::max ((read (a, defaultA) + 5.0f * mod (firstDestination)) * t, 0.0f),
                        std::max ((read (d, defaultD) + 5.0f * mod (firstDestination + 1)) * t, 0.0f),
                        clamp01 (read (s, defaultS) + mod (firstDestination + 2)),
                        std::max ((read (r, defaultR) + 8.0f * mod (firstDestination + 3)) * t, 0.0f));
    };

    settings (env1, b.env1A, b.env1D, b.env1S, b.env1R, 0.01f, 0.3f, 0.7f, 0.3f, 37);
    settings (env2, b.env2A, b.env2D, b.env2S, b.env2R, 0.01f, 0.3f, 0.7f, 0.3f, 41);
    settings (env3, b.env3A, b.env3D, b.env3S, b.env3R, 0.01f, 0.3f, 1.0f, 0.3f, 45);
    settings (pitchEnvelope, b.penvA, b.penvD, b.penvS, b.penvR, 0.001f, 0.15f, 0.0f, 0.1f, 49);
}

//==============================================================================
void FMVoice::startNote (int midiNoteNumber, float newVelocity, juce::SynthesiserSound*, int currentPitchWheelPosition)
{
    auto& b = *block;

    velocity = newVelocity;
    killCountdown = 0;

    // The new note's settings come first, so that its envelopes start with its own rates.
    readBlockParameters();

    const double octave = (double) read (b.octave, 0.0f);
    const double f = 440.0 * std::exp2 (((double) midiNoteNumber + 12.0 * octave - 69.0) / 12.0);
    noteFrequency = targetFrequency = f;

    const bool mono = isOn (b.mono, true);
    const float porta = std::clamp (read (b.porta, 0.0f) + mod (36), 0.0f, 1.0f);
    const double lastFrequency = (double) b.lastNoteFrequency.load (std::memory_order_relaxed);

    glideFrequency = (mono && porta >= 0.001f && lastFrequency > 0.0) ? lastFrequency : f;
    b.lastNoteFrequency.store ((float) f, std::memory_order_relaxed);

    glideCoefficient = porta > 0.001f ? std::exp (-1.0 / ((double) porta * 2.0 * sampleRate)) : 0.0;

    pitchWheelMoved (currentPitchWheelPosition);

    const bool carrierIdle = ! envelopes[env3].isActive();

    if (isOn (b.retrig, true) || ! mono)
    {
        for (auto& oscillator : oscillators)
            oscillator.resetPhase();

        if (carrierIdle)
            for (auto& envelope : envelopes)
                envelope.reset();
    }

    if (carrierIdle)
    {
        smoothers[foldSmoother].setCurrentAndTargetValue (smoothers[foldSmoother].getTargetValue());
        smoothers[modFold].setCurrentAndTargetValue (smoothers[modFold].getTargetValue());
    }

    feedbackSample = 0.0f;

    for (auto& envelope : envelopes)
        envelope.noteOn();

    rampCountdown = rampLength;
}

void FMVoice::stopNote (float, bool allowTailOff)
{
    for (auto& envelope : envelopes)
        envelope.noteOff();

    if (! allowTailOff)
        killCountdown = killLength;
}

void FMVoice::pitchWheelMoved (int newPitchWheelValue)
{
    pitchBend = (double) (newPitchWheelValue - 8192) / 8192.0 * 2.0;
}

//==============================================================================
float FMVoice::readVoiceLfo (const float* table, double phase) noexcept
{
    const double clamped = phase >= 0.0 ? std::min (phase, 1.0) : 0.0;
    const float x = (float) clamped * (float) (LfoCurve::tableSize - 1);
    const int j = (int) x;
    const float f = x - (float) j;
    return (1.0f - f) * table[j] + f * table[std::min (j + 1, LfoCurve::tableSize - 1)];
}

void FMVoice::clearNonFiniteStates() noexcept
{
    filterLeft.clearIfNotFinite();
    filterRight.clearIfNotFinite();
    dcLeft.clearIfNotFinite();
    dcRight.clearIfNotFinite();
    foldLeft.clearIfNotFinite();
    foldRight.clearIfNotFinite();

    if (! std::isfinite (feedbackSample))
        feedbackSample = 0.0f;

    for (auto& oscillator : oscillators)
        if (! std::isfinite (oscillator.triangleState))
            oscillator.triangleState = 0.0;
}

BB_AVX2_CLONE void FMVoice::fillSmoothed (int index, float* dest, int num) noexcept
{
    auto& smoother = smoothers[index];

    if (! smoother.isSmoothing())
    {
        fillChunk (dest, smoother.getTargetValue());
        return;
    }

    // A local copy keeps the ramp's state in registers (stores to dest cannot touch it).
    auto running = smoother;

    for (int i = 0; i < num; ++i)
        dest[i] = running.getNextValue();

    smoother = running;
}

BB_AVX2_CLONE bool FMVoice::fillEnvelope (VoiceEnvelope& envelope, float* dest, int num) noexcept
{
    if (envelope.isSteady())
    {
        fillChunk (dest, envelope.getNextSample());
        return true;
    }

    envelope.getNextSamples (dest, num);
    return false;
}

void FMVoice::renderNextBlock (juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples)
{
    if (! envelopes[env3].isActive())
    {
        if (getCurrentlyPlayingNote() >= 0 || getCurrentlyPlayingSound() != nullptr)
            clearCurrentNote();

        return;
    }

    if (outputBuffer.getNumChannels() < 1)
        return;

    juce::ScopedNoDenormals noDenormals;

    readBlockParameters();

    const auto& v = values;
    auto* left = outputBuffer.getWritePointer (0);
    auto* right = outputBuffer.getNumChannels() > 1 ? outputBuffer.getWritePointer (1) : nullptr;

    LfoRun run;
    run.vibratoTable = vibratoLfo.takeTableForAudio();
    run.filterTable = filterLfo.takeTableForAudio();
    run.vibratoPhase = vibratoLfo.phase.load (std::memory_order_relaxed);
    run.filterPhase = filterLfo.phase.load (std::memory_order_relaxed);
    run.vibratoIncrement = (double) vibratoLfo.rate / sampleRate;
    run.filterIncrement = (double) filterLfo.rate / sampleRate;

    // With no vibrato, no pitch envelope and a resting Pitch modulation the pitch factor
    // holds for the whole block.
    run.pitchHolds = v.tremor == 0.0f && v.pitchEnvelopeAmount == 0.0f && ! smoothers[modPitch].isSmoothing();

    if (run.pitchHolds)
    {
        const float semitones = std::clamp (2.0f * smoothers[modPitch].getTargetValue() + (float) pitchBend, -48.0f, 48.0f);

        if (semitones != lastSemitones)
        {
            lastSemitones = semitones;
            lastPitchFactor = std::exp2 ((double) semitones / 12.0);
        }
    }

    for (int done = 0; done < numSamples;)
    {
        int num = std::min (maxChunk, numSamples - done);

        // A hard-stop fade ends a chunk at its last sample.
        if (killCountdown > 0)
            num = std::min (num, killCountdown);

        const int first = startSample + done;
        done += num;

        if (! renderChunk (left + first, right != nullptr ? right + first : nullptr, num, run))
            break;
    }

    vibratoLfo.phase.store (run.vibratoPhase, std::memory_order_relaxed);
    filterLfo.phase.store (run.filterPhase, std::memory_order_relaxed);

    clearNonFiniteStates();

    if (! envelopes[env3].isActive() && getCurrentlyPlayingSound() != nullptr)
        clearCurrentNote();
}

BB_AVX2_CLONE void FMVoice::renderModulator2 (int routing, const double* note, const float* indexScale, const float* level1,
                                const float* level2, const float* m1, const float* e2, const double* pm1,
                                float* o2, double* carrierModulation, int num) noexcept
{
    auto& oscillator2 = oscillators[osc2];
    double hz[maxChunk];
    operatorFrequencies (note, values.f2, values.mod2Tracking, hz, num);

    if (routing == feedback)
    {
        // Modulator 2 hears its own previous sample: one sample at a time.
        for (int i = 0; i < num; ++i)
        {
            oscillator2.setFrequency (hz[i]);
            o2[i] = oscillator2.next (6.0 * feedbackSample + pm1[i]);
            feedbackSample = e2[i] * o2[i];
            carrierModulation[i] = 12.0 * indexScale[i] * level2[i] * feedbackSample;
        }

        return;
    }

    // Modulator 1 modulates modulator 2 in the Series and Stack routings.
    const bool modulated = routing != parallel && routing != ring && routing != mix;
    oscillator2.render (hz, modulated ? pm1 : nullptr, o2, num);

    switch (routing)
    {
        case parallel:
        case stack:
            for (int i = 0; i < num; ++i)
                carrierModulation[i] = 12.0 * indexScale[i] * level2[i] * e2[i] * o2[i] + pm1[i];
            break;

        case ring:
            for (int i = 0; i < num; ++i)
                carrierModulation[i] = 12.0 * indexScale[i] * level1[i] * level2[i] * m1[i] * e2[i] * o2[i];
            break;

        case mix:
            for (int i = 0; i < num; ++i)
                carrierModulation[i] = 0.0;
            break;

        case series:
        default:
            for (int i = 0; i < num; ++i)
                carrierModulation[i] = 12.0 * indexScale[i] * level2[i] * e2[i] * o2[i];
            break;
    }
}

void FMVoice::updateFilterControls (float cutoffInput, float cutoffModulation, float lfoValue, float resonance,
                                    bool useLfo) noexcept
{
    if (cutoffInput != lastCutoffInput || cutoffModulation != lastCutoffModulation)
    {
        if (cutoffInput != lastCutoffInput)
            lastCutoffShape = std::pow (clamp01 ((cutoffInput - 20.0f) / 19980.0f), 0.2299f);

        lastCutoffInput = cutoffInput;
        lastCutoffModulation = cutoffModulation;
        const float m = lastCutoffShape + cutoffModulation;
        lastBaseCutoff = std::pow (clamp01 (m), 4.349717f) * 19980.0f + 20.0f;
    }

    float lfoFactor = 1.0f;

    if (useLfo)
    {
        const float lfoInput = (2.0f * lfoValue - 1.0f) * 2.0f * values.vein;

        if (lfoInput != lastLfoInput)
        {
            lastLfoInput = lfoInput;
            lastLfoFactor = std::exp2 (lfoInput);
        }

        lfoFactor = lastLfoFactor;
    }

    float cutoff = std::clamp (lastBaseCutoff * lfoFactor, 20.0f, 20000.0f);
    float r = resonance;

    if (! std::isfinite (cutoff))
        cutoff = lastUsedCutoff;

    if (! std::isfinite (r))
        r = lastUsedResonance;

    lastUsedCutoff = cutoff;
    lastUsedResonance = r;

    if (std::abs (cutoff - filterCacheCutoff) > 1.5f || std::abs (r - filterCacheResonance) > 0.002f)
    {
        filterCacheCutoff = cutoff;
        filterCacheResonance = r;
        filterLeft.setCoefficients (cutoff, r, sampleRate);
        filterRight.copyCoefficientsFrom (filterLeft);
    }
}

namespace
{
    template <int filterType>
    void filterAndBlockAs (SvfFilter& filter, DcBlocker& blocker, float* samples, int num) noexcept
    {
        // Local copies keep the states in registers.
        auto runningFilter = filter;
        auto runningBlocker = blocker;

        for (int i = 0; i < num; ++i)
            samples[i] = runningBlocker.process (runningFilter.process (samples[i], filterType));

        filter = runningFilter;
        blocker = runningBlocker;
    }
}

BB_AVX2_CLONE void FMVoice::filterAndBlock (float* samples, int num) noexcept
{
    if (! values.filterOn)
    {
        for (int i = 0; i < num; ++i)
            samples[i] = dcLeft.process (samples[i]);

        return;
    }

    switch (values.filterType)
    {
        case SvfFilter::highPass:  filterAndBlockAs<SvfFilter::highPass> (filterLeft, dcLeft, samples, num); break;
        case SvfFilter::bandPass:  filterAndBlockAs<SvfFilter::bandPass> (filterLeft, dcLeft, samples, num); break;
        case SvfFilter::notch:     filterAndBlockAs<SvfFilter::notch> (filterLeft, dcLeft, samples, num); break;
        default:                   filterAndBlockAs<SvfFilter::lowPass> (filterLeft, dcLeft, samples, num); break;
    }
}

BB_AVX2_CLONE bool FMVoice::renderChunk (float* left, float* right, const int num, LfoRun& run) noexcept
{
    const auto& v = values;

    // 1. Envelopes and smoothed controls of the whole chunk. Each envelope and smoother
    //    advances once per sample in which it is used, as in a sample-by-sample loop; one
    //    that holds still gives a single value for the chunk.
    float e1[maxChunk], e2[maxChunk], e3[maxChunk], pe[maxChunk];
    fillEnvelope (envelopes[env1], e1, num);
    fillEnvelope (envelopes[env2], e2, num);
    fillEnvelope (envelopes[env3], e3, num);
    fillEnvelope (envelopes[pitchEnvelope], pe, num);

    float level1[maxChunk], level2[maxChunk], spread[maxChunk], noise[maxChunk];
    float foldAmount[maxChunk], drive[maxChunk], volume[maxChunk], scratch[maxChunk];

    combineSmoothed (level1Smoother, modLevel1, level1, scratch, num, [] (float a, float b) { return std::max (a + b, 0.0f); });
    combineSmoothed (level2Smoother, modLevel2, level2, scratch, num, [] (float a, float b) { return std::max (a + b, 0.0f); });
    const bool spreadHolds = combineSmoothed (spreadSmoother, modSpread, spread, scratch, num,
                                              [] (float a, float b) { return clamp01 (a + b); });
    const bool noiseHolds = combineSmoothed (noiseSmoother, modNoise, noise, scratch, num, [] (float a, float b) { return a + b; });
    const bool foldHolds = combineSmoothed (foldSmoother, modFold, foldAmount, scratch, num,
                                            [] (float a, float b) { return clamp01 (a + b); });
    combineSmoothed (driveSmoother, modDrive, drive, scratch, num,
                     [] (float a, float b) { return std::clamp (a + 9.0f * b, 1.0f, 10.0f); });
    combineSmoothed (volumeSmoother, modVolume, volume, scratch, num, [] (float a, float b) { return clamp01 (a + b); });

    float pitchModulation[maxChunk], cutoffInput[maxChunk], cutoffModulation[maxChunk], resonance[maxChunk];

    if (! run.pitchHolds)
        fillSmoothed (modPitch, pitchModulation, num);

    // The filter's cutoff and resonance need working out only once when none of their inputs moves.
    bool filterControlsHold = false;

    if (v.filterOn)
    {
        const bool cutoffHolds = ! smoothers[cutoffSmoother].isSmoothing() && ! smoothers[modCutoff].isSmoothing();
        fillSmoothed (cutoffSmoother, cutoffInput, num);
        fillSmoothed (modCutoff, cutoffModulation, num);
        const bool resonanceHolds = combineSmoothed (resonanceSmoother, modRes, resonance, scratch, num,
                                                     [] (float a, float b) { return clamp01 (a + b); });
        filterControlsHold = cutoffHolds && resonanceHolds && ! (v.vein > 0.001f);
    }

    // Below 0.001 the fold passes its input and keeps its states.
    const bool foldPasses = foldHolds && foldAmount[0] < 0.001f;

    auto& oscillator1 = oscillators[osc1];
    auto& carrierL = oscillators[carrierLeft];
    auto& carrierR = oscillators[carrierRight];

    // 2. Twin channels: while the right carrier copy and every right-channel state equal the
    //    left ones and neither spread nor noise sets them apart, the right channel would repeat
    //    the left one sample for sample, so it is computed once and its states copied after.
    bool twin = carrierR.runsLike (carrierL)
                && filterRight.hasSameStateAs (filterLeft)
                && dcRight.hasSameStateAs (dcLeft)
                && foldRight.hasSameStateAs (foldLeft);

    const int twinChecks = spreadHolds && noiseHolds ? 1 : num;

    for (int i = 0; i < twinChecks && twin; ++i)
        twin = spread[i] == 0.0f && ! (noise[i] >= 0.0f && std::min (noise[i], 1.0f) > 0.0001f);

    const bool needVibrato = v.tremor != 0.0f || v.flux != 0.0f;
    const bool needFilterLfo = v.filterOn && v.vein > 0.001f;

    // 3. Each stage runs through the whole chunk before the next one starts: glide and pitch,
    //    modulator 1, modulator 2 with the routing, the carriers, then the output chain. A stage
    //    only reads what the stages before it wrote, so every sample is worked out exactly as in a
    //    loop that runs all stages sample by sample.
    double note[maxChunk];
    float indexScale[maxChunk], filterLfoValue[maxChunk];

    // Once the glide has come to rest and nothing else moves the pitch, only the LFO phases run on.
    const bool glideRests = glideFrequency + (targetFrequency - glideFrequency) * (1.0 - glideCoefficient) == glideFrequency;

    if (glideRests && run.pitchHolds && ! needVibrato && ! needFilterLfo)
    {
        for (int i = 0; i < num; ++i)
            run.advance();

        const double restingNote = lastPitchFactor * glideFrequency;

        for (int i = 0; i < num; ++i)
        {
            note[i] = restingNote;
            indexScale[i] = 1.0f;
        }
    }
    else for (int i = 0; i < num; ++i)
    {
        // Glide.
        glideFrequency += (targetFrequency - glideFrequency) * (1.0 - glideCoefficient);

        // The voice's own LFOs, read before their phases advance (only where they act).
        const float w = needVibrato ? 2.0f * readVoiceLfo (run.vibratoTable, run.vibratoPhase) - 1.0f : 0.0f;
        filterLfoValue[i] = needFilterLfo ? readVoiceLfo (run.filterTable, run.filterPhase) : 0.0f;

        run.advance();

        // Pitch.
        if (! run.pitchHolds)
        {
            const float semitones = std::clamp (2.0f * w * v.tremor + 2.0f * pitchModulation[i]
                                                    + (float) pitchBend + pe[i] * v.pitchEnvelopeAmount,
                                                -48.0f, 48.0f);

            if (semitones != lastSemitones)
            {
                lastSemitones = semitones;
                lastPitchFactor = std::exp2 ((double) semitones / 12.0);
            }
        }

        note[i] = lastPitchFactor * glideFrequency;
        indexScale[i] = 1.0f + w * v.flux;
    }

    // Modulator 1, noting where it wraps for the hard sync.
    float o1[maxChunk], m1[maxChunk], wrapFractions[maxChunk];
    double hz[maxChunk], pm1[maxChunk];
    bool wraps[maxChunk];
    const bool sync = v.sync;

    operatorFrequencies (note, v.f1, v.mod1Tracking, hz, num);
    oscillator1.render (hz, nullptr, o1, num, sync ? wraps : nullptr, wrapFractions);

    for (int i = 0; i < num; ++i)
    {
        m1[i] = o1[i] * e1[i];
        pm1[i] = 12.0 * indexScale[i] * level1[i] * m1[i];
    }

    // Modulator 2 and the routing: what modulates the carriers.
    float o2[maxChunk];
    double carrierModulation[maxChunk];
    renderModulator2 (v.routing, note, indexScale, level1, level2, m1, e2, pm1, o2, carrierModulation, num);

    // The carriers, the right copy spread up to 15 cents sharp.
    float cL[maxChunk], cRight[maxChunk];
    const float* cR = twin ? cL : cRight;
    double rightHz[maxChunk];

    operatorFrequencies (note, v.fc, v.carrierTracking, hz, num);

    if (! twin)
        for (int i = 0; i < num; ++i)
            rightHz[i] = hz[i] * (1.0 + (double) (spreadAtFull * spread[i]));

    if (! sync)
    {
        carrierL.render (hz, carrierModulation, cL, num);

        if (! twin)
            carrierR.render (rightHz, carrierModulation, cRight, num);
    }
    else
    {
        // Hard sync: a carrier's phase restarts where modulator 1 wrapped.
        auto renderSynced = [&] (FmOscillator& carrier, const double* frequencies, float* out)
        {
            for (int i = 0; i < num; ++i)
            {
                carrier.setFrequency (frequencies[i]);

                if (wraps[i])
                    carrier.phase = (double) wrapFractions[i] * carrier.increment;

                out[i] = carrier.next (carrierModulation[i]);
            }
        };

        renderSynced (carrierL, hz, cL);

        if (! twin)
            renderSynced (carrierR, rightHz, cRight);
    }

    // 4. Carrier envelope, noise, velocity and expression, the Mix routing's direct sound and XOR.
    float outL[maxChunk], outR[maxChunk];
    const bool noiseOff = noiseHolds && ! (noise[0] >= 0.0f && std::min (noise[0], 1.0f) > 0.0001f);

    if (noiseOff)
    {
        for (int i = 0; i < num; ++i)
        {
            outL[i] = cL[i] * e3[i] * v.gain;
            outR[i] = cR[i] * e3[i] * v.gain;
        }
    }
    else for (int i = 0; i < num; ++i)
    {
        const float carrierEnvelope = e3[i];
        float outLeft, outRight;
        const float noiseAmount = std::min (noise[i], 1.0f);

        if (noise[i] >= 0.0f && noiseAmount > 0.0001f)
        {
            const float nL = (float) (int32_t) xorshiftStep (noiseSeedLeft) * (1.0f / 2147483648.0f);
            const float nR = (float) (int32_t) xorshiftStep (noiseSeedRight) * (1.0f / 2147483648.0f);
            outLeft = (noiseAmount * nL + (1.0f - noiseAmount) * cL[i]) * carrierEnvelope;
            outRight = (noiseAmount * nR + (1.0f - noiseAmount) * cR[i]) * carrierEnvelope;
        }
        else
        {
            outLeft = cL[i] * carrierEnvelope;
            outRight = cR[i] * carrierEnvelope;
        }

        outL[i] = outLeft * v.gain;
        outR[i] = outRight * v.gain;
    }

    // The Mix routing sounds the modulators directly.
    if (v.routing == mix)
    {
        for (int i = 0; i < num; ++i)
        {
            const float direct = (level1[i] * m1[i] + level2[i] * e2[i] * o2[i]) * v.gain;
            outL[i] += direct;
            outR[i] += direct;
        }
    }

    if (xorMask != 0)
    {
        for (int i = 0; i < num; ++i)
        {
            outL[i] = xorStage (outL[i], xorMask);
            outR[i] = xorStage (outR[i], xorMask);
        }
    }

    // 5. Filter, DC blocker and fold, sample by sample (their states feed back). Twin channels
    //    with the filter off or its controls at rest and the fold passing take a loop of their own.
    if (twin && (! v.filterOn || filterControlsHold) && foldPasses)
    {
        if (v.filterOn)
            updateFilterControls (cutoffInput[0], cutoffModulation[0], filterLfoValue[0], resonance[0], needFilterLfo);

        filterAndBlock (outL, num);
    }
    else for (int i = 0; i < num; ++i)
    {
        float outLeft = outL[i], outRight = outR[i];

        if (v.filterOn && (i == 0 || ! filterControlsHold))
            updateFilterControls (cutoffInput[i], cutoffModulation[i], filterLfoValue[i], resonance[i], needFilterLfo);

        // The filter and the DC blocker, for both channels side by side unless they are twins.
        if (twin)
        {
            if (v.filterOn)
                outLeft = filterLeft.process (outLeft, v.filterType);

            outRight = outLeft = dcLeft.process (outLeft);
        }
        else
        {
            if (v.filterOn)
                SvfFilter::processPair (filterLeft, filterRight, outLeft, outRight, v.filterType);

            DcBlocker::processPair (dcLeft, dcRight, outLeft, outRight);
        }

        // Fold.
        if (! foldPasses)
        {
            if (twin)
                outRight = outLeft = foldLeft.process (outLeft, foldAmount[i]);
            else
                FoldStage::processPair (foldLeft, foldRight, outLeft, outRight, foldAmount[i]);
        }

        outL[i] = outLeft;
        outR[i] = outRight;
    }

    if (twin)
    {
        carrierR.copyRunningStateFrom (carrierL);
        filterRight = filterLeft;
        dcRight = dcLeft;
        foldRight = foldLeft;
    }

    // 3. Drive (tanh even at a drive of 1) and volume, over the whole chunk.
    for (int i = 0; i < num; ++i)
        outL[i] = fastTanh (drive[i] * outL[i]) * volume[i];

    if (! twin)
        for (int i = 0; i < num; ++i)
            outR[i] = fastTanh (drive[i] * outR[i]) * volume[i];

    const float* rightOut = twin ? outL : outR;

    // 4. Fades after a note start (the first sample is silent) and after a hard stop.
    if (rampCountdown > 0 || killCountdown > 0)
    {
        for (int i = 0; i < num; ++i)
        {
            if (rampCountdown > 0)
            {
                const float rampGain = 1.0f - (float) rampCountdown / (float) rampLength;
                outL[i] *= rampGain;
                outR[i] *= rampGain;
                --rampCountdown;
            }

            if (killCountdown > 0)
            {
                const float killGain = (float) killCountdown / (float) killLength;
                outL[i] *= killGain;
                outR[i] *= killGain;

                if (--killCountdown == 0)
                {
                    for (auto& envelope : envelopes)
                        envelope.reset();

                    clearCurrentNote();

                    // The fade's last sample stays silent.
                    addFinite (left, outL, i);

                    if (right != nullptr)
                        addFinite (right, rightOut, i);

                    return false;
                }
            }
        }
    }

    // 5. Output.
    addFinite (left, outL, num);

    if (right != nullptr)
        addFinite (right, rightOut, num);

    return true;
}

} // namespace bb
