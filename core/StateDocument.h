#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include "core/dsp/TextNumbers.h"

#include <functional>
#include <memory>
#include <optional>

class TessorixProcessor;

// The state document ("TessorixState") is the one serialised form of a sound: the host state and
// every .prst preset file carry it. These helpers read it safely from untrusted bytes, build it
// from a processor and apply it to a processor; the host-state save and restore and the preset
// library share them.
namespace bb
{
    // Root tag and parameter-child type of the document.
    inline constexpr const char* stateRootTag = "TessorixState";
    inline constexpr const char* stateParamType = "PARAM";

    // Largest document accepted from outside. A normal state is some 30 kB; the cap leaves room
    // for hand-drawn curves with thousands of points, and bounds the time a hostile document can
    // take to apply (fitting the tensions of a curve of x and y pairs costs about 10 us a point).
    inline constexpr size_t maxStateDocumentBytes = 1024 * 1024;

    // Deepest element nesting accepted (a state has two levels); guards the recursive parser.
    inline constexpr int maxStateDocumentDepth = 32;

    //==============================================================================================
    // Reading untrusted XML. A leading UTF-8 byte-order mark is skipped. Every function answers
    // nullptr when the input is refused: larger than maxStateDocumentBytes, containing "<!DOCTYPE"
    // or "<!ENTITY" (any case), nested deeper than maxStateDocumentDepth, or not well-formed.
    // Nothing is ever read through a file input source, so no external entity can be pulled in.

    // Text that came from outside (a preset resource, a service answer).
    std::unique_ptr<juce::XmlElement> parseUntrustedXml (const juce::String& text);

    // UTF-8 bytes that came from outside.
    std::unique_ptr<juce::XmlElement> parseUntrustedXml (const void* utf8Data, size_t numBytes);

    // A file (for example a .prst file): its size is checked before it is read.
    std::unique_ptr<juce::XmlElement> parseUntrustedXmlFile (const juce::File& file);

    // Host-state bytes in JUCE's wrapper for XML state (AudioProcessor::copyXmlToBinary):
    // magic number, 32-bit length, UTF-8 text.
    std::unique_ptr<juce::XmlElement> parseStateBinary (const void* data, int sizeInBytes);

    // True when the element's tag is "TessorixState", compared without regard to case.
    bool hasStateRootTag (const juce::XmlElement& xml);

    // The document as a value tree whose root type is exactly "TessorixState" (a root tag in other
    // letter case is accepted by the readers and normalised here).
    juce::ValueTree stateTreeFromXml (const juce::XmlElement& xml);

    //==============================================================================================
    // Numbers from documents.

    // The value as a finite number; empty when it is missing, not a number, "nan" or "inf".
    std::optional<double> readFiniteNumber (const juce::var& value);

    // True for a number written the way JUCE writes one: an optional "-", digits with an optional
    // fraction, and an optional exponent of at most three digits; nothing else.
    bool isPlainNumberText (const juce::String& text);

    // bb::parseFiniteNumber and bb::truncateToInt (core/dsp/TextNumbers.h) read numbers and
    // integers from text without undefined behaviour.

    //==============================================================================================
    // The shaper text form (the curve and harmonics text forms belong to LfoCurve and
    // HarmonicTable).

    inline constexpr int numShaperSteps = 32;

    // The pattern given to documents without usable shaper text.
    extern const float defaultShaperPattern[numShaperSteps];

    // 32 values with three decimals joined by ",".
    juce::String shaperStepsToText (const float* steps);

    // Reads shaper text into 32 steps (clamped to 0 ... 1; an empty or non-finite item reads as 0).
    // Fewer than 32 items give the default pattern. Answers false when the default was used.
    bool shaperStepsFromText (const juce::String& text, float* steps);

    //==============================================================================================
    // Building and applying whole documents.

    // The live state as a document: the parameter state's copy (flushed), `schemaVersion` raised
    // to at least the current schema, and the shaper steps, curves and harmonics written by
    // TessorixProcessor::writeExtraState. Underscore properties are not added here; the host
    // state adds them itself.
    juce::ValueTree createStateDocument (TessorixProcessor& processor);

    // Brings an untrusted document into a well-defined form before migration: every child that is
    // not named exactly PARAM is dropped (the parameter state would take a value from any child
    // with a parameter's id), every PARAM value that is not a finite float is dropped (counts as
    // absent), a finite value in any other form than plain number text is stored as a number, and
    // of several PARAM children with the same id only the last is kept (collapseDuplicateParams),
    // the one JUCE's parameter state binds.
    void sanitiseStateTree (juce::ValueTree& tree);

    // Of several PARAM children with the same id the last one wins, in the first one's place (its
    // value, or its lack of one). After sanitising, duplicates can only come from the migration,
    // which appends the values it converts.
    void collapseDuplicateParams (juce::ValueTree& tree);

    // After migration: collapseDuplicateParams, then every parameter of the processor that the
    // document lacks, or holds without a finite value, gets a child with the parameter's default
    // value, so a restore never depends on the sound that was loaded before.
    void completeStateTree (TessorixProcessor& processor, juce::ValueTree& tree);

    // The five properties that identify the current preset; they travel in the host state only.
    const juce::Array<juce::Identifier>& presetIdentityProperties();

    // Applies a document that has passed the caller's checks (root tag, schema for presets):
    // raises the reset request, sanitises and migrates the tree (setting newerSchemaVersion),
    // reads the curves, harmonic tables and shaper steps, calls `beforeReplace` (the host restore
    // reads the preset identity there), removes the underscore identity properties, replaces the
    // parameter state while loadingState is raised, fills missing values, pushes the arrays into
    // their hidden parameters, flushes, clears the undo history and counts the load.
    // Dirty suppression and user messages are the caller's.
    void applyStateDocument (TessorixProcessor& processor,
                             juce::ValueTree tree,
                             const std::function<void (juce::ValueTree&)>& beforeReplace = {});
}
