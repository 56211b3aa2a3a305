/*
 * Runs the audio side of the processor. Each block reads the host transport, gathers the host MIDI
 * and any queued preview notes, and evaluates the three LFOs once into a table of modulation sums
 * indexed by bb::LFODest value. It then renders the voices and runs the stereo result through the
 * liquid, rubber, delay and reverb effects, then the volume shaper, and finally copies it to the
 * scope buffers. That one per-block table feeds both the voice parameter block, through atomic
 * stores, and the effect and shaper settings worked out here. prepareToPlay hands the sample rate
 * to every voice, LFO curve and effect and reserves the block MIDI buffer.
 */
#include "TessorixProcessor.h"

#include "dsp/EffectMath.h"
#include "dsp/FMVoice.h"
#include "dsp/TempoSync.h"

#include <cmath>

namespace
{
    using Refs = EngineParameterRefs;

    /** Reserved once, so that adding the preview notes never allocates on the audio thread. */
    constexpr int midiCapacityBytes = 64 * 1024;

    /** Tempos beyond this are host faults; holding them keeps every derived rate finite. */
    constexpr double maxBpm = 1.0e6;

    // Used for every 0 ... 1 effect setting after a modulation sum has been added to its knob
    // value.
    float clamp01 (float x) noexcept { return bb::clampFinite (x, 0.0f, 1.0f); }

    // Defaults describe a stopped host at 120 bpm with no known position; readTransport overwrites
    // only the fields the host actually reports.
    struct Transport
    {
        double bpm = 120.0;
        double ppq = 0.0;
        bool hasPosition = false;
        bool playing = false;
    };

    // With no play head, or when getPosition returns nothing, the defaults come back unchanged. A
    // missing, non-finite or non-positive tempo leaves 120 bpm.
    Transport readTransport (juce::AudioPlayHead* playHead)
    {
        Transport t;

        if (playHead == nullptr)
            return t;

        if (const auto position = playHead->getPosition())
        {
            if (const auto bpm = position->getBpm(); bpm.hasValue() && std::isfinite (*bpm) && *bpm > 0.0)
                t.bpm = std::min (*bpm, maxBpm);

            if (const auto ppq = position->getPpqPosition(); ppq.hasValue() && std::isfinite (*ppq))
            {
                t.ppq = *ppq;
                t.hasPosition = true;
            }

            // Playing requires a known position as well, so the tempo-locked phase code never
            // reads a ppq of 0 that only stands in for "unknown".
            t.playing = position->getIsPlaying() && t.hasPosition;
        }

        return t;
    }

    /** Advances a phase in cycles and keeps its fractional part; anything not finite restarts at 0. */
    double advancePhase (double phase, double cycles) noexcept
    {
        phase += cycles;
        phase -= std::floor (phase);
        // For example, 0.9 + 0.25 gives 1.15, which floors back to 0.15. A NaN or infinite sum
        // fails the range test and returns 0.
        return (phase >= 0.0 && phase < 1.0) ? phase : 0.0;
    }
}

//==============================================================================
bool TessorixProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    // No input buses are accepted, because processBlock clears the buffer before rendering. Only a
    // mono or stereo main output is supported.
    return layouts.inputBuses.isEmpty()
        && (output == juce::AudioChannelSet::stereo() || output == juce::AudioChannelSet::mono());
}

//==============================================================================
void TessorixProcessor::prepareToPlay (double newSampleRate, int)
{
    const double rate = bb::sanitiseSampleRate (newSampleRate);

    synth.setCurrentPlaybackSampleRate (rate);

    // Only voices that are bb::FMVoice get prepared; any other voice type is skipped by the cast.
    for (int i = 0; i < synth.getNumVoices(); ++i)
        if (auto* voice = dynamic_cast<bb::FMVoice*> (synth.getVoice (i)))
            voice->prepare (rate);

    // A rate change restarts every LFO at phase 0, and each curve stores the rate that
    // evaluateLfos later divides by.
    for (auto& curve : lfoCurves)
    {
        curve.sampleRate = rate;
        curve.phase.store (0.0, std::memory_order_relaxed);
    }

    stereoDelay.prepare (rate);
    plateReverb.prepare (rate);
    liquidEffect.prepare (rate);
    rubberEffect.prepare (rate);
    volumeShaper.prepare (rate);

    // Reserves room in the block MIDI buffer so that copying the host events and adding preview
    // notes does not grow it during processBlock.
    blockMidi.ensureSize (midiCapacityBytes);
}

//==============================================================================
void TessorixProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;

    const int numSamples = buffer.getNumSamples();
    const int numChannels = buffer.getNumChannels();
    // Clearing first means the voices render into silence and any incoming audio is discarded.
    buffer.clear();
    blockMidi.clear();

    // 1. A reset silences the voices, clears the effect tails and drops the block's MIDI.
    if (resetRequested.exchange (0) != 0)
    {
        synth.allNotesOff (0, false);
        stereoDelay.reset();
        plateReverb.reset();
        liquidEffect.resetState();
        rubberEffect.resetState();
        volumeShaper.phase.store (0.0, std::memory_order_relaxed);
    }
    else
    {
        // The host events are copied so that preview notes can be merged in without touching the
        // host buffer, which is then emptied.
        blockMidi.addEvents (midi, 0, -1, 0);
    }

    midi.clear();

    // 2. The preview note, after the reset so that it survives one in the same block.
    if (previewNoteOnRequested.exchange (0) != 0)
        blockMidi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.7f), 0);

    if (previewNoteOffRequested.exchange (0) != 0)
        blockMidi.addEvent (juce::MidiMessage::noteOff (1, 60, 0.0f), 0);

    // 3. Controllers and the first note-on.
    int firstNoteOnSample = -1;

    // Controller values are stored once per block, so the last CC 1 or CC 11 in the block wins.
    // For example, a value of 64 becomes 64 / 127 ≈ 0.504.
    for (const auto metadata : blockMidi)
    {
        const auto message = metadata.getMessage();

        if (message.isController())
        {
            const auto value = (float) message.getControllerValue() / 127.0f;

            if (message.getControllerNumber() == 1)
                voiceParameters.modWheel.store (value, std::memory_order_relaxed);
            else if (message.getControllerNumber() == 11)
                voiceParameters.expression.store (value, std::memory_order_relaxed);
        }
        else if (message.isNoteOn() && firstNoteOnSample < 0)
        {
            // The position is clamped into the block; with 0 samples the upper bound becomes 0.
            firstNoteOnSample = juce::jlimit (0, juce::jmax (numSamples - 1, 0), metadata.samplePosition);
        }
    }

    const bool hasNoteOn = firstNoteOnSample >= 0;
    const auto transport = readTransport (getPlayHead());

    // A retriggering LFO restarts at phase 0 before it is evaluated, so its value for this block
    // comes from the start of its wave.
    if (hasNoteOn)
        for (int n = 0; n < 3; ++n)
            if (Refs::get (engineParameters.lfo[n].retrig) > 0.5f)
                lfoCurves[(size_t) n].phase.store (0.0, std::memory_order_relaxed);

    // -1 tells the shaper not to restart; otherwise it restarts at the first note-on's sample.
    const int shaperRestartSample = hasNoteOn && Refs::get (engineParameters.shaperRetrig) > 0.5f ? firstNoteOnSample : -1;

    // 4. The LFOs, evaluated once into the modulation sums.
    float mod[numLfoDestinations + 1] {};
    // Index 0 stays 0 and is never published, because destination 0 means no destination.
    // Destination d is copied to entry d - 1 of the voice array.
    evaluateLfos (mod, numSamples, transport.bpm, transport.ppq, transport.playing);

    for (int d = 1; d <= numLfoDestinations; ++d)
        voiceParameters.mod[(size_t) d - 1].store (mod[d], std::memory_order_relaxed);

    // 5. The voices. With mono on, each note-on releases the sounding voices at its own sample.
    synth.beginBlock (VoiceParameterBlock::get (voiceParameters.mono) > 0.5f);
    // The same MIDI is rendered and then cleared, so no events carry over into the next block.
    synth.renderNextBlock (buffer, blockMidi, 0, numSamples);
    blockMidi.clear();

    // 6. The master effects.
    runMasterEffects (buffer, mod, transport.bpm);

    // 7. The volume shaper, on every channel.
    if (Refs::get (engineParameters.shaperOn) > 0.5f)
    {
        const int sync = Refs::getInt (engineParameters.shaperSync);
        double baseRate = Refs::get (engineParameters.shaperRate, 4.0f);

        // A sync index counts from 1 after "Free", so sync 1 reads noteDivisionBeats[0]. Indices
        // above 9 are held at the last division.
        if (sync >= 1)
        {
            const double beats = bb::noteDivisionBeats[std::min (sync, 9) - 1];
            // Cycles per second from beats per cycle. For example, at 120 bpm with a 1-beat
            // division: 120 / (1 × 60) = 2.
            baseRate = transport.bpm / (beats * 60.0);

            // While the host plays and retrigger is off, the shaper phase follows the song
            // position instead of running freely.
            if (transport.playing && Refs::get (engineParameters.shaperRetrig) <= 0.5f)
                volumeShaper.phase.store (bb::tempoPhase (transport.ppq, beats), std::memory_order_relaxed);
        }

        // The SHAPER_RATE sum, mod[53], is scaled by 20. For example, 2 + 20 × 0.05 = 3. The rate
        // never falls below 0.1.
        const auto rate = (float) std::max (baseRate + 20.0 * (double) mod[53], 0.1);
        const float depth = clamp01 (Refs::get (engineParameters.shaperDepth) + mod[54]);
        volumeShaper.process (buffer.getArrayOfWritePointers(), numChannels, numSamples, rate, depth, shaperRestartSample);
    }

    // 8. The scope buffers.
    if (numChannels >= 1)
        scopeLeft.write (buffer.getReadPointer (0), numSamples);

    if (numChannels >= 2)
        scopeRight.write (buffer.getReadPointer (1), numSamples);
}

//==============================================================================
void TessorixProcessor::evaluateLfos (float* mod, int numSamples, double bpm, double ppq, bool playing) noexcept
{
    for (int n = 0; n < 3; ++n)
    {
        // The LFO index n into the parameter references and curves matches LFOn - 1.
        const auto& refs = engineParameters.lfo[n];
        auto& curve = lfoCurves[(size_t) n];

        bool active = false;

        for (auto* dest : refs.dest)
            active = active || Refs::getInt (dest) > 0;

        // An LFO with no routed slot publishes a level of 1, and its phase does not advance.
        if (! active)
        {
            voiceParameters.lfoLevel[(size_t) n].store (1.0f, std::memory_order_relaxed);
            continue;
        }

        double rate = Refs::get (refs.rate);
        double phase = curve.phase.load (std::memory_order_relaxed);
        const int sync = Refs::getInt (refs.sync);

        // The sync choice index is offset by 1 from "Free" and held at most at the 12th division.
        if (sync >= 1)
        {
            const double beats = bb::lfoSyncBeats[std::min (sync, 12) - 1];
            rate = bpm / (beats * 60.0);

            if (playing && Refs::get (refs.retrig) <= 0.5f)
                phase = bb::tempoPhase (ppq, beats);
        }

        curve.rate.store (rate, std::memory_order_relaxed);
        curve.wave.store (Refs::getInt (refs.wave), std::memory_order_relaxed);

        // Entries 0 ... 127 hold the wave and are read by phase below. Entry 128 is published
        // separately as the LFO level.
        const float* table = curve.takeTableForAudio();
        voiceParameters.lfoLevel[(size_t) n].store (table[128], std::memory_order_relaxed);

        // Linear interpolation between neighbouring points. For example, phase 0.5 gives x = 63.5,
        // so j = 63 and f = 0.5, the mean of points 63 and 64. A phase of 1 reads point 127 alone.
        const float x = bb::clampFinite ((float) phase, 0.0f, 1.0f) * 127.0f;
        const int j = std::min ((int) x, 127);
        const float f = x - (float) j;
        const float value = (1.0f - f) * table[j] + f * table[std::min (j + 1, 127)];

        // The value above is taken at the block's starting phase; the phase then moves by the
        // block's length. For example, 512 samples × 2 Hz / 48000 ≈ 0.0213 cycles.
        curve.phase.store (advancePhase (phase, (double) numSamples * rate / curve.sampleRate), std::memory_order_relaxed);

        for (int k = 0; k < 8; ++k)
        {
            const int d = Refs::getInt (refs.dest[k]);
            const float amount = Refs::get (refs.amount[k]) * value;

            // Slots routed to the same destination add up, and a non-finite product is dropped so
            // it cannot poison the sum.
            if (d >= 1 && d <= numLfoDestinations && std::isfinite (amount))
                mod[d] += amount;
        }
    }
}

//==============================================================================
void TessorixProcessor::runMasterEffects (juce::AudioBuffer<float>& buffer, const float* mod, double bpm) noexcept
{
    const auto& p = engineParameters;
    const int numSamples = buffer.getNumSamples();
    const bool stereo = buffer.getNumChannels() >= 2;
    // Each effect below runs only on a buffer with at least two channels; a mono buffer skips all
    // of them.
    float* left = stereo ? buffer.getWritePointer (0) : nullptr;
    float* right = stereo ? buffer.getWritePointer (1) : nullptr;

    if (stereo && Refs::get (p.liqOn) > 0.5f)
    {
        liquidEffect.setParameters (bb::clampFinite (Refs::get (p.liqRate) + mod[30], 0.05f, 3.0f),
                                    clamp01 (Refs::get (p.liqDepth) + mod[20]),
                                    clamp01 (Refs::get (p.liqTone) + mod[31]),
                                    clamp01 (Refs::get (p.liqFeed) + mod[32]),
                                    clamp01 (Refs::get (p.liqMix) + mod[21]));
        liquidEffect.process (left, right, numSamples);
    }

    if (stereo && Refs::get (p.rubOn) > 0.5f)
    {
        rubberEffect.setParameters (clamp01 (Refs::get (p.rubTone) + mod[33]),
                                    clamp01 (Refs::get (p.rubStretch) + mod[34]),
                                    clamp01 (Refs::get (p.rubWarp) + mod[22]),
                                    clamp01 (Refs::get (p.rubMix) + mod[23]),
                                    clamp01 (Refs::get (p.rubFeed) + mod[35]));
        rubberEffect.process (left, right, numSamples);
    }

    const bool delayOn = Refs::get (p.dlyOn) > 0.5f;

    // Clearing the delay on each off-to-on switch keeps an old tail from coming back. The flag is
    // updated even when the buffer is mono.
    if (delayOn && ! delayWasOn)
        stereoDelay.reset();

    delayWasOn = delayOn;

    if (delayOn && stereo)
    {
        const int sync = Refs::getInt (p.dlySync);
        double time;

        if (sync >= 1)
        {
            // In sync mode the DLY_TIME sum moves the division by whole steps. For example,
            // mod[15] = 0.3 gives round(1.2) = 1 step, so sync 3 reads division 4. The result is
            // held between 1 and 9.
            const auto steps = (int) std::lround (bb::clampFinite (4.0f * mod[15], -100.0f, 100.0f));
            const int division = juce::jlimit (1, 9, sync + steps);
            // For example, at 120 bpm, 60 / 120 = 0.5 seconds per beat, multiplied by the
            // division's length in beats. The time is held between 0.01 and 2 seconds.
            time = bb::clampFinite (60.0 / bpm * bb::noteDivisionBeats[division - 1], 0.01, 2.0);
        }
        else
        {
            // In free mode the sum adds up to ±0.5 seconds per unit of modulation to the knob
            // time.
            time = bb::clampFinite ((double) Refs::get (p.dlyTime) + 0.5 * (double) mod[15], 0.01, 2.0);
        }

        stereoDelay.setParameters (time,
                                   clamp01 (Refs::get (p.dlySpread) + mod[29]),
                                   bb::clampFinite (Refs::get (p.dlyFeed) + mod[16], 0.0f, 0.9f),
                                   clamp01 (Refs::get (p.dlyMix) + mod[17]),
                                   clamp01 (Refs::get (p.dlyDamp) + mod[28]),
                                   Refs::get (p.dlyPing) > 0.5f);
        stereoDelay.process (left, right, numSamples);
    }

    const bool reverbOn = Refs::get (p.revOn) > 0.5f;

    // The reverb is cleared on each off-to-on switch, for the same reason as the delay.
    if (reverbOn && ! reverbWasOn)
        plateReverb.reset();

    reverbWasOn = reverbOn;

    if (reverbOn && stereo)
    {
        plateReverb.setParameters (clamp01 (Refs::get (p.revSize) + mod[18]),
                                   clamp01 (Refs::get (p.revDamp) + mod[25]),
                                   clamp01 (Refs::get (p.revMix) + mod[19]),
                                   clamp01 (Refs::get (p.revWidth) + mod[26]),
                                   bb::clampFinite (Refs::get (p.revPdly) + 200.0f * mod[27], 0.0f, 200.0f));
        plateReverb.process (left, right, numSamples);
    }
}
