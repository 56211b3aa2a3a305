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

    // The editor command
    int editorCycles = 1;                 // how many times the editor is opened and closed
    double editorOpenSeconds = 2.0;       // how long it stays open each time, while audio renders
    juce::File capture;                   // the X server's picture of the editor, first opening
    bool clickMenu = false;               // click the settings menu button (left open at close)
    juce::File captureMenu;               // the picture with the menu open, first opening
    juce::Array<juce::Point<int>> clicks; // points of the 920 x 615 layout clicked in order, each opening
    juce::File captureClicked;            // the picture after the clicks, first opening
};

/** The longest render, in seconds of audio. */
inline constexpr double maxRenderSeconds = 3600.0;

/** The longest tail a render adds after the MIDI's end, whatever the plug-in reports. */
inline constexpr double maxTailSeconds = 60.0;

/** Creates an instance, prepares it and applies the state, parameter sets and bypass; null (with
    the reason printed) when that fails. */
std::unique_ptr<juce::AudioPluginInstance> prepareInstance (const RunOptions&);

/** The phrase played when no MIDI file is given. */
juce::MidiMessageSequence builtInPhrase();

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

/** Loads instancesForMemory instances into this process, each prepared (with the options) and
    playing a chord for a second, and prints the resident size after the first and after the
    last, and what each further instance added on average. */
int measureMemory (const RunOptions&);

/** How many instances "memory" loads. */
inline constexpr int instancesForMemory = 16;

/** Opens the plug-in's editor in a top-level window while audio renders on another thread, and
    closes it again, editorCycles times; can click the settings menu and capture the window from
    the X server. Needs an X display. */
int openEditor (const RunOptions&);
} // namespace host
