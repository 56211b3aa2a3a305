// A fresh instance, as a DAW sees it, starts on the Init preset.

#include "HostHarness.h"

#include "core/TessorixProcessor.h"
#include "presets/EmbeddedResources.h"

#include <map>

using namespace hosttest;

TEST (InitPreset, FreshInstanceIsNamedInitAndHoldsItsValues)
{
    const auto info = runHost ("info");
    ASSERT_EQ (info.exitCode, 0) << info.output;
    EXPECT_EQ (info.value ("program list 0 program 0"), "\"Init\"");

    // "index <TAB> name <TAB> normalised value" per parameter, among the host's other output.
    const auto dump = runHost ("params");
    ASSERT_EQ (dump.exitCode, 0) << dump.output;

    std::map<int, juce::StringArray> hosted;
    for (const auto& line : juce::StringArray::fromLines (dump.output))
        if (const auto fields = juce::StringArray::fromTokens (line, "\t", {});
            fields.size() == 3 && fields[0].isNotEmpty() && fields[0].containsOnly ("0123456789"))
            hosted[fields[0].getIntValue()] = fields;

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
        ASSERT_EQ (hosted.count (index), 1u) << id;
        const auto& fields = hosted[index];
        ASSERT_EQ (fields[1], parameter->getName (1024)) << id;

        const auto expected = parameter->convertTo0to1 ((float) child->getDoubleAttribute ("value"));
        EXPECT_NEAR (fields[2].getFloatValue(), expected, 2e-6) << id;
        ++checked;
    }

    EXPECT_EQ (checked, 83);
}
