/*
 * A minimal AudioProcessor whose only content is an AudioProcessorValueTreeState built from
 * buildParameterLayout(), reached through the public state member; every audio, program and
 * state-saving override does nothing.
 */
#pragma once

// The smallest processor that owns the real parameter layout: for tests and benchmarks that need
// parameters exactly as a host sees them, without the rest of the plug-in.

#include "core/ParameterLayout.h"

#include <juce_audio_processors/juce_audio_processors.h>

class LayoutProcessor final : public juce::AudioProcessor
{
public:
    // One stereo output bus and no undo manager; the tree type "TessorixState" matches the state
    // tree name used by the other tests.
    LayoutProcessor()
        : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
          state (*this, nullptr, "TessorixState", buildParameterLayout())
    {
    }

    const juce::String getName() const override                              { return "LayoutProcessor"; }
    void prepareToPlay (double, int) override                                 {}
    void releaseResources() override                                          {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override                              { return 0.0; }
    bool acceptsMidi() const override                                         { return true; }
    bool producesMidi() const override                                        { return false; }
    juce::AudioProcessorEditor* createEditor() override                       { return nullptr; }
    bool hasEditor() const override                                           { return false; }
    int getNumPrograms() override                                             { return 1; }
    int getCurrentProgram() override                                          { return 0; }
    void setCurrentProgram (int) override                                     {}
    const juce::String getProgramName (int) override                          { return {}; }
    void changeProgramName (int, const juce::String&) override                {}
    // Saving and restoring state are no-ops, so host state calls leave the parameters as they are.
    void getStateInformation (juce::MemoryBlock&) override                    {}
    void setStateInformation (const void*, int) override                      {}

    // Owns the parameters. It is built after the AudioProcessor base it registers them with, since
    // base classes always precede members.
    juce::AudioProcessorValueTreeState state;
};
