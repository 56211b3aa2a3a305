// Host state round trip through the built module: one instance gets a state document and some
// parameter changes (bypass included) and saves its state; a fresh instance restores it. Every
// parameter a host sees must read the same, and saving again must give the same bytes, which
// covers the LFO curves, harmonic tables and shaper steps that are no parameters.

#include "HostHarness.h"

#include <juce_audio_processors/juce_audio_processors.h>

using namespace hosttest;

namespace
{
    // "index<TAB>name<TAB>value" lines of a parameter dump.
    juce::StringArray parameterLines (const HostResult& r)
    {
        juce::StringArray lines;

        for (const auto& line : juce::StringArray::fromLines (r.output))
            if (juce::StringArray::fromTokens (line, "\t", "").size() == 3 && line.upToFirstOccurrenceOf ("\t", false, false).containsOnly ("0123456789"))
                lines.add (line);

        return lines;
    }

    // The plug-in's own state document inside a state file of the host: JUCE's hosting wraps the
    // component's state (our XML state plus JUCE's private data) as base64 in a VST3PluginState.
    std::unique_ptr<juce::XmlElement> pluginDocument (const juce::MemoryBlock& hostState)
    {
        const auto wrapper = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());

        if (wrapper == nullptr)
            return {};

        juce::MemoryBlock component;

        if (auto* element = wrapper->getChildByName ("IComponent"); element == nullptr
            || ! component.fromBase64Encoding (element->getAllSubText()))
            return {};

        return juce::AudioProcessor::getXmlFromBinary (component.getData(), (int) component.getSize());
    }
}

TEST (State, SavedStateRestoresEveryParameterAndTheWholeDocumentInAFreshInstance)
{
    ScratchFolder scratch;
    const auto fixture = juce::File (TESSORIX_TEST_DATA_DIR).getChildFile ("state_roundtrip.xml").getFullPathName();
    const auto saved = scratch.file ("a.state").getFullPathName();
    const auto savedAgain = scratch.file ("b.state").getFullPathName();

    const juce::StringArray sets { "--state-xml", fixture,
                                   "--set", "Filter Cutoff=0.3",
                                   "--set", "FM Algorithm=0.6",
                                   "--set", "Volume=0.25",
                                   "--set", "LFO2 Dest3=0.5",
                                   "--set", "MOD1_H5=0.75",
                                   "--set", "SHAPER_S07=0.125",
                                   "--bypass" };

    auto saveArgs = sets;
    saveArgs.insert (0, saved);
    const auto save = runHost ("save", saveArgs);
    ASSERT_EQ (save.exitCode, 0) << save.output;

    const auto configured = runHost ("params", sets);
    const auto restored = runHost ("params", { "--state", saved });
    const auto fresh = runHost ("params");
    const auto saveAgain = runHost ("save", { savedAgain, "--state", saved });
    ASSERT_EQ (configured.exitCode, 0) << configured.output;
    ASSERT_EQ (restored.exitCode, 0) << restored.output;
    ASSERT_EQ (saveAgain.exitCode, 0) << saveAgain.output;

    const auto expected = parameterLines (configured);
    const auto actual = parameterLines (restored);
    ASSERT_EQ (expected.size(), 2367) << configured.output;
    ASSERT_EQ (actual.size(), 2367) << restored.output;

    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ (actual[i], expected[i]);

    // The changes took effect, so the comparison above is not between two fresh instances.
    EXPECT_NE (parameterLines (fresh), expected);

    for (const auto* line : { "\tFilter Cutoff\t0.300000", "\tVolume\t0.250000", "\tMOD1_H5\t0.750000",
                              "\tSHAPER_S07\t0.125000", "\tBypass\t1.000000", "\tDelay On\t1.000000" })
        EXPECT_TRUE (actual.joinIntoString ("\n").contains (line)) << line;

    juce::MemoryBlock first, second;
    ASSERT_TRUE (juce::File (saved).loadFileAsData (first));
    ASSERT_TRUE (juce::File (savedAgain).loadFileAsData (second));

    const auto firstDocument = pluginDocument (first);
    const auto secondDocument = pluginDocument (second);
    ASSERT_NE (firstDocument, nullptr);
    ASSERT_NE (secondDocument, nullptr);

    const auto firstText = firstDocument->toString();
    const auto text = secondDocument->toString();
    EXPECT_EQ (firstText, text);
    EXPECT_TRUE (first == second);

    // The document's curves, tables and steps travelled through both instances.
    for (const auto* part : { "lfo1Curve=\"0.000,0.100,0.300,0;0.200,0.900,-0.500,1;0.600,0.400,0.750,0;1.000,0.100,0.000,0\"",
                              "lfo3Curve=\"0.000,0.000,0.000,1;0.250,0.750,0.000,1;0.500,0.250,0.000,1;1.000,0.000,0.000,0\"",
                              "carHarmonics=\"1.0000,0.0000,2.5000,0.0000,0.4000,",
                              "mod1Harmonics=\"1.0000,0.5000,0.3333,0.2500,0.2000,0.7500,0.1429,0.1250,0.1111,0.1000,",
                              "shaperTable=\"0.000,0.125,0.250,0.375,0.500,0.625,0.750,0.125,1.000,",
                              "_userPresetName=\"Round Trip\"", "_displayName=\"Random\"" })
        EXPECT_TRUE (text.contains (part)) << part << "\n" << text;
}
