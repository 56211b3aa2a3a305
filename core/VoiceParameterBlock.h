#pragma once

#include <array>
#include <atomic>

class HarmonicTable;

namespace juce { class AudioProcessorValueTreeState; }

/** Number of LFO destinations that carry a modulation sum (destination 0 is "none"). */
inline constexpr int numLfoDestinations = 64;

/**
    The block every voice reads: raw value references of the parameters the voices use (resolved
    once at construction, never changed afterwards), the three harmonic tables, and the values the
    audio thread computes once per block for the voices and the editor's knobs.

    The computed values are relaxed atomics: the audio thread writes them, the editor's timers read
    them for display, and a reader may see values of different blocks.
*/
struct VoiceParameterBlock
{
    using Ref = std::atomic<float>*;

    // Modulator 1
    Ref mod1On = nullptr, mod1Wave = nullptr, mod1Kb = nullptr, mod1Level = nullptr, mod1Coarse = nullptr,
        mod1Fine = nullptr, mod1FixedFreq = nullptr, mod1Multi = nullptr,
        env1A = nullptr, env1D = nullptr, env1S = nullptr, env1R = nullptr;

    // Modulator 2
    Ref mod2On = nullptr, mod2Wave = nullptr, mod2Kb = nullptr, mod2Level = nullptr, mod2Coarse = nullptr,
        mod2Fine = nullptr, mod2FixedFreq = nullptr, mod2Multi = nullptr,
        env2A = nullptr, env2D = nullptr, env2S = nullptr, env2R = nullptr;

    // Harmonic tables of modulator 1, modulator 2 and the carrier
    HarmonicTable* mod1Table = nullptr;
    HarmonicTable* mod2Table = nullptr;
    HarmonicTable* carTable = nullptr;

    // Carrier and its envelope
    Ref carWave = nullptr, carCoarse = nullptr, carFine = nullptr, carFixedFreq = nullptr, carMulti = nullptr,
        carKb = nullptr, carNoise = nullptr, carSpread = nullptr,
        env3A = nullptr, env3D = nullptr, env3S = nullptr, env3R = nullptr;

    // Voice modulation and routing
    Ref tremor = nullptr, vein = nullptr, flux = nullptr, xorOn = nullptr, sync = nullptr, fmAlgo = nullptr,
        penvOn = nullptr, penvAmt = nullptr, penvA = nullptr, penvD = nullptr, penvS = nullptr, penvR = nullptr;

    // Filter and output
    Ref filtOn = nullptr, filtCutoff = nullptr, filtRes = nullptr, filtType = nullptr, volume = nullptr,
        drive = nullptr, mono = nullptr, retrig = nullptr, porta = nullptr, dispAmt = nullptr, carDrift = nullptr;

    // Macros and transposition
    Ref vortex = nullptr, helix = nullptr, plasma = nullptr, macroTime = nullptr, octave = nullptr;

    /** Modulation sum of LFO destination d (1..64) at entry d - 1, written once per block. */
    std::array<std::atomic<float>, numLfoDestinations> mod {};

    /** Peak of each global LFO's current curve table; 1 while the LFO has no destination. */
    std::array<std::atomic<float>, 3> lfoLevel { 1.0f, 1.0f, 1.0f };

    /** Frequency of the most recent note start: the origin of the next glide. */
    std::atomic<float> lastNoteFrequency { 0.0f };

    /** Controller 1 / 127. */
    std::atomic<float> modWheel { 0.0f };

    /** Controller 11 / 127. */
    std::atomic<float> expression { 1.0f };

    /** Reads a reference, or the fallback when the parameter does not exist. */
    static float get (Ref ref, float fallback = 0.0f) noexcept
    {
        return ref != nullptr ? ref->load (std::memory_order_relaxed) : fallback;
    }
};

/** Points every parameter reference of the block at the raw value of the parameter of the same ID
    (a reference stays empty when the state has no such parameter). The tables are left alone. */
void bindVoiceParameterBlock (VoiceParameterBlock& block, juce::AudioProcessorValueTreeState& state);
