#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

//==============================================================================
namespace bb
{
/** The destinations a global LFO slot can be routed to.

    The value is the choice index of every LFOn_DESTk parameter and the index a knob is bound
    to. 0 is no destination; for d = 1 ... 64 the modulation sum of d lives in entry d - 1 of
    the voice parameter block's modulation array.
*/
enum LFODest : int
{
    lfoDestNone = 0,
    lfoDestPitch,       // 1  voice pitch (no knob)
    lfoDestCutoff,      // 2  FILT_CUTOFF
    lfoDestRes,         // 3  FILT_RES
    lfoDestMod1Lvl,     // 4  MOD1_LEVEL
    lfoDestMod2Lvl,     // 5  MOD2_LEVEL
    lfoDestVolume,      // 6  VOLUME
    lfoDestDrive,       // 7  DRIVE
    lfoDestNoise,       // 8  CAR_NOISE
    lfoDestSpread,      // 9  CAR_SPREAD
    lfoDestFold,        // 10 DISP_AMT
    lfoDestM1Fine,      // 11 MOD1_FINE
    lfoDestM2Fine,      // 12 MOD2_FINE
    lfoDestDrift,       // 13 CAR_DRIFT
    lfoDestCarFine,     // 14 CAR_FINE
    lfoDestDlyTime,     // 15 DLY_TIME
    lfoDestDlyFeed,     // 16 DLY_FEED
    lfoDestDlyMix,      // 17 DLY_MIX
    lfoDestRevSize,     // 18 REV_SIZE
    lfoDestRevMix,      // 19 REV_MIX
    lfoDestLiqDpth,     // 20 LIQ_DEPTH
    lfoDestLiqMix,      // 21 LIQ_MIX
    lfoDestRubWarp,     // 22 RUB_WARP
    lfoDestRubMix,      // 23 RUB_MIX
    lfoDestPEnvAmt,     // 24 PENV_AMT
    lfoDestRevDamp,     // 25 REV_DAMP
    lfoDestRevWdth,     // 26 REV_WIDTH
    lfoDestRevPdly,     // 27 REV_PDLY
    lfoDestDlyDamp,     // 28 DLY_DAMP
    lfoDestDlySprd,     // 29 DLY_SPREAD
    lfoDestLiqRate,     // 30 LIQ_RATE
    lfoDestLiqTone,     // 31 LIQ_TONE
    lfoDestLiqFeed,     // 32 LIQ_FEED
    lfoDestRubTone,     // 33 RUB_TONE
    lfoDestRubStr,      // 34 RUB_STRETCH
    lfoDestRubFeed,     // 35 RUB_FEED
    lfoDestPorta,       // 36 PORTA
    lfoDestE1A,         // 37 ENV1_A
    lfoDestE1D,         // 38 ENV1_D
    lfoDestE1S,         // 39 ENV1_S
    lfoDestE1R,         // 40 ENV1_R
    lfoDestE2A,         // 41 ENV2_A
    lfoDestE2D,         // 42 ENV2_D
    lfoDestE2S,         // 43 ENV2_S
    lfoDestE2R,         // 44 ENV2_R
    lfoDestE3A,         // 45 ENV3_A
    lfoDestE3D,         // 46 ENV3_D
    lfoDestE3S,         // 47 ENV3_S
    lfoDestE3R,         // 48 ENV3_R
    lfoDestPEA,         // 49 PENV_A
    lfoDestPED,         // 50 PENV_D
    lfoDestPES,         // 51 PENV_S
    lfoDestPER,         // 52 PENV_R
    lfoDestShpRate,     // 53 SHAPER_RATE
    lfoDestShpDep,      // 54 SHAPER_DEPTH
    lfoDestM1Coar,      // 55 MOD1_COARSE
    lfoDestM2Coar,      // 56 MOD2_COARSE
    lfoDestCCoar,       // 57 CAR_COARSE
    lfoDestTremor,      // 58 TREMOR
    lfoDestVein,        // 59 VEIN
    lfoDestFlux,        // 60 FLUX
    lfoDestVortex,      // 61 VORTEX
    lfoDestHelix,       // 62 HELIX
    lfoDestPlasma,      // 63 PLASMA
    lfoDestMacTime      // 64 MACRO_TIME
};

/** Number of LFODest values, "None" included (65). */
constexpr int numLfoDests = lfoDestMacTime + 1;

/** Number of destinations that carry a modulation sum (1 ... 64). */
constexpr int numLfoModDests = numLfoDests - 1;
} // namespace bb

//==============================================================================
/** The display names of the LFO destinations, index = bb::LFODest value; also the choice
    names of every LFOn_DESTk parameter. Built when the module loads.

    Code that may run during static initialisation of another file must call
    getLfoDestNames() instead of reading the reference.
*/
const juce::StringArray& getLfoDestNames();
extern const juce::StringArray& lfoDestNames;

//==============================================================================
/** A boolean parameter whose normalised value a host reads is always exactly 0 or 1. */
class SnappedParameterBool : public juce::AudioParameterBool
{
public:
    SnappedParameterBool (const juce::ParameterID& parameterID, const juce::String& parameterName, bool defaultValue);

    float getValue() const override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SnappedParameterBool)
};

//==============================================================================
/** Builds the complete, ordered parameter layout: 16 groups, 286 parameters. */
juce::AudioProcessorValueTreeState::ParameterLayout buildParameterLayout();

/** Adds one hidden volume-shaper step parameter (0 ... 1, continuous, not automatable,
    version hint 1) to a group.
*/
void addShaperStepParameter (juce::AudioProcessorParameterGroup& group,
                             const juce::String& parameterID,
                             const juce::String& parameterName,
                             float defaultValue);

//==============================================================================
/** Sizes and ID builders shared by every part of the plug-in that addresses parameters. */
namespace ParameterIds
{
    constexpr int numParameters            = 286;
    constexpr int numAutomatableParameters = 158;
    constexpr int numHiddenParameters      = 128;

    constexpr int numHarmonics   = 32;   // per operator: MOD1_H00 ... MOD1_H31 etc.
    constexpr int numShaperSteps = 32;   // SHAPER_S00 ... SHAPER_S31
    constexpr int numLfos        = 3;    // LFO1 ... LFO3
    constexpr int numLfoSlots    = 8;    // DEST1/AMT1 ... DEST8/AMT8

    /** Operators that carry a harmonic table, in table order. */
    enum HarmonicOperator : int { harmonicMod1 = 0, harmonicMod2 = 1, harmonicCarrier = 2, numHarmonicOperators = 3 };

    /** "MOD1_H", "MOD2_H" or "CAR_H" for operator 0, 1, 2. */
    juce::String harmonicPrefix (int operatorIndex);

    /** Hidden harmonic amplitude ID with a two-digit index: harmonicId (0, 5) == "MOD1_H05". */
    juce::String harmonicId (int operatorIndex, int harmonicIndex);

    /** Display name of a hidden harmonic amplitude: harmonicName (0, 5) == "MOD1_H5". */
    juce::String harmonicName (int operatorIndex, int harmonicIndex);

    /** Hidden volume-shaper step ID: shaperStepId (5) == "SHAPER_S05" (also its name). */
    juce::String shaperStepId (int stepIndex);

    /** A per-LFO parameter ID, lfoNumber 1 ... 3: lfoId (2, "RATE") == "LFO2_RATE". */
    juce::String lfoId (int lfoNumber, const juce::String& suffix);

    /** LFO slot destination ID, lfoNumber 1 ... 3, slot 1 ... 8: lfoDestId (2, 3) == "LFO2_DEST3". */
    juce::String lfoDestId (int lfoNumber, int slot);

    /** LFO slot amount ID, lfoNumber 1 ... 3, slot 1 ... 8: lfoAmountId (2, 3) == "LFO2_AMT3". */
    juce::String lfoAmountId (int lfoNumber, int slot);
} // namespace ParameterIds

//==============================================================================
/** Choice lists shared by several parameters, in choice-index order. */
namespace ParameterChoices
{
    const juce::StringArray& operatorWaves();   // "Sine" ... "Noise"
    const juce::StringArray& fmRoutings();      // "Series" ... "Mix"
    const juce::StringArray& filterTypes();     // "LP", "HP", "BP", "Notch"
    const juce::StringArray& noteDivisions();   // delay and shaper: "Free", "1/1" ... "1/16T"
    const juce::StringArray& lfoWaves();        // "Sine" ... "SawDn"
    const juce::StringArray& lfoDivisions();    // "Free", "8 bar" ... "1/16T"
} // namespace ParameterChoices
