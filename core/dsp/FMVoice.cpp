/*
 * Turns the shared VoiceParameterBlock into per-block values, handles note start and stop, and
 * keeps the bookkeeping around each render of a voice. readBlockParameters() reads the block into
 * a BlockParameters once; applyBlockParameters() copies it into one voice as smoother targets,
 * oscillator settings, envelope settings and gain. A render of a sounding voice is bracketed by
 * beginRender(), which applies the parameters and loads the LFO phases, and finishRender(), which
 * stores the phases, clears non-finite filter and oscillator state and frees the voice once the
 * carrier envelope (env3) is idle. startNote() applies the block before the envelopes' noteOn, so
 * a new note starts with its own rates.
 */
#include "FMVoice.h"

#include "core/dsp/HarmonicTable.h"

#include <algorithm>
#include <cmath>

namespace bb
{

namespace
{
    inline float clamp01 (float x) noexcept
    {
        // A positive infinity reads as 1, for example, and -0.2 as 0.
        return x > 0.0f ? (x < 1.0f ? x : 1.0f) : 0.0f;   // NaN reads as 0
    }

    inline float read (VoiceParameterBlock::Ref ref, float fallback) noexcept
    {
        return VoiceParameterBlock::get (ref, fallback);
    }

    inline bool isOn (VoiceParameterBlock::Ref ref, bool fallback) noexcept
    {
        // Switches are stored as floats and count as on above 0.5; the fallback is mapped to 1 or
        // 0 so it passes that test as given.
        return read (ref, fallback ? 1.0f : 0.0f) > 0.5f;
    }

    /** The newest table of an operator's spectrum, which stays whole until the audio thread's
        next take (nullptr without a table). */
    inline const float* takeSamplesOf (HarmonicTable* table) noexcept
    {
        return table != nullptr ? table->takeTableForAudio() : nullptr;
    }
}

//==============================================================================
double operatorFrequency (int coarse, double cents, bool tracking, double fixedFrequency,
                          int multiplierIndex, double vortex, double helix) noexcept
{
    if (! tracking)
    {
        static constexpr double multipliers[] = { 0.0001, 0.001, 0.01, 0.1, 1.0, 10.0 };
        // The index is clamped to the table, so fixed 440 with index 4 gives 440 Hz and index 9
        // reads index 5, giving 4400 Hz.
        return fixedFrequency * multipliers[std::clamp (multiplierIndex, 0, 5)];
    }

    // Coarse 0 gives the half ratio and anything over 48 is capped; with vortex 0 the base is 1
    // whatever the coarse, with vortex 0.5 coarse 2 gives 2, and with vortex 1 it gives 4.
    const double c = coarse <= 0 ? 0.5 : (double) std::min (coarse, 48);
    const double base = std::pow (c, 2.0 * vortex);
    // Example: base 2, helix 1, cents 1200 gives (2 + 0.6) * 2 = 5.2.
    return (base + 0.3 * helix * base) * std::exp2 (cents / 1200.0);
}

//==============================================================================
FMVoice::FMVoice (VoiceParameterBlock& parameterBlock)
    : block (&parameterBlock)
{
    // Gives every state and smoother a rate before prepare() is called with the host's one.
    prepare (44100.0);
}

bool FMVoice::canPlaySound (juce::SynthesiserSound* sound)
{
    return dynamic_cast<FMSound*> (sound) != nullptr;
}

void FMVoice::prepare (double newSampleRate)
{
    // A rate of zero or below falls back to 44100.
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
    readAndApplyBlockParameters();

    // The index ranges rely on the enum order: indices up to spreadSmoother ramp over 20 ms,
    // driveSmoother and foldSmoother over 10 ms, the modulation smoothers over 5 ms.
    for (int i = 0; i < numSmoothers; ++i)
    {
        const double seconds = i <= spreadSmoother ? 0.02 : (i <= foldSmoother ? 0.01 : 0.005);
        smoothers[i].reset (sampleRate, seconds);
        // Jumps each smoother straight to the target just set, so nothing ramps after a prepare.
        smoothers[i].setCurrentAndTargetValue (smoothers[i].getTargetValue());
    }

    // Every real cutoff is at least 20, so these -1 values force the first updateFilterControls()
    // to compute its shape and set coefficients.
    filterCacheCutoff = -1.0f;
    filterCacheResonance = -1.0f;
    lastCutoffInput = -1.0f;

    // At 44100 Hz the hard-stop fade lasts 220 samples and the ramp 132; both are at least one
    // sample at any rate.
    killLength = std::max ((int) (0.005 * sampleRate), 1);
    killCountdown = 0;
    rampLength = std::max ((int) (0.003 * sampleRate), 1);
    rampCountdown = 0;
}

//==============================================================================
void FMVoice::updateEnvelope (int index, const EnvelopeSettings& settings) noexcept
{
    auto& cache = envelopeCache[index];

    // The cache starts at -1 and sent attack, decay and release are clamped to 0 or more, so the
    // first call always sets the envelope; after that, small moves are ignored.
    if (std::abs (settings.attack - cache.attack) > 0.0001f || std::abs (settings.decay - cache.decay) > 0.0001f
        || std::abs (settings.sustain - cache.sustain) > 0.0001f || std::abs (settings.release - cache.release) > 0.0001f)
    {
        cache = settings;
        envelopes[index].setParameters ({ settings.attack, settings.decay, settings.sustain, settings.release });
    }
}

void FMVoice::readBlockParameters (VoiceParameterBlock& b, BlockParameters& parameters) noexcept
{
    // Modulation destinations are numbered from 1: mod (61) reads b.mod[60].
    auto mod = [&b] (int destination) { return b.mod[(size_t) (destination - 1)].load (std::memory_order_relaxed); };
    auto& v = parameters.values;

    v.vortex = clamp01 (read (b.vortex, 0.5f) + mod (61));
    v.helix = clamp01 (read (b.helix, 0.0f) + mod (62));
    // Maps 0 ... 1 to 4 ^ (2p - 1): 0 gives 0.25, 0.5 gives 1, 1 gives 4; it scales both modulator
    // levels.
    const float plasmaFactor = std::pow (4.0f, 2.0f * clamp01 (read (b.plasma, 0.5f) + mod (63)) - 1.0f);

    // A switched-off modulator gets a target of 0, which its level smoother ramps down to.
    const float level1Target = (isOn (b.mod1On, true) ? read (b.mod1Level, 0.5f) : 0.0f) * plasmaFactor;
    const float level2Target = (isOn (b.mod2On, true) ? read (b.mod2Level, 0.5f) : 0.0f) * plasmaFactor;

    v.tremor = clamp01 (read (b.tremor, 0.0f) + mod (58));
    v.vein = clamp01 (read (b.vein, 0.0f) + mod (59));
    v.flux = clamp01 (read (b.flux, 0.0f) + mod (60));
    v.drift = clamp01 (read (b.carDrift, 0.0f) + mod (13));
    // A full unit of modulation adds 96 to the amount before the clamp.
    v.pitchEnvelopeAmount = isOn (b.penvOn, false)
                              ? std::clamp (read (b.penvAmt, 0.0f) + 96.0f * mod (24), -96.0f, 96.0f)
                              : 0.0f;
    // The same mapping as the plasma factor: 0.25 ... 4, with 1 at the middle.
    v.timeFactor = std::pow (4.0f, 2.0f * clamp01 (read (b.macroTime, 0.5f) + mod (64)) - 1.0f);
    v.routing = (int) read (b.fmAlgo, 0.0f);
    v.filterType = std::clamp ((int) read (b.filtType, 0.0f), 0, 3);
    v.filterOn = isOn (b.filtOn, true);
    v.sync = isOn (b.sync, false);
    parameters.expression = b.expression.load (std::memory_order_relaxed);
    parameters.xorMask = isOn (b.xorOn, false) ? (uint16_t) 0x5A5A : (uint16_t) 0;

    // Operator frequencies.
    v.mod1Tracking = isOn (b.mod1Kb, true);
    v.mod2Tracking = isOn (b.mod2Kb, true);
    v.carrierTracking = isOn (b.carKb, true);

    auto coarseOf = [] (float coarse, float modulation)
    {
        // A full unit of modulation moves coarse by 24 steps; the sum is truncated, so 1 + 24 *
        // 0.1 = 3.4 becomes 3, and a result of 0 gives operatorFrequency() its half ratio.
        return std::clamp ((int) (coarse + 24.0f * modulation), 0, 48);
    };

    v.f1 = operatorFrequency (coarseOf (read (b.mod1Coarse, 1.0f), mod (55)),
                              read (b.mod1Fine, 0.0f) + 100.0f * mod (11),
                              v.mod1Tracking, read (b.mod1FixedFreq, 440.0f),
                              (int) read (b.mod1Multi, 4.0f), v.vortex, v.helix);
    v.f2 = operatorFrequency (coarseOf (read (b.mod2Coarse, 1.0f), mod (56)),
                              read (b.mod2Fine, 0.0f) + 100.0f * mod (12),
                              v.mod2Tracking, read (b.mod2FixedFreq, 440.0f),
                              (int) read (b.mod2Multi, 4.0f), v.vortex, v.helix);
    // The mod wheel also detunes the carrier, by 100 cents per unit.
    v.fc = operatorFrequency (coarseOf (read (b.carCoarse, 1.0f), mod (57)),
                              read (b.carFine, 0.0f) + 100.0f * mod (14)
                                  + 100.0f * b.modWheel.load (std::memory_order_relaxed),
                              v.carrierTracking, read (b.carFixedFreq, 440.0f),
                              (int) read (b.carMulti, 4.0f), v.vortex, v.helix);

    // Smoother targets.
    auto* targets = parameters.smootherTargets;
    targets[volumeSmoother] = read (b.volume, 0.5f);
    targets[cutoffSmoother] = read (b.filtCutoff, 20000.0f);
    targets[resonanceSmoother] = read (b.filtRes, 0.0f);
    targets[level1Smoother] = level1Target;
    targets[level2Smoother] = level2Target;
    targets[noiseSmoother] = read (b.carNoise, 0.0f);
    targets[spreadSmoother] = read (b.carSpread, 0.0f);
    targets[driveSmoother] = read (b.drive, 1.0f);
    targets[foldSmoother] = read (b.dispAmt, 0.0f);
    // The modulation inputs are smoothed too, over the 5 ms ramps, instead of jumping each block.
    targets[modPitch] = mod (1);
    targets[modCutoff] = mod (2);
    targets[modRes] = mod (3);
    targets[modLevel1] = mod (4);
    targets[modLevel2] = mod (5);
    targets[modVolume] = mod (6);
    targets[modDrive] = mod (7);
    targets[modNoise] = mod (8);
    targets[modSpread] = mod (9);
    targets[modFold] = mod (10);

    // Oscillators.
    parameters.waves[0] = (int) read (b.mod1Wave, 1.0f);
    parameters.waves[1] = (int) read (b.mod2Wave, 1.0f);
    parameters.waves[2] = (int) read (b.carWave, 0.0f);

    // Each call takes the newest table; readBlockParameters() fills one BlockParameters that
    // serves every voice of the block.
    parameters.tables[0] = takeSamplesOf (b.mod1Table);
    parameters.tables[1] = takeSamplesOf (b.mod2Table);
    parameters.tables[2] = takeSamplesOf (b.carTable);

    // Envelopes: times scaled by the macro time factor.
    const float t = v.timeFactor;

    auto settings = [&] (VoiceParameterBlock::Ref a, VoiceParameterBlock::Ref d, VoiceParameterBlock::Ref s,
                         VoiceParameterBlock::Ref r, float defaultA, float defaultD, float defaultS, float defaultR,
                         int firstDestination)
    {
        // Example: attack 0.01 with no modulation and time factor 4 gives 0.04 s; sustain is a
        // level and is not scaled, and a negative time becomes 0.
        return EnvelopeSettings { std::max ((read (a, defaultA) + 5.0f * mod (firstDestination)) * t, 0.0f),
                                  std::max ((read (d, defaultD) + 5.0f * mod (firstDestination + 1)) * t, 0.0f),
                                  clamp01 (read (s, defaultS) + mod (firstDestination + 2)),
                                  std::max ((read (r, defaultR) + 8.0f * mod (firstDestination + 3)) * t, 0.0f) };
    };

    // Each envelope takes four consecutive destinations: 37 ... 40, 41 ... 44, 45 ... 48 and 49
    // ... 52 for attack, decay, sustain and release.
    parameters.envelopes[env1] = settings (b.env1A, b.env1D, b.env1S, b.env1R, 0.01f, 0.3f, 0.7f, 0.3f, 37);
    parameters.envelopes[env2] = settings (b.env2A, b.env2D, b.env2S, b.env2R, 0.01f, 0.3f, 0.7f, 0.3f, 41);
    parameters.envelopes[env3] = settings (b.env3A, b.env3D, b.env3S, b.env3R, 0.01f, 0.3f, 1.0f, 0.3f, 45);
    parameters.envelopes[pitchEnvelope] = settings (b.penvA, b.penvD, b.penvS, b.penvR, 0.001f, 0.15f, 0.0f, 0.1f, 49);
}

void FMVoice::applyBlockParameters (const BlockParameters& parameters) noexcept
{
    // The whole value set is overwritten, so gain has to be set after it from this voice's own
    // velocity.
    values = parameters.values;
    values.gain = velocity * parameters.expression;
    xorMask = parameters.xorMask;

    for (int i = 0; i < numSmoothers; ++i)
        smoothers[i].setTargetValue (parameters.smootherTargets[i]);

    oscillators[osc1].wave = parameters.waves[0];
    oscillators[osc2].wave = parameters.waves[1];
    // Both carrier copies share one wave and one table.
    oscillators[carrierLeft].wave = oscillators[carrierRight].wave = parameters.waves[2];

    oscillators[osc1].table = parameters.tables[0];
    oscillators[osc2].table = parameters.tables[1];
    oscillators[carrierLeft].table = oscillators[carrierRight].table = parameters.tables[2];

    oscillators[carrierLeft].drift = oscillators[carrierRight].drift = values.drift;

    for (int i = 0; i < numEnvelopes; ++i)
        updateEnvelope (i, parameters.envelopes[i]);
}

void FMVoice::readAndApplyBlockParameters() noexcept
{
    BlockParameters parameters;
    readBlockParameters (*block, parameters);
    applyBlockParameters (parameters);
}

//==============================================================================
void FMVoice::startNote (int midiNoteNumber, float newVelocity, juce::SynthesiserSound*, int currentPitchWheelPosition)
{
    auto& b = *block;

    // Must come before readAndApplyBlockParameters(), which works the gain out from the velocity.
    velocity = newVelocity;
    killCountdown = 0;

    // The new note's settings come first, so that its envelopes start with its own rates.
    readAndApplyBlockParameters();

    const double octave = (double) read (b.octave, 0.0f);
    // Example: note 69 at octave 0 gives 440 Hz, at octave 1 880 Hz; note 60 gives about 261.63
    // Hz.
    const double f = 440.0 * std::exp2 (((double) midiNoteNumber + 12.0 * octave - 69.0) / 12.0);
    noteFrequency = targetFrequency = f;

    const bool mono = isOn (b.mono, true);
    const float porta = std::clamp (read (b.porta, 0.0f) + b.mod[35].load (std::memory_order_relaxed), 0.0f, 1.0f);
    const double lastFrequency = (double) b.lastNoteFrequency.load (std::memory_order_relaxed);

    // The glide starts from the last note's frequency only in mono with portamento; that frequency
    // is shared by every voice through the block.
    glideFrequency = (mono && porta >= 0.001f && lastFrequency > 0.0) ? lastFrequency : f;
    b.lastNoteFrequency.store ((float) f, std::memory_order_relaxed);

    // A per-sample one-pole coefficient with a time constant of 2 * porta seconds: porta 0.5 gives
    // one second.
    glideCoefficient = porta > 0.001f ? std::exp (-1.0 / ((double) porta * 2.0 * sampleRate)) : 0.0;

    pitchWheelMoved (currentPitchWheelPosition);

    // Read before the envelopes' noteOn below: whether the carrier is still sounding decides
    // between a fresh start and a legato one.
    const bool carrierIdle = ! envelopes[env3].isActive();

    // Phases always restart in poly mode, and in mono mode only with retrigger on; the envelopes
    // restart from zero only when the carrier was idle, otherwise they rise again from their
    // current level.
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
        // A fresh note takes the fold amount at once instead of ramping from the last note's
        // value.
        smoothers[foldSmoother].setCurrentAndTargetValue (smoothers[foldSmoother].getTargetValue());
        smoothers[modFold].setCurrentAndTargetValue (smoothers[modFold].getTargetValue());
    }

    feedbackSample = 0.0f;

    for (auto& envelope : envelopes)
        envelope.noteOn();

    // Starts the 3 ms onset ramp countdown.
    rampCountdown = rampLength;
}

void FMVoice::stopNote (float, bool allowTailOff)
{
    for (auto& envelope : envelopes)
        envelope.noteOff();

    // Without a tail-off the 5 ms fade starts; isFadingOut() reports it until finishFadeOut() ends
    // it.
    if (! allowTailOff)
        killCountdown = killLength;
}

void FMVoice::pitchWheelMoved (int newPitchWheelValue)
{
    // The wheel's 0 ... 16383 with 8192 at rest maps to about plus or minus 2 semitones: 0 gives
    // -2, 16383 gives about 1.9998.
    pitchBend = (double) (newPitchWheelValue - 8192) / 8192.0 * 2.0;
}

//==============================================================================
float FMVoice::readVoiceLfo (const float* table, double phase) noexcept
{
    // Phase is clamped to 0 ... 1 and read with linear interpolation between neighbouring table
    // entries.
    const double clamped = phase >= 0.0 ? std::min (phase, 1.0) : 0.0;
    const float x = (float) clamped * (float) (LfoCurve::tableSize - 1);
    const int j = (int) x;
    const float f = x - (float) j;
    // The min keeps the second index inside the table when the phase is exactly 1.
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

    // A non-finite feedback sample would otherwise feed back into every later sample.
    if (! std::isfinite (feedbackSample))
        feedbackSample = 0.0f;

    for (auto& oscillator : oscillators)
        if (! std::isfinite (oscillator.triangleState))
            oscillator.triangleState = 0.0;
}

//==============================================================================
bool FMVoice::freeIfSilent() noexcept
{
    // The carrier envelope alone decides silence; the other envelopes may still be running.
    if (envelopes[env3].isActive())
        return false;

    // The note is cleared only while one is still assigned.
    if (getCurrentlyPlayingNote() >= 0 || getCurrentlyPlayingSound() != nullptr)
        clearCurrentNote();

    return true;
}

void FMVoice::beginRender (const BlockParameters& parameters) noexcept
{
    applyBlockParameters (parameters);

    // Tables and phases are read once per render and run from local copies until finishRender().
    run.vibratoTable = vibratoLfo.takeTableForAudio();
    run.filterTable = filterLfo.takeTableForAudio();
    run.vibratoPhase = vibratoLfo.phase.load (std::memory_order_relaxed);
    run.filterPhase = filterLfo.phase.load (std::memory_order_relaxed);
    run.vibratoIncrement = (double) vibratoLfo.rate / sampleRate;
    run.filterIncrement = (double) filterLfo.rate / sampleRate;

    // With no vibrato, no pitch envelope and a resting Pitch modulation the pitch factor
    // holds for the whole render.
    run.pitchHolds = values.tremor == 0.0f && values.pitchEnvelopeAmount == 0.0f && ! smoothers[modPitch].isSmoothing();

    if (run.pitchHolds)
    {
        // The wheel's semitones are added to twice the Pitch modulation and clamped; the exp2 runs
        // only when the sum moves, so modulation 0.5 with the wheel at rest gives 1 semitone, a
        // factor of about 1.0595.
        const float semitones = std::clamp (2.0f * smoothers[modPitch].getTargetValue() + (float) pitchBend, -48.0f, 48.0f);

        if (semitones != lastSemitones)
        {
            lastSemitones = semitones;
            lastPitchFactor = std::exp2 ((double) semitones / 12.0);
        }
    }
}

void FMVoice::finishRender() noexcept
{
    // Writing the phases back lets the next render continue the LFOs where this one stopped.
    vibratoLfo.phase.store (run.vibratoPhase, std::memory_order_relaxed);
    filterLfo.phase.store (run.filterPhase, std::memory_order_relaxed);

    clearNonFiniteStates();

    // Frees the voice when the carrier envelope ran out during this render.
    if (! envelopes[env3].isActive() && getCurrentlyPlayingSound() != nullptr)
        clearCurrentNote();
}

void FMVoice::finishFadeOut() noexcept
{
    for (auto& envelope : envelopes)
        envelope.reset();

    clearCurrentNote();
}

void FMVoice::renderNextBlock (juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples)
{
    // A one-voice array, so rendering alone takes the same lane path as rendering side by side.
    FMVoice* const self[] { this };
    VoiceLanes::render (self, 1, outputBuffer, startSample, numSamples);
}

//==============================================================================
bool FMVoice::updateFilterControls (float cutoffInput, float cutoffModulation, float lfoValue, float resonance,
                                    bool useLfo) noexcept
{
    // The two mappings are inverses (0.2299 * 4.349717 is about 1), so with no modulation the base
    // cutoff equals the input; input 20000 with modulation -0.5 gives 0.5 ^ 4.35 * 19980 + 20,
    // about 1000 Hz.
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
        // An LFO value of 0 ... 1 becomes plus or minus 2 * vein octaves: vein 1 at the LFO's top
        // multiplies the cutoff by 4.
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

    // A NaN passes through std::clamp, so non-finite values fall back to the last ones used.
    if (! std::isfinite (cutoff))
        cutoff = lastUsedCutoff;

    if (! std::isfinite (r))
        r = lastUsedResonance;

    lastUsedCutoff = cutoff;
    lastUsedResonance = r;

    // The filter is only recalculated when the cutoff moves by more than 1.5 Hz or the resonance
    // by more than 0.002; the right filter copies the left one's coefficients.
    if (std::abs (cutoff - filterCacheCutoff) > 1.5f || std::abs (r - filterCacheResonance) > 0.002f)
    {
        filterCacheCutoff = cutoff;
        filterCacheResonance = r;
        filterLeft.setCoefficients (cutoff, r, sampleRate);
        filterRight.copyCoefficientsFrom (filterLeft);
        return true;
    }

    return false;
}

} // namespace bb
