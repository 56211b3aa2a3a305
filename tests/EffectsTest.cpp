/*
 * Drives the audio effects through stereo float buffers that are processed in place, block by
 * block, via runInBlocks. The tests check echo positions and levels, line lengths,
 * impulse-response onsets and tails, and mix behaviour. Several tests feed the same input to two
 * instances that differ in one way: silence detection off, a different block size, or a second
 * prepare. They then require bit-identical output. getRandomState is compared to show whether
 * processing advanced an effect's generator. The last test checks bb::Countdowns against plain
 * integer counters over thousands of renewals.
 */
#include "core/dsp/DattorroPlate.h"
#include "core/dsp/LiquidEffect.h"
#include "core/dsp/RubberEffect.h"
#include "core/dsp/StereoDelay.h"
#include "core/dsp/WanderingBands.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
    // Two zero-filled channels of equal length; size reads the left one.
    struct Stereo
    {
        explicit Stereo (int n) : left ((size_t) n, 0.0f), right ((size_t) n, 0.0f) {}
        std::vector<float> left, right;
        int size() const { return (int) left.size(); }
    };

    Stereo noise (int n, float level, uint32_t seed = 99)
    {
        Stereo s (n);

        for (int i = 0; i < n; ++i)
        {
            // Left and right take alternate draws from one seed, and every sample is scaled by
            // `level`.
            s.left[(size_t) i] = level * (2.0f * bb::nextRandom (seed) - 1.0f);
            s.right[(size_t) i] = level * (2.0f * bb::nextRandom (seed) - 1.0f);
        }

        return s;
    }

    template <typename Effect>
    void runInBlocks (Effect& effect, Stereo& s, int blockSize = 512)
    {
        for (int start = 0; start < s.size(); start += blockSize)
        {
            // The last block is whatever remains: 1000 samples in blocks of 64 give 15 full blocks
            // and one of 40.
            const int n = std::min (blockSize, s.size() - start);
            effect.process (s.left.data() + start, s.right.data() + start, n);
        }
    }

    float peak (const std::vector<float>& v, int from, int to)
    {
        // Starting from 0 and taking magnitudes, the result is the largest absolute sample in
        // [from, to), and 0 for an empty range.
        float p = 0.0f;

        for (int i = from; i < to; ++i)
            p = std::max (p, std::abs (v[(size_t) i]));

        return p;
    }

    bool allFinite (const Stereo& s)
    {
        for (int i = 0; i < s.size(); ++i)
            if (! std::isfinite (s.left[(size_t) i]) || ! std::isfinite (s.right[(size_t) i]))
                return false;

        return true;
    }
}

//==============================================================================
TEST (StereoDelayTest, EchoPositionsAndLevels)
{
    struct Case { double rate; double time; float spread; float feedback; float damp; double expectLeft; double expectRight; };

    // The right delay is the left one times 1 + spread / 2: 441 × 1.5 = 661.5 and 12000 × 1.25 =
    // 15000. Zero spread leaves both sides equal.
    const Case cases[] {
        { 44100.0, 0.01, 0.0f, 0.0f, 0.0f, 441.0, 441.0 },
        { 44100.0, 0.01, 1.0f, 0.0f, 0.0f, 441.0, 661.5 },
        { 48000.0, 0.25, 0.5f, 0.5f, 0.0f, 12000.0, 15000.0 },
        { 44100.0, 4.0,  0.0f, 0.0f, 0.0f, 88199.0, 88199.0 },   // held at length − 1
        { 50.0,    0.01, 0.0f, 0.0f, 0.0f, 1.0, 1.0 },           // below one sample: one sample
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "rate " << c.rate << " time " << c.time << " spread " << c.spread);
        StereoDelay delay;
        delay.prepare (c.rate);
        // Arguments are time in seconds, spread, feedback, mix, damp and the ping-pong switch.
        delay.setParameters (c.time, c.spread, c.feedback, 1.0f, c.damp, false);
        EXPECT_NEAR (delay.getDelayLeft(), c.expectLeft, 1.0e-3);
        EXPECT_NEAR (delay.getDelayRight(), c.expectRight, 1.0e-3);

        // This leaves room for the second echo at twice the delay plus the sample after it: 661.5
        // × 2 + 8 gives 1331 samples.
        const int n = (int) (c.expectRight * 2.0) + 8;
        Stereo s (n);
        s.left[0] = s.right[0] = 1.0f;
        runInBlocks (delay, s);

        // The first echo lands at the delay, split between two samples when fractional.
        auto expectEchoAt = [] (const std::vector<float>& v, double position)
        {
            // For 661.5, i is 661 and f is 0.5, so samples 661 and 662 each hold 0.5; an integer
            // delay puts the whole impulse at i.
            const int i = (int) position;
            const auto f = (float) (position - i);
            EXPECT_NEAR (v[(size_t) i], 1.0f - f, 1.0e-4f) << "at " << i;
            EXPECT_NEAR (v[(size_t) i + 1], f, 1.0e-4f) << "at " << i + 1;
            // Every sample before the echo's first one must be exactly 0.
            EXPECT_EQ (peak (v, 0, i), 0.0f);
        };

        expectEchoAt (s.left, c.expectLeft);
        expectEchoAt (s.right, c.expectRight);
        EXPECT_FLOAT_EQ (s.left[0], 0.0f);   // mix 1: no dry signal

        if (c.feedback > 0.0f)
        {
            // One more trip round the loop scales the echo by the feedback: in the 48 kHz case
            // that is 0.5 at sample 24000.
            EXPECT_NEAR (s.left[(size_t) (2.0 * c.expectLeft)], c.feedback, 1.0e-4f);
        }
    }
}

TEST (StereoDelayTest, PingPongAlternatesAndDampOneLeavesOneEcho)
{
    StereoDelay delay;
    delay.prepare (1000.0);
    // 1000 Hz and 0.1 s give a delay of exactly 100 samples, and the impulse goes into the left
    // channel only.
    delay.setParameters (0.1, 0.0f, 0.5f, 1.0f, 0.0f, true);

    Stereo s (1000);
    s.left[0] = 1.0f;
    runInBlocks (delay, s, 64);

    // With ping-pong each echo switches sides and is halved by feedback 0.5: 1 on the left at 100,
    // 0.5 on the right at 200, 0.25 on the left at 300.
    EXPECT_NEAR (s.left[100], 1.0f, 1.0e-6f);
    EXPECT_NEAR (s.right[100], 0.0f, 1.0e-6f);
    EXPECT_NEAR (s.left[200], 0.0f, 1.0e-6f);
    EXPECT_NEAR (s.right[200], 0.5f, 1.0e-6f);
    EXPECT_NEAR (s.left[300], 0.25f, 1.0e-6f);
    EXPECT_NEAR (s.right[300], 0.0f, 1.0e-6f);

    StereoDelay damped;
    damped.prepare (1000.0);
    // Mix 0.5 splits the impulse into dry and wet halves, and damp 1 keeps the 0.9 feedback from
    // returning any later echo.
    damped.setParameters (0.1, 0.0f, 0.9f, 0.5f, 1.0f, false);
    Stereo d (1000);
    d.left[0] = d.right[0] = 1.0f;
    runInBlocks (damped, d, 64);

    EXPECT_FLOAT_EQ (d.left[0], 0.5f);    // half dry
    EXPECT_FLOAT_EQ (d.left[100], 0.5f);  // half wet
    // Starting at 101 skips the single wet sample, so a second echo at 200 would show up here.
    EXPECT_EQ (peak (d.left, 101, 1000), 0.0f);
}

TEST (StereoDelayTest, SilenceDetectionChangesNothingAndSleeps)
{
    // Denormals are flushed to zero while the long feedback tails decay.
    juce::ScopedNoDenormals noDenormals;
    StereoDelay withDetection, withoutDetection;
    withDetection.prepare (8000.0);
    withoutDetection.prepare (8000.0);
    withoutDetection.setSilenceDetectionEnabled (false);

    for (auto* d : { &withDetection, &withoutDetection })
        d->setParameters (0.05, 0.4f, 0.6f, 0.6f, 0.3f, true);

    // Bursts separated by long silences, run twice so the second burst meets a sleeping delay.
    for (int round = 0; round < 2; ++round)
    {
        // Each round is 2000 samples of noise with its own seed, padded with silence up to 20 s at
        // 8000 Hz; resize keeps the noise and appends zeros.
        Stereo a = noise (2000, 0.8f, 7u + (uint32_t) round);
        a.left.resize (8000 * 20, 0.0f);
        a.right.resize (8000 * 20, 0.0f);
        Stereo b = a;

        runInBlocks (withDetection, a, 256);
        runInBlocks (withoutDetection, b, 256);

        // Identical output shows that sleeping and waking change no sample, and isSleeping shows
        // that detection did enter sleep during the silence.
        EXPECT_EQ (a.left, b.left);
        EXPECT_EQ (a.right, b.right);
        EXPECT_TRUE (withDetection.isSleeping());
    }
}

//==============================================================================
TEST (DattorroPlateTest, LineLengthsFollowTheRate)
{
    DattorroPlate plate;
    plate.prepare (96000.0);
    // Line lengths scale by rate / 29761 and are truncated: 96000 / 29761 × 672 ≈ 2167.7, so
    // allpass1Left expects 2167.
    EXPECT_EQ (plate.getDiffuserLength (0, 0), 458);
    EXPECT_EQ (plate.getLineLength (DattorroPlate::allpass1Left), (int) (96000.0 / 29761.0 * 672));

    plate.prepare (44100.0);
    plate.setParameters (0.5f, 0.5f, 1.0f, 1.0f, 200.0f);
    // 200 ms at 44100 Hz is 8820 samples; the buffer is one longer, holding the current sample and
    // 8820 older ones.
    EXPECT_EQ (plate.getPreDelaySamples(), 8820);
    EXPECT_EQ (plate.getPreDelayLength(), 8821);

    plate.setParameters (0.0f, 0.5f, 1.0f, 1.0f, 0.0f);
    // The first argument sets the decay: 0 gives 0.3 and 1 gives 0.85.
    EXPECT_FLOAT_EQ (plate.getDecay(), 0.3f);
    plate.setParameters (1.0f, 0.5f, 1.0f, 1.0f, 0.0f);
    EXPECT_FLOAT_EQ (plate.getDecay(), 0.85f);
}

TEST (DattorroPlateTest, OnsetFollowsPreDelayAndTailDecays)
{
    auto firstNonZero = [] (const std::vector<float>& v)
    {
        for (size_t i = 0; i < v.size(); ++i)
            if (v[i] != 0.0f)
                return (int) i;

        return -1;
    };

    auto impulseResponse = [] (float size, float preDelayMs, int n)
    {
        DattorroPlate plate;
        plate.prepare (48000.0);
        // The third and fourth arguments are mix and width, as WidthAndMix shows, and the last is
        // the pre-delay in milliseconds.
        plate.setParameters (size, 0.3f, 1.0f, 1.0f, preDelayMs);
        Stereo s (n);
        s.left[0] = s.right[0] = 1.0f;
        runInBlocks (plate, s);
        return s;
    };

    const auto dry = impulseResponse (0.5f, 0.0f, 48000);
    const auto delayed = impulseResponse (0.5f, 50.0f, 48000);
    const int onset = firstNonZero (dry.left);

    // The plate's own lines delay its first output past sample 0 even without pre-delay.
    ASSERT_GT (onset, 0);
    // 50 ms at 48000 Hz is 2400 samples, so the pre-delay moves the onset by exactly that much.
    EXPECT_EQ (firstNonZero (delayed.left), onset + 2400);

    // A bigger plate rings longer; both fade.
    const auto small = impulseResponse (0.0f, 0.0f, 96000);
    const auto large = impulseResponse (1.0f, 0.0f, 96000);
    // Samples 72000 to 96000 are the last half second of two. The large plate's late tail must be
    // over five times the small plate's, yet below its own level between 0.1 and 0.5 s.
    EXPECT_GT (peak (large.left, 72000, 96000), 5.0f * peak (small.left, 72000, 96000));
    EXPECT_LT (peak (large.left, 72000, 96000), peak (large.left, 4800, 24000));
    EXPECT_TRUE (allFinite (large));
}

TEST (DattorroPlateTest, WidthAndMix)
{
    DattorroPlate plate;
    plate.prepare (44100.0);
    plate.setParameters (0.7f, 0.2f, 1.0f, 0.0f, 10.0f);

    Stereo mono = noise (4410, 0.5f);
    // Copying left to right makes the input mono, so any difference between the outputs at width 0
    // comes from the plate; padding to one second covers the tail too.
    mono.right = mono.left;
    mono.left.resize (44100, 0.0f);
    mono.right.resize (44100, 0.0f);
    runInBlocks (plate, mono);
    EXPECT_EQ (mono.left, mono.right);   // width 0: identical wet signals

    DattorroPlate dryPlate;
    dryPlate.prepare (44100.0);
    dryPlate.setParameters (0.7f, 0.2f, 0.0f, 1.0f, 10.0f);
    const Stereo input = noise (8192, 0.5f);
    Stereo output = input;
    runInBlocks (dryPlate, output);
    // Exact equality means that at mix 0 the wet path adds nothing, not even rounding.
    EXPECT_EQ (output.left, input.left);  // mix 0: the input passes unchanged
    EXPECT_EQ (output.right, input.right);
}

TEST (DattorroPlateTest, RaisingThePreDelayReplaysNoOldAudio)
{
    DattorroPlate plate;
    plate.prepare (48000.0);

    plate.setParameters (0.0f, 0.5f, 1.0f, 1.0f, 100.0f);
    // Half a second of full-scale noise fills the 100 ms pre-delay buffer with loud samples.
    Stereo loud = noise (24000, 1.0f);
    runInBlocks (plate, loud);

    plate.setParameters (0.0f, 0.5f, 1.0f, 1.0f, 0.0f);
    Stereo quiet (96000);
    runInBlocks (plate, quiet);
    // After two seconds of silence at zero pre-delay, the last 0.1 s gives the level the tail has
    // fallen to.
    const float tailBefore = peak (quiet.left, 91200, 96000);

    plate.setParameters (0.0f, 0.5f, 1.0f, 1.0f, 100.0f);
    Stereo after (24000);
    runInBlocks (plate, after);

    // Replaying the loud samples left in the pre-delay buffer would lift the output far above the
    // tail; the 1e-12 lets a tail of exactly 0 pass.
    EXPECT_LE (peak (after.left, 0, 24000), tailBefore * 2.0f + 1.0e-12f);
}

TEST (DattorroPlateTest, OutputDoesNotDependOnTheBlockSize)
{
    // Two seconds: every line and output tap comes round its end many times. A pre-delay of one
    // sample reads what the block itself wrote just before.
    const Stereo input = noise (88200, 0.8f, 3);

    // The middle value is exactly one sample at 44100 Hz.
    for (const float preDelayMs : { 0.0f, 1000.0f / 44100.0f, 200.0f })
    {
        Stereo reference = input;
        DattorroPlate referencePlate;
        referencePlate.prepare (44100.0);
        referencePlate.setParameters (0.9f, 0.3f, 0.7f, 0.8f, preDelayMs);
        // The reference runs in the default 512-sample blocks; blocks of 1, 100 and 4096 start and
        // end at other points in each line.
        runInBlocks (referencePlate, reference);

        for (const int blockSize : { 1, 100, 4096 })
        {
            SCOPED_TRACE (testing::Message() << "pre-delay " << preDelayMs << " ms, blocks of " << blockSize);
            Stereo s = input;
            DattorroPlate plate;
            plate.prepare (44100.0);
            plate.setParameters (0.9f, 0.3f, 0.7f, 0.8f, preDelayMs);
            runInBlocks (plate, s, blockSize);

            EXPECT_EQ (s.left, reference.left);
            EXPECT_EQ (s.right, reference.right);
        }
    }
}

TEST (DattorroPlateTest, SilenceDetectionChangesNothingAndSleeps)
{
    juce::ScopedNoDenormals noDenormals;
    DattorroPlate withDetection, withoutDetection;
    withDetection.prepare (8000.0);
    withoutDetection.prepare (8000.0);
    withoutDetection.setSilenceDetectionEnabled (false);

    for (auto* p : { &withDetection, &withoutDetection })
        p->setParameters (0.4f, 0.5f, 0.5f, 0.8f, 20.0f);

    for (int round = 0; round < 2; ++round)
    {
        // Each round is 1000 samples of noise padded with silence to 60 s at 8000 Hz.
        Stereo a = noise (1000, 0.8f, 3u + (uint32_t) round);
        a.left.resize (8000 * 60, 0.0f);
        a.right.resize (8000 * 60, 0.0f);
        Stereo b = a;

        runInBlocks (withDetection, a, 128);
        runInBlocks (withoutDetection, b, 128);

        EXPECT_EQ (a.left, b.left);
        EXPECT_EQ (a.right, b.right);
        EXPECT_TRUE (withDetection.isSleeping());
    }

    // A block of zeros right after loud input does not put it to sleep.
    Stereo loud = noise (800, 1.0f);
    // The detector is asleep after the loop. This burst wakes it, and one second of zeros is
    // expected to be too short for it to sleep again while the tail still rings.
    runInBlocks (withDetection, loud);
    Stereo zeros (8000);
    runInBlocks (withDetection, zeros);
    EXPECT_FALSE (withDetection.isSleeping());
}

//==============================================================================
TEST (LiquidRubberTest, MixZeroPassesBitIdenticalWithoutAdvancing)
{
    LiquidEffect liquid;
    RubberEffect rubber;
    liquid.prepare (44100.0);
    rubber.prepare (44100.0);
    // Liquid's mix is its last argument and Rubber's is its fourth, both 0 here, matching the
    // mix-1 setups of the bounded test.
    liquid.setParameters (1.0f, 0.5f, 0.5f, 0.5f, 0.0f);
    rubber.setParameters (0.5f, 0.5f, 0.5f, 0.0f, 0.5f);
    // The random states are read before processing to show that mix 0 leaves each generator where
    // it was.
    const auto liquidSeed = liquid.getRandomState();
    const auto rubberSeed = rubber.getRandomState();

    const Stereo input = noise (4096, 0.7f);
    Stereo a = input, b = input;
    runInBlocks (liquid, a);
    runInBlocks (rubber, b);

    // Only Liquid's left channel and Rubber's right channel are compared.
    EXPECT_EQ (a.left, input.left);
    EXPECT_EQ (b.right, input.right);
    EXPECT_EQ (liquid.getRandomState(), liquidSeed);
    EXPECT_EQ (rubber.getRandomState(), rubberSeed);
}

TEST (LiquidRubberTest, SetupValues)
{
    LiquidEffect liquid;
    liquid.prepare (44100.0);
    liquid.setParameters (3.0f, 0.0f, 1.0f, 1.0f, 1.0f);   // feed 1 counts as 0.8
    // These settings must give resonance 32, feedback gain 0.36, noise gain 0 and tone 2.5.
    EXPECT_FLOAT_EQ (liquid.getResonance(), 32.0f);
    EXPECT_FLOAT_EQ (liquid.getFeedbackGain(), 0.36f);
    EXPECT_FLOAT_EQ (liquid.getNoiseGain(), 0.0f);
    EXPECT_NEAR (liquid.getTone(), 2.5f, 1.0e-5f);

    // With tone 1 the top band's range is held below 0.45 × the sample rate.
    Stereo s = noise (44100, 0.5f);
    runInBlocks (liquid, s);

    // 0.45 × 44100 is 19845 Hz; after a second of noise each band may exceed it by no more than
    // the 1 Hz tolerance.
    for (int b = 0; b < LiquidEffect::numBands; ++b)
        EXPECT_LE (liquid.getBandFrequency (b), 0.45f * 44100.0f + 1.0f);

    RubberEffect rubber;
    rubber.prepare (44100.0);
    rubber.setParameters (0.0f, 1.0f, 1.0f, 1.0f, 1.0f);
    // At these settings Rubber's drive must be 5 and its resonance 26.
    EXPECT_FLOAT_EQ (rubber.getDrive(), 5.0f);
    EXPECT_FLOAT_EQ (rubber.getResonance(), 26.0f);
}

template <typename Effect>
static void checkBoundedDeterministicAndSilent (const char* name, std::function<void (Effect&, float)> setup)
{
    SCOPED_TRACE (name);
    juce::ScopedNoDenormals noDenormals;

    for (const float setting : { 0.0f, 0.5f, 1.0f })
    {
        SCOPED_TRACE (setting);

        for (const double rate : { 22050.0, 44100.0, 192000.0 })
        {
            // `second` is prepared twice, so identical output shows that a repeated prepare leaves
            // the same state as a single one.
            Effect first, second;
            first.prepare (rate);
            second.prepare (rate);
            second.prepare (rate);   // a second preparation restarts the same pattern
            setup (first, setting);
            setup (second, setting);

            // One second of input at the test rate is followed by three of silence, so the last
            // second is pure tail.
            const int n = (int) rate;
            Stereo a = noise (n, 4.0f);   // far beyond full scale
            a.left.resize ((size_t) (n * 4), 0.0f);
            a.right.resize ((size_t) (n * 4), 0.0f);
            Stereo b = a;
            runInBlocks (first, a);
            runInBlocks (second, b);

            EXPECT_TRUE (allFinite (a));
            // Determinism is checked on the left channel only.
            EXPECT_EQ (a.left, b.left);

            // Mix 1 leaves only the saturated wet signal.
            EXPECT_LE (peak (a.left, 0, n), 1.0f);
            EXPECT_LE (peak (a.right, 0, n), 1.0f);

            // After the input stops the output dies away.
            EXPECT_LT (peak (a.left, n * 3, n * 4), 1.0e-6f);
            EXPECT_LT (peak (a.right, n * 3, n * 4), 1.0e-6f);
        }
    }
}

TEST (LiquidRubberTest, BoundedDeterministicAndSilentAfterSilence)
{
    checkBoundedDeterministicAndSilent<LiquidEffect> ("Liquid", [] (LiquidEffect& e, float v)
    {
        // As v goes from 0 to 1 the first argument spans 0.05 to 3, and mix stays at 1.
        e.setParameters (0.05f + 2.95f * v, v, v, v, 1.0f);
    });

    checkBoundedDeterministicAndSilent<RubberEffect> ("Rubber", [] (RubberEffect& e, float v)
    {
        // Rubber's mix, the fourth argument, is held at 1 while the rest follow v.
        e.setParameters (v, v, v, 1.0f, v);
    });
}

TEST (LiquidRubberTest, ResetClearsTheTail)
{
    LiquidEffect liquid;
    RubberEffect rubber;
    liquid.prepare (44100.0);
    rubber.prepare (44100.0);
    liquid.setParameters (1.0f, 1.0f, 0.5f, 1.0f, 1.0f);
    rubber.setParameters (0.5f, 1.0f, 0.5f, 1.0f, 1.0f);

    Stereo a = noise (4410, 1.0f), b = a;
    runInBlocks (liquid, a);
    runInBlocks (rubber, b);
    // After reset, 512 silent samples must come out as exact zeros, with no tail left in any
    // filter or feedback path.
    liquid.resetState();
    rubber.resetState();

    Stereo silentA (512), silentB (512);
    runInBlocks (liquid, silentA);
    runInBlocks (rubber, silentB);
    EXPECT_EQ (peak (silentA.left, 0, 512), 0.0f);
    EXPECT_EQ (peak (silentB.left, 0, 512), 0.0f);
}

TEST (LiquidRubberTest, OutputDoesNotDependOnTheBlockSize)
{
    // Long enough for many retargets and gate changes; the left and right inputs differ.
    const Stereo input = noise (48000, 0.8f, 7);

    // Blocks of 7 and 333 cut across the reference's 512-sample blocks at shifting points, and 1
    // processes sample by sample.
    for (const int blockSize : { 1, 7, 64, 333, 4096 })
    {
        SCOPED_TRACE (blockSize);
        LiquidEffect liquid, liquidReference;
        RubberEffect rubber, rubberReference;

        for (auto* e : { &liquid, &liquidReference })
        {
            e->prepare (48000.0);
            e->setParameters (2.0f, 0.7f, 0.4f, 0.6f, 0.8f);
        }

        for (auto* e : { &rubber, &rubberReference })
        {
            e->prepare (48000.0);
            e->setParameters (0.4f, 0.6f, 0.7f, 0.8f, 0.5f);
        }

        Stereo a = input, b = input, c = input, d = input;
        runInBlocks (liquid, a, blockSize);
        runInBlocks (liquidReference, b);
        runInBlocks (rubber, c, blockSize);
        runInBlocks (rubberReference, d);

        EXPECT_EQ (a.left, b.left);
        EXPECT_EQ (a.right, b.right);
        EXPECT_EQ (c.left, d.left);
        EXPECT_EQ (c.right, d.right);
        // Equal random states show that both instances drew the same number of values.
        EXPECT_EQ (liquid.getRandomState(), liquidReference.getRandomState());
        EXPECT_EQ (rubber.getRandomState(), rubberReference.getRandomState());
    }
}

TEST (LiquidRubberTest, CountdownsEndWhenEachCountedDownAloneWouldEnd)
{
    // Renewed lengths from 1 sample up, several countdowns often ending on the same sample.
    bb::Countdowns countdowns;
    int alone[bb::Countdowns::size];
    uint32_t seed = 5;
    // Each length is 1 plus a draw scaled by 4 or by 300, with a second draw choosing the scale,
    // so short countdowns often end together.
    const auto length = [&seed] { return 1 + (int) (bb::nextRandom (seed) * (bb::nextRandom (seed) < 0.5f ? 4.0f : 300.0f)); };

    for (int i = 0; i < bb::Countdowns::size; ++i)
        countdowns.set (i, alone[i] = length());

    // rearm follows each round of set calls and comes before the next tick.
    countdowns.rearm();
    int endings = 0;

    for (int sample = 0; sample < 20000; ++sample)
    {
        bool anyEnded = false;

        // The decrement sits left of ||, so each counter is decremented even after an earlier one
        // has ended on this sample.
        for (int& remaining : alone)
            anyEnded = --remaining <= 0 || anyEnded;

        // tick must report an ending on exactly those samples where at least one plain counter
        // reaches 0.
        ASSERT_EQ (countdowns.tick(), anyEnded) << "sample " << sample;

        if (! anyEnded)
            continue;

        for (int i = 0; i < bb::Countdowns::size; ++i)
        {
            // When anything ends, hasEnded must match each counter, and every ended countdown is
            // renewed with a fresh length.
            ASSERT_EQ (countdowns.hasEnded (i), alone[i] <= 0) << "sample " << sample << ", countdown " << i;

            if (alone[i] <= 0)
            {
                countdowns.set (i, alone[i] = length());
                ++endings;
            }
        }

        countdowns.rearm();
    }

    // More than 500 renewals over 20000 samples show that the renewal path ran many times.
    EXPECT_GT (endings, 500);
}
