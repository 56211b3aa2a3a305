/*
 * Checks the plugin's parameter layout against a golden tab-separated table and against rules that
 * hosts depend on. A LayoutProcessor fixture builds the full parameter tree. The tests walk its
 * flat parameter list and its top-level groups and compare IDs, names, ranges, defaults, flags and
 * types with the table row by row. Further tests cover the sixteen groups and their order, the
 * automatable count, boolean snapping, the cutoff skew and the ID helper functions. They also
 * check that the VST3 IDs derived from parameter and group IDs never collide.
 */
#include "core/ParameterLayout.h"
#include "LayoutProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace
{
// gtest builds a new fixture for each test, so parameter values set in one test never reach
// another.
class ParameterLayoutTest : public ::testing::Test
{
protected:
    LayoutProcessor processor;

    // Looks a parameter up by its string ID; it returns null for an unknown ID, so tests assert
    // non-null before using the result.
    juce::RangedAudioParameter* param (const juce::String& id)
    {
        return processor.state.getParameter (id);
    }
};

//==============================================================================
struct ExpectedParameter
{
    // One row of the golden table; readGoldenLayout sets every field from its cell, so these
    // defaults never reach a comparison.
    int index = 0;
    juce::String group, id, name, kind;
    double minimum = 0, maximum = 0, step = 0, skew = 1, defaultValue = 0;
    // Stays empty when the choices cell is "-".
    juce::StringArray choices;
    bool automatable = true;
    int versionHint = 0;
};

juce::File goldenLayoutFile()
{
    return juce::File (TESSORIX_TEST_DATA_DIR).getChildFile ("parameter_layout.tsv");
}

std::vector<ExpectedParameter> readGoldenLayout()
{
    std::vector<ExpectedParameter> rows;
    juce::StringArray lines;
    goldenLayoutFile().readLines (lines);

    for (const auto& line : lines)
    {
        if (line.isEmpty() || line.startsWithChar ('#'))
            continue;

        juce::StringArray cells;
        // Splits on tabs only; each data row must have exactly 13 cells, in the order of the
        // fields assigned below.
        cells.addTokens (line, "\t", {});

        if (cells.size() != 13)
        {
            // A malformed row records a failure and is skipped, which also makes the later check
            // for 286 rows fail.
            ADD_FAILURE() << "malformed golden line: " << line;
            continue;
        }

        ExpectedParameter row;
        row.index        = cells[0].getIntValue();
        row.group        = cells[1];
        row.id           = cells[2];
        row.name         = cells[3];
        row.kind         = cells[4];
        row.minimum      = cells[5].getDoubleValue();
        row.maximum      = cells[6].getDoubleValue();
        row.step         = cells[7].getDoubleValue();
        row.skew         = cells[8].getDoubleValue();
        row.defaultValue = cells[9].getDoubleValue();

        // "-" marks a parameter with no choice list; otherwise the names are separated by pipes.
        if (cells[10] != "-")
            row.choices.addTokens (cells[10], "|", {});

        // Only the exact text "1" counts as automatable; any other text reads as false.
        row.automatable = cells[11] == "1";
        row.versionHint = cells[12].getIntValue();
        rows.push_back (row);
    }

    return rows;
}

::testing::AssertionResult near (double actual, double expected, double relative = 1.0e-6)
{
    // The tolerance is relative above magnitude 1 and absolute below it: an expected 20000 allows
    // 0.02, an expected 0 allows 1e-6.
    if (std::abs (actual - expected) <= relative * std::max (1.0, std::abs (expected)))
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << actual << " != " << expected;
}

//==============================================================================
TEST_F (ParameterLayoutTest, EveryParameterMatchesTheGoldenTable)
{
    const auto expected = readGoldenLayout();
    ASSERT_EQ (expected.size(), 286u) << goldenLayoutFile().getFullPathName();

    const auto& params = processor.getParameters();
    ASSERT_EQ (params.size(), (int) expected.size());

    // Which top-level group each parameter sits in, in the order the host lists them.
    std::vector<juce::String> groupOfIndex;
    // Records one group ID per parameter, in host order. This works because every parameter sits
    // directly in a top-level group, which the groups test checks.
    for (auto* group : processor.getParameterTree().getSubgroups (false))
        for (auto* p : group->getParameters (false))
        {
            juce::ignoreUnused (p);
            groupOfIndex.push_back (group->getID());
        }

    ASSERT_EQ (groupOfIndex.size(), expected.size());

    for (const auto& row : expected)
    {
        SCOPED_TRACE (("line " + juce::String (row.index) + " " + row.id).toStdString());
        // A row's index must equal the parameter's own index, so the table has to be ordered like
        // the host's list.
        ASSERT_EQ (row.index, params[row.index]->getParameterIndex());

        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (params[row.index]);
        ASSERT_NE (ranged, nullptr);

        EXPECT_EQ (groupOfIndex[(size_t) row.index], row.group);
        EXPECT_EQ (ranged->getParameterID(), row.id);
        // The limit of 1000 characters is far above any name length, so the full name is compared.
        EXPECT_EQ (ranged->getName (1000), row.name);
        EXPECT_EQ (ranged->isAutomatable(), row.automatable);
        EXPECT_EQ (ranged->getVersionHint(), row.versionHint);
        EXPECT_TRUE (ranged->getLabel().isEmpty());
        EXPECT_EQ (ranged->getCategory(), juce::AudioProcessorParameter::genericParameter);
        // Defaults are compared in real units by converting the normalised default back through
        // the parameter's range.
        EXPECT_TRUE (near (ranged->convertFrom0to1 (ranged->getDefaultValue()), row.defaultValue));

        if (row.kind == "float")
        {
            auto* p = dynamic_cast<juce::AudioParameterFloat*> (ranged);
            ASSERT_NE (p, nullptr);
            const auto& range = p->getNormalisableRange();
            EXPECT_TRUE (near (range.start, row.minimum));
            EXPECT_TRUE (near (range.end, row.maximum));
            EXPECT_TRUE (near (range.interval, row.step));
            EXPECT_TRUE (near (range.skew, row.skew, 1.0e-5));
            // Every float parameter must use a one-sided skew.
            EXPECT_FALSE (range.symmetricSkew);
        }
        else if (row.kind == "int")
        {
            auto* p = dynamic_cast<juce::AudioParameterInt*> (ranged);
            ASSERT_NE (p, nullptr);
            EXPECT_EQ (p->getRange().getStart(), (int) row.minimum);
            EXPECT_EQ (p->getRange().getEnd(), (int) row.maximum);
        }
        else if (row.kind == "choice")
        {
            auto* p = dynamic_cast<juce::AudioParameterChoice*> (ranged);
            ASSERT_NE (p, nullptr);
            EXPECT_EQ (p->choices.joinIntoString ("|"), row.choices.joinIntoString ("|"));
            // For choices, the table's maximum is the last index, one less than the number of
            // names.
            EXPECT_EQ (p->choices.size() - 1, (int) row.maximum);
        }
        else if (row.kind == "bool")
        {
            // Booleans are only checked for their type here; the shared checks above already
            // covered the default and the flags.
            EXPECT_NE (dynamic_cast<SnappedParameterBool*> (ranged), nullptr);
        }
        else
        {
            ADD_FAILURE() << "unknown kind " << row.kind;
        }
    }
}

TEST_F (ParameterLayoutTest, GroupsAreTheSixteenNamedGroupsInOrder)
{
    const std::vector<std::pair<juce::String, juce::String>> expected {
        { "macros", "Macros" },           { "mod1", "Modulator 1" },       { "mod2", "Modulator 2" },
        { "carrier", "Carrier" },         { "lfo", "LFO Routing" },        { "pitchenv", "Pitch Envelope" },
        { "filter", "Filter" },           { "fx", "FX" },                  { "liquid", "Liquid" },
        { "rubber", "Rubber" },           { "glfo1", "Global LFO 1" },     { "glfo2", "Global LFO 2" },
        { "glfo3", "Global LFO 3" },      { "shaper", "Volume Shaper" },   { "global", "Global" },
        { "curves", "Curves (internal)" }
    };

    const auto& tree = processor.getParameterTree();
    // The root holds no parameters itself, and the loop below checks that groups do not nest.
    EXPECT_TRUE (tree.getParameters (false).isEmpty());

    const auto groups = tree.getSubgroups (false);
    ASSERT_EQ (groups.size(), (int) expected.size());

    for (int i = 0; i < groups.size(); ++i)
    {
        EXPECT_EQ (groups[i]->getID(), expected[(size_t) i].first);
        EXPECT_EQ (groups[i]->getName(), expected[(size_t) i].second);
        EXPECT_EQ (groups[i]->getSeparator(), "|");
        EXPECT_TRUE (groups[i]->getSubgroups (false).isEmpty());
    }
}

TEST_F (ParameterLayoutTest, HostSeesOnlyTheVisibleParametersAsAutomatable)
{
    int automatable = 0;

    for (auto* p : processor.getParameters())
        if (p->isAutomatable())
            ++automatable;

    EXPECT_EQ (automatable, ParameterIds::numAutomatableParameters);
    EXPECT_EQ (processor.getParameters().size(), ParameterIds::numParameters);

    // The last group, the internal curves, must hold only parameters hidden from automation.
    for (auto* p : processor.getParameterTree().getSubgroups (false).getLast()->getParameters (false))
        EXPECT_FALSE (p->isAutomatable());
}

TEST_F (ParameterLayoutTest, BooleansSnapWhatTheHostReads)
{
    struct Case { float stored; float read; };
    // Any stored value at or above 0.5 reads back as 1 and anything below it as 0, so 0.5 itself
    // rounds up.
    const Case cases[] { { 0.7f, 1.0f }, { 0.49f, 0.0f }, { 0.5f, 1.0f }, { 0.0f, 0.0f }, { 1.0f, 1.0f }, { 0.01f, 0.0f } };

    int booleans = 0;

    for (auto* p : processor.getParameters())
    {
        if (! p->isBoolean())
            continue;

        ++booleans;
        ASSERT_NE (dynamic_cast<SnappedParameterBool*> (p), nullptr) << p->getName (100);

        for (const auto& c : cases)
        {
            p->setValueNotifyingHost (c.stored);
            EXPECT_EQ (p->getValue(), c.read) << p->getName (100) << " stored " << c.stored;
        }
    }

    EXPECT_GT (booleans, 0);

    // The parameter state's raw value, which the audio code reads, follows the snapped reading.
    auto* mono = param ("MONO");
    ASSERT_NE (mono, nullptr);
    // 0.49 and 0.7 fall on either side of the 0.5 threshold.
    mono->setValueNotifyingHost (0.49f);
    EXPECT_EQ (processor.state.getRawParameterValue ("MONO")->load(), 0.0f);
    mono->setValueNotifyingHost (0.7f);
    EXPECT_EQ (processor.state.getRawParameterValue ("MONO")->load(), 1.0f);
}

TEST_F (ParameterLayoutTest, CutoffPutsOneKilohertzAtTheCentre)
{
    auto* cutoff = param ("FILT_CUTOFF");
    ASSERT_NE (cutoff, nullptr);
    // Normalised 0.5 must map to 1000 Hz within 1000 x 1e-5 = 0.01 Hz; 0 and 1 map to the range
    // ends, and 1000 converts back to 0.5.
    EXPECT_NEAR (cutoff->convertFrom0to1 (0.5f), 1000.0f, 1000.0f * 1.0e-5f);
    EXPECT_FLOAT_EQ (cutoff->convertFrom0to1 (0.0f), 20.0f);
    EXPECT_FLOAT_EQ (cutoff->convertFrom0to1 (1.0f), 20000.0f);
    EXPECT_NEAR (cutoff->convertTo0to1 (1000.0f), 0.5f, 1.0e-6f);
}

TEST_F (ParameterLayoutTest, LfoDestinationsShareTheModuleWideNames)
{
    ASSERT_EQ (lfoDestNames.size(), bb::numLfoDests);
    // Comparing addresses shows that the name and the getter refer to one shared array, not to
    // copies.
    EXPECT_EQ (&lfoDestNames, &getLfoDestNames());

    auto* dest = dynamic_cast<juce::AudioParameterChoice*> (param ("LFO2_DEST3"));
    ASSERT_NE (dest, nullptr);
    EXPECT_EQ (dest->getName (100), "LFO2 Dest3");
    EXPECT_EQ (dest->choices.joinIntoString ("|"), lfoDestNames.joinIntoString ("|"));
    // 65 names cover indices 0 to 64, with MacTime last at index 64.
    EXPECT_EQ (dest->choices.size(), 65);
    EXPECT_EQ (dest->choices[64], "MacTime");

    // Indices that other code names through the enumeration.
    EXPECT_EQ (lfoDestNames[bb::lfoDestNone], "None");
    EXPECT_EQ (lfoDestNames[bb::lfoDestCutoff], "Cutoff");
    EXPECT_EQ (lfoDestNames[bb::lfoDestCarFine], "CarFine");
    EXPECT_EQ (lfoDestNames[bb::lfoDestPEnvAmt], "PEnvAmt");
    EXPECT_EQ (lfoDestNames[bb::lfoDestShpDep], "ShpDep");
    EXPECT_EQ (lfoDestNames[bb::lfoDestVortex], "Vortex");
    EXPECT_EQ (lfoDestNames[bb::lfoDestMacTime], "MacTime");
    EXPECT_EQ ((int) bb::lfoDestMacTime, 64);
}

TEST_F (ParameterLayoutTest, IdHelpersBuildTheLayoutsIds)
{
    // IDs pad the harmonic index to two digits but names do not: index 5 gives MOD1_H05 and
    // MOD1_H5. Shaper steps keep the padded form as their name too.
    EXPECT_EQ (ParameterIds::harmonicId (ParameterIds::harmonicMod1, 5), "MOD1_H05");
    EXPECT_EQ (ParameterIds::harmonicName (ParameterIds::harmonicMod1, 5), "MOD1_H5");
    EXPECT_EQ (ParameterIds::harmonicId (ParameterIds::harmonicCarrier, 31), "CAR_H31");
    EXPECT_EQ (ParameterIds::shaperStepId (5), "SHAPER_S05");
    EXPECT_EQ (ParameterIds::lfoId (2, "RATE"), "LFO2_RATE");
    EXPECT_EQ (ParameterIds::lfoDestId (2, 3), "LFO2_DEST3");
    EXPECT_EQ (ParameterIds::lfoAmountId (3, 8), "LFO3_AMT8");

    ASSERT_NE (param ("MOD1_H05"), nullptr);
    ASSERT_NE (param ("SHAPER_S05"), nullptr);
    EXPECT_EQ (param ("MOD1_H05")->getName (100), "MOD1_H5");
    EXPECT_EQ (param ("SHAPER_S05")->getName (100), "SHAPER_S05");

    // Every ID a helper can produce names a parameter of the layout.
    for (int op = 0; op < ParameterIds::numHarmonicOperators; ++op)
        for (int i = 0; i < ParameterIds::numHarmonics; ++i)
            EXPECT_NE (processor.state.getParameter (ParameterIds::harmonicId (op, i)), nullptr);

    for (int i = 0; i < ParameterIds::numShaperSteps; ++i)
        EXPECT_NE (processor.state.getParameter (ParameterIds::shaperStepId (i)), nullptr);

    // LFO and slot numbers run from 1, unlike the zero-based harmonic and step indices above.
    for (int n = 1; n <= ParameterIds::numLfos; ++n)
        for (int k = 1; k <= ParameterIds::numLfoSlots; ++k)
        {
            EXPECT_NE (processor.state.getParameter (ParameterIds::lfoDestId (n, k)), nullptr);
            EXPECT_NE (processor.state.getParameter (ParameterIds::lfoAmountId (n, k)), nullptr);
        }
}

TEST (ParameterLayoutStandalone, ShaperStepHelperAddsAHiddenContinuousParameter)
{
    juce::AudioProcessorParameterGroup group ("g", "G", "|");
    // The added parameter is hidden from automation, has version hint 1, no step and skew 1, so a
    // normalised value converts to itself.
    addShaperStepParameter (group, "SHAPER_S07", "SHAPER_S07", 0.25f);

    const auto params = group.getParameters (false);
    ASSERT_EQ (params.size(), 1);

    auto* p = dynamic_cast<juce::AudioParameterFloat*> (params[0]);
    ASSERT_NE (p, nullptr);
    EXPECT_EQ (p->getParameterID(), "SHAPER_S07");
    EXPECT_EQ (p->getVersionHint(), 1);
    EXPECT_FALSE (p->isAutomatable());
    // The cast calls the base-class getDefaultValue, which returns the normalised default.
    EXPECT_FLOAT_EQ (static_cast<juce::AudioProcessorParameter*> (p)->getDefaultValue(), 0.25f);
    EXPECT_EQ (p->getNormalisableRange().interval, 0.0f);
    EXPECT_EQ (p->getNormalisableRange().skew, 1.0f);
    EXPECT_FLOAT_EQ (p->convertFrom0to1 (0.3333f), 0.3333f);
}

//==============================================================================
// JUCE's VST3 wrapper (without legacy parameter IDs) gives each parameter the hash of its
// ID string, with the top bit cleared for Studio One, and each group a unit ID computed the
// same way. It adds its own bypass, program and MIDI controller parameters at fixed IDs.
constexpr juce::uint32 vst3BypassId            = 0x62797073; // 'byps'
constexpr juce::uint32 vst3ProgramId           = 0x70727374; // 'prst'
constexpr juce::uint32 vst3MidiControllerStart = 0x6d636d00; // 'mdm*'
// 16 x 130 = 2080 consecutive IDs starting at the MIDI controller base.
constexpr juce::uint32 vst3MidiControllerCount = 16 * 130;

juce::uint32 vst3ParamIdFor (const juce::String& id, bool studioOneCompatible)
{
    // The signed hash is reinterpreted as unsigned; clearing the top bit keeps the value in the
    // positive range of a signed 32-bit int.
    auto hash = static_cast<juce::uint32> (id.hashCode());
    return studioOneCompatible ? (hash & 0x7fffffffu) : hash;
}

TEST_F (ParameterLayoutTest, Vst3ParameterAndUnitIdsAreUnique)
{
    // Both modes are checked, since clearing the top bit can make two different hashes equal.
    for (const bool studioOneCompatible : { true, false })
    {
        std::set<juce::uint32> seen;

        for (auto* p : processor.getParameters())
        {
            auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (p);
            ASSERT_NE (withId, nullptr);

            const auto vstId = vst3ParamIdFor (withId->paramID, studioOneCompatible);
            EXPECT_TRUE (seen.insert (vstId).second) << withId->paramID << " collides";
            EXPECT_NE (vstId, vst3BypassId) << withId->paramID;
            EXPECT_NE (vstId, vst3ProgramId) << withId->paramID;
            // The ID must fall outside the reserved block from the start to start + 2080.
            EXPECT_FALSE (vstId >= vst3MidiControllerStart && vstId < vst3MidiControllerStart + vst3MidiControllerCount)
                << withId->paramID;
        }

        // Every insertion succeeded only if the set grew to the full parameter count.
        EXPECT_EQ (seen.size(), (size_t) ParameterIds::numParameters);
    }

    // Unit IDs use the hash with its top bit cleared and must differ from each other and from the
    // root's 0.
    std::set<juce::uint32> units { 0 }; // the root unit

    // getSubgroups (true) also walks nested groups, so any nested unit would be checked as well.
    for (auto* group : processor.getParameterTree().getSubgroups (true))
        EXPECT_TRUE (units.insert ((juce::uint32) group->getID().hashCode() & 0x7fffffffu).second) << group->getID();
}
} // namespace
