// One processor driven from every thread a Linux host uses at once: the host's thread restores
// states and asks for the program name, an automation thread moves LFO waves, harmonics and shaper
// steps, the message thread loads presets, randomizes and mutates, and the audio thread plays.
// In the ThreadSanitizer build (tools/test.sh) this finds any access that is not ordered between
// those threads; in every build it must end without a hang and with finite output.

#include "EngineTestHelpers.h"
#include "presets/PatchRandomizer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

namespace juce
{
// One step of JUCE's own dispatch loop (its modal loops are compiled out of the product build).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
    /** Serves what is queued for the message thread: asynchronous updates, timers and the
        message-manager lock that the host's thread waits for. A few messages at a time, so that a
        host restoring states back to back cannot keep the message thread from its own work. */
    void serveMessages()
    {
        for (int i = 0; i < 8 && juce::dispatchNextMessageOnSystemQueue (true); ++i) {}
    }

    juce::MemoryBlock stateOf (TessorixProcessor& processor)
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return block;
    }

    /** A sound whose voices read all three harmonic tables and whose three LFOs all run, with a
        spectrum and curve of its own. */
    juce::MemoryBlock tableHeavyState (TessorixProcessor& p, int variant)
    {
        using enginetest::setParameter;

        for (const auto* wave : { "MOD1_WAVE", "MOD2_WAVE", "CAR_WAVE" })
            setParameter (p, wave, 5.0f);   // Custom

        for (int n = 1; n <= 3; ++n)
        {
            setParameter (p, "LFO" + juce::String (n) + "_DEST1", (float) (n * 3));
            setParameter (p, "LFO" + juce::String (n) + "_AMT1", 0.3f);
            setParameter (p, "LFO" + juce::String (n) + "_RATE", 7.0f);
        }

        for (int i = 0; i < 8; ++i)
            setParameter (p, "CAR_H" + juce::String (i).paddedLeft ('0', 2), (float) ((i + variant) % 3) / 2.0f);

        p.lfoCurves[1].setUserPoints (makeWavePoints (variant == 0 ? 2 : 4));
        serveMessages();
        return stateOf (p);
    }
}

TEST (ProcessorThreads, HostAutomationMessageAndAudioThreadsShareOneProcessor)
{
    TessorixProcessor processor;
    processor.scheduleDelayedCall = [] (int, std::function<void()>) {};
    processor.prepareToPlay (48000.0, 256);

    const juce::MemoryBlock states[] { tableHeavyState (processor, 0), tableHeavyState (processor, 1) };
    ASSERT_GT (processor.presetList.size(), 10u);

    std::atomic<bool> stop { false }, hostDone { false };
    std::atomic<int> rounds { 0 }, blocks { 0 }, nonFinite { 0 }, restores { 0 }, automations { 0 };

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;

        for (int i = 0; ! stop.load(); ++i)
        {
            midi.clear();

            if (i % 4 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 48 + (i / 4) % 24, 0.8f), 17);
            else if (i % 4 == 2)
                midi.addEvent (juce::MidiMessage::noteOff (1, 48 + (i / 4) % 24), 100);

            processor.processBlock (buffer, midi);

            if (! enginetest::isFinite (buffer))
                nonFinite.fetch_add (1);

            blocks.fetch_add (1);
        }
    });

    // The host restores two states for each round of the message thread's work: restores come
    // between and during its loads, without a host that restores back to back starving it.
    std::thread host ([&]
    {
        for (int i = 0; ! stop.load();)
        {
            if (i >= 2 * (rounds.load() + 1))
            {
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
                continue;
            }

            const auto& state = states[i++ % 2];
            processor.setStateInformation (state.getData(), (int) state.getSize());
            processor.getProgramName (0);
            restores.fetch_add (1);
        }

        hostDone = true;
    });

    std::thread automation ([&]
    {
        std::mt19937 random (11);

        while (! stop.load())
        {
            const auto index = juce::String ((int) (random() % 32)).paddedLeft ('0', 2);
            const juce::String ids[] { "LFO" + juce::String (1 + (int) (random() % 3)) + "_WAVE",
                                       juce::StringArray { "MOD1_H", "MOD2_H", "CAR_H" }[(int) (random() % 3)] + index,
                                       "SHAPER_S" + index };

            auto* parameter = processor.parameters.getParameter (ids[random() % 3]);
            parameter->setValueNotifyingHost ((float) (random() % 1000) / 999.0f);
            automations.fetch_add (1);
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
    });

    // The message thread: browse presets, randomize and mutate, and render the spectra that
    // automation changed, as the harmonic editor's timer does.
    PatchRandomizer randomizer (processor, 5);
    const int numPresets = (int) processor.presetList.size();

    for (int round = 0; round < 20; ++round, rounds.fetch_add (1))
    {
        processor.loadPresetByIndex ((round * 37) % numPresets);
        serveMessages();
        randomizer.randomize (0);
        serveMessages();
        randomizer.mutate (0.4f, 0);
        serveMessages();

        for (auto& table : processor.harmonicTables)
            if (table.dirty.load())
                table.render();

        serveMessages();
    }

    stop = true;

    while (! hostDone.load())
    {
        serveMessages();
        std::this_thread::yield();
    }

    host.join();
    automation.join();
    audio.join();

    EXPECT_GT (blocks.load(), 0);
    EXPECT_GT (restores.load(), 0);
    EXPECT_GT (automations.load(), 0);
    EXPECT_EQ (nonFinite.load(), 0);
}
