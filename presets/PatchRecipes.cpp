/*
 * Builds the fixed parameter settings, LFO waves or curves, harmonic spectra and shaper steps for
 * each recipe kind, drawing every random part from the caller's juce::Random. build picks one
 * builder per kind, and each builder appends plain values in call order. The order of draws
 * matters: with a seeded generator, moving or adding one nextFloat or nextInt shifts every later
 * value drawn from that seed.
 */
#include "PatchRecipe.h"

#include <algorithm>

// set only appends, so an ID can appear more than once; this drops every entry with the ID and
// keeps the remaining entries in their order.
void PatchRecipe::remove (const juce::String& id)
{
    values.erase (std::remove_if (values.begin(), values.end(),
                                  [&id] (const auto& entry) { return entry.first == id; }),
                  values.end());
}

namespace
{
    // Example: signedBy (false, 35.0f) gives -35.0f. Callers draw the sign with nextBool before
    // they draw the magnitude, and that order is part of the draw sequence.
    float signedBy (bool positive, float magnitude) noexcept
    {
        return positive ? magnitude : -magnitude;
    }

    void buildFilterWobble (PatchRecipe& r, juce::Random& random)
    {
        static constexpr int syncChoices[] = { 4, 5, 6, 7 };   // 1 bar, 1/2, 1/4, 1/8

        r.set ("FILT_ON", 1.0f);
        r.set ("FILT_TYPE", 0.0f);
        r.set ("FILT_CUTOFF", RandomShapes::randomLogUniform (random, 40.0f, 140.0f));
        r.set ("FILT_RES", 0.55f + 0.35f * random.nextFloat());
        r.set ("LFO1_DEST1", 2.0f);
        r.set ("LFO1_AMT1", 0.5f + 0.5f * random.nextFloat());
        r.set ("LFO1_SYNC", (float) syncChoices[random.nextInt (4)]);
        r.set ("LFO1_RATE", 0.5f + 4.5f * random.nextFloat());
        r.set ("LFO1_RETRIG", random.nextBool() ? 1.0f : 0.0f);

        // With probability 0.6 the octave drops by 1 or 2 with equal chance. The number of draws
        // here varies, so every later value depends on this branch.
        if (random.nextFloat() < 0.6f)
            r.set ("OCTAVE", random.nextBool() ? -1.0f : -2.0f);

        // LFO1 gets either a curve or wave 0, never both; the other keeps its empty default (an
        // empty curve, or wave -1).
        if (random.nextFloat() < 0.3f)
            r.curves[0] = RandomShapes::wobbledSineCurve (random);
        else
            r.waves[0] = 0;
    }

    void buildMetallicBell (PatchRecipe& r, juce::Random& random)
    {
        r.set ("FM_ALGO", 3.0f);
        r.set ("MOD1_KB", 0.0f);
        r.set ("MOD1_FIXED_FREQ", RandomShapes::randomLogUniform (random, 400.0f, 4000.0f));
        r.set ("MOD1_MULTI", 4.0f);
        r.set ("MOD1_LEVEL", 0.3f + 0.4f * random.nextFloat());
        // nextInt (16) returns 0 to 15, so the coarse value lies between 9 and 24.
        r.set ("MOD2_COARSE", (float) (9 + random.nextInt (16)));
        // The fine value has magnitude 20 to 90 with a random sign; for example, nextFloat 0.5
        // gives 55 or -55.
        const bool positive = random.nextBool();
        r.set ("MOD2_FINE", signedBy (positive, 20.0f + 70.0f * random.nextFloat()));
        r.set ("MOD2_LEVEL", 0.3f + 0.35f * random.nextFloat());
        r.set ("DISP_AMT", 0.15f + 0.3f * random.nextFloat());
        r.set ("ENV3_A", 0.005f * random.nextFloat());
        r.set ("ENV3_D", 1.2f + 1.8f * random.nextFloat());
        r.set ("ENV3_S", 0.0f);
        r.set ("ENV3_R", 1.0f + 2.0f * random.nextFloat());
        r.set ("ENV1_D", 0.8f + 1.7f * random.nextFloat());
        r.set ("ENV1_S", 0.0f);
        r.set ("ENV2_D", 0.8f + 1.7f * random.nextFloat());
        r.set ("ENV2_S", 0.0f);
    }

    void buildDriveGrowl (PatchRecipe& r, juce::Random& random)
    {
        static constexpr int syncChoices[] = { 6, 7, 8 };   // 1/4, 1/8, 1/16

        r.set ("FM_ALGO", 4.0f);
        r.set ("MOD2_LEVEL", 0.3f + 0.3f * random.nextFloat());
        r.set ("DRIVE", 2.5f + 3.5f * random.nextFloat());
        r.set ("LFO2_DEST1", 63.0f);
        const bool positive = random.nextBool();
        r.set ("LFO2_AMT1", signedBy (positive, 0.3f + 0.4f * random.nextFloat()));

        // Only the unsynced case, with SYNC 0, also sets LFO2_RATE; the synced case leaves the
        // rate to the base patch.
        if (random.nextFloat() < 0.6f)
        {
            r.set ("LFO2_SYNC", (float) syncChoices[random.nextInt (3)]);
        }
        else
        {
            r.set ("LFO2_SYNC", 0.0f);
            r.set ("LFO2_RATE", 3.0f + 5.0f * random.nextFloat());
        }

        // Only LFO2 gets a wave here, 0 or 1 with equal chance; the LFO1 and LFO3 entries stay -1.
        r.waves[1] = random.nextBool() ? 0 : 1;
    }

    void buildFormant (PatchRecipe& r, juce::Random& random)
    {
        static constexpr float formants[] = { 270, 390, 530, 660, 730, 850, 1090, 1220, 1840, 2290 };

        // Two or three peaks; the spectrum goes to partials[2], the CAR slot, and is marked as
        // set.
        const int peaks = 2 + random.nextInt (2);
        r.partials[2].values = RandomShapes::formantSpectrum (random, RandomShapes::Role::carrier, peaks);
        r.partials[2].set = true;
        r.set ("FM_ALGO", random.nextBool() ? 0.0f : 1.0f);
        r.set ("MOD2_KB", 0.0f);
        // One of the ten table values, each with equal chance.
        r.set ("MOD2_FIXED_FREQ", formants[random.nextInt (10)]);
        r.set ("MOD2_MULTI", 4.0f);
        r.set ("MOD2_LEVEL", 0.15f + 0.3f * random.nextFloat());
    }

    void buildRhythmGate (PatchRecipe& r, juce::Random& random)
    {
        // The weights sum to 100, so v, drawn from 0 to 100, walks them: each positive weight is
        // subtracted in turn, and the first index that takes v below zero is chosen. Example: v =
        // 37 gives 32 after index 2, 2 after index 3 and -33 at index 4, so SHAPER_SYNC becomes 4.
        // Zero weights are skipped and can never be chosen.
        static constexpr float syncWeights[] = { 0, 0, 5, 30, 35, 20, 0, 5, 5, 0 };
        constexpr int numChoices = (int) std::size (syncWeights);

        r.set ("SHAPER_ON", 1.0f);

        float v = 100.0f * random.nextFloat();
        int sync = -1, lastPositive = 0;

        for (int i = 0; i < numChoices; ++i)
        {
            if (syncWeights[i] <= 0.0f)
                continue;

            lastPositive = i;
            v -= syncWeights[i];

            if (v < 0.0f)
            {
                sync = i;
                break;
            }
        }

        // If v never drops below zero, for instance through float rounding close to 100, the last
        // index with a positive weight (8) is used.
        r.set ("SHAPER_SYNC", (float) (sync >= 0 ? sync : lastPositive));
        r.set ("SHAPER_RATE", 2.0f + 8.0f * random.nextFloat());
        r.set ("SHAPER_DEPTH", 0.7f + 0.3f * random.nextFloat());
        r.set ("SHAPER_RETRIG", random.nextBool() ? 1.0f : 0.0f);
        r.shaper.values = RandomShapes::randomShaperRhythm (random);
        r.shaper.set = true;
    }

    void buildLayeredPad (PatchRecipe& r, juce::Random& random)
    {
        static constexpr int mod1Coarse[] = { 2, 3, 4 };
        static constexpr int mod2Coarse[] = { 2, 4, 6, 8 };

        // Every draw in this builder is unconditional, so it always takes the same number of
        // values from random.
        r.set ("FM_ALGO", 5.0f);
        r.set ("CAR_COARSE", 1.0f);
        r.set ("MOD1_COARSE", (float) mod1Coarse[random.nextInt (3)]);
        r.set ("MOD2_COARSE", (float) mod2Coarse[random.nextInt (4)]);
        r.set ("MOD1_LEVEL", 0.35f + 0.45f * random.nextFloat());
        r.set ("MOD2_LEVEL", 0.35f + 0.45f * random.nextFloat());
        r.set ("ENV1_A", 0.005f + 0.075f * random.nextFloat());
        r.set ("ENV1_D", 0.3f + 0.7f * random.nextFloat());
        r.set ("ENV1_S", 0.5f + 0.4f * random.nextFloat());
        r.set ("ENV1_R", 0.3f + 1.2f * random.nextFloat());
        r.set ("ENV2_A", 0.8f + 1.7f * random.nextFloat());
        r.set ("ENV2_D", 0.5f + 1.5f * random.nextFloat());
        r.set ("ENV2_S", 0.6f + 0.4f * random.nextFloat());
        r.set ("ENV2_R", 0.8f + 2.2f * random.nextFloat());
        r.set ("CAR_SPREAD", 0.4f + 0.6f * random.nextFloat());
        r.set ("CAR_DRIFT", 1.0f);
    }

    void buildSlowFm (PatchRecipe& r, juce::Random& random)
    {
        r.set ("FM_ALGO", random.nextFloat() < 0.7f ? 0.0f : 1.0f);
        r.set ("MOD1_KB", 0.0f);
        r.set ("MOD1_FIXED_FREQ", RandomShapes::randomLogUniform (random, 100.0f, 600.0f));
        r.set ("MOD1_MULTI", 2.0f);   // the x0.01 multiplier: 1 to 6 Hz
        r.set ("MOD1_LEVEL", 0.25f + 0.35f * random.nextFloat());
    }
}

// An unknown kind, including none, yields an empty recipe of kind none and draws nothing from
// random.
PatchRecipe PatchRecipe::build (int kind, juce::Random& random)
{
    PatchRecipe r;
    r.kind = kind;

    switch (kind)
    {
        case filterWobble: buildFilterWobble (r, random); break;
        case metallicBell: buildMetallicBell (r, random); break;
        case driveGrowl:   buildDriveGrowl (r, random); break;
        case formant:      buildFormant (r, random); break;
        case rhythmGate:   buildRhythmGate (r, random); break;
        case layeredPad:   buildLayeredPad (r, random); break;
        case slowFm:       buildSlowFm (r, random); break;
        default:           r.kind = none; break;
    }

    return r;
}
