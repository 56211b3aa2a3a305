#include "HostHarness.h"
#include "../MonoPhrase.h"

#include <cmath>

using namespace hosttest;

// The built module plays: the host tool's built-in phrase renders to finite audio that is clearly
// audible and stays below full scale, with the Init sound and with every effect and the shaper on,
// at two rates and an odd block size.
TEST (Render, BuiltInPhraseIsFiniteAudibleAndBelowFullScale)
{
    struct Case { const char* rate; const char* block; juce::StringArray settings; };

    const Case cases[] {
        { "48000", "512", {} },
        { "44100", "333", { "--set", "Delay On=1", "--set", "Delay Feedback=1",
                            "--set", "Reverb On=1", "--set", "Liquid On=1", "--set", "Rubber On=1",
                            "--set", "Rubber Mix=0.5", "--set", "Shaper On=1" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz, blocks of " << c.block << ", " << c.settings.joinIntoString (" "));
        ScratchFolder scratch;
        const auto wav = scratch.file ("phrase.wav");

        juce::StringArray args { wav.getFullPathName(), "--rate", c.rate, "--block", c.block, "--seconds", "6" };
        args.addArray (c.settings);
        const auto r = runHost ("render", args);
        ASSERT_EQ (r.exitCode, 0) << r.output;

        juce::AudioBuffer<float> audio;
        ASSERT_TRUE (readWav (wav, audio));
        ASSERT_EQ (audio.getNumChannels(), 2);
        ASSERT_GT (audio.getNumSamples(), 0);

        float peak = 0.0f;
        double energy = 0.0;

        for (int ch = 0; ch < 2; ++ch)
        {
            for (int i = 0; i < audio.getNumSamples(); ++i)
            {
                const float s = audio.getSample (ch, i);
                ASSERT_TRUE (std::isfinite (s)) << "channel " << ch << " sample " << i;
                peak = std::max (peak, std::abs (s));
                energy += (double) s * s;
            }
        }

        const double rms = std::sqrt (energy / (2.0 * audio.getNumSamples()));
        EXPECT_GT (peak, 0.01f);
        EXPECT_GT (rms, 1.0e-3);
        EXPECT_LT (peak, 1.0f);
    }
}

// With mono on (the Init sound), the same MIDI renders the same at every block size the host
// uses, one whole block included.
TEST (Render, MonoPhraseIsTheSameAtEveryBlockSize)
{
    using namespace monophrase;
    ScratchFolder scratch;
    const auto midiFile = scratch.file ("phrase.mid");
    {
        juce::MidiMessageSequence track;

        for (const auto& e : events)
            track.addEvent (e.message(), (double) (e.sample / samplesPerTick));

        juce::MidiFile file;
        file.setTicksPerQuarterNote (960);   // 25 samples a tick at 120 BPM and 48 kHz
        file.addTrack (track);
        juce::FileOutputStream out (midiFile);
        ASSERT_TRUE (out.openedOk() && file.writeTo (out));
    }

    auto renderInBlocks = [&] (int blockSize, juce::AudioBuffer<float>& audio)
    {
        const auto wav = scratch.file ("blocks" + juce::String (blockSize) + ".wav");
        const auto r = runHost ("render", { wav.getFullPathName(), "--midi", midiFile.getFullPathName(),
                                            "--rate", juce::String (sampleRate), "--block", juce::String (blockSize),
                                            "--seconds", juce::String ((double) length / sampleRate, 9) });
        ASSERT_EQ (r.exitCode, 0) << r.output;
        ASSERT_TRUE (readWav (wav, audio));
        ASSERT_EQ (audio.getNumSamples(), length);
    };

    juce::AudioBuffer<float> whole, split;
    ASSERT_NO_FATAL_FAILURE (renderInBlocks (length, whole));
    ASSERT_GT (whole.getMagnitude (0, 0, length), 0.01f);

    for (const int blockSize : { 32, 64, 512, 4096 })
    {
        ASSERT_NO_FATAL_FAILURE (renderInBlocks (blockSize, split));

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < length; ++i)
                ASSERT_EQ (split.getSample (ch, i), whole.getSample (ch, i))
                    << "blocks of " << blockSize << ", channel " << ch << ", sample " << i;
    }
}
