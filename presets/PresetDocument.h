#pragma once

#include <juce_data_structures/juce_data_structures.h>

// Reading and writing .prst documents. Preset files come from other machines and accounts (the
// cloud sync writes them, users exchange them), so they are read as bounded text and parsed as
// untrusted XML: never through a file input source, and never with a document type declaration.

/** Parses preset XML text; nullptr when it is not a well-formed, acceptable document. */
std::unique_ptr<juce::XmlElement> parsePresetXml (const juce::String& text);

/** Reads and parses a .prst file; nullptr when it cannot be read, is too large or does not parse. */
std::unique_ptr<juce::XmlElement> readPresetFile (const juce::File& file);

/** Writes the document in the default XML text format into a temporary file beside the target,
    then replaces the target with it. False when either step failed. */
bool writeXmlThroughTemporaryFile (const juce::XmlElement& xml, const juce::File& target);
