/*
 * Builds the plug-in's parameter layout. Helpers in the anonymous namespace create JUCE float, int
 * and choice parameters and snapped bools. Each build…Group function fills one named group, and
 * buildParameterLayout() adds the groups in a fixed order. IDs come from literals or the
 * ParameterIds helpers, and a choice parameter's value is a position in a ParameterChoices list or
 * in getLfoDestNames(). The engine looks parameters up by these same IDs (for example "DLY_ON" or
 * "LFO2_AMT5"), so renaming an ID here leaves that lookup null and the engine falls back to its
 * default value.
 */
#include "core/ParameterLayout.h"

//==============================================================================
const juce::StringArray& getLfoDestNames()
{
    // A destination's position in this list is the value stored by every LFO destination choice,
    // and "None" is first. Built once on first call; the assertion checks the count against
    // bb::numLfoDests in debug builds. Appending keeps existing values meaningful; inserting or
    // reordering shifts what every later stored index means.
    static const juce::StringArray names {
        "None",
        "Pitch",   "Cutoff",  "Res",     "Mod1Lvl", "Mod2Lvl", "Volume",  "Drive",   "Noise",
        "Spread",  "Fold",    "M1Fine",  "M2Fine",  "Drift",   "CarFine", "DlyTime", "DlyFeed",
        "DlyMix",  "RevSize", "RevMix",  "LiqDpth", "LiqMix",  "RubWarp", "RubMix",  "PEnvAmt",
        "RevDamp", "RevWdth", "RevPdly", "DlyDamp", "DlySprd", "LiqRate", "LiqTone", "LiqFeed",
        "RubTone", "RubStr",  "RubFeed", "Porta",   "E1A",     "E1D",     "E1S",     "E1R",
        "E2A",     "E2D",     "E2S",     "E2R",     "E3A",     "E3D",     "E3S",     "E3R",
        "PEA",     "PED",     "PES",     "PER",     "ShpRate", "ShpDep",  "M1Coar",  "M2Coar",
        "CCoar",   "Tremor",  "Vein",    "Flux",    "Vortex",  "Helix",   "Plasma",  "MacTime"
    };

    jassert (names.size() == bb::numLfoDests);
    return names;
}

// Binding the reference during static initialisation builds the list when the module loads.
const juce::StringArray& lfoDestNames = getLfoDestNames();

//==============================================================================
SnappedParameterBool::SnappedParameterBool (const juce::ParameterID& parameterID,
                                            const juce::String& parameterName,
                                            bool defaultValue)
    : juce::AudioParameterBool (parameterID, parameterName, defaultValue)
{
}

// Reports exactly 0 or 1 as the normalised value, based on get(), rather than any in-between value
// a host wrote. JUCE's get() tests against 0.5, so a written 0.7 reads back as 1 and 0.3 reads
// back as 0.
float SnappedParameterBool::getValue() const
{
    return get() ? 1.0f : 0.0f;
}

//==============================================================================
namespace ParameterIds
{
juce::String harmonicPrefix (int operatorIndex)
{
    // Maps the three operator index constants to ID prefixes. Any other index trips a debug
    // assertion and yields an empty prefix.
    switch (operatorIndex)
    {
        case harmonicMod1:    return "MOD1_H";
        case harmonicMod2:    return "MOD2_H";
        case harmonicCarrier: return "CAR_H";
        default:              break;
    }

    jassertfalse;
    return {};
}

juce::String harmonicId (int operatorIndex, int harmonicIndex)
{
    // IDs pad the harmonic index to two digits and names do not. Operator harmonicMod1 with
    // harmonic 3 gives the ID "MOD1_H03" and the name "MOD1_H3". An index of 100 or more stays at
    // three digits.
    return harmonicPrefix (operatorIndex) + juce::String (harmonicIndex).paddedLeft ('0', 2);
}

juce::String harmonicName (int operatorIndex, int harmonicIndex)
{
    return harmonicPrefix (operatorIndex) + juce::String (harmonicIndex);
}

juce::String shaperStepId (int stepIndex)
{
    // Steps count from 0 and are padded like harmonics: step 7 gives "SHAPER_S07".
    return "SHAPER_S" + juce::String (stepIndex).paddedLeft ('0', 2);
}

juce::String lfoId (int lfoNumber, const juce::String& suffix)
{
    // The LFO number is used as given, so callers pass 1-based numbers: lfoId (2, "RATE") gives
    // "LFO2_RATE".
    return "LFO" + juce::String (lfoNumber) + "_" + suffix;
}

juce::String lfoDestId (int lfoNumber, int slot)
{
    // Slot numbers are not padded: lfoDestId (1, 3) gives "LFO1_DEST3", and lfoAmountId (1, 3)
    // gives "LFO1_AMT3".
    return lfoId (lfoNumber, "DEST" + juce::String (slot));
}

juce::String lfoAmountId (int lfoNumber, int slot)
{
    return lfoId (lfoNumber, "AMT" + juce::String (slot));
}
} // namespace ParameterIds

//==============================================================================
namespace ParameterChoices
{
const juce::StringArray& operatorWaves()
{
    // Choice parameters store the position in these lists, so entries can be appended safely, but
    // inserting or reordering changes the meaning of existing values.
    static const juce::StringArray list { "Sine", "Saw", "Square", "Triangle", "Pulse", "Custom", "Noise" };
    return list;
}

const juce::StringArray& fmRoutings()
{
    static const juce::StringArray list { "Series", "Parallel", "Stack", "Ring", "Feedback", "Mix" };
    return list;
}

const juce::StringArray& filterTypes()
{
    static const juce::StringArray list { "LP", "HP", "BP", "Notch" };
    return list;
}

const juce::StringArray& noteDivisions()
{
    // Shared by DLY_SYNC and SHAPER_SYNC; index 0 is "Free", which is the default for both.
    static const juce::StringArray list { "Free", "1/1", "1/2", "1/4", "1/8", "1/16", "1/32", "1/4T", "1/8T", "1/16T" };
    return list;
}

const juce::StringArray& lfoWaves()
{
    static const juce::StringArray list { "Sine", "Tri", "Saw", "Sq", "S&H", "Custom", "SawDn" };
    return list;
}

const juce::StringArray& lfoDivisions()
{
    // The global LFOs' SYNC choice uses this list instead of noteDivisions(); it adds the bar
    // lengths, so the indices of the two lists do not match.
    static const juce::StringArray list { "Free", "8 bar", "4 bar", "2 bar", "1 bar", "1/2", "1/4", "1/8",
                                          "1/16", "1/32", "1/4T", "1/8T", "1/16T" };
    return list;
}
} // namespace ParameterChoices

//==============================================================================
namespace
{
// Every visible parameter's ParameterID carries hint 0, and only the hidden curve parameters carry
// hint 1.
constexpr int visibleVersionHint = 0;
constexpr int hiddenVersionHint  = 1;

using Group = juce::AudioProcessorParameterGroup;

std::unique_ptr<Group> makeGroup (const juce::String& groupID, const juce::String& groupName)
{
    // "|" is the separator JUCE puts between group and parameter names when it builds nested
    // names.
    return std::make_unique<Group> (groupID, groupName, "|");
}

/** A float whose range has an optional step and skew (symmetric skew off). */
void addFloat (Group& group, const juce::String& id, const juce::String& name,
               float start, float end, float defaultValue,
               float interval = 0.0f, float skew = 1.0f)
{
    // An interval of 0 gives a continuous range, and a skew of 1 gives a linear one. A skew below
    // 1, such as the 0.3 used for envelope times, gives more of the knob's travel to the low end.
    group.addChild (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, visibleVersionHint },
                                                                 name,
                                                                 juce::NormalisableRange<float> (start, end, interval, skew),
                                                                 defaultValue));
}

void addInt (Group& group, const juce::String& id, const juce::String& name,
             int minimum, int maximum, int defaultValue)
{
    group.addChild (std::make_unique<juce::AudioParameterInt> (juce::ParameterID { id, visibleVersionHint },
                                                               name, minimum, maximum, defaultValue));
}

void addChoice (Group& group, const juce::String& id, const juce::String& name,
                const juce::StringArray& choices, int defaultIndex)
{
    group.addChild (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id, visibleVersionHint },
                                                                  name, choices, defaultIndex));
}

void addBool (Group& group, const juce::String& id, const juce::String& name, bool defaultValue)
{
    // Bools use SnappedParameterBool, so their normalised value is only ever 0 or 1.
    group.addChild (std::make_unique<SnappedParameterBool> (juce::ParameterID { id, visibleVersionHint },
                                                            name, defaultValue));
}

void addHiddenFloat (Group& group, const juce::String& id, const juce::String& name, float defaultValue)
{
    // Hidden floats are fixed to a linear 0 to 1 range, carry the hidden version hint and are
    // flagged as not automatable.
    group.addChild (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, hiddenVersionHint },
                                                                 name,
                                                                 juce::NormalisableRange<float> (0.0f, 1.0f, 0.0f, 1.0f),
                                                                 defaultValue,
                                                                 juce::AudioParameterFloatAttributes().withAutomatable (false)));
}

//==============================================================================
std::unique_ptr<Group> buildMacroGroup()
{
    auto group = makeGroup ("macros", "Macros");
    addFloat (*group, "VORTEX",     "Vortex", 0.0f, 1.0f, 0.5f);
    addFloat (*group, "HELIX",      "Helix",  0.0f, 1.0f, 0.0f);
    addFloat (*group, "PLASMA",     "Plasma", 0.0f, 1.0f, 0.5f);
    addFloat (*group, "MACRO_TIME", "Time",   0.0f, 1.0f, 0.5f);
    return group;
}

/** Modulator 1 or 2: the two groups differ only in their number. */
std::unique_ptr<Group> buildModulatorGroup (int number)
{
    // For number 1 this gives IDs such as "MOD1_WAVE" and "ENV1_A"; modulator n owns envelope n,
    // and the carrier group uses ENV3.
    const auto n      = juce::String (number);
    const auto id     = "MOD" + n + "_";
    const auto name   = "Mod" + n + " ";
    const auto envId  = "ENV" + n + "_";
    const auto envName = "Env" + n + " ";

    auto group = makeGroup ("mod" + n, "Modulator " + n);
    addBool   (*group, id + "ON",         name + "On",         true);
    // Default index 1 selects "Saw" from operatorWaves(); the carrier's wave defaults to index 0,
    // "Sine".
    addChoice (*group, id + "WAVE",       name + "Wave",       ParameterChoices::operatorWaves(), 1);
    addFloat  (*group, id + "PITCH",      name + "Pitch",      -24.0f, 24.0f, 0.0f, 0.01f);
    addBool   (*group, id + "KB",         name + "KB",         true);
    addFloat  (*group, id + "LEVEL",      name + "Level",      0.0f, 1.0f, 0.5f);
    addInt    (*group, id + "COARSE",     name + "Coarse",     0, 48, 1);
    addFloat  (*group, id + "FINE",       name + "Fine",       -1000.0f, 1000.0f, 0.0f, 0.1f);
    addFloat  (*group, id + "FIXED_FREQ", name + "Fixed Freq", 20.0f, 16000.0f, 440.0f, 0.0f, 0.3f);
    addInt    (*group, id + "MULTI",      name + "Multi",      0, 5, 4);
    // Attack and decay span 0 to 5 and release 0 to 8, all with skew 0.3. Sustain is linear from 0
    // to 1.
    addFloat  (*group, envId + "A", envName + "Attack",  0.0f, 5.0f, 0.01f, 0.0f, 0.3f);
    addFloat  (*group, envId + "D", envName + "Decay",   0.0f, 5.0f, 0.3f,  0.0f, 0.3f);
    addFloat  (*group, envId + "S", envName + "Sustain", 0.0f, 1.0f, 0.7f);
    addFloat  (*group, envId + "R", envName + "Release", 0.0f, 8.0f, 0.3f,  0.0f, 0.3f);
    return group;
}

std::unique_ptr<Group> buildCarrierGroup()
{
    auto group = makeGroup ("carrier", "Carrier");
    addChoice (*group, "CAR_WAVE",       "Carrier Wave",       ParameterChoices::operatorWaves(), 0);
    addInt    (*group, "CAR_OCTAVE",     "Carrier Octave",     -2, 2, 0);
    addInt    (*group, "CAR_COARSE",     "Carrier Coarse",     0, 48, 1);
    addFloat  (*group, "CAR_FINE",       "Carrier Fine",       -1000.0f, 1000.0f, 0.0f, 0.1f);
    addFloat  (*group, "CAR_FIXED_FREQ", "Carrier Fixed Freq", 20.0f, 16000.0f, 440.0f, 0.0f, 0.3f);
    addInt    (*group, "CAR_MULTI",      "Carrier Multi",      0, 5, 4);
    addBool   (*group, "CAR_KB",         "Carrier KB",         true);
    addFloat  (*group, "ENV3_A",         "Env3 Attack",        0.0f, 5.0f, 0.01f, 0.0f, 0.3f);
    addFloat  (*group, "ENV3_D",         "Env3 Decay",         0.0f, 5.0f, 0.3f,  0.0f, 0.3f);
    // Env3 sustain defaults to 1.0, while both modulator envelopes default to 0.7.
    addFloat  (*group, "ENV3_S",         "Env3 Sustain",       0.0f, 1.0f, 1.0f);
    addFloat  (*group, "ENV3_R",         "Env3 Release",       0.0f, 8.0f, 0.3f,  0.0f, 0.3f);
    addFloat  (*group, "CAR_DRIFT",      "Carrier Drift",      0.0f, 1.0f, 0.0f);
    addFloat  (*group, "CAR_NOISE",      "Carrier Noise",      0.0f, 1.0f, 0.0f);
    addFloat  (*group, "CAR_SPREAD",     "Carrier Spread",     0.0f, 1.0f, 0.0f);
    return group;
}

std::unique_ptr<Group> buildLfoRoutingGroup()
{
    auto group = makeGroup ("lfo", "LFO Routing");
    addFloat  (*group, "TREMOR",  "Tremor (Pitch LFO)", 0.0f, 1.0f, 0.0f);
    addFloat  (*group, "VEIN",    "Vein (Filter LFO)",  0.0f, 1.0f, 0.0f);
    addFloat  (*group, "FLUX",    "Flux (Index LFO)",   0.0f, 1.0f, 0.0f);
    addBool   (*group, "XOR_ON",  "XOR",                false);
    addBool   (*group, "SYNC",    "Sync",               false);
    // FM_ALGO stores an index into fmRoutings(); the default of 0 is "Series".
    addChoice (*group, "FM_ALGO", "FM Algorithm",       ParameterChoices::fmRoutings(), 0);
    return group;
}

std::unique_ptr<Group> buildPitchEnvelopeGroup()
{
    auto group = makeGroup ("pitchenv", "Pitch Envelope");
    addBool  (*group, "PENV_ON",  "Pitch Env On",      false);
    // The pitch envelope amount is bipolar from -96 to 96 in steps of 0.1. At its default of 0 it
    // has no effect, even with PENV_ON set.
    addFloat (*group, "PENV_AMT", "Pitch Env Amount",  -96.0f, 96.0f, 0.0f, 0.1f);
    addFloat (*group, "PENV_A",   "Pitch Env Attack",  0.0f, 5.0f, 0.001f, 0.0f, 0.3f);
    addFloat (*group, "PENV_D",   "Pitch Env Decay",   0.0f, 5.0f, 0.15f,  0.0f, 0.3f);
    addFloat (*group, "PENV_S",   "Pitch Env Sustain", 0.0f, 1.0f, 0.0f);
    addFloat (*group, "PENV_R",   "Pitch Env Release", 0.0f, 8.0f, 0.1f,   0.0f, 0.3f);
    return group;
}

std::unique_ptr<Group> buildFilterGroup()
{
    auto group = makeGroup ("filter", "Filter");
    addBool   (*group, "FILT_ON",   "Filter On",   true);
    addChoice (*group, "FILT_TYPE", "Filter Type", ParameterChoices::filterTypes(), 0);

    // The cutoff knob puts 1000 Hz at its centre.
    juce::NormalisableRange<float> cutoffRange (20.0f, 20000.0f, 0.0f);
    // setSkewForCentre derives the skew so the midpoint of the 20 to 20000 Hz range maps to 1000
    // Hz. The default of 20000 Hz is the top of the range.
    cutoffRange.setSkewForCentre (1000.0f);
    group->addChild (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "FILT_CUTOFF", visibleVersionHint },
                                                                  "Filter Cutoff", cutoffRange, 20000.0f));

    addFloat (*group, "FILT_RES", "Filter Resonance", 0.0f, 1.0f, 0.0f);
    return group;
}

std::unique_ptr<Group> buildFxGroup()
{
    auto group = makeGroup ("fx", "FX");
    addBool   (*group, "DLY_ON",     "Delay On",         false);
    // Delay time is continuous from 0.01 to 2 with skew 0.4, which gives short times more travel.
    addFloat  (*group, "DLY_TIME",   "Delay Time",       0.01f, 2.0f, 0.3f, 0.0f, 0.4f);
    addChoice (*group, "DLY_SYNC",   "Delay Sync",       ParameterChoices::noteDivisions(), 0);
    // The feedback range ends at 0.9 (LIQ_FEED ends at 0.8), so a host cannot set a value above
    // that.
    addFloat  (*group, "DLY_FEED",   "Delay Feedback",   0.0f, 0.9f, 0.3f);
    addFloat  (*group, "DLY_DAMP",   "Delay Damp",       0.0f, 1.0f, 0.3f);
    addFloat  (*group, "DLY_MIX",    "Delay Mix",        0.0f, 1.0f, 0.5f);
    addBool   (*group, "DLY_PING",   "Delay Ping-Pong",  false);
    addFloat  (*group, "DLY_SPREAD", "Delay Spread",     0.0f, 1.0f, 0.0f);
    addBool   (*group, "REV_ON",     "Reverb On",        false);
    addFloat  (*group, "REV_SIZE",   "Reverb Size",      0.0f, 1.0f, 0.3f);
    addFloat  (*group, "REV_DAMP",   "Reverb Damp",      0.0f, 1.0f, 0.5f);
    addFloat  (*group, "REV_MIX",    "Reverb Mix",       0.0f, 1.0f, 0.5f);
    addFloat  (*group, "REV_WIDTH",  "Reverb Width",     0.0f, 1.0f, 1.0f);
    // Pre-delay has an interval of 1, so it moves in whole steps from 0 to 200.
    addFloat  (*group, "REV_PDLY",   "Reverb Pre-Delay", 0.0f, 200.0f, 0.0f, 1.0f);
    return group;
}

std::unique_ptr<Group> buildLiquidGroup()
{
    auto group = makeGroup ("liquid", "Liquid");
    addBool  (*group, "LIQ_ON",    "Liquid On",    false);
    addFloat (*group, "LIQ_RATE",  "Liquid Rate",  0.05f, 3.0f, 0.5f, 0.0f, 0.5f);
    addFloat (*group, "LIQ_DEPTH", "Liquid Depth", 0.0f, 1.0f, 0.5f);
    addFloat (*group, "LIQ_TONE",  "Liquid Tone",  0.0f, 1.0f, 0.5f);
    addFloat (*group, "LIQ_FEED",  "Liquid Feed",  0.0f, 0.8f, 0.2f);
    addFloat (*group, "LIQ_MIX",   "Liquid Mix",   0.0f, 1.0f, 0.6f);
    return group;
}

std::unique_ptr<Group> buildRubberGroup()
{
    auto group = makeGroup ("rubber", "Rubber");
    addBool  (*group, "RUB_ON",      "Rubber On",      false);
    addFloat (*group, "RUB_TONE",    "Rubber Tone",    0.0f, 1.0f, 0.5f);
    addFloat (*group, "RUB_STRETCH", "Rubber Stretch", 0.0f, 1.0f, 0.3f);
    addFloat (*group, "RUB_WARP",    "Rubber Warp",    0.0f, 1.0f, 0.0f);
    addFloat (*group, "RUB_MIX",     "Rubber Mix",     0.0f, 1.0f, 0.6f);
    addFloat (*group, "RUB_FEED",    "Rubber Feed",    0.0f, 1.0f, 0.0f);
    return group;
}

std::unique_ptr<Group> buildGlobalLfoGroup (int number)
{
    const auto n    = juce::String (number);
    const auto name = "LFO" + n + " ";

    auto group = makeGroup ("glfo" + n, "Global LFO " + n);
    // Rate spans 0.05 to 20 with skew 0.3, and the default is 1.
    addFloat  (*group, ParameterIds::lfoId (number, "RATE"),   name + "Rate",       0.05f, 20.0f, 1.0f, 0.0f, 0.3f);
    addChoice (*group, ParameterIds::lfoId (number, "WAVE"),   name + "Wave",       ParameterChoices::lfoWaves(), 0);
    addChoice (*group, ParameterIds::lfoId (number, "SYNC"),   name + "Sync",       ParameterChoices::lfoDivisions(), 0);
    addBool   (*group, ParameterIds::lfoId (number, "RETRIG"), name + "Retrigger",  false);

    // Slots count from 1, so LFO2 slot 1 becomes "LFO2_DEST1" and "LFO2_AMT1". Each slot gets a
    // destination choice over getLfoDestNames(), defaulting to bb::lfoDestNone, and an amount from
    // -1 to 1 in steps of 0.01. Each destination is added right before its amount, so the two sit
    // next to each other in the layout.
    for (int slot = 1; slot <= ParameterIds::numLfoSlots; ++slot)
    {
        const auto k = juce::String (slot);
        addChoice (*group, ParameterIds::lfoDestId (number, slot),   name + "Dest" + k, getLfoDestNames(), bb::lfoDestNone);
        addFloat  (*group, ParameterIds::lfoAmountId (number, slot), name + "Amt" + k,  -1.0f, 1.0f, 0.0f, 0.01f);
    }

    return group;
}

std::unique_ptr<Group> buildShaperGroup()
{
    auto group = makeGroup ("shaper", "Volume Shaper");
    addBool   (*group, "SHAPER_ON",     "Shaper On",     false);
    addChoice (*group, "SHAPER_SYNC",   "Shaper Sync",   ParameterChoices::noteDivisions(), 0);
    // Shaper rate is continuous from 0.1 to 20 with skew 0.4 and defaults to 4. SHAPER_SYNC shares
    // its list and default of "Free" with DLY_SYNC.
    addFloat  (*group, "SHAPER_RATE",   "Shaper Rate",   0.1f, 20.0f, 4.0f, 0.0f, 0.4f);
    addFloat  (*group, "SHAPER_DEPTH",  "Shaper Depth",  0.0f, 1.0f, 0.75f);
    addBool   (*group, "SHAPER_RETRIG", "Shaper Retrig", false);
    return group;
}

std::unique_ptr<Group> buildGlobalGroup()
{
    auto group = makeGroup ("global", "Global");
    addFloat (*group, "VOLUME",   "Volume",     0.0f, 1.0f, 0.5f);
    // Drive defaults to 1, the bottom of its 1 to 10 range, and moves in steps of 0.01 with skew
    // 0.5.
    addFloat (*group, "DRIVE",    "Drive",      1.0f, 10.0f, 1.0f, 0.01f, 0.5f);
    addBool  (*group, "MONO",     "Mono",       true);
    addBool  (*group, "RETRIG",   "Retrigger",  true);
    addFloat (*group, "PORTA",    "Portamento", 0.0f, 1.0f, 0.0f, 0.001f, 0.5f);
    // DISP_AMT is the ID; "HemoFold" is only the name shown to the host.
    addFloat (*group, "DISP_AMT", "HemoFold",   0.0f, 1.0f, 0.0f);
    addInt   (*group, "OCTAVE",   "Octave",     -4, 4, 0);
    return group;
}

std::unique_ptr<Group> buildCurvesGroup()
{
    auto group = makeGroup ("curves", "Curves (internal)");

    // Every operator gets numHarmonics hidden levels. Harmonic 0 defaults to 1 and all others to
    // 0, so a fresh curve holds only its first harmonic.
    for (int op = 0; op < ParameterIds::numHarmonicOperators; ++op)
        for (int i = 0; i < ParameterIds::numHarmonics; ++i)
            addHiddenFloat (*group, ParameterIds::harmonicId (op, i), ParameterIds::harmonicName (op, i),
                            i == 0 ? 1.0f : 0.0f);

    // Shaper steps use their ID as their name and default to 1.0. They are created through
    // addShaperStepParameter, so they get the same hidden settings that the public helper gives.
    for (int i = 0; i < ParameterIds::numShaperSteps; ++i)
    {
        const auto id = ParameterIds::shaperStepId (i);
        addShaperStepParameter (*group, id, id, 1.0f);
    }

    return group;
}
} // namespace

//==============================================================================
void addShaperStepParameter (juce::AudioProcessorParameterGroup& group,
                             const juce::String& parameterID,
                             const juce::String& parameterName,
                             float defaultValue)
{
    // Outside the anonymous namespace, so other translation units can call it. It makes the same
    // hidden, non-automatable, linear 0 to 1 float as the harmonic curves.
    addHiddenFloat (group, parameterID, parameterName, defaultValue);
}

juce::AudioProcessorValueTreeState::ParameterLayout buildParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    // The order of the add calls fixes the order in which the processor lists its parameters.
    // Moving a group changes every later parameter's index.
    layout.add (buildMacroGroup(),
                buildModulatorGroup (1),
                buildModulatorGroup (2),
                buildCarrierGroup(),
                buildLfoRoutingGroup(),
                buildPitchEnvelopeGroup(),
                buildFilterGroup(),
                buildFxGroup(),
                buildLiquidGroup(),
                buildRubberGroup());

    // The global LFO groups are numbered from 1 to numLfos. They go between Rubber and the shaper,
    // so changing numLfos shifts the index of every later parameter.
    for (int n = 1; n <= ParameterIds::numLfos; ++n)
        layout.add (buildGlobalLfoGroup (n));

    layout.add (buildShaperGroup(),
                buildGlobalGroup(),
                buildCurvesGroup());

    return layout;
}
