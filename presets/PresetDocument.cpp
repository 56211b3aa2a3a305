#include "presets/PresetDocument.h"
#include "core/StateDocument.h"

std::unique_ptr<juce::XmlElement> parsePresetXml (const juce::String& text)
{
    return bb::parseUntrustedXml (text);
}

std::unique_ptr<juce::XmlElement> readPresetFile (const juce::File& file)
{
    return bb::parseUntrustedXmlFile (file);
}

bool writeXmlThroughTemporaryFile (const juce::XmlElement& xml, const juce::File& target)
{
    juce::TemporaryFile temp (target);
    return xml.writeTo (temp.getFile()) && temp.overwriteTargetFileWithTemporary();
}
