#pragma once

#include "ModuleFile.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

namespace host
{
/** What one run of the host works on: the bundle, its opened module and the command's options. */
struct RunOptions
{
    juce::File bundle;
    const ModuleFile* module = nullptr;   // opened before JUCE sees the bundle
    juce::File output;                    // render's WAV, save's state file
    double sampleRate = 48000.0;
    int blockSize = 512;
    std::optional<double> seconds;        // empty: the MIDI's end plus the plug-in's tail
    juce::File midiFile;                  // empty: the built-in phrase
    juce::File stateIn;                   // a state written by "save", restored before anything else
    juce::File stateXmlIn;                // or: a state document as XML text, wrapped as JUCE's XML state
    juce::StringPairArray parameterSets;  // name or index -> normalised value, applied after the state
    bool bypass = false;
    bool timeIt = false;
    bool realtime = false;               // render at the pace of the audio, not as fast as possible
};

/** The longest render, in seconds of audio. */
inline constexpr double maxRenderSeconds = 3600.0;

/** The longest tail a render adds after the MIDI's end, whatever the plug-in reports. */
inline constexpr double maxTailSeconds = 60.0;

/** Prints what a host sees of the raw VST3 factory: factory info and every class. */
int printRawFactory (const RunOptions&);

/** Prints buses, units, programs, parameters, latency and tail through a hosted instance. */
int printInstanceInfo (const RunOptions&);

/** Renders the built-in phrase or a MIDI file to a 32-bit float stereo WAV. */
int render (const RunOptions&);

/** Saves the instance's state to a file (after the state, sets and bypass are applied). */
int saveState (const RunOptions&);

/** Prints "index<TAB>name<TAB>normalised value" for every parameter of the instance. */
int dumpParameters (const RunOptions&);
} // namespace host
