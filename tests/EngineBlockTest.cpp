/*
 * Drives the whole processor block by block at 48 kHz with 512-sample blocks, then checks what
 * each block leaves behind: voice counts, controller values, LFO and shaper phases, delay times,
 * scope write positions and output peaks. SetUp attaches a test play head that reports no
 * position, prepares the processor and turns mono off. render fills one MIDI buffer, runs
 * processBlock, and requires the output to be finite and the MIDI buffer to come back empty. Reset
 * and preview requests are atomic flags set before a render, and the tests expect the block to
 * clear each flag it acts on. Two tests build their own processor: one compares whole and split
 * renders of a phrase, the other tries output bus layouts.
 */
#include "EngineTestHelpers.h"
#include "MonoPhrase.h"

#include <gtest/gtest.h>

using namespace enginetest;

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;

    class EngineBlockTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            processor.setPlayHead (&playHead);
            // With no position, tempo-synced rates start from the fallback that
            // TempoSyncedRatesAndSongLockedPhases expects to be 120 BPM.
            playHead.hasPosition = false;
            processor.prepareToPlay (sampleRate, blockSize);
            // Mono off makes each note-on take its own voice unless a test switches mono back on.
            set ("MONO", 0.0f);
        }

        // Goes through the shared helper, which records a non-fatal failure for an unknown ID.
        void set (const juce::String& id, float value) { setParameter (processor, id, value); }

        /** Renders one block with the given MIDI events, all at the given sample. */
        void render (std::initializer_list<juce::MidiMessage> events = {}, int sample = 0, int channels = 2)
        {
            // Reuses the buffer's storage when it is large enough, so switching between one and
            // two channels does not reallocate each block.
            buffer.setSize (channels, blockSize, false, false, true);
            midi.clear();

            for (const auto& e : events)
                midi.addEvent (e, sample);

            processor.processBlock (buffer, midi);
            ASSERT_TRUE (isFinite (buffer));
            // An empty buffer after processBlock shows that the processor consumes its MIDI input
            // and passes none on.
            EXPECT_TRUE (midi.isEmpty());
        }

        /** Renders blocks for about the given time and returns the peak. */
        float renderFor (double seconds, int channels = 2)
        {
            float peak = 0.0f;

            // Renders (int) (seconds × 48000 / 512) + 1 blocks. For 1.0 s that is 93 + 1 = 94
            // blocks, or 48128 samples, so the time covered is never shorter than asked.
            for (int i = 0; i < (int) (seconds * sampleRate / blockSize) + 1; ++i)
            {
                render ({}, 0, channels);
                // Keeps the loudest sample of every block, not just the last one.
                peak = std::max (peak, peakOf (buffer));
            }

            return peak;
        }

        // Velocity 0.8 on channel 1; off() sends velocity 0.
        static juce::MidiMessage on (int note) { return juce::MidiMessage::noteOn (1, note, 0.8f); }
        static juce::MidiMessage off (int note) { return juce::MidiMessage::noteOff (1, note, 0.0f); }

        TessorixProcessor processor;
        TestPlayHead playHead;
        juce::AudioBuffer<float> buffer;
        juce::MidiBuffer midi;
    };
}

TEST_F (EngineBlockTest, ResetStopsVoicesDropsMidiAndClearsEffectTails)
{
    set ("DLY_ON", 1.0f);
    set ("DLY_TIME", 0.5f);
    set ("DLY_FEED", 0.9f);
    set ("DLY_DAMP", 0.0f);
    set ("DLY_MIX", 1.0f);

    // Two notes into a delay with 0.9 feedback and no damping build a long echo tail for the reset
    // to clear.
    render ({ on (60), on (67) });
    const float playing = renderFor (1.0);
    ASSERT_GT (playing, 0.01f);

    // The reset runs in the next block; the test expects that block's note-on 72 to be dropped and
    // the flag cleared.
    processor.resetRequested.store (1);
    render ({ on (72) });   // discarded with the rest of the block's MIDI
    EXPECT_EQ (processor.resetRequested.load(), 0);

    // The voices fade within 5 ms; the delay line was cleared, so nothing old comes back before
    // the first echo of that fade, half a second later.
    render();
    EXPECT_EQ (countActiveVoices (processor), 0);
    // renderFor (0.4) covers (int) (0.4 × 93.75) + 1 = 38 blocks, 19456 samples or about 0.405 s.
    // That ends before the half-second echo of the fade, so anything above a thousandth of the
    // playing peak could only be an old echo.
    EXPECT_LT (renderFor (0.4), playing * 1.0e-3f);
}

TEST_F (EngineBlockTest, ResetClearsTheReverbTail)
{
    set ("REV_ON", 1.0f);
    set ("REV_SIZE", 1.0f);
    set ("REV_MIX", 1.0f);
    render ({ on (60) });
    // One second lets the reverb tail build; `before` is the peak of the next 0.1 s.
    renderFor (1.0);
    const float before = renderFor (0.1);

    processor.resetRequested.store (1);
    render();
    // The first 0.2 s after the reset is not measured; the 0.3 s that follows must peak below a
    // tenth of `before`.
    renderFor (0.2);
    EXPECT_LT (renderFor (0.3), before * 0.1f);
}

TEST_F (EngineBlockTest, PreviewNoteSurvivesAResetAndStops)
{
    // A 0.02 s release lets the preview voice end well inside the 0.5 s rendered after its
    // note-off.
    set ("ENV3_R", 0.02f);
    // Both flags are set for the same block. The test expects the preview note to start even
    // though the reset runs in that block, leaving one active voice.
    processor.resetRequested.store (1);
    processor.previewNoteOnRequested.store (1);
    render();
    EXPECT_EQ (processor.previewNoteOnRequested.load(), 0);
    EXPECT_GT (renderFor (0.1), 0.01f);
    EXPECT_EQ (countActiveVoices (processor), 1);

    processor.previewNoteOffRequested.store (1);
    render();
    EXPECT_EQ (processor.previewNoteOffRequested.load(), 0);
    renderFor (0.5);
    EXPECT_EQ (countActiveVoices (processor), 0);
}

TEST_F (EngineBlockTest, ControllersSetWheelAndExpressionUnlessReset)
{
    // CC 1 sets the mod wheel and CC 11 the expression, each divided by 127: 127 gives 1.0 and 64
    // gives about 0.504. The CC 7 event is not checked.
    render ({ juce::MidiMessage::controllerEvent (1, 1, 127), juce::MidiMessage::controllerEvent (1, 11, 64),
              juce::MidiMessage::controllerEvent (1, 7, 3) });
    EXPECT_FLOAT_EQ (processor.voiceParameters.modWheel.load(), 1.0f);
    EXPECT_FLOAT_EQ (processor.voiceParameters.expression.load(), 64.0f / 127.0f);

    // The last value of the block holds.
    render ({ juce::MidiMessage::controllerEvent (1, 1, 10), juce::MidiMessage::controllerEvent (1, 1, 20) });
    EXPECT_FLOAT_EQ (processor.voiceParameters.modWheel.load(), 20.0f / 127.0f);

    processor.resetRequested.store (1);
    // A pending reset drops the block's MIDI, so this CC 1 = 0 is ignored and the wheel keeps
    // 20/127.
    render ({ juce::MidiMessage::controllerEvent (1, 1, 0) });
    EXPECT_FLOAT_EQ (processor.voiceParameters.modWheel.load(), 20.0f / 127.0f);
}

TEST_F (EngineBlockTest, MonoReleasesSoundingVoicesOnANoteOn)
{
    set ("ENV3_R", 0.01f);

    struct Case { float mono; juce::uint8 secondVelocity; int expectedVoices; };

    // Poly keeps both notes sounding. Mono releases note 60 when 64 arrives. A velocity-0 note-on
    // for 64 is not a note-on, so in mono note 60 keeps its voice and still sounds.
    for (const auto c : { Case { 0.0f, 100, 2 }, Case { 1.0f, 100, 1 }, Case { 1.0f, 0, 1 } })
    {
        SCOPED_TRACE (testing::Message() << "mono " << c.mono << " velocity " << (int) c.secondVelocity);
        // The reset at the start of each case clears voices left over from the previous case.
        processor.resetRequested.store (1);
        render();
        set ("MONO", c.mono);
        render ({ on (60) });
        renderFor (0.05);
        render ({ juce::MidiMessage::noteOn (1, 64, c.secondVelocity) });
        // 0.2 s is twenty times the 0.01 s release, so a released voice is gone before the count.
        renderFor (0.2);
        EXPECT_EQ (countActiveVoices (processor), c.expectedVoices);
        EXPECT_GT (peakOf (buffer), 0.0f);
    }
}

TEST_F (EngineBlockTest, MonoReleasesAtTheSampleOfEachNoteOn)
{
    // Within one block: a note 5 ms after another releases it there; a note struck on the same
    // sample joins it as a chord.
    set ("MONO", 1.0f);
    set ("ENV3_R", 0.01f);

    struct Case { int secondAt; int expectedVoices; };

    for (const auto c : { Case { 0, 2 }, Case { 240, 1 } })
    {
        SCOPED_TRACE (testing::Message() << "second note at sample " << c.secondAt);
        processor.resetRequested.store (1);
        render();

        // Built by hand because render puts every event on the same sample.
        buffer.setSize (2, blockSize, false, false, true);
        midi.clear();
        midi.addEvent (on (60), 0);
        midi.addEvent (on (64), c.secondAt);
        processor.processBlock (buffer, midi);

        renderFor (0.2);
        EXPECT_EQ (countActiveVoices (processor), c.expectedVoices);
    }
}

TEST (EngineBlockSizes, MonoPhraseRendersTheSameAtEveryBlockSize)
{
    using monophrase::events;
    using monophrase::length;

    // Each call uses a fresh processor with the settings applied before prepareToPlay, so every
    // block size starts from the same state.
    auto renderInBlocks = [] (int blockSize, std::initializer_list<std::pair<const char*, float>> settings)
    {
        TessorixProcessor processor;   // on the Init preset

        for (const auto& [id, value] : settings)
            setParameter (processor, id, value);

        processor.prepareToPlay (monophrase::sampleRate, blockSize);

        juce::AudioBuffer<float> output (2, length), block;
        juce::MidiBuffer midi;

        // Each event goes to the block that contains its sample, shifted to a block-relative
        // offset. The last block is shorter when length is not a multiple of blockSize.
        for (int start = 0; start < length; start += blockSize)
        {
            const int n = std::min (blockSize, length - start);
            block.setSize (2, n, false, false, true);
            midi.clear();

            for (const auto& e : events)
                if (e.sample >= start && e.sample < start + n)
                    midi.addEvent (e.message(), e.sample - start);

            processor.processBlock (block, midi);

            for (int ch = 0; ch < 2; ++ch)
                output.copyFrom (ch, start, block, ch, 0, n);
        }

        return output;
    };

    struct Case { const char* name; std::initializer_list<std::pair<const char*, float>> settings; };

    const Case cases[] {
        { "retriggered", { { "MONO", 1.0f }, { "RETRIG", 1.0f }, { "PORTA", 0.0f } } },
        { "legato with glide", { { "MONO", 1.0f }, { "RETRIG", 0.0f }, { "PORTA", 0.05f } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The reference is one block as long as the whole phrase; every split must match it bit
        // for bit.
        const auto whole = renderInBlocks (length, c.settings);
        ASSERT_GT (peakOf (whole), 0.01f);

        // Sizes run from 32 samples up to 4096, with 512 as the fixture's usual size.
        for (const int blockSize : { 32, 64, 512, 4096 })
        {
            const auto split = renderInBlocks (blockSize, c.settings);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < length; ++i)
                    ASSERT_EQ (split.getSample (ch, i), whole.getSample (ch, i))
                        << "blocks of " << blockSize << ", channel " << ch << ", sample " << i;
        }
    }
}

TEST (EngineOutputLayout, StereoOrMonoOnly)
{
    TessorixProcessor processor;
    using Set = juce::AudioChannelSet;

    auto layoutWith = [] (const Set& output)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.outputBuses.add (output);
        return layout;
    };

    struct Case { Set output; bool supported; };

    for (const auto& c : { Case { Set::stereo(), true }, Case { Set::mono(), true }, Case { Set::create5point1(), false },
                           Case { Set::create7point1(), false }, Case { Set::quadraphonic(), false },
                           Case { Set::disabled(), false } })
    {
        SCOPED_TRACE (c.output.getDescription());
        // Every case starts from stereo, so the refused case can check that two channels remain.
        ASSERT_TRUE (processor.setBusesLayout (layoutWith (Set::stereo())));

        // A refused layout leaves the stereo output as it was.
        EXPECT_EQ (processor.setBusesLayout (layoutWith (c.output)), c.supported);
        // An accepted layout takes its own channel count, for example 1 for mono.
        EXPECT_EQ (processor.getMainBusNumOutputChannels(), c.supported ? c.output.size() : 2);
    }
}

TEST_F (EngineBlockTest, LfoSumsLevelsAndFrozenPhase)
{
    processor.lfoCurves[0].setFlat();
    // Slots 1 and 2 both target destination 2 with amounts 1 and −0.5. Slot 3 targets destination
    // 17 with amount 0.
    set ("LFO1_DEST1", 2.0f);
    set ("LFO1_AMT1", 1.0f);
    set ("LFO1_DEST2", 2.0f);
    set ("LFO1_AMT2", -0.5f);
    set ("LFO1_DEST3", 17.0f);
    set ("LFO1_AMT3", 0.0f);

    processor.lfoCurves[1].phase.store (0.3);   // LFO2 has no destination

    render();
    // mod is indexed from 0 while destinations count from 1, so destination 2 lands in mod[1] and
    // destination 17 in mod[16].
    EXPECT_NEAR (processor.voiceParameters.mod[1].load(), 0.25f, 1.0e-6f);   // 0.5 × (1 − 0.5)
    EXPECT_EQ (processor.voiceParameters.mod[16].load(), 0.0f);
    EXPECT_FLOAT_EQ (processor.voiceParameters.lfoLevel[0].load(), processor.lfoCurves[0].getPeak());
    // An LFO without a destination is expected to report level 1 and keep its phase.
    EXPECT_FLOAT_EQ (processor.voiceParameters.lfoLevel[1].load(), 1.0f);
    EXPECT_DOUBLE_EQ (processor.lfoCurves[1].phase.load(), 0.3);
    // 512 / 48000 ≈ 0.010667 is one block's advance at the 1 cycle per second the test expects.
    EXPECT_NEAR (processor.lfoCurves[0].phase.load(), blockSize * 1.0 / sampleRate, 1.0e-6);

    // Losing its destinations stops the contribution at once.
    for (const char* id : { "LFO1_DEST1", "LFO1_DEST2", "LFO1_DEST3" })
        set (id, 0.0f);

    render();
    EXPECT_EQ (processor.voiceParameters.mod[1].load(), 0.0f);
}

TEST_F (EngineBlockTest, TempoSyncedRatesAndSongLockedPhases)
{
    set ("LFO1_DEST1", 17.0f);
    set ("LFO1_SYNC", 6.0f);      // 1/4: one beat
    set ("SHAPER_ON", 1.0f);
    set ("SHAPER_SYNC", 3.0f);    // 1/4
    set ("DLY_ON", 1.0f);
    set ("DLY_SYNC", 3.0f);       // 1/4

    // expectedStartPhase −1 means the phase runs freely from wherever it was; otherwise the phase
    // is locked to that song position.
    struct Case { bool hasPosition; double bpm; double ppq; bool playing; double expectedRate; double expectedStartPhase; };

    // Every rate is one cycle per beat. At 90 BPM that is 1.5 Hz, and PPQ 2.25 locks the phase to
    // 0.25, the fraction of the beat. With no position or a NaN tempo the rate falls back to 2 Hz,
    // which is 120 BPM. A stopped transport keeps the synced rate but runs freely.
    const Case cases[] {
        { false, 0.0,   0.0,  false, 2.0, -1.0 },   // no host position: 120 BPM, free running
        { true,  90.0,  2.25, true,  1.5, 0.25 },   // playing: locked to the song
        { true,  60.0,  7.5,  false, 1.0, -1.0 },   // stopped: free at the synced rate
        { true,  std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), true, 2.0, -1.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "bpm " << c.bpm << " ppq " << c.ppq);
        playHead.hasPosition = c.hasPosition;
        // Clearing info first keeps the previous case's tempo from carrying over when c.bpm is 0.
        playHead.info = {};

        if (c.bpm != 0.0)
            playHead.info.setBpm (c.bpm);

        playHead.info.setPpqPosition (c.ppq);
        playHead.info.setIsPlaying (c.playing);

        const double lfoBefore = processor.lfoCurves[0].phase.load();
        const double shaperBefore = processor.volumeShaper.phase.load();
        render();

        const double advance = blockSize * c.expectedRate / sampleRate;
        // Free-running cases continue from the phase the previous case left behind.
        const double lfoStart = c.expectedStartPhase >= 0.0 ? c.expectedStartPhase : lfoBefore;
        const double shaperStart = c.expectedStartPhase >= 0.0 ? c.expectedStartPhase : shaperBefore;

        EXPECT_NEAR (processor.lfoCurves[0].rate, c.expectedRate, 1.0e-9);
        EXPECT_NEAR (processor.lfoCurves[0].phase.load(), std::fmod (lfoStart + advance, 1.0), 1.0e-9);
        EXPECT_NEAR (processor.volumeShaper.rate, c.expectedRate, 1.0e-5);
        EXPECT_NEAR (processor.volumeShaper.phase.load(), std::fmod (shaperStart + advance, 1.0), 1.0e-6);
        // The delay is one cycle long in samples, for example 48000 / 1.5 = 32000 at 90 BPM.
        EXPECT_NEAR (processor.stereoDelay.getDelayLeft(), sampleRate / c.expectedRate, 1.0e-3);
    }

    // Synced to 1/1 at 60 BPM the delay asks for 4 s and is held at the line's end.
    playHead.hasPosition = true;
    playHead.info = {};
    playHead.info.setBpm (60.0);
    set ("DLY_SYNC", 1.0f);
    render();
    // 4 s is 192000 samples at 48 kHz; the expected value is the line's last index, length − 1.
    EXPECT_DOUBLE_EQ (processor.stereoDelay.getDelayLeft(), processor.stereoDelay.getLength() - 1.0);
}

TEST_F (EngineBlockTest, FirstNoteOnRestartsRetriggeredLfoAndShaper)
{
    set ("LFO1_DEST1", 17.0f);
    set ("LFO1_RETRIG", 1.0f);
    set ("LFO1_RATE", 2.0f);
    set ("LFO2_DEST1", 17.0f);
    set ("LFO2_RATE", 2.0f);
    set ("SHAPER_ON", 1.0f);
    set ("SHAPER_RETRIG", 1.0f);
    set ("SHAPER_RATE", 3.0f);
    // All three phases start at 0.7, so a restart to 0 is easy to tell apart from free running.
    processor.lfoCurves[0].phase.store (0.7);
    processor.lfoCurves[1].phase.store (0.7);
    processor.volumeShaper.phase.store (0.7);

    // Velocity 0 counts as no note-on.
    render ({ juce::MidiMessage::noteOn (1, 60, (juce::uint8) 0) }, 100);
    // No restart: 0.7 + 512 × 2 / 48000 ≈ 0.7213.
    EXPECT_NEAR (processor.lfoCurves[0].phase.load(), 0.7 + blockSize * 2.0 / sampleRate, 1.0e-6);

    processor.lfoCurves[0].phase.store (0.7);
    processor.volumeShaper.phase.store (0.7);
    midi.clear();
    buffer.setSize (2, blockSize);
    midi.addEvent (on (60), 100);
    midi.addEvent (on (64), 300);
    processor.processBlock (buffer, midi);

    // The note is at sample 100, yet the expected value is a full block's advance from 0,
    // 0.021333.
    EXPECT_NEAR (processor.lfoCurves[0].phase.load(), blockSize * 2.0 / sampleRate, 1.0e-6);
    // LFO2 has no retrigger and was not set back to 0.7, so it advanced over both blocks: 0.7 + 2
    // × 0.021333 ≈ 0.7427.
    EXPECT_NEAR (processor.lfoCurves[1].phase.load(), std::fmod (0.7 + 2.0 * blockSize * 2.0 / sampleRate, 1.0), 1.0e-6);
    // The shaper restarts at the first note-on's sample: (512 − 100) × 3 / 48000 = 0.02575. The
    // note at sample 300 does not restart it again.
    EXPECT_NEAR (processor.volumeShaper.phase.load(), (blockSize - 100) * 3.0 / sampleRate, 1.0e-6);
}

TEST_F (EngineBlockTest, ShaperDepthAndSilence)
{
    set ("SHAPER_ON", 1.0f);
    set ("SHAPER_DEPTH", 1.0f);
    set ("ENV3_S", 1.0f);

    // All steps at 0 with depth 1 take the shaper's gain to 0.
    for (auto& step : processor.volumeShaper.steps)
        step.store (0.0f);

    render ({ on (60) });
    // The gain reaches 0 within 3 ms (144 samples) and counts as silence below 0.001.
    for (int i = 144; i < blockSize; ++i)
        EXPECT_EQ (buffer.getSample (0, i), 0.0f) << i;

    set ("SHAPER_DEPTH", 0.0f);
    render();
    // Two blocks after depth 0 before the peak check give the gain time to recover.
    render();
    EXPECT_GT (peakOf (buffer), 0.01f);
}

TEST_F (EngineBlockTest, OneChannelRunsShaperButNoEffects)
{
    set ("DLY_ON", 1.0f);
    set ("REV_ON", 1.0f);
    set ("LIQ_ON", 1.0f);
    set ("RUB_ON", 1.0f);
    set ("SHAPER_ON", 1.0f);
    set ("SHAPER_DEPTH", 1.0f);

    for (auto& step : processor.volumeShaper.steps)
        step.store (0.0f);

    // A one-channel buffer: the shaper still silences it, the left scope ring takes both blocks (2
    // × 512 = 1024 samples), and the right ring stays at 0.
    render ({ on (60) }, 0, 1);
    render ({}, 0, 1);
    EXPECT_EQ (peakOf (buffer), 0.0f);
    EXPECT_EQ (processor.scopeLeft.writeIndex.load(), 2 * blockSize);
    EXPECT_EQ (processor.scopeRight.writeIndex.load(), 0);
}

TEST_F (EngineBlockTest, ScopeHoldsTheNewestSamplesInOrder)
{
    render ({ on (60) });

    for (int i = 0; i < 4; ++i)
        render();

    // Five blocks of 512 give 2560 samples, wrapped by the ring's size.
    EXPECT_EQ (processor.scopeLeft.writeIndex.load(), (5 * blockSize) % ScopeRingBuffer::size);
    EXPECT_EQ (processor.scopeRight.writeIndex.load(), (5 * blockSize) % ScopeRingBuffer::size);

    float newest[blockSize];
    // copyNewest is expected to return the last 512 samples oldest first, equal to the right
    // channel of the last block.
    processor.scopeRight.copyNewest (newest, blockSize);

    for (int i = 0; i < blockSize; ++i)
        ASSERT_EQ (newest[i], buffer.getSample (1, i)) << i;
}
