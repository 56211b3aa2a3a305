#include "core/TessorixProcessor.h"
#include "presets/PatchRandomizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

// Every random patch must be playable: a held note renders finite audio that stays below full
// scale. The share of patches that are nearly silent is printed to watch the generator's
// balance; only a generator that silences most patches fails.
TEST (RandomPatchRender, HeldNotesOfRandomPatchesAreFiniteAndBelowFullScale)
{
    constexpr double sampleRate = 44100.0;
    constexpr int blockSize = 512;
    constexpr int numPatches = 100;
    constexpr int blocksPerNote = (int) (2.0 * sampleRate / blockSize);
    constexpr float nearSilence = 0.001f;   // -60 dBFS

    TessorixProcessor processor;
    processor.setPlayConfigDetails (0, 2, sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    int nearlySilent = 0;
    float loudest = 0.0f;

    for (int run = 0; run < numPatches; ++run)
    {
        PatchRandomizer randomizer (processor, (juce::int64) ((juce::uint64) (run + 1) * 0x9E3779B97F4A7C15ull >> 8));
        randomizer.randomize (0);

        // The first block takes the reset request (and drops that block's MIDI).
        processor.processBlock (buffer, midi);

        float peak = 0.0f;
        bool finite = true;

        for (int block = 0; block < blocksPerNote; ++block)
        {
            midi.clear();

            if (block == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);

            buffer.clear();
            processor.processBlock (buffer, midi);

            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            {
                const auto* samples = buffer.getReadPointer (ch);

                for (int i = 0; i < blockSize; ++i)
                {
                    finite &= std::isfinite (samples[i]);
                    peak = std::max (peak, std::abs (samples[i]));
                }
            }
        }

        midi.clear();
        midi.addEvent (juce::MidiMessage::noteOff (1, 60), 0);
        processor.processBlock (buffer, midi);
        midi.clear();

        EXPECT_TRUE (finite) << "patch " << run;
        EXPECT_LT (peak, 1.0f) << "patch " << run;
        nearlySilent += peak < nearSilence ? 1 : 0;
        loudest = std::max (loudest, peak);
    }

    EXPECT_LT (nearlySilent, numPatches / 2);

    std::printf ("Random patches: %d of %d nearly silent (%.1f %%), loudest peak %.3f\n",
                 nearlySilent, numPatches, 100.0 * nearlySilent / numPatches, (double) loudest);
}
