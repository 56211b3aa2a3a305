/*
 * Checks how the processor's parameter tree connects to the rest of the engine: the cached
 * raw-value references, the hidden per-index parameters that mirror the harmonic tables and volume
 * shaper steps, the LFO wave listener that defers curve rebuilds until handleUpdateNowIfNeeded,
 * and dirty marking. Each test gets a fresh processor from the fixture. Values go in through
 * normalised setValueNotifyingHost calls, so the same listener path as a host edit runs. Several
 * tests set loadingState and dirtySuppressed by hand to check that the listeners stay quiet while
 * those flags are set.
 */
#include "core/TessorixProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
class ProcessorParametersTest : public ::testing::Test
{
protected:
    std::unique_ptr<TessorixProcessor> processor = std::make_unique<TessorixProcessor>();

    // Looks up a parameter by id; the EXPECT reports the id when the lookup finds nothing.
    juce::RangedAudioParameter& parameter (const juce::String& id)
    {
        auto* p = processor->parameters.getParameter (id);
        EXPECT_NE (p, nullptr) << id;
        return *p;
    }

    /** Sets a parameter to a plain (denormalised) value the way the editor and a host do. */
    void set (const juce::String& id, float plainValue)
    {
        auto& p = parameter (id);
        p.setValueNotifyingHost (p.convertTo0to1 (plainValue));
    }

    // Reads the plain value from the cached atomic, which is the value the engine reads, not the
    // normalised one.
    float plain (const juce::String& id)
    {
        return processor->parameters.getRawParameterValue (id)->load();
    }

    // Copies the points of one LFO curve (index 0 to 2) so they can be compared by value.
    std::vector<bb::CurvePoint> curvePoints (int lfo)
    {
        return copyLfoCurvePoints (processor->lfoCurves[(size_t) lfo]);
    }
};
} // namespace

//==============================================================================
TEST_F (ProcessorParametersTest, ConstructionResolvesReferencesAndSeedsTheArrays)
{
    // The voice block points at the three harmonic tables in order: modulator 1, modulator 2,
    // carrier.
    const auto& block = processor->voiceParameters;
    EXPECT_EQ (block.mod1Table, &processor->harmonicTables[0]);
    EXPECT_EQ (block.mod2Table, &processor->harmonicTables[1]);
    EXPECT_EQ (block.carTable, &processor->harmonicTables[2]);

    // Spot checks that each reference names its own parameter.
    EXPECT_EQ (block.mod1On, processor->parameters.getRawParameterValue ("MOD1_ON"));
    EXPECT_EQ (block.env2R, processor->parameters.getRawParameterValue ("ENV2_R"));
    EXPECT_EQ (block.carDrift, processor->parameters.getRawParameterValue ("CAR_DRIFT"));
    EXPECT_EQ (block.octave, processor->parameters.getRawParameterValue ("OCTAVE"));

    const auto& refs = processor->engineParameters;
    EXPECT_EQ (refs.lfo[1].wave, processor->parameters.getRawParameterValue ("LFO2_WAVE"));
    EXPECT_EQ (refs.lfo[2].dest[7], processor->parameters.getRawParameterValue ("LFO3_DEST8"));
    EXPECT_EQ (refs.lfo[0].amount[0], processor->parameters.getRawParameterValue ("LFO1_AMT1"));
    EXPECT_EQ (refs.revPdly, processor->parameters.getRawParameterValue ("REV_PDLY"));
    EXPECT_EQ (refs.shaperRetrig, processor->parameters.getRawParameterValue ("SHAPER_RETRIG"));

    // With the full layout no reference is empty.
    using Ref = std::atomic<float>*;
    // Every cached reference is listed by hand; a null entry means its parameter id is not in the
    // layout.
    std::vector<Ref> all { block.mod1On, block.mod1Wave, block.mod1Kb, block.mod1Level, block.mod1Coarse, block.mod1Fine,
                           block.mod1FixedFreq, block.mod1Multi, block.env1A, block.env1D, block.env1S, block.env1R,
                           block.mod2On, block.mod2Wave, block.mod2Kb, block.mod2Level, block.mod2Coarse, block.mod2Fine,
                           block.mod2FixedFreq, block.mod2Multi, block.env2A, block.env2D, block.env2S, block.env2R,
                           block.carWave, block.carCoarse, block.carFine, block.carFixedFreq, block.carMulti, block.carKb,
                           block.carNoise, block.carSpread, block.env3A, block.env3D, block.env3S, block.env3R,
                           block.tremor, block.vein, block.flux, block.xorOn, block.sync, block.fmAlgo, block.penvOn,
                           block.penvAmt, block.penvA, block.penvD, block.penvS, block.penvR, block.filtOn,
                           block.filtCutoff, block.filtRes, block.filtType, block.volume, block.drive, block.mono,
                           block.retrig, block.porta, block.dispAmt, block.carDrift, block.vortex, block.helix,
                           block.plasma, block.macroTime, block.octave,
                           refs.dlyOn, refs.revOn, refs.dlyTime, refs.dlySync, refs.dlyFeed, refs.dlyDamp, refs.dlyMix,
                           refs.dlyPing, refs.dlySpread, refs.revSize, refs.revDamp, refs.revMix, refs.revWidth, refs.revPdly,
                           refs.liqOn, refs.liqRate, refs.liqDepth, refs.liqTone, refs.liqFeed, refs.liqMix,
                           refs.rubOn, refs.rubTone, refs.rubStretch, refs.rubWarp, refs.rubMix, refs.rubFeed,
                           refs.shaperOn, refs.shaperSync, refs.shaperRate, refs.shaperDepth, refs.shaperRetrig };

    // Each LFO block adds its rate, wave, sync and retrig references, plus all of its destination
    // and amount slots.
    for (const auto& lfo : refs.lfo)
    {
        all.insert (all.end(), { lfo.rate, lfo.wave, lfo.sync, lfo.retrig });
        all.insert (all.end(), std::begin (lfo.dest), std::end (lfo.dest));
        all.insert (all.end(), std::begin (lfo.amount), std::end (lfo.amount));
    }

    for (size_t i = 0; i < all.size(); ++i)
        EXPECT_NE (all[i], nullptr) << "reference " << i;

    // The arrays went into their hidden parameters; each curve holds its wave choice's points.
    EXPECT_FLOAT_EQ (plain ("MOD1_H00"), 1.0f);
    EXPECT_FLOAT_EQ (plain ("CAR_H05"), 0.0f);
    EXPECT_FLOAT_EQ (plain ("SHAPER_S17"), 1.0f);

    // At construction each LFO curve already holds the points for its current wave choice, and no
    // deferred rebuild is queued (pendingWave is -1).
    for (int lfo = 0; lfo < 3; ++lfo)
    {
        EXPECT_EQ (curvePoints (lfo), makeWavePoints ((int) processor->engineParameters.lfo[(size_t) lfo].wave->load()));
        EXPECT_EQ (processor->lfoCurves[(size_t) lfo].pendingWave.load(), -1);
    }

    // Construction leaves no load in progress and the preset clean.
    EXPECT_EQ (processor->loadingState.load(), 0);
    EXPECT_EQ (processor->presetDirty.load(), 0);
}

//==============================================================================
TEST_F (ProcessorParametersTest, HiddenArrayParametersReachTheirTableOrStep)
{
    // table is 0 to 2 for a harmonic table or -1 for a shaper step; index is the number that
    // follows the prefix in the id.
    struct Case
    {
        const char* id;
        int table;   // -1: shaper step
        int index;
        float value;
    };

    const Case cases[] = {
        { "MOD1_H00", 0, 0, 0.25f },
        { "MOD1_H31", 0, 31, 0.9f },
        { "MOD2_H16", 1, 16, 0.5f },
        { "CAR_H07", 2, 7, 0.4f },
        { "SHAPER_S31", -1, 31, 0.2f },
        { "SHAPER_S00", -1, 0, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);

        // The flags are cleared before each case, so the check below sees only what this case
        // changed.
        for (auto& table : processor->harmonicTables)
            table.dirty = false;

        set (c.id, c.value);

        if (c.table >= 0)
        {
            const auto& table = processor->harmonicTables[(size_t) c.table];
            EXPECT_NEAR (table.partials[c.index].load(), c.value, 1.0e-6f);
            EXPECT_TRUE (table.dirty.load());
        }
        else
        {
            EXPECT_NEAR (processor->volumeShaper.steps[c.index].load(), c.value, 1.0e-6f);
        }

        // Exactly one table, the addressed one, is flagged dirty; a shaper step flags none.
        for (size_t t = 0; t < processor->harmonicTables.size(); ++t)
            EXPECT_EQ (processor->harmonicTables[t].dirty.load(), (int) t == c.table) << "table " << t;
    }
}

TEST_F (ProcessorParametersTest, CurveParameterIdsThatMatchNothing)
{
    auto& car = processor->harmonicTables[2];
    const auto before = car.toText();

    // An index outside 0..31, a negative one, or an unrelated ID changes nothing.
    for (const auto* id : { "CAR_H32", "CAR_H99", "CAR_H-1", "SHAPER_S32", "VOLUME", "H07", "" })
    {
        // The parser is called directly with raw ids. CAR_H32 and CAR_H99 are outside 0..31, and
        // H07 has no recognised prefix.
        processor->applyCurveParameter (id, 0.7f);
        EXPECT_EQ (car.toText(), before) << id;
        EXPECT_FALSE (car.dirty.load()) << id;
    }

    // A value that is not a number never reaches a table or step.
    const auto stepBefore = processor->volumeShaper.steps[3].load();
    // NaN and infinity are rejected before they reach a partial or a step.
    processor->applyCurveParameter ("CAR_H03", std::nanf (""));
    processor->applyCurveParameter ("SHAPER_S03", INFINITY);
    EXPECT_EQ (car.toText(), before);
    EXPECT_EQ (processor->volumeShaper.steps[3].load(), stepBefore);

    // Text without digits after the prefix reads as index 0.
    processor->applyCurveParameter ("CAR_Hxx", 0.3f);
    // Because the suffix has no digits, it parses as index 0: partial 0 becomes 0.3 and the
    // carrier table is flagged dirty.
    EXPECT_FLOAT_EQ (car.partials[0].load(), 0.3f);
    EXPECT_TRUE (car.dirty.load());
}

//==============================================================================
TEST_F (ProcessorParametersTest, WaveChangesRebuildAsynchronouslyAndTheLastWins)
{
    const auto before = curvePoints (1);

    // Three wave changes in a row; only the last choice, 4, should remain in pendingWave.
    set ("LFO2_WAVE", 2.0f);   // Saw
    set ("LFO2_WAVE", 3.0f);   // Sq
    set ("LFO2_WAVE", 4.0f);   // S&H

    // Nothing has been rebuilt yet: the listener only records the choice.
    EXPECT_EQ (curvePoints (1), before);
    EXPECT_EQ (processor->lfoCurves[1].pendingWave.load(), 4);

    // The deferred rebuild runs here, applies choice 4 and resets pendingWave to -1.
    processor->handleUpdateNowIfNeeded();

    EXPECT_EQ (curvePoints (1), makeWavePoints (4));
    EXPECT_EQ (processor->lfoCurves[1].pendingWave.load(), -1);
    // The rebuilt curve for choice 4 is expected to peak at 0.8.
    EXPECT_FLOAT_EQ (processor->lfoCurves[1].getPeak(), 0.8f);
    EXPECT_EQ (curvePoints (0), makeWavePoints ((int) plain ("LFO1_WAVE")));   // the others untouched

    // Custom replaces the drawing with the flat line...
    processor->lfoCurves[1].setUserPoints ({ { 0.0f, 0.1f }, { 0.5f, 0.9f }, { 1.0f, 0.1f } });
    // Choice 5 rebuilds from makeWavePoints (5), which discards the user points set just above.
    set ("LFO2_WAVE", 5.0f);
    processor->handleUpdateNowIfNeeded();
    EXPECT_EQ (curvePoints (1), makeWavePoints (5));

    // ...unless the editor draws again before the rebuild runs.
    const std::vector<bb::CurvePoint> drawn { { 0.0f, 0.1f }, { 0.5f, 0.9f }, { 1.0f, 0.1f } };
    set ("LFO2_WAVE", 1.0f);
    processor->lfoCurves[1].setUserPoints (drawn);
    // The rebuild queued for choice 1 runs after the drawing and keeps the drawn points instead of
    // the points for choice 1.
    processor->handleUpdateNowIfNeeded();
    EXPECT_EQ (curvePoints (1), drawn);
}

TEST_F (ProcessorParametersTest, NothingReactsWhileLoading)
{
    const auto curveBefore = curvePoints (0);
    const auto harmonicsBefore = processor->harmonicTables[0].toText();
    const auto stepBefore = processor->volumeShaper.steps[9].load();
    processor->presetDirty = 0;
    // While loadingState is set, the listeners must not queue a wave rebuild, write a table or
    // step, or mark the preset dirty.
    processor->loadingState = 1;

    set ("LFO1_WAVE", 3.0f);
    set ("MOD1_H04", 0.6f);
    set ("SHAPER_S09", 0.1f);
    set ("VOLUME", 0.2f);

    EXPECT_EQ (processor->lfoCurves[0].pendingWave.load(), -1);
    EXPECT_EQ (processor->harmonicTables[0].toText(), harmonicsBefore);
    EXPECT_FALSE (processor->harmonicTables[0].dirty.load());
    EXPECT_EQ (processor->volumeShaper.steps[9].load(), stepBefore);
    EXPECT_EQ (processor->presetDirty.load(), 0);

    processor->loadingState = 0;
    // No rebuild was queued during the load, so the curve is unchanged even after the update runs.
    processor->handleUpdateNowIfNeeded();
    EXPECT_EQ (curvePoints (0), curveBefore);
}

TEST_F (ProcessorParametersTest, EveryParameterChangeMarksThePresetDirty)
{
    auto& all = processor->getParameters();
    // The layout is expected to hold exactly 286 parameters; the state tests check the same count.
    ASSERT_EQ (all.size(), 286);

    for (auto* p : all)
    {
        auto* withId = dynamic_cast<juce::RangedAudioParameter*> (p);
        ASSERT_NE (withId, nullptr);
        SCOPED_TRACE (withId->paramID);

        // Moves to the far end from the current value, so each set below is a real change.
        const auto newValue = p->getValue() > 0.5f ? 0.0f : 1.0f;

        // First pass: under loadingState the change must not mark the preset dirty.
        processor->loadingState = 1;
        processor->presetDirty = 0;
        p->setValueNotifyingHost (newValue);
        EXPECT_EQ (processor->presetDirty.load(), 0) << "while loading";
        processor->loadingState = 0;

        // Second pass: under dirtySuppressed the change must not mark it dirty either.
        processor->dirtySuppressed = 1;
        p->setValueNotifyingHost (1.0f - newValue);
        EXPECT_EQ (processor->presetDirty.load(), 0) << "while suppressed";
        processor->dirtySuppressed = 0;

        // Only a change made with both flags clear sets presetDirty to 1.
        p->setValueNotifyingHost (newValue);
        EXPECT_EQ (processor->presetDirty.load(), 1);
    }

    // Runs any wave rebuild the loop may have queued.
    processor->handleUpdateNowIfNeeded();
}

//==============================================================================
TEST_F (ProcessorParametersTest, PushingTheArraysClampsAndStaysQuiet)
{
    auto& mod2 = processor->harmonicTables[1];
    mod2.partials[2] = 3.0f;     // possible after reading text
    mod2.partials[3] = -0.11f;   // the triangle's negative partials
    processor->volumeShaper.steps[5] = 0.25f;
    processor->presetDirty = 0;

    // Copies the tables and steps into the hidden parameters, clamped to 0..1: 3.0 becomes 1,
    // -0.11 becomes 0, and 0.25 passes through unchanged.
    processor->pushCurveArraysToParameters();

    EXPECT_FLOAT_EQ (plain ("MOD2_H02"), 1.0f);
    EXPECT_FLOAT_EQ (plain ("MOD2_H03"), 0.0f);
    EXPECT_FLOAT_EQ (plain ("SHAPER_S05"), 0.25f);
    // The push leaves loadingState back at 0 afterwards.
    EXPECT_EQ (processor->loadingState.load(), 0);

    // The listeners ignored the echo: the table keeps 3.0, nothing is dirty.
    EXPECT_EQ (mod2.partials[2].load(), 3.0f);
    EXPECT_FALSE (mod2.dirty.load());
    EXPECT_EQ (processor->presetDirty.load(), 0);
}

TEST_F (ProcessorParametersTest, FillMissingParamValuesCompletesTheTree)
{
    // DRIVE is set to 0 before its child is removed from the copied state.
    set ("DRIVE", 0.0f);
    auto state = processor->parameters.copyState();

    auto drive = state.getChildWithProperty ("id", "DRIVE");
    ASSERT_TRUE (drive.isValid());
    // The copy loses DRIVE's child, VOLUME gets a new stored value, and a child named OTHER that
    // is not a parameter is appended.
    state.removeChild (drive, nullptr);

    auto volume = state.getChildWithProperty ("id", "VOLUME");
    volume.setProperty ("value", 0.125, nullptr);
    state.appendChild (juce::ValueTree ("OTHER"), nullptr);

    // replaceState runs under loadingState so the listeners stay quiet. fillMissingParamValues
    // then gives DRIVE back a child whose value equals the parameter's value, which is its
    // default.
    processor->loadingState = 1;
    processor->parameters.replaceState (state);
    processor->fillMissingParamValues();
    processor->loadingState = 0;

    const auto& live = processor->parameters.state;
    const auto restored = live.getChildWithProperty ("id", "DRIVE");
    ASSERT_TRUE (restored.isValid());
    ASSERT_TRUE (restored.hasProperty ("value"));
    EXPECT_FLOAT_EQ ((float) restored.getProperty ("value"), plain ("DRIVE"));
    EXPECT_FLOAT_EQ (plain ("DRIVE"), parameter ("DRIVE").convertFrom0to1 (parameter ("DRIVE").getDefaultValue()));

    EXPECT_DOUBLE_EQ ((double) live.getChildWithProperty ("id", "VOLUME").getProperty ("value"), 0.125);
    // The stored VOLUME value passes through unchanged, and the unrelated OTHER child is not given
    // a value.
    EXPECT_FALSE (live.getChildWithName ("OTHER").hasProperty ("value"));
}
