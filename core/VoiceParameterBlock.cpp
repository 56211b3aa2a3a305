/*
 * Points each parameter reference of the voice block at the raw value the parameter state holds
 * under its ID. A table pairs every reference member with its ID string. A size check ties the
 * table to the block's reference count, and one loop stores each lookup. The harmonic tables and
 * the computed atomics are not touched.
 */
#include "VoiceParameterBlock.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <iterator>
#include <utility>

void bindVoiceParameterBlock (VoiceParameterBlock& b, juce::AudioProcessorValueTreeState& state)
{
    // An ID the state does not hold gives nullptr, which VoiceParameterBlock::get turns into its
    // fallback.
    const auto ref = [&state] (const char* id) { return state.getRawParameterValue (id); };
    using Ref = VoiceParameterBlock::Ref;

    // Adding a reference to the block means adding one entry here and raising the count below.
    const std::pair<Ref*, const char*> voiceRefs[] = {
        { &b.mod1On, "MOD1_ON" }, { &b.mod1Wave, "MOD1_WAVE" }, { &b.mod1Kb, "MOD1_KB" }, { &b.mod1Level, "MOD1_LEVEL" },
        { &b.mod1Coarse, "MOD1_COARSE" }, { &b.mod1Fine, "MOD1_FINE" }, { &b.mod1FixedFreq, "MOD1_FIXED_FREQ" },
        { &b.mod1Multi, "MOD1_MULTI" }, { &b.env1A, "ENV1_A" }, { &b.env1D, "ENV1_D" }, { &b.env1S, "ENV1_S" }, { &b.env1R, "ENV1_R" },

        { &b.mod2On, "MOD2_ON" }, { &b.mod2Wave, "MOD2_WAVE" }, { &b.mod2Kb, "MOD2_KB" }, { &b.mod2Level, "MOD2_LEVEL" },
        { &b.mod2Coarse, "MOD2_COARSE" }, { &b.mod2Fine, "MOD2_FINE" }, { &b.mod2FixedFreq, "MOD2_FIXED_FREQ" },
        { &b.mod2Multi, "MOD2_MULTI" }, { &b.env2A, "ENV2_A" }, { &b.env2D, "ENV2_D" }, { &b.env2S, "ENV2_S" }, { &b.env2R, "ENV2_R" },

        { &b.carWave, "CAR_WAVE" }, { &b.carCoarse, "CAR_COARSE" }, { &b.carFine, "CAR_FINE" }, { &b.carFixedFreq, "CAR_FIXED_FREQ" },
        { &b.carMulti, "CAR_MULTI" }, { &b.carKb, "CAR_KB" }, { &b.carNoise, "CAR_NOISE" }, { &b.carSpread, "CAR_SPREAD" },
        { &b.env3A, "ENV3_A" }, { &b.env3D, "ENV3_D" }, { &b.env3S, "ENV3_S" }, { &b.env3R, "ENV3_R" },

        { &b.tremor, "TREMOR" }, { &b.vein, "VEIN" }, { &b.flux, "FLUX" }, { &b.xorOn, "XOR_ON" }, { &b.sync, "SYNC" },
        { &b.fmAlgo, "FM_ALGO" }, { &b.penvOn, "PENV_ON" }, { &b.penvAmt, "PENV_AMT" }, { &b.penvA, "PENV_A" },
        { &b.penvD, "PENV_D" }, { &b.penvS, "PENV_S" }, { &b.penvR, "PENV_R" },

        { &b.filtOn, "FILT_ON" }, { &b.filtCutoff, "FILT_CUTOFF" }, { &b.filtRes, "FILT_RES" }, { &b.filtType, "FILT_TYPE" },
        { &b.volume, "VOLUME" }, { &b.drive, "DRIVE" }, { &b.mono, "MONO" }, { &b.retrig, "RETRIG" }, { &b.porta, "PORTA" },
        { &b.dispAmt, "DISP_AMT" }, { &b.carDrift, "CAR_DRIFT" },

        { &b.vortex, "VORTEX" }, { &b.helix, "HELIX" }, { &b.plasma, "PLASMA" }, { &b.macroTime, "MACRO_TIME" }, { &b.octave, "OCTAVE" },
    };

    // Catches a member added or an entry dropped on one side only; a duplicated or misspelled ID
    // still passes.
    static_assert (std::size (voiceRefs) == 64, "the voice block holds 64 parameter references");

    // Overwrites every listed reference, so a second call rebinds to the new state.
    for (const auto& [target, id] : voiceRefs)
        *target = ref (id);
}
