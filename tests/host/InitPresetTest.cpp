// A fresh instance, as a DAW sees it, starts on the Init preset.

#include "HostHarness.h"

#include "core/TessorixProcessor.h"
#include "presets/EmbeddedResources.h"

using namespace hosttest;

TEST (InitPreset, FreshInstanceIsNamedInitAndHoldsItsValues)
{
    const auto info = runHost ("info");
    ASSERT_EQ (info.exitCode, 0) << info.output;
    EXPECT_EQ (info.value ("program list 0 program 0"), "\"Init\"");

    // "index <TAB> name <TAB> normalised value" in the host's parameter order.
    const auto dump = runHost ("params");
    ASSERT_EQ (dump.exitCode, 0) << dump.output;
    const auto lines = juce::StringArray::fromLines (dump.output);

    int size = 0;
    const auto* data = BinaryData::getNamedResource ("Init_prst", size);
    const auto init = juce::parseXML (juce::String::fromUTF8 (data, size));
    ASSERT_NE (init, nullptr);

    // The parameter objects give each ID its index, name and normalisation; the values compared
    // come from the hosted module and from the document's text.
    TessorixProcessor reference;

    int checked = 0;
    for (auto* child : init->getChildWithTagNameIterator ("PARAM"))
    {
        const auto id = child->getStringAttribute ("id");
        auto* parameter = reference.parameters.getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;

        const auto index = parameter->getParameterIndex();
        ASSERT_LT (index, lines.size());
        const auto fields = juce::StringArray::fromTokens (lines[index], "\t", {});
        ASSERT_EQ (fields.size(), 3) << lines[index];
        ASSERT_EQ (fields[0].getIntValue(), index);
        ASSERT_EQ (fields[1], parameter->getName (1024)) << id;

        const auto expected = parameter->convertTo0to1 ((float) child->getDoubleAttribute ("value"));
        EXPECT_NEAR (fields[2].getFloatValue(), expected, 2e-6) << id;
        ++checked;
    }

    EXPECT_EQ (checked, 83);
}
