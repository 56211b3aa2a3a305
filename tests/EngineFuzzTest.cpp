/*
 * Throws random and impossible input at one processor for 24 rounds of 40 blocks. After every
 * block it checks that all output samples and modulation values are finite and that every LFO and
 * shaper phase lies in [0, 1). Each round re-prepares at a random sample rate and sets every
 * parameter to a random normalised value. It then overrides LFO destinations, effect switches and
 * shaper steps, and every third round writes NaN or −inf straight into raw parameter values. Each
 * block draws a play-head state, block size, channel count, a few MIDI events and occasional reset
 * and preview requests. A fixed seed makes every run draw the same sequence.
 */
#include "EngineTestHelpers.h"

#include <gtest/gtest.h>

#include <limits>

using namespace enginetest;

namespace
{
    constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
}

// Random parameter values (every parameter, also raw values no host could send), absurd tempos,
// song positions, sample rates and block shapes: the engine never crashes and never produces a
// sample that is not finite.
TEST (EngineFuzzTest, RandomParametersTemposPositionsAndRatesStayFinite)
{
    const double sampleRates[] { 0.0, -1.0, notANumber, inf, 1.0, 50.0, 8000.0, 44100.0, 96000.0, 1.0e9 };
    const double tempos[] { 120.0, 0.0, -5.0, notANumber, inf, 1.0e-300, 1.0e6, 1.0e300, 33.3 };
    const double positions[] { 0.0, -3.5, notANumber, inf, -inf, 1.0e300, 17.25 };
    const int blockSizes[] { 1, 7, 64, 512, 1500 };

    uint32_t seed = 2024;
    auto random = [&seed] { return bb::nextRandom (seed); };
    // Scales random() by the array's length and truncates the result to an index.
    auto pick = [&random] (const auto& array) { return array[(size_t) (random() * (float) std::size (array))]; };

    TessorixProcessor processor;
    TestPlayHead playHead;
    processor.setPlayHead (&playHead);
    const auto& parameters = processor.getParameters();

    for (int round = 0; round < 24; ++round)
    {
        const double rate = pick (sampleRates);
        SCOPED_TRACE (testing::Message() << "round " << round << " rate " << rate);
        // The block size passed here stays 512 while the blocks actually rendered are 1 to 1500
        // samples.
        processor.prepareToPlay (rate, 512);

        for (auto* p : parameters)
            p->setValueNotifyingHost (random());

        for (int lfo = 1; lfo <= 3; ++lfo)
            for (int slot = 1; slot <= 8; ++slot)
                setParameter (processor, "LFO" + juce::String (lfo) + "_DEST" + juce::String (slot), (float) (int) (random() * 65.0f));

        for (const char* id : { "LIQ_ON", "RUB_ON", "DLY_ON", "REV_ON", "SHAPER_ON" })
            setParameter (processor, id, random() < 0.7f ? 1.0f : 0.0f);

        // A broken host or state can leave values that are not finite behind the raw references.
        if (round % 3 == 2)
            for (const char* id : { "LFO1_AMT1", "LFO2_RATE", "DLY_TIME", "REV_PDLY", "LIQ_TONE", "SHAPER_RATE", "SHAPER_SYNC" })
                if (auto* raw = processor.parameters.getRawParameterValue (id))
                    raw->store (round % 2 == 0 ? (float) notANumber : (float) -inf);

        for (auto& step : processor.volumeShaper.steps)
            step.store (random() < 0.1f ? (float) notANumber : random());

        for (int block = 0; block < 40; ++block)
        {
            playHead.hasPosition = random() < 0.9f;
            playHead.info = {};
            playHead.info.setBpm (pick (tempos));
            playHead.info.setPpqPosition (pick (positions));
            playHead.info.setIsPlaying (random() < 0.7f);

            const int numSamples = pick (blockSizes);
            // About 15% of blocks are mono.
            const int channels = random() < 0.15f ? 1 : 2;
            juce::AudioBuffer<float> buffer (channels, numSamples);
            juce::MidiBuffer midi;

            if (random() < 0.4f)
                midi.addEvent (juce::MidiMessage::noteOn (1, 24 + (int) (random() * 80.0f), random()), (int) (random() * (float) numSamples));

            if (random() < 0.2f)
                midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);

            if (random() < 0.2f)
                midi.addEvent (juce::MidiMessage::controllerEvent (1, random() < 0.5f ? 1 : 11, (int) (random() * 127.0f)), 0);

            if (random() < 0.1f)
                midi.addEvent (juce::MidiMessage::pitchWheel (1, (int) (random() * 16383.0f)), 0);

            if (random() < 0.05f)
                processor.resetRequested.store (1);

            if (random() < 0.05f)
                processor.previewNoteOnRequested.store (1);

            processor.processBlock (buffer, midi);
            ASSERT_TRUE (isFinite (buffer)) << "block " << block;

            for (auto& m : processor.voiceParameters.mod)
                ASSERT_TRUE (std::isfinite (m.load()));

            const double phase = processor.volumeShaper.phase.load();
            // The phase must stay inside [0, 1) even after non-finite rates and tempos.
            ASSERT_TRUE (phase >= 0.0 && phase < 1.0);

            for (auto& curve : processor.lfoCurves)
                ASSERT_TRUE (curve.phase.load() >= 0.0 && curve.phase.load() < 1.0);
        }
    }
}
