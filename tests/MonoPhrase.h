#pragma once

// A phrase for mono mode at 48 kHz, shared by the engine and host tests: notes 5 ms apart, a flam
// of two notes 25 samples apart across sample 4096 (a block boundary at every power-of-two block
// size), a chord struck on one sample, and a held chord cut by a new note. It lasts 8192 samples,
// the largest block the host tool plays. Every position is a multiple of 25 samples, one tick of a
// MIDI file at 960 ticks per quarter and 120 BPM.

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace monophrase
{
    constexpr double sampleRate = 48000.0;
    constexpr int length = 8192;
    constexpr int samplesPerTick = 25;

    struct Event
    {
        int sample;
        int note;
        float velocity;   // 0: note-off

        juce::MidiMessage message() const
        {
            return velocity > 0.0f ? juce::MidiMessage::noteOn (1, note, velocity) : juce::MidiMessage::noteOff (1, note);
        }
    };

    inline const std::vector<Event> events {
        { 0, 48, 0.8f },     { 250, 55, 0.7f },  { 3000, 48, 0.0f },
        { 4075, 60, 0.8f },  { 4100, 63, 0.6f }, { 4800, 55, 0.0f }, { 4800, 60, 0.0f },
        { 5300, 64, 0.7f },  { 5300, 67, 0.7f }, { 6700, 72, 0.9f },
        { 7600, 63, 0.0f },  { 7600, 64, 0.0f }, { 7600, 67, 0.0f }, { 7600, 72, 0.0f },
    };
}
