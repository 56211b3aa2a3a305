#pragma once

#include <juce_data_structures/juce_data_structures.h>

// Reading and writing .prst documents. Preset files come from other machines and accounts (the
// cloud sync writes them, users exchange them), so they are read as bounded text and parsed as
// untrusted XML: never through a file input source, and never with a document type declaration.

/** Parses preset XML text; nullptr when it is not a well-formed, acceptable document. */
std::unique_ptr<juce::XmlElement> parsePresetXml (const juce::String& text);

/** Reads and parses a .prst file; nullptr when it cannot be read, is too large or does not parse. */
std::unique_ptr<juce::XmlElement> readPresetFile (const juce::File& file);

/** The root element of a preset document with its attributes but without its children: what the
    preset list needs. Only the bytes up to the end of the root's start tag are read and parsed, as
    strictly as a whole document; nullptr when they are refused, or when the document is empty,
    larger than a document may be, or ends inside that tag. A document whose body is damaged still
    answers its root element (loading it is refused). */
std::unique_ptr<juce::XmlElement> parsePresetRootElement (const void* utf8Data, size_t numBytes);

/** parsePresetRootElement of a file, reading no more of it than the root's start tag needs. */
std::unique_ptr<juce::XmlElement> readPresetRootElement (const juce::File& file);

/** Writes the document in the default XML text format into a temporary file beside the target,
    then replaces the target with it. False when either step failed. */
bool writeXmlThroughTemporaryFile (const juce::XmlElement& xml, const juce::File& target);

/** Held around every read-modify-write of a .prst file in this process: the library's save and
    delete, and the cloud sync's bookkeeping, downloads, conflict copies and deletions (which run on
    background threads as well as the message thread). Held only for the local file work, never
    across a request. Recursive. */
juce::CriticalSection& getPresetFileLock();
