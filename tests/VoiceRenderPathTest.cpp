// The voice's render path: its output does not depend on how the host splits the blocks nor on
// whether the voices render side by side or one by one, and the polynomial sine of the fold stage
// stays within float rounding of the true sine. (Drift and the noise wave are left out of the block
// comparisons: their seeds differ from voice to voice.)

#include "VoiceTestRig.h"

#include "core/dsp/FastSine.h"
#include "core/dsp/FmOscillator.h"
#include "core/dsp/HarmonicTable.h"
#include "core/dsp/VoiceLanes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
using voicetest::VoiceRig;

/** A float's bits: NaN equals NaN, and 0 and -0 differ. */
uint32_t bitsOf (float x)
{
    uint32_t bits;
    std::memcpy (&bits, &x, sizeof (bits));
    return bits;
}

TEST (VoiceFastSine, StaysWithinFloatRoundingOfTheSine)
{
    double worst = 0.0;

    for (double t = -300.0; t < 300.0; t += 0.0000371)
    {
        const auto x = (float) t;
        worst = std::max (worst, std::abs ((double) bb::sinCyclesFast (x) - std::sin (2.0 * juce::MathConstants<double>::pi * (double) x)));
    }

    EXPECT_LT (worst, 3.0e-7);

    // Whole and half cycles, and values too large to carry a fraction, are exact zeros.
    for (float t : { 0.0f, 0.5f, -0.5f, 3.0f, -1.0e5f, 4194304.0f, 1.0e30f,
                     std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN() })
        EXPECT_EQ (bb::sinCyclesFast (t), 0.0f) << t;

    EXPECT_NEAR (bb::sinCyclesFast (0.25f), 1.0f, 3.0e-7f);
    EXPECT_NEAR (bb::sinCyclesFast (-0.25f), -1.0f, 3.0e-7f);
}

TEST (VoiceOscillatorLanes, EachLaneGivesWhatSampleBySampleCallsGive)
{
    // Per lane: frequencies that step, wrap every sample, stand still and run backwards; phase
    // modulations in the usual range, beyond a 32-bit table position, and not finite. The lanes
    // run the same patterns shifted, so that they wrap and meet the extremes at different samples.
    constexpr int numSamples = 300;
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<std::vector<double>> hz (8), modulation (8);

    for (int k = 0; k < 8; ++k)
    {
        for (int j = 0; j < numSamples; ++j)
        {
            const int i = (j + 37 * k) % numSamples;
            hz[(size_t) k].push_back (i < 100 ? 110.0 + 7.0 * i : (i < 150 ? 30000.0 + 999.0 * k : (i < 200 ? 0.0 : -250.0)));
            modulation[(size_t) k].push_back (40.0 * std::sin (0.37 * i + k));
        }

        for (const auto& [index, value] : { std::pair { 20, 1.0e7 }, { 21, -3.0e9 }, { 22, 1.0e300 }, { 23, inf },
                                            { 24, -inf }, { 25, std::numeric_limits<double>::quiet_NaN() } })
            modulation[(size_t) k][(size_t) ((index + 11 * k) % numSamples)] = value;
    }

    std::vector<float> customTable (HarmonicTable::tableSize + 1);

    for (size_t i = 0; i < customTable.size(); ++i)
        customTable[i] = (float) std::sin (0.003 * (double) (i % HarmonicTable::tableSize)) - 0.4f;

    struct Wave { int wave; const float* table; };

    for (const auto [wave, table] : { Wave { bb::FmOscillator::sine, nullptr }, Wave { bb::FmOscillator::saw, nullptr },
                                      Wave { bb::FmOscillator::square, nullptr }, Wave { bb::FmOscillator::triangle, nullptr },
                                      Wave { bb::FmOscillator::pulse, nullptr }, Wave { bb::FmOscillator::custom, customTable.data() },
                                      Wave { bb::FmOscillator::custom, nullptr }, Wave { bb::FmOscillator::noise, nullptr } })
    {
        for (const float drift : { 0.0f, 0.7f })
        {
            for (const bool modulated : { false, true })
            {
                for (const int numLanes : { 1, 3, 8 })
                {
                    std::vector<bb::FmOscillator> lanes ((size_t) numLanes), single;
                    std::vector<bb::FmOscillator*> pointers;
                    std::vector<const double*> hzOf, modulationOf;
                    std::vector<std::vector<float>> actual ((size_t) numLanes, std::vector<float> (numSamples));
                    std::vector<float*> outOf;

                    for (int k = 0; k < numLanes; ++k)
                    {
                        auto& oscillator = lanes[(size_t) k];
                        oscillator.prepare (48000.0);
                        oscillator.wave = wave;
                        oscillator.table = table;
                        oscillator.drift = drift;
                        pointers.push_back (&oscillator);
                        hzOf.push_back (hz[(size_t) k].data());
                        modulationOf.push_back (modulation[(size_t) k].data());
                        outOf.push_back (actual[(size_t) k].data());
                    }

                    single = lanes;
                    bb::VoiceLanes::renderOscillators (pointers.data(), numLanes, hzOf.data(),
                                                       modulated ? modulationOf.data() : nullptr, outOf.data(), numSamples);

                    for (int k = 0; k < numLanes; ++k)
                    {
                        auto& reference = single[(size_t) k];
                        const auto& rendered = lanes[(size_t) k];
                        const auto where = "wave " + std::to_string (wave) + (table != nullptr ? " with a table" : "")
                                         + ", drift " + std::to_string (drift) + (modulated ? ", modulated" : "")
                                         + ", " + std::to_string (numLanes) + " lanes, lane " + std::to_string (k);

                        for (int i = 0; i < numSamples; ++i)
                        {
                            reference.setFrequency (hz[(size_t) k][(size_t) i]);
                            const float expected = modulated ? reference.next (modulation[(size_t) k][(size_t) i])
                                                             : reference.nextUnmodulated();
                            ASSERT_EQ (bitsOf (actual[(size_t) k][(size_t) i]), bitsOf (expected)) << where << ", sample " << i;
                        }

                        EXPECT_EQ (rendered.phase, reference.phase) << where;
                        EXPECT_EQ (rendered.wrapped, reference.wrapped) << where;
                        EXPECT_EQ (rendered.increment, reference.increment) << where;
                        EXPECT_EQ (rendered.triangleState, reference.triangleState) << where;
                        EXPECT_EQ (rendered.noiseState, reference.noiseState) << where;
                        EXPECT_EQ (rendered.driftPhase, reference.driftPhase) << where;
                    }
                }
            }
        }
    }
}

struct SplitCase
{
    const char* name;
    std::vector<std::pair<const char*, float>> settings;
};

void PrintTo (const SplitCase& c, std::ostream* os)  { *os << c.name; }

/** Renders a chord with a hard stop of its note 55 after 4410 samples, in blocks of blockSize. */
template <typename Rig = VoiceRig>
juce::AudioBuffer<float> renderInBlocks (const SplitCase& c, int blockSize,
                                         std::initializer_list<std::pair<int, float>> chord = { { 48, 0.8f }, { 55, 0.7f }, { 64, 0.9f } })
{
    Rig rig (6);
    rig.set ("MONO", 0.0f);

    for (const auto& [id, value] : c.settings)
        rig.set (id, value);

    for (const auto& [note, velocity] : chord)
        rig.noteOn (note, velocity);

    auto first = rig.render (4410, blockSize);
    rig.noteOff (55, false);
    auto second = rig.render (4410, blockSize);

    juce::AudioBuffer<float> out (2, 8820);

    for (int ch = 0; ch < 2; ++ch)
    {
        out.copyFrom (ch, 0, first, ch, 0, 4410);
        out.copyFrom (ch, 4410, second, ch, 0, 4410);
    }

    return out;
}

class VoiceBlockSplitTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P (VoiceBlockSplitTest, OutputDoesNotDependOnTheBlockSize)
{
    const auto reference = renderInBlocks (GetParam(), 512);

    for (int blockSize : { 1, 37, 64, 65, 256 })
    {
        const auto out = renderInBlocks (GetParam(), blockSize);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < out.getNumSamples(); ++i)
                ASSERT_EQ (out.getSample (ch, i), reference.getSample (ch, i))
                    << "block size " << blockSize << ", channel " << ch << ", sample " << i;
    }
}

INSTANTIATE_TEST_SUITE_P (
    Cases, VoiceBlockSplitTest,
    ::testing::Values (
        SplitCase { "init", {} },
        SplitCase { "stereo", { { "CAR_SPREAD", 0.6f }, { "CAR_NOISE", 0.1f } } },
        SplitCase { "moving", { { "VEIN", 0.6f }, { "TREMOR", 0.3f }, { "FLUX", 0.4f }, { "PENV_ON", 1.0f },
                                { "PENV_AMT", 12.0f }, { "FILT_CUTOFF", 3000.0f }, { "FILT_RES", 0.5f } } },
        SplitCase { "shaped", { { "DISP_AMT", 0.8f }, { "DRIVE", 4.0f }, { "XOR_ON", 1.0f }, { "SYNC", 1.0f },
                                { "FM_ALGO", 4.0f }, { "MOD1_WAVE", 1.0f }, { "CAR_WAVE", 3.0f } } }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

// The plug-in's synthesiser renders its voices side by side in vector lanes; JUCE's renders each
// voice alone and adds it to the block in voice order. Both must give the same bits: five notes
// fill a set of four lanes and one more, three leave a lane of their set standing, and the hard
// stop takes a voice out of its set midway.
TEST_P (VoiceBlockSplitTest, VoicesSideBySideGiveWhatEachVoiceAloneGives)
{
    const std::initializer_list<std::pair<int, float>> chords[] {
        { { 48, 0.8f }, { 55, 0.7f }, { 60, 0.5f }, { 64, 0.9f }, { 71, 0.6f } },
        { { 48, 0.8f }, { 55, 0.7f }, { 64, 0.9f } },
    };

    for (const auto& chord : chords)
    {
        const auto alone = renderInBlocks (GetParam(), 256, chord);

        for (int blockSize : { 37, 256 })
        {
            const auto sideBySide = renderInBlocks<voicetest::BasicVoiceRig<bb::FMSynthesiser>> (GetParam(), blockSize, chord);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < alone.getNumSamples(); ++i)
                    ASSERT_EQ (bitsOf (sideBySide.getSample (ch, i)), bitsOf (alone.getSample (ch, i)))
                        << chord.size() << " notes, block size " << blockSize << ", channel " << ch << ", sample " << i;
        }
    }
}

TEST (VoiceBlockSplit, SpreadThatReturnsToZeroLeavesTheCopiesApart)
{
    // Spread sharpens the right copy; once it is back at 0 both copies run at one pitch again but
    // keep the phase offset they gathered, so the channels still differ.
    VoiceRig rig;
    rig.plainCarrier();
    rig.noteOn (60);
    rig.render (2048);
    rig.set ("CAR_SPREAD", 1.0f);
    rig.render (8192);
    rig.set ("CAR_SPREAD", 0.0f);
    rig.render (4096);
    const auto out = rig.render (4096);

    float difference = 0.0f;

    for (int i = 0; i < out.getNumSamples(); ++i)
        difference = std::max (difference, std::abs (out.getSample (0, i) - out.getSample (1, i)));

    EXPECT_GT (difference, 0.01f);
}

} // namespace
