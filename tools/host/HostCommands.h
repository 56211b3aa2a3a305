#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace host
{
/** Options shared by the commands that run a plug-in instance. */
struct RunOptions
{
    juce::String bundlePath;
    double sampleRate = 48000.0;
    int blockSize = 512;
    double seconds = 4.0;
    juce::File midiFile;                 // empty: the built-in phrase
    juce::File stateIn;                  // state restored before anything else
    juce::File stateXmlIn;               // or: a state document as XML text, wrapped as JUCE's XML state
    juce::StringPairArray parameterSets; // name or index -> normalised value, applied after the state
    bool bypass = false;
    bool timeIt = false;
};

/** Prints what a host sees of the raw VST3 factory: factory info and every class. */
int printRawFactory (const juce::String& bundlePath);

/** Prints buses, units, programs, parameters, latency and tail through a hosted instance. */
int printInstanceInfo (const RunOptions&);

/** Renders the built-in phrase or a MIDI file to a 32-bit float stereo WAV. */
int render (const RunOptions&, const juce::File& outWav);

/** Saves the instance's state to a file (after the state, sets and bypass are applied). */
int saveState (const RunOptions&, const juce::File& outState);

/** Prints "index<TAB>name<TAB>normalised value" for every parameter of the instance. */
int dumpParameters (const RunOptions&);
} // namespace host
