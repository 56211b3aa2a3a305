/*
 * Checks the patch randomizer against a real processor. Each test scrambles the sound to a fixed
 * state, runs randomize or mutate with a chosen seed and lock mask, and compares snapshots of
 * parameters, operator spectra, LFO curves and shaper steps. Snapshot and takeSnapshot capture
 * everything the randomizer can change. scramble resets all of it, clears the undo history, zeroes
 * the request and dirty flags and empties the display name, so every run starts from the same
 * place. Running one seed with and without locks shows that locks freeze their sections without
 * shifting the draws that other sections get.
 */
#include "core/TessorixProcessor.h"
#include "presets/PatchRandomizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace
{
/** Seeds for test run i, spread out: juce::Random gives a tiny first number for small seeds. */
juce::int64 seedFor (int i)
{
    // Multiplies i + 1 by a 64-bit constant, letting the unsigned product wrap, then shifts right
    // by 8. This keeps the top bit clear, so the result is a non-negative int64, and neighbouring
    // runs get seeds far apart. The + 1 keeps run 0 from being seeded with 0.
    return (juce::int64) ((juce::uint64) (i + 1) * 0x9E3779B97F4A7C15ull >> 8);
}

// True only when a listed prefix is followed directly by a digit, as in MOD1_H31 or SHAPER_S05.
// SHAPER_SYNC does not match, because the character after "SHAPER_S" is a letter. scramble skips
// these IDs and sets the same values as whole tables through setHarmonics and setShaperSteps.
bool isHiddenArray (const juce::String& id)
{
    for (auto* prefix : { "MOD1_H", "MOD2_H", "CAR_H", "SHAPER_S" })
        if (id.startsWith (prefix) && juce::CharacterFunctions::isDigit (id[(int) std::strlen (prefix)]))
            return true;

    return false;
}

/** Everything the randomizer can change. */
struct Snapshot
{
    // Stored in the 0..1 form that getValue returns, so comparisons are exact. plain() converts a
    // value back to real units when a test needs them.
    std::map<juce::String, float> values;   // normalised
    // One row of 32 partial levels per operator, in the same 0..2 order as harmonicTables and the
    // operator lock groups.
    std::array<std::array<float, 32>, 3> partials {};
    // Point lists copied by value from each LFO curve, so later edits to the processor do not
    // reach a snapshot already taken.
    std::array<std::vector<bb::CurvePoint>, 3> curves;
    std::array<float, 32> shaper {};

    // Maps the stored normalised value through the parameter's own range. values.at throws if the
    // ID was not captured in this snapshot.
    float plain (TessorixProcessor& p, const juce::String& id) const
    {
        return p.parameters.getParameter (id)->convertFrom0to1 (values.at (id));
    }
};

Snapshot takeSnapshot (TessorixProcessor& p)
{
    Snapshot s;

    // Only ranged parameters have a paramID and a normalisable range; any other parameter is left
    // out of the snapshot.
    for (auto* param : p.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
            s.values[ranged->paramID] = ranged->getValue();

    for (size_t op = 0; op < 3; ++op)
        for (size_t i = 0; i < 32; ++i)
            s.partials[op][i] = p.harmonicTables[op].partials[i];

    for (size_t n = 0; n < 3; ++n)
        s.curves[n] = copyLfoCurvePoints (p.lfoCurves[n]);

    for (size_t i = 0; i < 32; ++i)
        s.shaper[i] = p.volumeShaper.steps[i];

    return s;
}

// Iterates the IDs of a and looks each one up in b with at, so both snapshots must hold the same
// IDs. Values must match bit for bit, not approximately.
void expectSameSound (const Snapshot& a, const Snapshot& b, const std::string& context)
{
    SCOPED_TRACE (context);

    for (auto& [id, value] : a.values)
        EXPECT_EQ (value, b.values.at (id)) << id;

    EXPECT_EQ (a.partials, b.partials);
    EXPECT_EQ (a.curves, b.curves);
    EXPECT_EQ (a.shaper, b.shaper);
}

/** Puts every part of the sound somewhere no generated patch leaves it, with an empty
    undo history and no requests or marks. */
void scramble (TessorixProcessor& p)
{
    // The randomizer is used only for its setters here; the seed is fixed so scramble behaves the
    // same on every call.
    PatchRandomizer setter (p, 1);

    for (auto* param : p.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param); ranged != nullptr && ! isHiddenArray (ranged->paramID))
            setter.applyParameterNow (ranged->paramID, 0.37f);

    for (int op = 0; op < 3; ++op)
    {
        std::array<float, 32> partials {};

        for (size_t i = 0; i < 32; ++i)
            partials[i] = 0.2f + 0.02f * (float) i + 0.05f * (float) op;

        setter.setHarmonics (op, partials);
    }

    std::array<float, 32> steps {};
    steps.fill (0.33f);
    setter.setShaperSteps (steps);

    // The same three-point user curve goes on all three LFOs, so each curve has a known shape that
    // a randomize either replaces or keeps.
    for (auto& curve : p.lfoCurves)
        curve.setUserPoints ({ { 0.0f, 0.2f, 0.3f, 0 }, { 0.4f, 0.9f, -0.2f, 1 }, { 1.0f, 0.2f, 0.0f, 0 } });

    // In JUCE, copyState writes the current parameter values into the state tree before copying
    // it; the returned copy is discarded. The history is then cleared so scramble's own edits are
    // never undoable. The flags are zeroed so tests can see the randomizer raise them.
    p.parameters.copyState();
    p.undoManager.clearUndoHistory();
    p.resetRequested = 0;
    p.presetDirty = 0;
    // An empty name lets tests tell Randomize, which sets "Random", apart from Mutate, which
    // leaves the name empty.
    p.setDisplayName ({});
}

// Counts only LFOCurveBatchEdit actions, and only those in the transaction still open, which is
// the one the last randomize or mutate began. Any other action type adds nothing.
int countCurveEdits (TessorixProcessor& p)
{
    juce::Array<const juce::UndoableAction*> actions;
    p.undoManager.getActionsInCurrentTransaction (actions);
    int count = 0;

    for (auto* a : actions)
        count += dynamic_cast<const bb::LFOCurveBatchEdit*> (a) != nullptr ? 1 : 0;

    return count;
}

// Fixture with one processor per test, scrambled before each test body runs.
struct PatchRandomizerTest : public ::testing::Test
{
    void SetUp() override { scramble (processor); }

    TessorixProcessor processor;
};
} // namespace

//==============================================================================
TEST (PatchRandomizerLocks, ParameterGroups)
{
    // Parameter ID and the lock group each one belongs to. Groups 0, 1 and 2 hold MOD1, MOD2 and
    // the carrier with their envelopes; group 9 holds global parameters such as VOLUME and DRIVE.
    // Hidden array IDs fall in their own section's group.
    const std::pair<const char*, int> cases[] = {
        { "MOD1_LEVEL", 0 }, { "ENV1_A", 0 }, { "MOD1_H31", 0 }, { "MOD2_WAVE", 1 }, { "ENV2_R", 1 },
        { "CAR_NOISE", 2 }, { "ENV3_S", 2 }, { "CAR_H00", 2 }, { "XOR_ON", 2 }, { "SYNC", 2 },
        { "VORTEX", 3 }, { "HELIX", 3 }, { "PLASMA", 3 }, { "MACRO_TIME", 3 },
        { "LFO1_RATE", 4 }, { "LFO3_AMT8", 4 }, { "TREMOR", 4 }, { "VEIN", 4 }, { "FLUX", 4 },
        { "FILT_CUTOFF", 5 }, { "PENV_AMT", 6 }, { "DLY_MIX", 7 }, { "REV_ON", 7 }, { "LIQ_RATE", 7 }, { "RUB_WARP", 7 },
        { "SHAPER_SYNC", 8 }, { "SHAPER_S05", 8 },
        { "VOLUME", 9 }, { "DRIVE", 9 }, { "MONO", 9 }, { "OCTAVE", 9 }, { "FM_ALGO", 9 }
    };

    for (auto& [id, group] : cases)
        EXPECT_EQ (PatchRandomizer::parameterGroupOf (id), group) << id;

    // FM_ALGO is listed under group 9, yet its own bit leaves it unlocked. Each single operator
    // bit 0..2 locks it instead.
    EXPECT_TRUE (PatchRandomizer::isParameterUnlocked ("FM_ALGO", 0));
    EXPECT_TRUE (PatchRandomizer::isParameterUnlocked ("FM_ALGO", 1u << 9));   // the global box leaves the routing alone
    EXPECT_TRUE (PatchRandomizer::isParameterUnlocked ("FM_ALGO", 0x3F8u));

    for (int bit = 0; bit < 3; ++bit)
        EXPECT_FALSE (PatchRandomizer::isParameterUnlocked ("FM_ALGO", 1u << bit));

    // DRIVE, an ordinary group 9 parameter, follows bit 9 and ignores bit 8.
    EXPECT_FALSE (PatchRandomizer::isParameterUnlocked ("DRIVE", 1u << 9));
    EXPECT_TRUE (PatchRandomizer::isParameterUnlocked ("DRIVE", 1u << 8));
}

TEST_F (PatchRandomizerTest, LockedSectionsStayAndUnlockedOnesChange)
{
    // The masks tested are each single group locked, nothing locked, and everything locked except
    // group 5, the filter group.
    std::vector<juce::uint32> masks;

    for (int bit = 0; bit < PatchRandomizer::numLockGroups; ++bit)
        masks.push_back (1u << bit);

    masks.push_back (0);
    masks.push_back (PatchRandomizer::allLocked & ~(1u << 5));

    for (auto mask : masks)
    {
        const auto context = "mask " + juce::String::toHexString ((int) mask).toStdString();
        SCOPED_TRACE (context);
        // Scrambling again before every mask gives each pass the same starting sound and fresh
        // flags.
        scramble (processor);
        const auto before = takeSnapshot (processor);

        // The same seed is used for every mask, so only the lock mask differs between passes.
        PatchRandomizer randomizer (processor, seedFor (3));
        randomizer.randomize (mask);
        const auto after = takeSnapshot (processor);

        // Set when any unlocked parameter of a group changed. FM_ALGO is left out because it is
        // unlocked by the operator bits, not by its group bit, so a change to it would mark group
        // 9 even while group 9 is locked.
        std::array<bool, PatchRandomizer::numLockGroups> groupChanged {};

        for (auto& [id, value] : before.values)
        {
            if (! PatchRandomizer::isParameterUnlocked (id, mask))
                EXPECT_EQ (after.values.at (id), value) << id;
            else if (after.values.at (id) != value && id != "FM_ALGO")
                groupChanged[(size_t) PatchRandomizer::parameterGroupOf (id)] = true;
        }

        // A group must change exactly when it is unlocked. An unlocked group in which no parameter
        // moved fails here, just as a locked group with a change does.
        for (int group = 0; group < PatchRandomizer::numLockGroups; ++group)
            EXPECT_EQ (groupChanged[(size_t) group], ! PatchRandomizer::isGroupLocked (group, mask)) << "group " << group;

        // Spectra are only required to stay put when locked. An unlocked spectrum is not required
        // to change, because a patch may keep it; the undo test retries seeds until all three
        // change.
        for (int op = 0; op < 3; ++op)
            if (PatchRandomizer::isGroupLocked (op, mask))
            {
                EXPECT_EQ (after.partials[(size_t) op], before.partials[(size_t) op]) << "operator " << op;
            }

        const bool lfosLocked = PatchRandomizer::isGroupLocked (PatchRandomizer::lfoGroup, mask);
        const bool shaperLocked = PatchRandomizer::isGroupLocked (PatchRandomizer::shaperGroup, mask);

        // Each curve changes exactly when the LFO group is unlocked, never otherwise.
        for (size_t n = 0; n < 3; ++n)
            EXPECT_EQ (after.curves[n] == before.curves[n], lfosLocked) << "LFO " << n + 1;

        EXPECT_EQ (after.shaper == before.shaper, shaperLocked);
        // With the LFOs unlocked, the open transaction holds two curve batch edits; with them
        // locked, it holds none.
        EXPECT_EQ (countCurveEdits (processor), lfosLocked ? 0 : 2);

        // Whatever is locked, the step is the same kind of step.
        EXPECT_EQ (processor.undoManager.getUndoDescription(), "Randomize");
        // These flags and the name are set for every mask, including the one that locks all but
        // the filter.
        EXPECT_EQ (processor.resetRequested.load(), 1);
        EXPECT_EQ (processor.presetDirty.load(), 1);
        EXPECT_EQ (processor.getDisplayName(), "Random");
    }
}

TEST_F (PatchRandomizerTest, EverythingLockedChangesNothingButStillCountsAsRandomize)
{
    // Taken after the fixture's scramble, so it records the known starting sound.
    const auto before = takeSnapshot (processor);
    const auto changesBefore = processor.changeCounter.load();

    PatchRandomizer randomizer (processor, seedFor (5));
    randomizer.randomize (PatchRandomizer::allLocked);

    expectSameSound (before, takeSnapshot (processor), "all locked");
    EXPECT_EQ (processor.resetRequested.load(), 1);
    EXPECT_EQ (processor.presetDirty.load(), 1);
    // changeCounter rises even though no value changed.
    EXPECT_GT (processor.changeCounter.load(), changesBefore);
    EXPECT_EQ (processor.getDisplayName(), "Random");

    // The "Randomize" transaction is open, but holding no change it leaves no step to undo.
    EXPECT_EQ (processor.undoManager.getCurrentTransactionName(), "Randomize");
    // The transaction holds no action, so there is nothing to undo, and no values are left queued
    // in the randomizer.
    EXPECT_FALSE (processor.undoManager.canUndo());
    EXPECT_TRUE (randomizer.getPendingValues().empty());
}

TEST_F (PatchRandomizerTest, OneUndoRestoresTheSoundAndRedoBringsThePatchBack)
{
    // A single randomizer is reused across attempts, so each attempt continues its random sequence
    // instead of repeating the same patch.
    PatchRandomizer randomizer (processor, seedFor (0));

    // Find a patch that also replaces all three spectra, so every kind of change is undone.
    for (int attempt = 0; attempt < 400; ++attempt)
    {
        scramble (processor);
        const auto before = takeSnapshot (processor);
        randomizer.randomize (0);
        const auto after = takeSnapshot (processor);

        // Skips patches that keep any operator's spectrum. The loop tries up to 400 patches before
        // failing.
        if (after.partials[0] == before.partials[0] || after.partials[1] == before.partials[1]
             || after.partials[2] == before.partials[2])
            continue;

        ASSERT_TRUE (processor.undoManager.canUndo());
        ASSERT_TRUE (processor.undoManager.undo());
        expectSameSound (before, takeSnapshot (processor), "after undo");
        // One undo restores everything and leaves nothing more to undo. Because scramble emptied
        // the history, this shows that the whole randomize was a single step.
        EXPECT_FALSE (processor.undoManager.canUndo());   // it was one step

        for (auto& curve : processor.lfoCurves)
            EXPECT_EQ (curve.pendingWave.load(), -1);      // no wave rebuild overrides the restored curve

        ASSERT_TRUE (processor.undoManager.redo());
        expectSameSound (after, takeSnapshot (processor), "after redo");

        for (auto& curve : processor.lfoCurves)
            EXPECT_EQ (curve.pendingWave.load(), -1);

        // Stops at the first patch that replaced all three spectra.
        return;
    }

    FAIL() << "no patch replaced all three spectra";
}

TEST_F (PatchRandomizerTest, LocksNeverChangeWhatUnlockedParametersGet)
{
    // Masks are each single group, then twelve random combinations.
    std::vector<juce::uint32> masks;

    for (int bit = 0; bit < PatchRandomizer::numLockGroups; ++bit)
        masks.push_back (1u << bit);

    // Seeded with its own fixed seed, so the random masks are the same in every test run. nextInt
    // (1 << numLockGroups) covers every combination from 0 to all bits set.
    juce::Random maskSource (seedFor (77));

    for (int i = 0; i < 12; ++i)
        masks.push_back ((juce::uint32) maskSource.nextInt (1 << PatchRandomizer::numLockGroups));

    constexpr juce::uint32 volumeInputs = 0x2BFu;   // groups whose values the volume estimate reads, or decide FILT_ON
    int compared = 0;

    // For each run, an unlocked randomize with one seed is the reference. Every mask is then
    // replayed with that seed, and unlocked values must match the reference exactly.
    for (int run = 0; run < 12; ++run)
    {
        scramble (processor);
        PatchRandomizer reference (processor, seedFor (100 + run));
        reference.randomize (0);
        const auto unlocked = takeSnapshot (processor);
        // Records whether the reference put LFO1 slot 1 on destination 2 with an amount of at
        // least 0.5. This is the same pairing that the low-cut test checks for low cutoffs.
        const bool lowCut = std::lround (unlocked.plain (processor, "LFO1_DEST1")) == 2
                         && unlocked.plain (processor, "LFO1_AMT1") >= 0.5f;

        for (auto mask : masks)
        {
            const bool lfosLocked = PatchRandomizer::isGroupLocked (PatchRandomizer::lfoGroup, mask);

            // The low-cut rule is the one decision that looks at the LFO lock.
            if (lfosLocked && lowCut)
                continue;

            scramble (processor);
            PatchRandomizer randomizer (processor, seedFor (100 + run));
            randomizer.randomize (mask);
            const auto locked = takeSnapshot (processor);
            const auto context = "run " + std::to_string (run) + " mask " + std::to_string (mask);

            for (auto& [id, value] : locked.values)
            {
                // Locked parameters are covered by the previous test; here only unlocked ones are
                // compared.
                if (! PatchRandomizer::isParameterUnlocked (id, mask))
                    continue;

                // Derived from other sections: the volume from the patch's loudness, the filter
                // from whether an LFO may sweep it.
                if (id == "VOLUME" && (mask & volumeInputs) != 0)
                    continue;

                if (lfosLocked && PatchRandomizer::parameterGroupOf (id) == PatchRandomizer::filterGroup)
                    continue;

                EXPECT_EQ (value, unlocked.values.at (id)) << context << " " << id;
                ++compared;
            }

            for (int op = 0; op < 3; ++op)
                if (! PatchRandomizer::isGroupLocked (op, mask))
                {
                    EXPECT_EQ (locked.partials[(size_t) op], unlocked.partials[(size_t) op]) << context;
                }

            if (! lfosLocked)
            {
                EXPECT_EQ (locked.curves, unlocked.curves) << context;
            }

            if (! PatchRandomizer::isGroupLocked (PatchRandomizer::shaperGroup, mask))
            {
                EXPECT_EQ (locked.shaper, unlocked.shaper) << context;
            }

            // Returns at the first failing mask, so one mismatch is not reported again for every
            // later mask and run.
            if (HasFailure())
                return;
        }
    }

    // Guards against the skips above emptying the comparison: more than 10000 single values must
    // have been checked.
    EXPECT_GT (compared, 10000);
}

TEST_F (PatchRandomizerTest, LowCutPatchesGetAnLfoOnTheCutoffUnlessLfosAreLocked)
{
    int lowCutPatches = 0, replacedCutoffs = 0;

    for (int run = 0; run < 120; ++run)
    {
        scramble (processor);
        PatchRandomizer randomizer (processor, seedFor (run));
        // Only the LFO group is locked, so the randomizer may not add an LFO to open a low cutoff.
        randomizer.randomize (1u << PatchRandomizer::lfoGroup);
        const auto s = takeSnapshot (processor);

        // With the LFOs locked and nothing sweeping the cutoff, a low-pass never sits below 150 Hz.
        if (std::lround (s.plain (processor, "FILT_TYPE")) != 1)
        {
            // Every filter type except 1 is held to the floor, with 0.5 Hz of slack.
            EXPECT_GE (s.plain (processor, "FILT_CUTOFF"), 150.0f - 0.5f) << run;
        }

        scramble (processor);
        PatchRandomizer unlocked (processor, seedFor (run));
        // The same seed with nothing locked, so the two patches differ only where the LFO lock
        // changed a decision.
        unlocked.randomize (0);
        const auto u = takeSnapshot (processor);

        // With them unlocked, every low cutoff comes with LFO1 opening it.
        if (std::lround (u.plain (processor, "FILT_TYPE")) != 1 && u.plain (processor, "FILT_CUTOFF") < 150.0f)
        {
            // Counts unlocked patches whose non-type-1 filter sits below 150 Hz; each one must
            // have LFO1 slot 1 on destination 2 with amount 0.5 or more and the filter switched
            // on.
            ++lowCutPatches;
            EXPECT_EQ (std::lround (u.plain (processor, "LFO1_DEST1")), 2) << run;
            EXPECT_GE (u.plain (processor, "LFO1_AMT1"), 0.5f) << run;
            EXPECT_EQ (u.plain (processor, "FILT_ON"), 1.0f) << run;
        }

        // Counts runs where locking the LFOs gave a different cutoff from the unlocked patch,
        // showing that the lock does reach the cutoff decision.
        replacedCutoffs += s.values.at ("FILT_CUTOFF") != u.values.at ("FILT_CUTOFF") ? 1 : 0;

        // In unlocked patches, slots 2 to 8 of every LFO stay at destination 0 with amount 0.
        for (int n = 1; n <= 3; ++n)
            for (int k = 2; k <= 8; ++k)
            {
                EXPECT_EQ (u.plain (processor, "LFO" + juce::String (n) + "_DEST" + juce::String (k)), 0.0f);
                EXPECT_EQ (u.plain (processor, "LFO" + juce::String (n) + "_AMT" + juce::String (k)), 0.0f);
            }
    }

    // Both counters must be non-zero, so neither check above passed without being exercised.
    EXPECT_GT (lowCutPatches, 0);
    EXPECT_GT (replacedCutoffs, 0);
}

TEST_F (PatchRandomizerTest, BatchSettersAndCutoffModulation)
{
    PatchRandomizer randomizer (processor, seedFor (1));

    // Outside a batch: at once, and a value equal to the current one makes no gesture.
    randomizer.setParameterPlain ("DRIVE", 4.0f);
    // Outside a batch, the value can be read back at once in plain units.
    EXPECT_FLOAT_EQ (randomizer.getParameterPlain ("DRIVE"), 4.0f);

    // Counts every value callback and every gesture callback sent by the parameter.
    struct GestureCounter : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float) override   { ++changes; }
        void parameterGestureChanged (int, bool) override  { ++gestures; }
        int changes = 0, gestures = 0;
    } counter;

    auto* drive = processor.parameters.getParameter ("DRIVE");
    drive->addListener (&counter);
    // Setting DRIVE to the 4.0 it already holds must produce neither a value change nor a gesture.
    randomizer.setParameterPlain ("DRIVE", 4.0f);
    drive->removeListener (&counter);
    EXPECT_EQ (counter.changes, 0);
    EXPECT_EQ (counter.gestures, 0);

    // Unknown IDs are ignored.
    randomizer.setParameterPlain ("NO_SUCH_ID", 1.0f);
    // An unknown ID reads back as 0 rather than failing.
    EXPECT_EQ (randomizer.getParameterPlain ("NO_SUCH_ID"), 0.0f);

    // hasCutoffModulation: a Cutoff slot counts from an amount of 0.05 either way.
    randomizer.setParameterPlain ("LFO2_DEST5", 2.0f);
    randomizer.setParameterPlain ("LFO2_AMT5", 0.04f);
    EXPECT_FALSE (randomizer.hasCutoffModulation());
    randomizer.setParameterPlain ("LFO2_AMT5", -0.05f);
    EXPECT_TRUE (randomizer.hasCutoffModulation());
    randomizer.setParameterPlain ("LFO2_DEST5", 3.0f);
    EXPECT_FALSE (randomizer.hasCutoffModulation());
}

//==============================================================================
TEST_F (PatchRandomizerTest, MutateBlendsTowardTheRandomPatch)
{
    // The target of a mutation is exactly what Randomize would commit from the same seed.
    const auto before = takeSnapshot (processor);
    // Randomize from the scrambled state with seed 9 gives the exact target that a full mutation
    // with the same seed must reach.
    PatchRandomizer reference (processor, seedFor (9));
    reference.randomize (0);
    const auto target = takeSnapshot (processor);

    struct Case { float amount; const char* name; };

    // Amounts 1 and 5 must both land exactly on the target, so amounts above 1 act as 1; 0.5 must
    // land halfway.
    for (auto [amount, name] : { Case { 1.0f, "1" }, Case { 5.0f, "above 1" }, Case { 0.5f, "0.5" } })
    {
        SCOPED_TRACE (name);
        scramble (processor);
        PatchRandomizer randomizer (processor, seedFor (9));
        // Mask 0: nothing is locked.
        randomizer.mutate (amount, 0);
        const auto after = takeSnapshot (processor);

        EXPECT_EQ (processor.undoManager.getUndoDescription(), "Mutate");
        EXPECT_EQ (processor.resetRequested.load(), 0);     // notes keep sounding
        EXPECT_EQ (processor.presetDirty.load(), 1);
        // Unlike Randomize, Mutate leaves the display name empty.
        EXPECT_TRUE (processor.getDisplayName().isEmpty());

        if (amount >= 1.0f)
        {
            expectSameSound (target, after, "full mutation");
            continue;
        }

        int halfway = 0, jumped = 0, stayed = 0;

        for (auto* param : processor.getParameters())
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param);
            const auto& id = ranged->paramID;

            // Hidden arrays and the wave selectors are left out of the per-parameter check.
            if (isHiddenArray (id) || id.endsWith ("_WAVE"))
                continue;

            const float b = before.values.at (id), t = target.values.at (id), a = after.values.at (id);

            // Choice and bool parameters either keep the old value or take the target's. At 0.5,
            // both outcomes must occur among the parameters where old and target differ.
            if (dynamic_cast<juce::AudioParameterChoice*> (ranged) != nullptr || dynamic_cast<juce::AudioParameterBool*> (ranged) != nullptr)
            {
                EXPECT_TRUE (a == b || a == t) << id;       // a jump, never in between
                jumped += (a == t && t != b) ? 1 : 0;
                stayed += (a == b && t != b) ? 1 : 0;
            }
            else if (auto* intParam = dynamic_cast<juce::AudioParameterInt*> (ranged))
            {
                // Integer parameters must stay whole numbers in plain units after blending.
                const auto plain = intParam->convertFrom0to1 (a);
                EXPECT_EQ (plain, std::round (plain)) << id;
            }
            else if (ranged->getNormalisableRange().interval == 0.0f)
            {
                EXPECT_NEAR (a, b + 0.5f * (t - b), 1.0e-5f) << id;
                halfway += t != b ? 1 : 0;
            }
        }

        // More than 40 continuous parameters must have moved halfway, so the blend is not only
        // tested on a few.
        EXPECT_GT (halfway, 40);
        EXPECT_GT (jumped, 0);
        EXPECT_GT (stayed, 0);

        // One step undoes it all.
        ASSERT_TRUE (processor.undoManager.undo());
        expectSameSound (before, takeSnapshot (processor), "undone");
        EXPECT_FALSE (processor.undoManager.canUndo());
    }
}

TEST_F (PatchRandomizerTest, MutateWithNothingToDoLeavesNoTrace)
{
    const auto before = takeSnapshot (processor);
    PatchRandomizer randomizer (processor, seedFor (2));

    // Zero, negative and NaN amounts must all do nothing: no change, no undo step, no dirty flag,
    // and no Mutate transaction opened.
    for (float amount : { 0.0f, -0.5f, std::numeric_limits<float>::quiet_NaN() })
    {
        randomizer.mutate (amount, 0);
        expectSameSound (before, takeSnapshot (processor), "amount " + std::to_string (amount));
        EXPECT_FALSE (processor.undoManager.canUndo());
        EXPECT_EQ (processor.presetDirty.load(), 0);
        EXPECT_NE (processor.undoManager.getCurrentTransactionName(), "Mutate");
    }
}

TEST_F (PatchRandomizerTest, MutateKeepsLockedSectionsAndVariesCustomShapesInPlace)
{
    // Custom operators and a Custom LFO that are not replaced are varied in place.
    PatchRandomizer setter (processor, 1);
    // Wave 5 is the Custom wave that the checks below look for with lround == 5.
    setter.setParameterPlain ("MOD2_WAVE", 5.0f);
    setter.setParameterPlain ("LFO2_WAVE", 5.0f);
    processor.lfoCurves[1].setUserPoints ({ { 0.0f, 0.2f, 0.3f, 0 }, { 0.4f, 0.9f, -0.2f, 1 }, { 1.0f, 0.2f, 0.0f, 0 } });
    processor.parameters.copyState();
    // Clearing the history makes each run's undo return exactly to this state.
    processor.undoManager.clearUndoHistory();

    const auto before = takeSnapshot (processor);
    // Locks MOD1 and the LFOs, leaving MOD2 free to be varied.
    const juce::uint32 mask = (1u << PatchRandomizer::mod1Group) | (1u << PatchRandomizer::lfoGroup);
    bool variedMod2 = false;

    // Tries up to 40 seeds until one keeps MOD2's Custom wave and varies its spectrum in place.
    for (int run = 0; run < 40 && ! variedMod2; ++run)
    {
        PatchRandomizer randomizer (processor, seedFor (run));
        randomizer.mutate (0.3f, mask);
        const auto after = takeSnapshot (processor);

        for (auto& [id, value] : before.values)
            if (! PatchRandomizer::isParameterUnlocked (id, mask))
            {
                EXPECT_EQ (after.values.at (id), value) << id;
            }

        // The locked MOD1 spectrum and all curves stay, and no curve edit is recorded.
        EXPECT_EQ (after.partials[0], before.partials[0]);
        EXPECT_EQ (after.curves, before.curves);
        EXPECT_EQ (countCurveEdits (processor), 0);

        // MOD2 kept its Custom wave and the target had no spectrum for it: every partial is
        // jittered by at most amt x 0.2. (Other runs replace or blend the spectrum instead.)
        if (std::lround (after.plain (processor, "MOD2_WAVE")) == 5 && after.partials[1] != before.partials[1])
        {
            bool jittered = true;

            for (size_t i = 0; i < 32; ++i)
                jittered &= std::abs (after.partials[1][i] - before.partials[1][i]) <= 0.3f * 0.2f + 1.0e-6f;

            variedMod2 |= jittered;
        }

        // Undoing after each run returns to the set-up state, so every seed starts from the same
        // sound.
        ASSERT_TRUE (processor.undoManager.undo());
    }

    EXPECT_TRUE (variedMod2);

    // With the LFOs unlocked, a Custom LFO that keeps its wave gets a jittered copy of its curve.
    bool variedLfo = false;

    // Second phase: nothing is locked and the amount is 0.2.
    for (int run = 0; run < 20 && ! variedLfo; ++run)
    {
        PatchRandomizer randomizer (processor, seedFor (run));
        randomizer.mutate (0.2f, 0);
        const auto after = copyLfoCurvePoints (processor.lfoCurves[1]);

        const auto& original = before.curves[1];
        // A varied copy is recognised by having the same number of points with the same x
        // positions. Then y may move by at most 0.2 × 0.25 = 0.05 and the curve value by at most
        // 0.04.
        const bool jittered = after.size() == original.size()
                           && std::equal (after.begin(), after.end(), original.begin(),
                                          [] (const bb::CurvePoint& a, const bb::CurvePoint& b) { return a.x == b.x; });

        if (jittered && after != original)
        {
            variedLfo = true;

            for (size_t i = 0; i < after.size(); ++i)
            {
                EXPECT_LE (std::abs (after[i].y - original[i].y), 0.2f * 0.25f + 1.0e-6f);
                EXPECT_LE (std::abs (after[i].curve - original[i].curve), 0.2f * 0.2f + 1.0e-6f);
            }
        }

        ASSERT_TRUE (processor.undoManager.undo());
    }

    EXPECT_TRUE (variedLfo);
}

TEST_F (PatchRandomizerTest, MutateLocksNeverChangeWhatUnlockedSectionsGet)
{
    // Custom operators and LFOs take the paths with the most draws of their own.
    auto makeCustom = [this]
    {
        scramble (processor);
        PatchRandomizer setter (processor, 1);

        for (auto* id : { "MOD1_WAVE", "MOD2_WAVE", "CAR_WAVE", "LFO1_WAVE", "LFO2_WAVE", "LFO3_WAVE" })
            setter.setParameterPlain (id, 5.0f);

        // An LFO already on the cutoff keeps the low-cut rule out of the comparison.
        setter.setParameterPlain ("LFO3_DEST8", 2.0f);
        setter.setParameterPlain ("LFO3_AMT8", 0.5f);

        for (auto& curve : processor.lfoCurves)
            curve.setUserPoints ({ { 0.0f, 0.2f, 0.3f, 0 }, { 0.4f, 0.9f, -0.2f, 1 }, { 1.0f, 0.2f, 0.0f, 0 } });

        processor.parameters.copyState();
        processor.undoManager.clearUndoHistory();
    };

    for (int run = 0; run < 6; ++run)
    {
        makeCustom();
        PatchRandomizer reference (processor, seedFor (200 + run));
        // An unlocked mutate with this seed is the reference for every mask below.
        reference.mutate (0.4f, 0);
        const auto unlocked = takeSnapshot (processor);

        // Locks one section at a time: each operator, the LFOs and the shaper.
        for (juce::uint32 mask : { 1u << PatchRandomizer::mod1Group, 1u << PatchRandomizer::mod2Group,
                                   1u << PatchRandomizer::carrierGroup, 1u << PatchRandomizer::lfoGroup,
                                   1u << PatchRandomizer::shaperGroup })
        {
            makeCustom();
            PatchRandomizer randomizer (processor, seedFor (200 + run));
            randomizer.mutate (0.4f, mask);
            const auto locked = takeSnapshot (processor);
            const bool lfosLocked = PatchRandomizer::isGroupLocked (PatchRandomizer::lfoGroup, mask);
            const auto context = "run " + std::to_string (run) + " mask " + std::to_string (mask);

            for (auto& [id, value] : locked.values)
            {
                // VOLUME is always skipped. Hidden arrays are compared below as whole spectra
                // rather than value by value.
                if (! PatchRandomizer::isParameterUnlocked (id, mask) || id == "VOLUME" || isHiddenArray (id))
                    continue;

                // As in the randomize version, filter values are not compared while the LFOs are
                // locked.
                if (lfosLocked && PatchRandomizer::parameterGroupOf (id) == PatchRandomizer::filterGroup)
                    continue;

                EXPECT_EQ (value, unlocked.values.at (id)) << context << " " << id;
            }

            for (int op = 0; op < 3; ++op)
            {
                if (! PatchRandomizer::isGroupLocked (op, mask))
                {
                    EXPECT_EQ (locked.partials[(size_t) op], unlocked.partials[(size_t) op]) << context;
                }
            }

            if (! lfosLocked)
            {
                EXPECT_EQ (locked.curves, unlocked.curves) << context;
            }

            if (HasFailure())
                return;
        }
    }
}
