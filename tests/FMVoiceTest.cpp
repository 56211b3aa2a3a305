// The FM voice: routings, envelopes, filter, drive and fold, fades, stealing and robustness.

#include "VoiceTestRig.h"

#include "core/dsp/FastTanh.h"
#include "core/dsp/SvfFilter.h"
#include "core/dsp/VoiceEnvelope.h"
#include "core/dsp/VoiceStages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
using voicetest::VoiceRig;

constexpr double rate = 44100.0;

// Largest absolute difference over both channels from sample `from` to the end of a; b must be at
// least as long, and both need two channels.
float maxDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int from)
{
    float difference = 0.0f;

    for (int ch = 0; ch < 2; ++ch)
        for (int i = from; i < a.getNumSamples(); ++i)
            difference = std::max (difference, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));

    return difference;
}

//==============================================================================
// Routings

juce::AudioBuffer<float> renderRouting (int routing, float level1, float level2)
{
    // Both modulators are sines at coarse 2 and 3 with full sustain, and the filter is off so any
    // change reaches the output. Levels 0 and 0 give the plain carrier the routing cases compare
    // against.
    VoiceRig rig;
    rig.set ({ { "FM_ALGO", (float) routing }, { "MOD1_LEVEL", level1 }, { "MOD2_LEVEL", level2 },
               { "MOD1_WAVE", 0.0f }, { "MOD2_WAVE", 0.0f }, { "MOD1_COARSE", 2.0f }, { "MOD2_COARSE", 3.0f },
               { "ENV1_S", 1.0f }, { "ENV2_S", 1.0f }, { "FILT_ON", 0.0f }, { "VOLUME", 1.0f }, { "MONO", 0.0f } });
    rig.prepare (rate);
    rig.noteOn (60, 0.5f);
    return rig.render (8192);
}

// When soundsLikePlainCarrier is set, these levels must leave the output within 1e-6 of the plain
// carrier; otherwise it must differ by more than 0.05.
struct RoutingCase
{
    int routing;
    float level1, level2;
    bool soundsLikePlainCarrier;
};

void PrintTo (const RoutingCase& c, std::ostream* os)
{
    *os << "routing " << c.routing << ", levels " << c.level1 << " and " << c.level2;
}

class VoiceRoutingTest : public ::testing::TestWithParam<RoutingCase> {};

TEST_P (VoiceRoutingTest, ModulatorsReachTheCarrierOnlyThroughTheRouting)
{
    const auto c = GetParam();
    const auto plain = renderRouting (c.routing, 0.0f, 0.0f);
    const auto modulated = renderRouting (c.routing, c.level1, c.level2);
    // Compared from sample 1024 onward.
    const float difference = maxDifference (plain, modulated, 1024);

    if (c.soundsLikePlainCarrier)
        EXPECT_LT (difference, 1.0e-6f) << "routing " << c.routing;
    else
        EXPECT_GT (difference, 0.05f) << "routing " << c.routing;
}

INSTANTIATE_TEST_SUITE_P (
    Cases, VoiceRoutingTest,
    ::testing::Values (
        // Series: MOD1 -> MOD2 -> carrier.
        RoutingCase { 0, 1.0f, 0.0f, true }, RoutingCase { 0, 0.0f, 1.0f, false },
        // Parallel and Stack: both modulators reach the carrier.
        RoutingCase { 1, 1.0f, 0.0f, false }, RoutingCase { 1, 0.0f, 1.0f, false },
        RoutingCase { 2, 1.0f, 0.0f, false }, RoutingCase { 2, 0.0f, 1.0f, false },
        // Ring: only the product of both modulators.
        RoutingCase { 3, 1.0f, 0.0f, true }, RoutingCase { 3, 0.0f, 1.0f, true }, RoutingCase { 3, 1.0f, 1.0f, false },
        // Feedback: MOD2 (fed back on itself) alone modulates the carrier.
        RoutingCase { 4, 1.0f, 0.0f, true }, RoutingCase { 4, 0.0f, 1.0f, false },
        // Mix: the modulators sound directly.
        RoutingCase { 5, 1.0f, 0.0f, false }, RoutingCase { 5, 0.0f, 1.0f, false }));

TEST (VoiceRouting, AllSixRoutingsSoundDifferent)
{
    std::vector<juce::AudioBuffer<float>> outputs;

    for (int routing = 0; routing < 6; ++routing)
        outputs.push_back (renderRouting (routing, 0.6f, 0.6f));

    // The 15 pairs must each differ by more than 0.05.
    for (int a = 0; a < 6; ++a)
        for (int b = a + 1; b < 6; ++b)
            EXPECT_GT (maxDifference (outputs[(size_t) a], outputs[(size_t) b], 1024), 0.05f) << a << " vs " << b;
}

TEST (VoiceRouting, MixSoundsModulatorScaledByVelocityAndExpressionOnly)
{
    // The carrier's envelope sits at 0; MOD1 is a 441 Hz sine at level 1.
    VoiceRig rig;
    rig.set ({ { "FM_ALGO", 5.0f }, { "MOD1_LEVEL", 1.0f }, { "MOD2_LEVEL", 0.0f }, { "MOD1_WAVE", 0.0f },
               { "MOD1_KB", 0.0f }, { "MOD1_FIXED_FREQ", 441.0f }, { "ENV1_A", 0.0f }, { "ENV1_S", 1.0f },
               { "ENV3_A", 0.0f }, { "ENV3_D", 0.0f }, { "ENV3_S", 0.0f }, { "FILT_ON", 0.0f }, { "VOLUME", 1.0f } });
    rig.block.expression.store (0.5f);
    rig.prepare (rate);
    rig.noteOn (60, 0.5f);
    const auto out = rig.render (8820);

    // Velocity 0.5 times expression 0.5 puts 0.25 into the output tanh, so the peak is tanh (0.25)
    // ≈ 0.245.
    EXPECT_NEAR (voicetest::peakOf (out.getReadPointer (0), 4410, 8820), std::tanh (0.25f), 2.0e-3f);
    // Both checks use the second half, 0.1 to 0.2 s; the right channel carries the same 441 Hz.
    EXPECT_NEAR (voicetest::measureFrequency (out.getReadPointer (1), 4410, 8820, rate), 441.0, 0.2);
}

TEST (VoiceRouting, HardSyncLocksTheCarrierToModulatorOne)
{
    auto render = [] (bool sync)
    {
        VoiceRig rig;
        // MOD1 switched off still runs: 441 Hz, exactly 100 samples per cycle. Carrier 1000 Hz.
        rig.set ({ { "SYNC", sync ? 1.0f : 0.0f }, { "MOD1_ON", 0.0f }, { "MOD1_KB", 0.0f },
                   { "MOD1_FIXED_FREQ", 441.0f }, { "MOD2_LEVEL", 0.0f }, { "CAR_KB", 0.0f },
                   { "CAR_FIXED_FREQ", 1000.0f }, { "FILT_ON", 0.0f }, { "ENV3_S", 1.0f } });
        rig.prepare (rate);
        rig.noteOn (60);
        return rig.render (44100);
    };

    // Compares each sample with the one 100 samples later, one MOD1 cycle, over samples 30000 to
    // 39999. A synced carrier repeats every MOD1 cycle. A free 1000 Hz carrier fits 2.27 cycles
    // into 100 samples, so it does not.
    auto periodicity = [] (const juce::AudioBuffer<float>& out)
    {
        float difference = 0.0f;

        for (int i = 30000; i < 40000; ++i)
            difference = std::max (difference, std::abs (out.getSample (0, i) - out.getSample (0, i + 100)));

        return difference;
    };

    EXPECT_LT (periodicity (render (true)), 1.0e-3f);
    EXPECT_GT (periodicity (render (false)), 0.1f);
}

//==============================================================================
// Envelopes, measured through a 441 Hz sine carrier at low level (tanh stays near linear).

struct EnvelopeProbe
{
    VoiceRig rig;
    static constexpr float velocity = 0.2f;

    // Mix routing with both modulator levels at 0 and a fixed 441 Hz carrier, so each 100-sample
    // block holds exactly one cycle whose peak follows the carrier envelope.
    EnvelopeProbe (std::initializer_list<std::pair<const char*, float>> parameters)
    {
        rig.set ({ { "FM_ALGO", 5.0f }, { "MOD1_LEVEL", 0.0f }, { "MOD2_LEVEL", 0.0f }, { "CAR_KB", 0.0f },
                   { "CAR_FIXED_FREQ", 441.0f }, { "FILT_ON", 0.0f }, { "VOLUME", 1.0f }, { "MONO", 0.0f } });
        rig.set (parameters);
        rig.prepare (rate);
    }

    /** The carrier envelope's level per 100-sample cycle. */
    std::vector<float> levels (int numSamples)
    {
        const auto out = rig.render (numSamples);
        std::vector<float> result;

        for (int start = 0; start + 100 <= numSamples; start += 100)
            result.push_back (std::atanh (voicetest::peakOf (out.getReadPointer (0), start, start + 100)) / velocity);

        return result;
    }
};

// Seconds at the first 100-sample cycle that reaches the threshold, for example cycle 44 gives
// 4400 / 44100 ≈ 0.0998 s; −1 if none does.
double firstTimeAtOrAbove (const std::vector<float>& levels, float threshold)
{
    for (size_t i = 0; i < levels.size(); ++i)
        if (levels[i] >= threshold)
            return (double) (i * 100) / rate;

    return -1.0;
}

struct AttackCase
{
    float attack, macroTime;
    // Attack times the time-macro factor; every case comes to 0.2 s.
    double expectedSeconds;
};

void PrintTo (const AttackCase& c, std::ostream* os)
{
    *os << "attack " << c.attack << " s, time macro " << c.macroTime;
}

class VoiceAttackTest : public ::testing::TestWithParam<AttackCase> {};

TEST_P (VoiceAttackTest, AttackTimeScalesWithTheTimeMacro)
{
    const auto c = GetParam();
    EnvelopeProbe probe { { "ENV3_A", c.attack }, { "ENV3_D", 0.0f }, { "ENV3_S", 1.0f }, { "MACRO_TIME", c.macroTime } };
    probe.rig.noteOn (60, EnvelopeProbe::velocity);
    // Renders the expected attack plus 0.1 s: 0.3 s is 13230 samples, or 132 cycles.
    const auto levels = probe.levels ((int) (rate * (c.expectedSeconds + 0.1)));

    // A straight-line rise reaches 0.5 at half the attack and 0.99 at 99% of it. 0.004 s is about
    // 176 samples, under two cycles.
    EXPECT_NEAR (firstTimeAtOrAbove (levels, 0.5f), c.expectedSeconds * 0.5, 0.004);
    EXPECT_NEAR (firstTimeAtOrAbove (levels, 0.99f), c.expectedSeconds * 0.99, 0.004);
}

INSTANTIATE_TEST_SUITE_P (Cases, VoiceAttackTest,
                          ::testing::Values (AttackCase { 0.2f, 0.5f, 0.2 },     // factor 1
                                             AttackCase { 0.05f, 1.0f, 0.2 },    // factor 4
                                             AttackCase { 0.8f, 0.0f, 0.2 },     // factor 1/4
                                             AttackCase { 0.1f, 0.75f, 0.2 }));  // factor 2

TEST (VoiceEnvelopes, DecayReachesTheSustainLevel)
{
    EnvelopeProbe probe { { "ENV3_A", 0.0f }, { "ENV3_D", 0.05f }, { "ENV3_S", 0.3f } };
    probe.rig.noteOn (60, EnvelopeProbe::velocity);
    const auto levels = probe.levels (8820);

    EXPECT_NEAR (levels[2], 0.95f, 0.03f);      // 0.5 ms to 2.5 ms: just under 1
    // The last cycle ends at 0.2 s, four decay lengths in.
    EXPECT_NEAR (levels.back(), 0.3f, 0.01f);
}

TEST (VoiceEnvelopes, ReleaseFallsToSilenceAndFreesTheVoice)
{
    EnvelopeProbe probe { { "ENV3_A", 0.0f }, { "ENV3_S", 1.0f }, { "ENV3_R", 0.2f } };
    probe.rig.noteOn (60, EnvelopeProbe::velocity);
    probe.rig.render (4410);
    // The release starts at 0.1 s with the level at sustain 1.
    probe.rig.noteOff (60);

    const auto levels = probe.levels (4410);   // 0.1 s into a 0.2 s release
    // Half the level remains halfway through the release, which is a straight-line fall.
    EXPECT_NEAR (levels.back(), 0.5f, 0.02f);
    EXPECT_EQ (probe.rig.activeVoices(), 1);

    probe.rig.render (4851);                    // 0.21 s after the note-off
    // 4410 + 4851 = 9261 samples is 0.21 s, past the 0.2 s release, so the voice must be free.
    EXPECT_EQ (probe.rig.activeVoices(), 0);
}

TEST (VoiceEnvelopes, FirstNoteUsesItsOwnSettings)
{
    // A zero-attack pluck that decays to 0, played after a note whose settings left the
    // envelope with no decay: the new note must start at full level.
    EnvelopeProbe probe { { "ENV3_A", 0.0f }, { "ENV3_D", 0.0f }, { "ENV3_S", 0.0f }, { "ENV3_R", 0.0f } };
    probe.rig.noteOn (60, EnvelopeProbe::velocity);
    // Decay 0 and sustain 0 take the level below 1e-4 within 1000 samples.
    EXPECT_LT (probe.levels (1000).back(), 1.0e-4f);
    probe.rig.noteOff (60);
    probe.rig.render (256);

    probe.rig.set ("ENV3_D", 0.3f);
    probe.rig.noteOn (60, EnvelopeProbe::velocity);
    const auto levels = probe.levels (1000);
    // levels[3] covers samples 300 to 399, about 7 to 9 ms in, where a 0.3 s decay has barely
    // moved from the top.
    EXPECT_GT (levels[3], 0.9f);
}

TEST (VoiceEnvelopes, ChangingReleaseDuringReleaseKeepsReleasing)
{
    EnvelopeProbe probe { { "ENV3_A", 0.001f }, { "ENV3_D", 2.0f }, { "ENV3_S", 0.0f }, { "ENV3_R", 0.5f } };
    probe.rig.noteOn (60, EnvelopeProbe::velocity);
    probe.rig.render (4410);
    probe.rig.noteOff (60);
    probe.rig.render (2205);

    probe.rig.set ("ENV3_R", 0.6f);
    const auto levels = probe.levels (2205);

    // The voice must still be active and the level between 0.6 and 0.9: raising the release from
    // 0.5 s to 0.6 s mid-release neither ends the voice nor jumps the level.
    EXPECT_EQ (probe.rig.activeVoices(), 1);
    EXPECT_GT (levels.back(), 0.6f);
    EXPECT_LT (levels.back(), 0.9f);
}

TEST (VoiceEnvelopes, NewSampleRateRefreshesTheRates)
{
    EnvelopeProbe probe { { "ENV3_A", 0.1f }, { "ENV3_D", 0.0f }, { "ENV3_S", 1.0f }, { "ENV3_R", 0.0f } };
    probe.rig.noteOn (60, EnvelopeProbe::velocity);
    probe.rig.render (8820);
    probe.rig.noteOff (60);
    probe.rig.render (64);

    // Re-prepared at 96 kHz between notes; half level after 4800 samples holds only if the attack
    // rate was recomputed.
    probe.rig.prepare (96000.0);
    probe.rig.noteOn (60, EnvelopeProbe::velocity);
    probe.rig.render (4800);   // 50 ms of a 100 ms attack at 96 kHz

    EXPECT_NEAR (probe.rig.voices[0]->getEnvelope (bb::FMVoice::env3).getCurrentValue(), 0.5f, 0.01f);
}

TEST (VoiceEnvelopes, EnvelopeFollowsAdsrStages)
{
    bb::VoiceEnvelope envelope;
    // At 1000 Hz each time becomes samples: attack 10, decay 10, release 20, with sustain at 0.5.
    envelope.setSampleRate (1000.0);
    envelope.setParameters ({ 0.01f, 0.01f, 0.5f, 0.02f });
    envelope.noteOn();

    float value = 0.0f;

    for (int i = 0; i < 10; ++i)
        value = envelope.getNextSample();

    EXPECT_NEAR (value, 1.0f, 1.0e-5f);

    for (int i = 0; i < 20; ++i)
        value = envelope.getNextSample();

    // Ten decay samples reach 0.5 and the next ten hold it there.
    EXPECT_FLOAT_EQ (value, 0.5f);

    envelope.noteOff();

    for (int i = 0; i < 10; ++i)
        value = envelope.getNextSample();

    // The release falls 0.5 over 20 samples, 0.025 per sample, so 0.25 remains after 10.
    EXPECT_NEAR (value, 0.25f, 1.0e-5f);

    // A longer release set halfway through stretches the rest of the line.
    envelope.setParameters ({ 0.01f, 0.01f, 0.5f, 0.04f });

    for (int i = 0; i < 10; ++i)
        value = envelope.getNextSample();

    // The slope becomes 0.5 / 40 = 0.0125 per sample, so 0.25 falls to 0.125 in 10 more samples
    // and the envelope is still active.
    EXPECT_NEAR (value, 0.125f, 1.0e-5f);
    EXPECT_TRUE (envelope.isActive());
}

//==============================================================================
// Filter

double svfMagnitude (int type, double frequency, double cutoff, double resonance, double sampleRate)
{
    // Analytic gain of a state-variable filter with pre-warped frequency. k = 2 − 2 × resonance,
    // kept at 0.01 or more, and w is the ratio of the two tangents. Type 1 is high-pass (w²), 2
    // band-pass (w), 3 notch (|1 − w²|), anything else low-pass. At the cutoff w = 1, so resonance
    // 0 gives a low-pass gain of 0.5.
    const double k = std::max (2.0 - 2.0 * resonance, 0.01);
    const double w = std::tan (juce::MathConstants<double>::pi * frequency / sampleRate)
                     / std::tan (juce::MathConstants<double>::pi * cutoff / sampleRate);
    const double denominator = std::hypot (1.0 - w * w, k * w);

    switch (type)
    {
        case 1:  return w * w / denominator;
        case 2:  return w / denominator;
        case 3:  return std::abs (1.0 - w * w) / denominator;
        default: return 1.0 / denominator;
    }
}

struct FilterCase
{
    int type;
    float resonance;
    double frequency;
};

void PrintTo (const FilterCase& c, std::ostream* os)
{
    *os << "type " << c.type << ", resonance " << c.resonance << ", " << c.frequency << " Hz";
}

class VoiceFilterTest : public ::testing::TestWithParam<FilterCase> {};

TEST_P (VoiceFilterTest, ResponseMatchesTheStateVariableDesign)
{
    const auto c = GetParam();
    // 0.0005 × 100 = 0.05 keeps the resonant peak in the near-linear range of the output tanh; the
    // other cases use 0.02.
    const float velocity = c.resonance > 0.5f ? 0.0005f : 0.02f;

    VoiceRig rig;
    rig.set ({ { "FM_ALGO", 5.0f }, { "MOD1_LEVEL", 0.0f }, { "MOD2_LEVEL", 0.0f }, { "CAR_KB", 0.0f },
               { "CAR_FIXED_FREQ", (float) c.frequency }, { "FILT_ON", 1.0f }, { "FILT_TYPE", (float) c.type },
               { "FILT_CUTOFF", 1000.0f }, { "FILT_RES", c.resonance }, { "VOLUME", 1.0f }, { "ENV3_S", 1.0f } });
    rig.prepare (rate);
    rig.noteOn (60, velocity);
    const auto out = rig.render (22050);

    // A sine's RMS times √2 is its amplitude, and dividing by velocity gives the filter's gain. It
    // is measured over 0.3 to 0.5 s, leaving out the start.
    const double gain = std::sqrt (2.0) * voicetest::rmsOf (out.getReadPointer (0), 13230, 22050) / velocity;
    const double expected = svfMagnitude (c.type, c.frequency, 1000.0, c.resonance, rate);

    // 2% of the expected gain plus 0.003, so deep cuts near 0 are not held to a purely relative
    // bound.
    EXPECT_NEAR (gain, expected, 0.02 * expected + 0.003) << "type " << c.type << " at " << c.frequency << " Hz";
}

INSTANTIATE_TEST_SUITE_P (
    Cases, VoiceFilterTest,
    ::testing::Values (FilterCase { 0, 0.0f, 250.0 }, FilterCase { 0, 0.0f, 1000.0 }, FilterCase { 0, 0.0f, 4000.0 },
                       FilterCase { 1, 0.0f, 250.0 }, FilterCase { 1, 0.0f, 1000.0 }, FilterCase { 1, 0.0f, 4000.0 },
                       FilterCase { 2, 0.0f, 250.0 }, FilterCase { 2, 0.0f, 1000.0 }, FilterCase { 2, 0.0f, 4000.0 },
                       FilterCase { 3, 0.0f, 250.0 }, FilterCase { 3, 0.0f, 1000.0 }, FilterCase { 3, 0.0f, 4000.0 },
                       FilterCase { 0, 1.0f, 1000.0 },      // k = 0.01: a peak of 100
                       FilterCase { 2, 0.5f, 1000.0 }));

TEST (VoiceFilter, CutoffIsHeldBelowNyquist)
{
    bb::SvfFilter limited, reference;
    // 15680 is 0.49 × 32000; a 20000 Hz request must give exactly the same output as that.
    limited.setCoefficients (20000.0, 0.0, 32000.0);
    reference.setCoefficients (15680.0, 0.0, 32000.0);

    for (int i = 0; i < 64; ++i)
    {
        // A repeating pattern of seven values from −0.3 to 0.3.
        const float x = (i % 7) * 0.1f - 0.3f;
        EXPECT_EQ (limited.process (x, bb::SvfFilter::lowPass), reference.process (x, bb::SvfFilter::lowPass));
    }
}

TEST (VoiceFilter, VeinSweepsTheCutoff)
{
    VoiceRig rig;
    // A 2000 Hz carrier above a 1000 Hz low-pass cutoff, so sweeping the cutoff changes the level.
    rig.set ({ { "FM_ALGO", 5.0f }, { "MOD1_LEVEL", 0.0f }, { "MOD2_LEVEL", 0.0f }, { "CAR_KB", 0.0f },
               { "CAR_FIXED_FREQ", 2000.0f }, { "FILT_CUTOFF", 1000.0f }, { "VEIN", 1.0f }, { "VOLUME", 1.0f } });
    rig.prepare (rate);
    rig.noteOn (60, 0.05f);
    const auto out = rig.render (44100);

    float quietest = 1.0f, loudest = 0.0f;

    // Peaks per 10 ms window (441 samples); the loudest must be more than four times the quietest.
    for (int start = 0; start + 441 <= 44100; start += 441)
    {
        const float peak = voicetest::peakOf (out.getReadPointer (0), start, start + 441);
        quietest = std::min (quietest, peak);
        loudest = std::max (loudest, peak);
    }

    EXPECT_GT (loudest, 4.0f * quietest);
}

//==============================================================================
// Drive and fold

struct DriveCase
{
    float drive, driveModulation;
    float expectedPeak;
};

void PrintTo (const DriveCase& c, std::ostream* os)
{
    *os << "drive " << c.drive << ", modulation " << c.driveModulation;
}

class VoiceDriveTest : public ::testing::TestWithParam<DriveCase> {};

TEST_P (VoiceDriveTest, FullScaleCarrierPeaksAtTanhOfDrive)
{
    const auto c = GetParam();
    VoiceRig rig;
    rig.plainCarrier();
    rig.set ({ { "DRIVE", c.drive }, { "CAR_KB", 0.0f }, { "CAR_FIXED_FREQ", 441.0f } });
    // Destination 7 carries the drive modulation in these cases.
    rig.setMod (7, c.driveModulation);
    rig.prepare (rate);
    rig.noteOn (60, 1.0f);
    const auto out = rig.render (8820);

    EXPECT_NEAR (voicetest::peakOf (out.getReadPointer (0), 4410, 8820), c.expectedPeak, 2.0e-3f);
}

// The cases fit a drive of drive + 9 × modulation, kept at 1 or more: 1 + 0.5 × 9 = 5.5, and 4 − 9
// is held at 1.
INSTANTIATE_TEST_SUITE_P (Cases, VoiceDriveTest,
                          ::testing::Values (DriveCase { 1.0f, 0.0f, std::tanh (1.0f) },
                                             DriveCase { 2.5f, 0.0f, std::tanh (2.5f) },
                                             DriveCase { 1.0f, 0.5f, std::tanh (5.5f) },
                                             DriveCase { 10.0f, 1.0f, std::tanh (10.0f) },
                                             DriveCase { 4.0f, -1.0f, std::tanh (1.0f) }));

// The formula the fold stage is checked against. It is a sine fold whose gain grows with a², with
// the previous fold p fed back. Above 0.3 and 0.6 it blends further towards sin (πy) and tanh
// (2.5y). After the 0.15a offset is removed, a DC blocker with state y1, z1 and pole r filters it,
// and the result crossfades from dry x by a.
float referenceFold (float x, float a, float& p, float& y1, float& z1, float r)
{
    const float pi = juce::MathConstants<float>::pi;
    float y = std::sin (pi / 2.0f * (x * (1.0f + 15.0f * a * a) + 0.35f * a * a * p + 0.15f * a));

    if (a > 0.3f)
        y += (std::sin (pi * y) - y) * (a - 0.3f) * 1.4285715f * 0.5f;

    if (a > 0.6f)
        y += (std::tanh (2.5f * y) - y) * (a - 0.6f) * 2.5f;

    p = y;
    y -= 0.15f * a;
    const float z = y - y1 + r * z1;
    y1 = y;
    z1 = z;
    return x + (z - x) * a;
}

TEST (VoiceFold, StageMatchesItsFormulaAtEachLevel)
{
    const float* sine = bb::SineTable::get();

    for (float amount : { 0.0005f, 0.1f, 0.35f, 0.65f, 1.0f })
    {
        bb::FoldStage stage;
        stage.prepare (rate);
        float p = 0.0f, y1 = 0.0f, z1 = 0.0f;
        // 1 − 10π / 44100 ≈ 0.99929, the same DC-blocker pole that XorProbe::steady uses.
        const float r = (float) (1.0 - 10.0 * juce::MathConstants<double>::pi / rate);

        for (int i = 0; i < 2000; ++i)
        {
            const float x = 0.8f * std::sin (0.05f * (float) i);
            // Below an amount of 0.001 the stage is expected to pass x unchanged.
            const float expected = amount < 0.001f ? x : referenceFold (x, amount, p, y1, z1, r);
            ASSERT_NEAR (stage.process (x, amount, sine), expected, 2.0e-5f) << "amount " << amount << " sample " << i;
        }
    }
}

TEST (VoiceDrive, FastTanhTracksTanhAndStaysWithinOne)
{
    // 60001 points from −30 to 30, each within 5e-7 of tanh and never beyond ±1.
    for (float x = -30.0f; x <= 30.0f; x += 0.001f)
    {
        ASSERT_NEAR (bb::fastTanh (x), std::tanh (x), 5.0e-7f) << x;
        ASSERT_LE (std::abs (bb::fastTanh (x)), 1.0f) << x;
    }
}

TEST (VoiceFold, FoldChangesTheVoiceOnlyAboveItsThreshold)
{
    auto render = [] (float fold)
    {
        VoiceRig rig;
        rig.plainCarrier();
        rig.set ("DISP_AMT", fold);
        rig.prepare (rate);
        rig.noteOn (60, 0.8f);
        return rig.render (4096);
    };

    const auto dry = render (0.0f);
    // 0.0005 lies below the fold's threshold, so the output must be identical to the dry render.
    EXPECT_EQ (maxDifference (dry, render (0.0005f), 0), 0.0f);
    EXPECT_GT (maxDifference (dry, render (0.7f), 0), 0.1f);
}

//==============================================================================
// Fades, the XOR stage and stealing. With expression 0 the carrier is silent and the XOR
// stage turns that silence into the constant 0x5A5A / 32767, which the DC blocker then
// removes: a known signal from the very first sample.

struct XorProbe
{
    VoiceRig rig;

    explicit XorProbe (int numVoices = 1) : rig (numVoices)
    {
        // XOR on, filter off and volume 1, so the XOR constant and the DC blocker set the output
        // alone.
        rig.set ({ { "XOR_ON", 1.0f }, { "FILT_ON", 0.0f }, { "VOLUME", 1.0f }, { "MONO", 0.0f } });
        rig.block.expression.store (0.0f);
        rig.prepare (rate);
    }

    /** Expected output at sample k after the note start, before any fade. */
    static float steady (int k)
    {
        // 23130 / 32767 is the XOR constant from the comment above. It decays by c per sample
        // through the DC blocker and is shaped by tanh, with c = 1 − 10π / 44100.
        const double c = 1.0 - 10.0 * juce::MathConstants<double>::pi / rate;
        return std::tanh ((float) (23130.0 / 32767.0 * std::pow (c, (double) k)));
    }
};

TEST (VoiceFades, NoteStartFadesInOverThreeMilliseconds)
{
    XorProbe probe;
    probe.rig.noteOn (60);
    const auto out = probe.rig.render (600);
    // (int) (0.003 × 44100) = 132. Sample 0 is exactly 0, and sample k gets k / 132 of the steady
    // value.
    const int rampLength = (int) (0.003 * rate);

    EXPECT_EQ (out.getSample (0, 0), 0.0f);

    for (int k = 0; k < 600; ++k)
    {
        const float ramp = k < rampLength ? (float) k / (float) rampLength : 1.0f;
        ASSERT_NEAR (out.getSample (0, k), XorProbe::steady (k) * ramp, 2.0e-5f) << k;
        ASSERT_EQ (out.getSample (0, k), out.getSample (1, k));
    }
}

TEST (VoiceFades, HardStopFadesOutOverFiveMillisecondsAndFreesTheVoice)
{
    XorProbe probe;
    probe.rig.noteOn (60);
    probe.rig.render (441);
    // allNotesOff without tail-off is the hard stop.
    probe.rig.synth.allNotesOff (0, false);

    // (int) (0.005 × 44100) = 220. Sample j carries (220 − j) / 220 of the steady value, and from
    // j = 219 on the output must be exactly 0.
    const int killLength = (int) (0.005 * rate);
    const auto out = probe.rig.render (killLength + 50);

    for (int j = 0; j < killLength - 1; ++j)
        ASSERT_NEAR (out.getSample (0, j), XorProbe::steady (441 + j) * (float) (killLength - j) / (float) killLength, 2.0e-5f) << j;

    for (int j = killLength - 1; j < killLength + 50; ++j)
        ASSERT_EQ (out.getSample (0, j), 0.0f) << j;

    EXPECT_EQ (probe.rig.activeVoices(), 0);
}

TEST (VoiceFades, StolenVoiceRestartsItsFadeIn)
{
    XorProbe probe;
    probe.rig.noteOn (60);
    probe.rig.render (1000);
    // A second note on a one-voice rig takes over the sounding voice.
    probe.rig.noteOn (64);   // the only voice is stolen

    auto* voice = probe.rig.voices[0];
    EXPECT_EQ (voice->getCurrentlyPlayingNote(), 64);
    EXPECT_FALSE (voice->isFadingOut());

    const auto out = probe.rig.render (200);
    const int rampLength = (int) (0.003 * rate);
    EXPECT_EQ (out.getSample (0, 0), 0.0f);

    for (int k = 1; k < 100; ++k)
        ASSERT_NEAR (out.getSample (0, k), XorProbe::steady (1000 + k) * (float) k / (float) rampLength, 2.0e-5f) << k;
}

TEST (VoiceStealing, NinthNoteTakesOverOneVoice)
{
    VoiceRig rig (8);

    for (int i = 0; i < 8; ++i)
    {
        // Notes 50 to 57, each with 64 samples of its own, fill all eight voices.
        rig.noteOn (50 + i);
        rig.render (64);
    }

    EXPECT_EQ (rig.activeVoices(), 8);
    rig.noteOn (70);
    rig.render (64);

    int playingNew = 0, playingOld = 0;

    for (auto* voice : rig.voices)
    {
        playingNew += voice->getCurrentlyPlayingNote() == 70 ? 1 : 0;
        playingOld += (voice->getCurrentlyPlayingNote() >= 50 && voice->getCurrentlyPlayingNote() < 58) ? 1 : 0;
    }

    // Exactly one voice moves to note 70 and the other seven keep their notes.
    EXPECT_EQ (playingNew, 1);
    EXPECT_EQ (playingOld, 7);
    EXPECT_EQ (rig.activeVoices(), 8);
}

TEST (VoiceNoise, FullNoiseDiffersBetweenChannels)
{
    VoiceRig rig;
    rig.plainCarrier();
    rig.set ("CAR_NOISE", 1.0f);
    rig.prepare (rate);
    rig.noteOn (60, 0.5f);
    const auto out = rig.render (4410);

    // Measured after the first 441 samples (10 ms); the RMS must show real noise.
    EXPECT_GT (voicetest::rmsOf (out.getReadPointer (0), 441, 4410), 0.05);

    float channelDifference = 0.0f;

    for (int i = 441; i < 4410; ++i)
        channelDifference = std::max (channelDifference, std::abs (out.getSample (0, i) - out.getSample (1, i)));

    EXPECT_GT (channelDifference, 0.1f);
}

TEST (VoiceNoise, NoiseSourceRepeatsPerVoiceWhileOscillatorSeedsDiffer)
{
    auto render = [] (float noise, float wave)
    {
        VoiceRig rig;
        rig.plainCarrier();
        // With noise 0 and wave 6, only the oscillator's own seed varies between the two renders.
        rig.set ({ { "CAR_NOISE", noise }, { "CAR_WAVE", wave } });
        rig.prepare (rate);
        rig.noteOn (60, 0.5f);
        return rig.render (2048);
    };

    // Every voice's noise source starts from the same seeds.
    EXPECT_EQ (maxDifference (render (1.0f, 0.0f), render (1.0f, 0.0f), 0), 0.0f);

    // Every oscillator draws its own seed from the process-wide counter.
    EXPECT_GT (maxDifference (render (0.0f, 6.0f), render (0.0f, 6.0f), 0), 0.1f);
}

TEST (VoiceDrift, DriftMovesEachCarrierCopyOnItsOwn)
{
    auto channelDifference = [] (float drift)
    {
        VoiceRig rig;
        rig.plainCarrier();
        rig.set ("CAR_DRIFT", drift);
        rig.prepare (rate);
        rig.noteOn (69, 0.5f);
        const auto out = rig.render (44100);

        float difference = 0.0f;

        for (int i = 0; i < out.getNumSamples(); ++i)
            difference = std::max (difference, std::abs (out.getSample (0, i) - out.getSample (1, i)));

        return difference;
    };

    // With no drift the two channels match exactly; full drift makes them part by more than 0.02
    // within a second.
    EXPECT_EQ (channelDifference (0.0f), 0.0f);
    EXPECT_GT (channelDifference (1.0f), 0.02f);
}

//==============================================================================
// Robustness

TEST (VoiceRobustness, NonFiniteInputDoesNotSilenceTheVoice)
{
    VoiceRig rig;
    rig.plainCarrier();
    rig.set ({ { "FILT_ON", 1.0f }, { "FILT_CUTOFF", 5000.0f }, { "DISP_AMT", 0.5f } });
    rig.prepare (rate);
    rig.noteOn (60, 0.5f);
    rig.render (512);

    // NaN expression for 256 samples: every output sample must stay finite.
    rig.block.expression.store (std::numeric_limits<float>::quiet_NaN());
    const auto broken = rig.render (256);

    for (int i = 0; i < 256; ++i)
        ASSERT_TRUE (std::isfinite (broken.getSample (0, i)));

    rig.block.expression.store (1.0f);
    const auto healed = rig.render (4410);
    // Once expression is 1 again, the RMS over 50 to 100 ms must exceed 0.1, so the NaN did not
    // leave the voice silent.
    EXPECT_GT (voicetest::rmsOf (healed.getReadPointer (0), 2205, 4410), 0.1);
}

TEST (VoiceRobustness, StatesClearedWhenNotFinite)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();

    bb::SvfFilter filter;
    filter.setCoefficients (1000.0, 0.5, rate);
    filter.process (nan, bb::SvfFilter::lowPass);
    // Each stage is fed a non-finite value, cleared, and must then give a finite result again.
    filter.clearIfNotFinite();
    EXPECT_TRUE (std::isfinite (filter.process (0.5f, bb::SvfFilter::lowPass)));

    bb::DcBlocker dc;
    dc.prepare (rate);
    dc.process (std::numeric_limits<float>::infinity());
    dc.clearIfNotFinite();
    EXPECT_TRUE (std::isfinite (dc.process (0.5f)));

    bb::FoldStage fold;
    fold.prepare (rate);
    fold.process (nan, 0.5f, bb::SineTable::get());
    fold.clearIfNotFinite();
    EXPECT_TRUE (std::isfinite (fold.process (0.5f, 0.5f, bb::SineTable::get())));
}

TEST (VoiceRobustness, RandomLegalPatchesStayFiniteAndBounded)
{
    static const char* const ids[] = {
        "MOD1_ON", "MOD1_WAVE", "MOD1_KB", "MOD1_LEVEL", "MOD1_COARSE", "MOD1_FINE", "MOD1_FIXED_FREQ", "MOD1_MULTI",
        "ENV1_A", "ENV1_D", "ENV1_S", "ENV1_R", "MOD2_ON", "MOD2_WAVE", "MOD2_KB", "MOD2_LEVEL", "MOD2_COARSE",
        "MOD2_FINE", "MOD2_FIXED_FREQ", "MOD2_MULTI", "ENV2_A", "ENV2_D", "ENV2_S", "ENV2_R", "CAR_WAVE", "CAR_COARSE",
        "CAR_FINE", "CAR_FIXED_FREQ", "CAR_MULTI", "CAR_KB", "CAR_NOISE", "CAR_SPREAD", "ENV3_A", "ENV3_D", "ENV3_S",
        "ENV3_R", "TREMOR", "VEIN", "FLUX", "XOR_ON", "SYNC", "FM_ALGO", "PENV_ON", "PENV_AMT", "PENV_A", "PENV_D",
        "PENV_S", "PENV_R", "FILT_ON", "FILT_CUTOFF", "FILT_RES", "FILT_TYPE", "VOLUME", "DRIVE", "MONO", "RETRIG",
        "PORTA", "DISP_AMT", "CAR_DRIFT", "VORTEX", "HELIX", "PLASMA", "MACRO_TIME", "OCTAVE"
    };
    static const double rates[] = { 22050.0, 32000.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 };

    // A fixed seed, so every run draws the same patches.
    std::mt19937 random (20240611u);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    VoiceRig rig (8);

    for (int patch = 0; patch < 60; ++patch)
    {
        // The first two patches put every parameter at its lower and upper end.
        for (auto* id : ids)
        {
            const float normalised = patch == 0 ? 0.0f : (patch == 1 ? 1.0f : unit (random));
            rig.processor.state.getParameter (id)->setValueNotifyingHost (normalised);
        }

        // LFO sums: three LFOs of eight slots reach at most +-24 on one destination.
        for (int d = 1; d <= 64; ++d)
        {
            float sum = 0.0f;

            // Patch 1 alternates +24 and −24. Later patches give about 30% of destinations a sum
            // within ±1.5, one in ten of those within ±24.
            if (patch == 1)
                sum = (d % 2 == 0) ? 24.0f : -24.0f;
            else if (patch > 1 && unit (random) < 0.3f)
                sum = (unit (random) * 2.0f - 1.0f) * (unit (random) < 0.1f ? 24.0f : 1.5f);

            rig.setMod (d, sum);
        }

        for (auto& table : rig.tables)
        {
            for (auto& partial : table.partials)
                partial.store (unit (random) < 0.3f ? unit (random) : 0.0f);

            table.render();
        }

        rig.block.modWheel.store (unit (random));
        rig.block.expression.store (unit (random));
        // A new sample rate for every patch, picked from seven rates between 22.05 and 192 kHz.
        rig.prepare (rates[random() % std::size (rates)]);

        // 0.12 s of audio per patch, whatever the rate.
        const int numSamples = (int) (rig.sampleRate * 0.12);
        int done = 0;

        while (done < numSamples)
        {
            // Out of ten: 4 note-ons, 2 note-offs, 1 pitch-wheel move, and on 7 a one-in-four
            // all-notes-off (2.5% overall); the rest add nothing.
            const auto event = random() % 10;

            if (event < 4)
                rig.noteOn ((int) (random() % 128), 0.05f + 0.95f * unit (random));
            else if (event < 6)
                rig.noteOff ((int) (random() % 128));
            else if (event == 6)
                rig.pitchWheel ((int) (random() % 16384));
            else if (event == 7 && random() % 4 == 0)
                rig.synth.allNotesOff (0, random() % 2 == 0);

            // Blocks of 1 to 700 samples.
            const int blockSize = 1 + (int) (random() % 700);
            const auto out = rig.render (blockSize, blockSize);
            done += blockSize;

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                {
                    const float x = out.getSample (ch, i);
                    ASSERT_TRUE (std::isfinite (x)) << "patch " << patch;
                    // Besides being finite, every sample must stay within ±8.
                    ASSERT_LE (std::abs (x), 8.0f) << "patch " << patch;
                }
        }

        rig.synth.allNotesOff (0, false);
        // 2048 samples is longer than 5 ms at every listed rate (960 samples at 192 kHz).
        rig.render (2048);
    }
}

} // namespace
