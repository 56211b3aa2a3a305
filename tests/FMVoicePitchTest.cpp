// Pitch of the FM voice, measured from rendered audio.

#include "VoiceTestRig.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using voicetest::VoiceRig;

// One rendered pitch check. Parameters are applied before prepare, then `before` runs if set, then
// `startNotes` runs or else a single note-on of `note` is sent. The frequency is measured over one
// second starting at measureFromSeconds.
struct PitchCase
{
    const char* name;
    std::vector<std::pair<const char*, float>> parameters;
    int note;
    double expectedLeft;
    double expectedRight = 0.0;                       // 0: same as left
    std::function<void (VoiceRig&)> before = {};      // runs before the note starts
    std::function<void (VoiceRig&)> startNotes = {};  // replaces the single note-on
    // A later start gives glides and envelopes time to settle; the glide case uses 1.5 s.
    double measureFromSeconds = 0.1;
};

// MOD1 or MOD2 heard alone: the Mix routing sounds the modulators directly while the
// carrier's envelope sits at a sustain of 0.
const std::vector<std::pair<const char*, float>> mod1Alone { { "ENV3_S", 0.0f }, { "MOD1_LEVEL", 1.0f },
                                                               { "MOD1_WAVE", 0.0f }, { "ENV1_S", 1.0f } };
const std::vector<std::pair<const char*, float>> mod2Alone { { "ENV3_S", 0.0f }, { "MOD2_LEVEL", 1.0f },
                                                               { "MOD2_WAVE", 0.0f }, { "ENV2_S", 1.0f } };

// Takes base by value and appends more, so the shared presets stay unchanged for the next case.
std::vector<std::pair<const char*, float>> with (std::vector<std::pair<const char*, float>> base,
                                                 std::vector<std::pair<const char*, float>> more)
{
    base.insert (base.end(), more.begin(), more.end());
    return base;
}

// semitonesUp (440, 12) = 880; semitonesUp (440, −9) ≈ 261.63.
double semitonesUp (double hz, double semitones)
{
    return hz * std::exp2 (semitones / 12.0);
}

// gtest uses this to print the case by its name on failure.
void PrintTo (const PitchCase& c, std::ostream* os)
{
    *os << c.name;
}

class VoicePitchTest : public ::testing::TestWithParam<PitchCase> {};

TEST_P (VoicePitchTest, RenderedFrequencyMatches)
{
    const auto& c = GetParam();
    VoiceRig rig;
    rig.plainCarrier();

    for (const auto& [id, value] : c.parameters)
        rig.set (id, value);

    // prepare comes after the parameters, so the voice starts with them in place.
    rig.prepare (44100.0);

    if (c.before)
        c.before (rig);

    if (c.startNotes)
        c.startNotes (rig);
    else
        rig.noteOn (c.note);

    // 0.1 s is sample 4410; the render then runs one second past it.
    const int from = (int) (c.measureFromSeconds * 44100.0);
    const auto out = rig.render (from + 44100);

    const double left = voicetest::measureFrequency (out.getReadPointer (0), from, from + 44100, 44100.0);
    const double right = voicetest::measureFrequency (out.getReadPointer (1), from, from + 44100, 44100.0);
    const double expectedRight = c.expectedRight > 0.0 ? c.expectedRight : c.expectedLeft;

    // A relative tolerance of 5e-4, for example ±0.22 Hz at 440 Hz.
    EXPECT_NEAR (left, c.expectedLeft, c.expectedLeft * 5.0e-4) << c.name;
    EXPECT_NEAR (right, expectedRight, expectedRight * 5.0e-4) << c.name;
}

// Fixed-frequency cases hold their frequency whatever the note or bend. The bend cases expect a
// two-semitone range centred on 8192, so 16383 reaches 2 × 8191/8192 semitones. Destination 1 at
// 0.5 and a full mod wheel each raise the carrier one semitone. spreadFull expects only the right
// channel to be detuned.
INSTANTIATE_TEST_SUITE_P (
    Cases, VoicePitchTest,
    ::testing::Values (
        PitchCase { "note69", {}, 69, 440.0 },
        PitchCase { "note60", {}, 60, semitonesUp (440.0, -9.0) },
        PitchCase { "octaveDown4", { { "OCTAVE", -4.0f } }, 69, 27.5 },
        PitchCase { "octaveUp1", { { "OCTAVE", 1.0f } }, 69, 880.0 },
        PitchCase { "coarse3", { { "CAR_COARSE", 3.0f } }, 69, 1320.0 },
        PitchCase { "coarse0IsHalf", { { "CAR_COARSE", 0.0f } }, 69, 220.0 },
        PitchCase { "fineUp100", { { "CAR_FINE", 100.0f } }, 69, semitonesUp (440.0, 1.0) },
        PitchCase { "fineDown1000", { { "CAR_FINE", -1000.0f } }, 69, semitonesUp (440.0, -10.0) },
        PitchCase { "fixed1000", { { "CAR_KB", 0.0f }, { "CAR_FIXED_FREQ", 1000.0f } }, 30, 1000.0 },
        PitchCase { "fixedTimes10", { { "CAR_KB", 0.0f }, { "CAR_FIXED_FREQ", 500.0f }, { "CAR_MULTI", 5.0f } }, 90, 5000.0 },
        PitchCase { "fixedTimesTenth", { { "CAR_KB", 0.0f }, { "CAR_FIXED_FREQ", 1000.0f }, { "CAR_MULTI", 3.0f } }, 60, 100.0 },
        PitchCase { "fixedIgnoresBend", { { "CAR_KB", 0.0f }, { "CAR_FIXED_FREQ", 1000.0f } }, 69, 1000.0, 0.0,
                    [] (VoiceRig& r) { r.pitchWheel (16383); } },
        PitchCase { "vortex1Squares", { { "VORTEX", 1.0f }, { "CAR_COARSE", 2.0f } }, 69, 1760.0 },
        PitchCase { "vortex0Unison", { { "VORTEX", 0.0f }, { "CAR_COARSE", 3.0f } }, 69, 440.0 },
        PitchCase { "vortex1Coarse0", { { "VORTEX", 1.0f }, { "CAR_COARSE", 0.0f } }, 69, 110.0 },
        PitchCase { "helix1", { { "HELIX", 1.0f } }, 69, 572.0 },
        PitchCase { "vortexModulated", { { "VORTEX", 0.0f }, { "CAR_COARSE", 2.0f } }, 69, 880.0, 0.0,
                    [] (VoiceRig& r) { r.setMod (61, 0.5f); } },
        PitchCase { "modWheelFull", {}, 69, semitonesUp (440.0, 1.0), 0.0,
                    [] (VoiceRig& r) { r.block.modWheel.store (1.0f); } },
        PitchCase { "bendTop", {}, 69, semitonesUp (440.0, 2.0 * 8191.0 / 8192.0), 0.0,
                    [] (VoiceRig& r) { r.pitchWheel (16383); } },
        PitchCase { "bendBottom", {}, 69, semitonesUp (440.0, -2.0), 0.0,
                    [] (VoiceRig& r) { r.pitchWheel (0); } },
        PitchCase { "pitchDestination", {}, 69, semitonesUp (440.0, 1.0), 0.0,
                    [] (VoiceRig& r) { r.setMod (1, 0.5f); } },
        PitchCase { "pitchEnvelopeHeld", { { "PENV_ON", 1.0f }, { "PENV_AMT", 12.0f }, { "PENV_A", 0.0f },
                                           { "PENV_D", 0.0f }, { "PENV_S", 1.0f } }, 69, 880.0 },
        PitchCase { "pitchEnvelopeDecayed", { { "PENV_ON", 1.0f }, { "PENV_AMT", 24.0f }, { "PENV_A", 0.0f },
                                              { "PENV_D", 0.02f }, { "PENV_S", 0.0f } }, 69, 440.0 },
        PitchCase { "pitchEnvelopeOff", { { "PENV_ON", 0.0f }, { "PENV_AMT", 12.0f }, { "PENV_A", 0.0f },
                                          { "PENV_D", 0.0f }, { "PENV_S", 1.0f } }, 69, 440.0 },
        PitchCase { "pitchEnvelopeAmountModulated", { { "PENV_ON", 1.0f }, { "PENV_AMT", 0.0f }, { "PENV_A", 0.0f },
                                                      { "PENV_D", 0.0f }, { "PENV_S", 1.0f } }, 69, 880.0, 0.0,
                    [] (VoiceRig& r) { r.setMod (24, 0.125f); } },
        PitchCase { "spreadFull", { { "CAR_SPREAD", 1.0f } }, 69, 440.0, 440.0 * 1.008664339757 },
        PitchCase { "spreadHalf", { { "CAR_SPREAD", 0.5f } }, 69, 440.0, 440.0 * (1.0 + 0.5 * 0.008664339757) },
        PitchCase { "mod1Coarse2", with (mod1Alone, { { "MOD1_COARSE", 2.0f } }), 69, 880.0 },
        PitchCase { "mod1Fixed", with (mod1Alone, { { "MOD1_KB", 0.0f }, { "MOD1_FIXED_FREQ", 300.0f } }), 40, 300.0 },
        PitchCase { "mod1IgnoresWheel", with (mod1Alone, { { "MOD1_COARSE", 1.0f } }), 69, 440.0, 0.0,
                    [] (VoiceRig& r) { r.block.modWheel.store (1.0f); } },
        PitchCase { "mod2Coarse3", with (mod2Alone, { { "MOD2_COARSE", 3.0f } }), 69, 1320.0 },
        PitchCase { "mod2Fine", with (mod2Alone, { { "MOD2_FINE", -1000.0f } }), 69, semitonesUp (440.0, -10.0) },
        PitchCase { "glideReachesTarget", { { "MONO", 1.0f }, { "PORTA", 0.05f } }, 69, 440.0, 0.0, {},
                    [] (VoiceRig& r)
                    {
                        // Note 57 plays for 2205 samples, 50 ms, before 69 takes over.
                        r.noteOn (57);
                        r.render (2205);
                        r.noteOn (69);   // the only voice is taken over: legato glide from 220 Hz
                    },
                    1.5 }),
    [] (const ::testing::TestParamInfo<PitchCase>& caseInfo) { return std::string (caseInfo.param.name); });

//==============================================================================
TEST (VoicePitch, GlideStartsFromThePreviousNote)
{
    VoiceRig rig;
    rig.plainCarrier();
    // Mono with a 0.5 portamento, so note 69 glides from note 57 instead of starting a second
    // voice.
    rig.set ({ { "MONO", 1.0f }, { "PORTA", 0.5f } });
    rig.prepare (44100.0);

    rig.noteOn (57);
    rig.render (4410);
    rig.noteOn (69);

    // Time constant 2 x 0.5 = 1 s: after 0.1 s the pitch has moved about a tenth of the way.
    auto* voice = rig.voices[0];
    rig.render (4410);
    // 440 − 220 × e^−0.1 ≈ 240.9 Hz: an exponential approach towards 440 that starts from 220.
    const double expected = 440.0 + (220.0 - 440.0) * std::exp (-0.1);
    EXPECT_NEAR (voice->getGlideFrequency(), expected, 0.5);

    // Portamento 0 jumps.
    rig.set ("PORTA", 0.0f);
    rig.noteOn (57);
    rig.render (1);
    // With portamento 0 the 220 Hz of note 57 is reached exactly after one sample.
    EXPECT_DOUBLE_EQ (voice->getGlideFrequency(), 220.0);
}

TEST (VoicePitch, FixedModulatorIgnoresNoteAndBend)
{
    VoiceRig rig;
    // Fixed 440 Hz with multiplier 0 is expected to give 0.044 Hz, whatever the note and the
    // lowest bend.
    rig.set ({ { "MOD1_KB", 0.0f }, { "MOD1_FIXED_FREQ", 440.0f }, { "MOD1_MULTI", 0.0f } });
    rig.pitchWheel (0);
    rig.noteOn (100);
    rig.render (64);

    const auto& oscillator = rig.voices[0]->getOscillator (bb::FMVoice::osc1);
    EXPECT_NEAR (oscillator.frequency, 0.044, 1.0e-6);
}

TEST (VoicePitch, OperatorFrequencyRules)
{
    // With the keyboard flag true the result is a ratio from the first two arguments and the last
    // two. Coarse 0 gives 0.5, 0.25 or 1 as the sixth argument is 0.5, 1 or 0. 1200 cents doubles
    // coarse 1 to 2, and coarse 60 is held at 48.
    EXPECT_DOUBLE_EQ (bb::operatorFrequency (0, 0.0, true, 440.0, 4, 0.5, 0.0), 0.5);
    EXPECT_DOUBLE_EQ (bb::operatorFrequency (0, 0.0, true, 440.0, 4, 1.0, 0.0), 0.25);
    EXPECT_DOUBLE_EQ (bb::operatorFrequency (0, 0.0, true, 440.0, 4, 0.0, 0.0), 1.0);
    EXPECT_NEAR (bb::operatorFrequency (7, 0.0, true, 440.0, 4, 0.5, 1.0), 7.0 * 1.3, 1.0e-12);
    EXPECT_DOUBLE_EQ (bb::operatorFrequency (60, 0.0, true, 440.0, 4, 0.5, 0.0), 48.0);
    EXPECT_NEAR (bb::operatorFrequency (1, 1200.0, true, 440.0, 4, 0.5, 0.0), 2.0, 1.0e-12);
    // With the keyboard flag false, 440 is scaled by the multiplier index: 0 gives 0.044, 9 gives
    // 4400, and −3 gives the same as 0.
    EXPECT_NEAR (bb::operatorFrequency (3, 0.0, false, 440.0, 0, 0.5, 1.0), 0.044, 1.0e-12);
    EXPECT_DOUBLE_EQ (bb::operatorFrequency (3, 0.0, false, 440.0, 9, 0.5, 0.0), 4400.0);
    EXPECT_NEAR (bb::operatorFrequency (3, 0.0, false, 440.0, -3, 0.5, 0.0), 0.044, 1.0e-12);
}

} // namespace
