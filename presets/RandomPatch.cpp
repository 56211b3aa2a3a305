// The random patch: one complete sound written into the randomizer's batch.
//
// The order of the draws is part of the behaviour: every value is drawn before its lock is
// tested, so locking a section never changes what the unlocked sections get from the same
// seed. The only decision that looks at the mask is the low-cut rule of the filter, which
// can force LFO1's first slot onto the cutoff and so skip one draw.

#include "PatchRandomizer.h"
#include "../core/TessorixProcessor.h"

#include <cmath>

using namespace RandomShapes;

namespace
{
    // Wave index that marks a custom shape. For an operator it comes with a drawn harmonic
    // spectrum, and for an LFO with a point curve queued in pendingCurves; the fallback loops skip
    // it for that reason.
    constexpr int customWave = 5;
    // Destination value that the slot-1 rule writes to sweep the filter cutoff. It is also the
    // first entry of slotDestinations, so a plain random slot draw can land on the cutoff too.
    constexpr int cutoffDestination = 2;

    // Maps one uniform draw to a character, which is not in numeric order. The chances are 0 with
    // 35%, 1 with 25%, 3 with 25%, 2 with 10% and 4 with 5%. For example, u = 0.7 fails the first
    // two tests and returns 3.
    int characterFrom (float u) noexcept
    {
        if (u < 0.35f) return 0;
        if (u < 0.6f)  return 1;
        if (u < 0.85f) return 3;
        if (u < 0.95f) return 2;
        return 4;
    }

    // Takes a one-based LFO number: lfoId (2, "RATE") gives "LFO2_RATE".
    juce::String lfoId (int n, const juce::String& suffix)
    {
        return "LFO" + juce::String (n) + "_" + suffix;
    }

    // Copies any range with begin and end into a CurvePoints vector, so a shape from
    // makeWavePoints can be stored as a pending curve.
    template <typename Container>
    CurvePoints toPointVector (const Container& points)
    {
        return CurvePoints (points.begin(), points.end());
    }

    // The shaper pattern every patch gets unless a recipe brings its own.
    constexpr std::array<float, 32> defaultShaperSteps { 0.0f, 0.1f, 0.25f, 0.4f, 0.55f, 0.7f, 0.8f, 0.88f, 0.94f, 0.97f,
                                                         1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                                                         1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                                                         0.8f, 0.4f };
}

//==============================================================================
void PatchRandomizer::writePlain (const juce::String& id, float plainValue, juce::uint32 lockMask)
{
    // The value is drawn by the caller before this test runs. A locked parameter therefore still
    // uses up its draws and only the write is skipped.
    if (isParameterUnlocked (id, lockMask))
        setParameterPlain (id, plainValue);
}

// Switches go through setParameter with 1 or 0, not through the plain-value path.
void PatchRandomizer::writeSwitch (const juce::String& id, bool on, juce::uint32 lockMask)
{
    if (isParameterUnlocked (id, lockMask))
        setParameter (id, on ? 1.0f : 0.0f);
}

// Takes a zero-based LFO index. A locked LFO group leaves both the WAVE value and the queued curve
// untouched.
void PatchRandomizer::setPendingWave (int lfo, int wave, juce::uint32 lockMask)
{
    if (isGroupLocked (lfoGroup, lockMask))
        return;

    writePlain (lfoId (lfo + 1, "WAVE"), (float) wave, lockMask);
    pendingCurves[(size_t) lfo] = toPointVector (makeWavePoints (wave));
}

//==============================================================================
void PatchRandomizer::generateRandomPatch (juce::uint32 mask)
{
    // Every write here lands in the randomizer's batch, so batching must already be on; the check
    // only runs in debug builds.
    jassert (batching);

    generateOperators (mask);
    // The character drives the envelopes, carrier, effects, LFO rates, recipe table and volume. It
    // is kept in lastCharacter for later reading.
    const int c = generateEnvelopeCharacter();
    lastCharacter = c;

    // Modulator envelopes: ENV1 then ENV2, each drawing A, D, S, R
    for (auto* env : { "ENV1_", "ENV2_" })
    {
        const juce::String e (env);
        float a, d, s, r;

        // Each case draws exactly four values in A, D, S, R order, so the draw count does not
        // depend on the character. For example, character 2 with every draw at 0.5 gives A = 0.8,
        // D = 0.6, S = 0.75, R = 1.15.
        switch (c)
        {
            case 0:  a = 0.005f * random.nextFloat();        d = 0.02f + 0.23f * random.nextFloat();
                     s = 0.15f * random.nextFloat();         r = 0.01f + 0.14f * random.nextFloat(); break;
            case 1:  a = 0.01f * random.nextFloat();         d = 0.05f + 0.35f * random.nextFloat();
                     s = 0.3f * random.nextFloat();          r = 0.05f + 0.25f * random.nextFloat(); break;
            case 2:  a = 0.1f + 1.4f * random.nextFloat();   d = 0.2f + 0.8f * random.nextFloat();
                     s = 0.5f + 0.5f * random.nextFloat();   r = 0.3f + 1.7f * random.nextFloat(); break;
            case 3:  a = 0.02f * random.nextFloat();         d = 0.05f + 0.45f * random.nextFloat();
                     s = 0.3f + 0.6f * random.nextFloat();   r = 0.05f + 0.45f * random.nextFloat(); break;
            default: a = 0.3f + 1.7f * random.nextFloat();   d = 0.5f + 1.5f * random.nextFloat();
                     s = 0.2f + 0.6f * random.nextFloat();   r = 0.5f + 2.5f * random.nextFloat(); break;
        }

        writePlain (e + "A", a, mask);
        writePlain (e + "D", d, mask);
        writePlain (e + "S", s, mask);
        writePlain (e + "R", r, mask);
    }

    // Called after both modulator envelopes, because it draws the carrier's own wave and envelope
    // from the same character.
    generateCarrier (c, mask);

    // The weights sum to 100, so algorithm 0 comes 40% of the time, 5 comes 33%, 3 comes 17%, 1
    // comes 7%, and 2 and 4 come 1.5% each.
    writePlain ("FM_ALGO", (float) randomWeightedIndex (random, { 40, 7, 1.5f, 17, 1.5f, 33 }), mask);

    writeSwitch ("XOR_ON", random.nextFloat() < 0.065f, mask);
    // Sync and the time macro get fixed values and use no draws.
    writeSwitch ("SYNC", false, mask);
    writePlain ("MACRO_TIME", 0.5f, mask);

    {
        // Octave 0 comes 50% of the time, ±1 15% each, ±2 7.5% each and ±3 2% each. The last 1%
        // takes a second draw to pick −4 or +4. For example, u = 0.9 gives +2.
        const float u = random.nextFloat();
        int octave;

        if (u < 0.5f)        octave = 0;
        else if (u < 0.65f)  octave = -1;
        else if (u < 0.8f)   octave = 1;
        else if (u < 0.875f) octave = -2;
        else if (u < 0.95f)  octave = 2;
        else if (u < 0.97f)  octave = -3;
        else if (u < 0.99f)  octave = 3;
        else                 octave = random.nextBool() ? -4 : 4;

        writePlain ("OCTAVE", (float) octave, mask);
    }

    // Drawn whatever the character, so the sequence stays the same. Mono can only turn on for
    // characters 1 and 3.
    const bool monoDraw = random.nextFloat() < 0.35f;
    writeSwitch ("MONO", (c == 1 || c == 3) && monoDraw, mask);
    writeSwitch ("RETRIG", true, mask);
    writeSwitch ("SHAPER_ON", false, mask);
    writePlain ("TREMOR", 0.0f, mask);
    writePlain ("VEIN", 0.0f, mask);
    writePlain ("FLUX", 0.0f, mask);

    // The returned flag tells generateLfos to aim LFO1's first slot at the cutoff so a very low
    // cutoff gets opened.
    const bool lowCut = generateFilter (mask);
    generateEffects (c, mask);
    generateLfos (c, lowCut, mask);
    // Recipes run after the LFOs and effects, so their values overwrite what those steps wrote,
    // subject to the same locks.
    generateRecipes (c, mask);

    // Runs after generateRecipes, so a recipe's shaper pattern wins. The fallback uses no draws,
    // so it never shifts the sequence.
    if (! pendingShaper.set && ! isGroupLocked (shaperGroup, mask))
    {
        setShaperSteps (defaultShaperSteps);
        writePlain ("SHAPER_SYNC", 0.0f, mask);
        writePlain ("SHAPER_RATE", 4.0f, mask);
        writePlain ("SHAPER_DEPTH", 0.75f, mask);
        writeSwitch ("SHAPER_RETRIG", false, mask);
    }

    // A wave chosen by a recipe also gets its shape.
    if (! isGroupLocked (lfoGroup, mask))
    {
        for (int n = 1; n <= 3; ++n)
        {
            // Reads the stored value, so the shape follows whatever WAVE ends up holding after
            // recipes and locks. Custom waves are skipped because their curve was already queued
            // with them.
            const int wave = juce::roundToInt (getParameterPlain (lfoId (n, "WAVE")));

            if (wave != customWave)
                pendingCurves[(size_t) (n - 1)] = toPointVector (makeWavePoints (wave));
        }
    }

    // Must come last, because it reads back levels, drive, macros and effect mixes written above.
    generateVolume (c, mask);
}

//==============================================================================
void PatchRandomizer::generateOperators (juce::uint32 mask)
{
    // The weights sum to 100: sine-index 0 gets 48% and the custom wave 35%. The last index has
    // weight 0 and is never drawn.
    static constexpr float waveWeights[] = { 48, 6, 4, 4, 3, 35, 0 };

    // Indices 0–8 take the hand weights (sum 85). Indices 9–40 get 0.46875 each, 32 × 0.46875 =
    // 15, making 100. Indices 41–48 are never drawn.
    std::array<float, 49> coarseWeights {};
    const float lowCoarse[] = { 22, 35, 15, 2, 4, 1, 1, 1, 4 };

    for (size_t i = 0; i < coarseWeights.size(); ++i)
        coarseWeights[i] = i < 9 ? lowCoarse[i] : (i <= 40 ? 0.46875f : 0.0f);

    for (int op = 0; op < 2; ++op)
    {
        // op serves as the name prefix, the lock group and the harmonics slot all at once.
        const juce::String p (op == 0 ? "MOD1_" : "MOD2_");

        writeSwitch (p + "ON", true, mask);

        const int wave = randomWeightedIndex (random, waveWeights, (int) std::size (waveWeights));
        writePlain (p + "WAVE", (float) wave, mask);

        if (wave == customWave)
        {
            // The spectrum is drawn even under a lock to keep the sequence fixed.
            // partialsHeldByLock records that the operator's existing partials were kept.
            const auto spectrum = randomHarmonics (random, Role::modulator);

            if (! isGroupLocked (op, mask))
                setHarmonics (op, spectrum);
            else
                partialsHeldByLock[(size_t) op] = true;
        }

        writePlain (p + "COARSE", (float) randomWeightedIndex (random, coarseWeights.data(), (int) coarseWeights.size()), mask);
        writePlain (p + "FINE", randomFineOffset (random), mask);

        // Log-uniform from 50 to 4000. For example, u = 0.5 gives sqrt(50 × 4000) ≈ 447. It is
        // drawn even though KB is switched on.
        const float u = random.nextFloat();
        writePlain (p + "FIXED_FREQ", juce::jlimit (50.0f, 4000.0f, std::exp (std::log (50.0f) + u * (std::log (4000.0f) - std::log (50.0f)))), mask);
        // Gives 3, 4 or 5.
        writePlain (p + "MULTI", (float) (3 + random.nextInt (3)), mask);
        writeSwitch (p + "KB", true, mask);
    }

    // MOD1 is zero 30% of the time; otherwise it comes from Kumaraswamy (0.55, 1.4). That second
    // draw happens only on the non-zero branch.
    float l1 = random.nextFloat() < 0.3f ? 0.0f : randomKumaraswamy (random, 0.55f, 1.4f);
    float l2 = randomKumaraswamy (random, 0.75f, 0.75f);

    // When MOD1 comes out louder, a further draw swaps them 75% of the time, so MOD2 is usually
    // the louder modulator. The draw is skipped when l1 ≤ l2.
    if (l1 > l2 && random.nextFloat() < 0.75f)
        std::swap (l1, l2);

    writePlain ("MOD1_LEVEL", l1, mask);
    writePlain ("MOD2_LEVEL", l2, mask);
}

// Uses exactly one draw.
int PatchRandomizer::generateEnvelopeCharacter()
{
    return characterFrom (random.nextFloat());
}

void PatchRandomizer::generateCarrier (int c, juce::uint32 mask)
{
    // Same weights as the modulators: custom wave 35%, and the last index is never drawn.
    static constexpr float waveWeights[] = { 48, 6, 4, 4, 3, 35, 0 };

    const int wave = randomWeightedIndex (random, waveWeights, (int) std::size (waveWeights));
    writePlain ("CAR_WAVE", (float) wave, mask);

    if (wave == customWave)
    {
        const auto spectrum = randomHarmonics (random, Role::carrier);

        // The carrier's harmonics go to slot 2, which is the same slot applyRecipe uses for
        // CAR_WAVE.
        if (! isGroupLocked (carrierGroup, mask))
            setHarmonics (2, spectrum);
        else
            partialsHeldByLock[2] = true;
    }

    // Indices 0–4 sum to 92. Indices 5–16 get about 0.667 each, adding about 8, so the carrier
    // coarse never goes above 16.
    std::array<float, 49> coarseWeights {};
    const float lowCoarse[] = { 30, 34, 12, 8, 8 };

    for (size_t i = 0; i < coarseWeights.size(); ++i)
        coarseWeights[i] = i < 5 ? lowCoarse[i] : (i <= 16 ? 0.6666667f : 0.0f);

    writePlain ("CAR_COARSE", (float) randomWeightedIndex (random, coarseWeights.data(), (int) coarseWeights.size()), mask);
    writePlain ("CAR_FINE", randomFineOffset (random), mask);
    writeSwitch ("CAR_KB", true, mask);
    writePlain ("CAR_FIXED_FREQ", 440.0f, mask);
    writePlain ("CAR_MULTI", 4.0f, mask);
    // Drift turns on 17% of the time. Noise is non-zero 11% of the time and spread 43%; each extra
    // uniform draw happens only on its non-zero branch.
    writePlain ("CAR_DRIFT", random.nextFloat() < 0.17f ? 1.0f : 0.0f, mask);
    writePlain ("CAR_NOISE", random.nextFloat() < 0.89f ? 0.0f : randomUniform (random, 0.02f, 0.4f), mask);
    writePlain ("CAR_SPREAD", random.nextFloat() < 0.57f ? 0.0f : randomUniform (random, 0.3f, 1.0f), mask);

    float attack, decay;

    // Each case draws attack, then decay. Character 4 gets the slowest ranges, and 0 the shortest.
    switch (c)
    {
        case 0:  attack = 0.003f * random.nextFloat();       decay = 0.05f + 0.35f * random.nextFloat(); break;
        case 1:  attack = 0.005f * random.nextFloat();       decay = 0.08f + 0.42f * random.nextFloat(); break;
        case 2:  attack = 0.15f + 1.35f * random.nextFloat(); decay = 0.3f + 1.2f * random.nextFloat(); break;
        case 3:  attack = 0.01f * random.nextFloat();        decay = 0.1f + 0.5f * random.nextFloat(); break;
        default: attack = 0.5f + 2.5f * random.nextFloat();  decay = 1.0f + 2.0f * random.nextFloat(); break;
    }

    writePlain ("ENV3_A", attack, mask);
    writePlain ("ENV3_D", decay, mask);

    float sustain;

    // Characters 0 and 2 fix the sustain without a draw. The others draw: 60% full, 24% zero and
    // 16% uniform in 0.1–0.9. For example, u = 0.7 gives 0.
    if (c == 0)
    {
        sustain = 0.0f;
    }
    else if (c == 2)
    {
        sustain = 1.0f;
    }
    else
    {
        const float u = random.nextFloat();
        sustain = u < 0.6f ? 1.0f : (u < 0.84f ? 0.0f : randomUniform (random, 0.1f, 0.9f));
    }

    writePlain ("ENV3_S", sustain, mask);

    float release;

    // Characters 2 and 4 use a uniform range. The others scale one Kumaraswamy draw by 8 and clamp
    // it per character. For example, k = 0.4 gives 0.1 for character 0, 0.3 for 1 and 0.4 for 3.
    if (c == 2)
    {
        release = randomUniform (random, 0.5f, 3.0f);
    }
    else if (c == 4)
    {
        release = randomUniform (random, 1.0f, 5.0f);
    }
    else
    {
        const float k = 8.0f * randomKumaraswamy (random, 0.4f, 3.7f);
        release = c == 0 ? juce::jlimit (0.01f, 0.1f, k)
                         : (c == 1 ? juce::jlimit (0.05f, 0.3f, k) : juce::jlimit (0.1f, 0.6f, k));
    }

    writePlain ("ENV3_R", release, mask);
}

bool PatchRandomizer::generateFilter (juce::uint32 mask)
{
    // The filter is on 60% of the time. generateLfos may switch it on later when slot 1 targets
    // the cutoff.
    writeSwitch ("FILT_ON", random.nextFloat() < 0.6f, mask);

    // Type 3 has weight 0 and never comes up; type 0 comes 78% of the time.
    const int type = randomWeightedIndex (random, { 78, 5, 17, 0 });
    writePlain ("FILT_TYPE", (float) type, mask);

    auto setting = randomFilterSetting (random);
    // Drawn every time, even when unused, so the only mask-dependent step picks between values
    // that are already drawn.
    const float alternative = randomLogUniform (random, 300.0f, 8000.0f);
    bool lowCut = false;

    if (type == 1)
    {
        // Type 1 takes one extra draw for its own 40–1500 range and never sets lowCut.
        setting.cutoff = randomLogUniform (random, 40.0f, 1500.0f);
    }
    else if (setting.cutoff < 150.0f)
    {
        // A low cutoff needs an LFO to open it; keep it only when one can or already does.
        if (! isGroupLocked (lfoGroup, mask) || hasCutoffModulation())
            lowCut = true;
        else
            setting.cutoff = alternative;
    }

    writePlain ("FILT_CUTOFF", setting.cutoff, mask);
    writePlain ("FILT_RES", setting.resonance, mask);
    return lowCut;
}

void PatchRandomizer::generateEffects (int c, juce::uint32 mask)
{
    // Each parameter below takes one draw in statement order. The only extra draws are the
    // Kumaraswamy and uniform draws on the non-zero branches of DRIVE, HELIX and PORTA.
    auto u = [this] { return random.nextFloat(); };

    writeSwitch ("DLY_ON", u() < 0.89f, mask);
    writePlain ("DLY_SYNC", 0.0f, mask);
    writePlain ("DLY_TIME", 0.05f + 0.45f * u(), mask);
    writePlain ("DLY_FEED", 0.1f + 0.5f * u(), mask);
    writePlain ("DLY_MIX", 0.1f + 0.3f * u(), mask);
    writePlain ("DLY_DAMP", 0.1f + 0.5f * u(), mask);
    writePlain ("DLY_SPREAD", 0.6f * u(), mask);
    writeSwitch ("DLY_PING", u() < 0.3f, mask);

    // Character 0 turns reverb on 85% of the time with a mix of 0.1–0.3. Character 1 gives 70% and
    // 0.08–0.28. The rest give 30% and 0.1–0.4.
    const float p  = c == 0 ? 0.85f : (c == 1 ? 0.7f : 0.3f);
    const float lo = c == 0 ? 0.1f : (c == 1 ? 0.08f : 0.1f);
    const float hi = c == 0 ? 0.3f : (c == 1 ? 0.28f : 0.4f);

    writeSwitch ("REV_ON", u() < p, mask);
    writePlain ("REV_SIZE", 0.2f + 0.7f * u(), mask);
    writePlain ("REV_MIX", lo + (hi - lo) * u(), mask);
    writePlain ("REV_DAMP", 0.2f + 0.5f * u(), mask);
    writePlain ("REV_WIDTH", 0.7f + 0.3f * u(), mask);
    writePlain ("REV_PDLY", 40.0f * u(), mask);

    writeSwitch ("LIQ_ON", u() < 0.2f, mask);
    writePlain ("LIQ_RATE", 0.1f + 1.4f * u(), mask);
    writePlain ("LIQ_DEPTH", 0.2f + 0.5f * u(), mask);
    writePlain ("LIQ_TONE", 0.3f + 0.4f * u(), mask);
    writePlain ("LIQ_FEED", 0.4f * u(), mask);
    writePlain ("LIQ_MIX", 0.2f + 0.3f * u(), mask);

    writeSwitch ("RUB_ON", u() < 0.15f, mask);
    writePlain ("RUB_TONE", 0.3f + 0.4f * u(), mask);
    writePlain ("RUB_STRETCH", 0.1f + 0.6f * u(), mask);
    writePlain ("RUB_WARP", 0.5f * u(), mask);
    writePlain ("RUB_FEED", 0.4f * u(), mask);
    writePlain ("RUB_MIX", 0.2f + 0.3f * u(), mask);

    // Both branches draw five values, so the draw count is the same for short and long characters.
    // Short ones get a large upward pitch sweep; long ones get ±12.
    const bool shortSound = c == 0 || c == 1;
    writeSwitch ("PENV_ON", u() < (shortSound ? 0.45f : 0.15f), mask);

    if (shortSound)
    {
        writePlain ("PENV_AMT", 6.0f + 42.0f * u(), mask);
        writePlain ("PENV_A", 0.005f * u(), mask);
        writePlain ("PENV_D", 0.01f + 0.14f * u(), mask);
        writePlain ("PENV_S", 0.1f * u(), mask);
        writePlain ("PENV_R", 0.01f + 0.09f * u(), mask);
    }
    else
    {
        writePlain ("PENV_AMT", -12.0f + 24.0f * u(), mask);
        writePlain ("PENV_A", 0.3f * u(), mask);
        writePlain ("PENV_D", 0.05f + 0.45f * u(), mask);
        writePlain ("PENV_S", 0.5f * u(), mask);
        writePlain ("PENV_R", 0.05f + 0.45f * u(), mask);
    }

    // Global and macros
    writePlain ("DRIVE", u() < 0.24f ? 1.0f : 1.0f + 9.0f * randomKumaraswamy (random, 1.0f, 3.5f), mask);
    // Kumaraswamy (1, 4) stays between 0 and 1 and leans toward low dispersion.
    writePlain ("DISP_AMT", randomKumaraswamy (random, 1.0f, 4.0f), mask);
    writePlain ("VORTEX", randomMacroValue (random), mask);
    writePlain ("PLASMA", randomMacroValue (random), mask);
    // HELIX is zero half the time; otherwise it goes up to 0.65. PORTA is zero 70% of the time.
    writePlain ("HELIX", u() < 0.5f ? 0.0f : 0.65f * randomKumaraswamy (random, 1.0f, 2.0f), mask);
    writePlain ("PORTA", u() < 0.7f ? 0.0f : randomUniform (random, 0.02f, 0.23f), mask);
}

void PatchRandomizer::generateLfos (int c, bool lowCut, juce::uint32 mask)
{
    // These lists hold the SYNC values allowed per character; 0 means free-running.
    static const std::vector<int> fastSync { 6, 7, 8, 9, 10, 11, 12 };
    static const std::vector<int> slowSync { 1, 2, 3, 4, 5 };
    static const std::vector<int> midSync  { 5, 6, 7, 8, 11 };
    // There are fifteen possible slot-1 destinations, and the first entry equals
    // cutoffDestination.
    static constexpr int slotDestinations[] = { 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13, 14, 61, 62, 63 };

    float lo, hi;
    const std::vector<int>* syncChoices;

    // Sets the rate range per character. For example, character 2 with a draw of 0.5 gives 0.1 +
    // 2.4 × 0.5 = 1.3.
    switch (c)
    {
        case 0:  lo = 2.0f;  hi = 14.0f; syncChoices = &fastSync; break;
        case 1:  lo = 1.5f;  hi = 10.0f; syncChoices = &fastSync; break;
        case 2:  lo = 0.1f;  hi = 2.5f;  syncChoices = &slowSync; break;
        case 3:  lo = 0.8f;  hi = 7.0f;  syncChoices = &midSync;  break;
        default: lo = 0.05f; hi = 1.2f;  syncChoices = &slowSync; break;
    }

    const bool lfosLocked = isGroupLocked (lfoGroup, mask);

    for (int n = 1; n <= 3; ++n)
    {
        writePlain (lfoId (n, "RATE"), lo + (hi - lo) * random.nextFloat(), mask);

        // Half the time the LFO runs free; otherwise it picks uniformly from the character's list.
        if (random.nextBool())
            writePlain (lfoId (n, "SYNC"), 0.0f, mask);
        else
            writePlain (lfoId (n, "SYNC"), (float) (*syncChoices)[(size_t) random.nextInt ((int) syncChoices->size())], mask);

        writeSwitch (lfoId (n, "RETRIG"), random.nextFloat() < 0.25f, mask);

        // A custom curve comes 22% of the time. The curve is drawn even when the LFOs are locked,
        // so later draws do not shift.
        if (random.nextFloat() < 0.22f)
        {
            auto curve = randomLfoCurve (random);

            if (! lfosLocked)
            {
                writePlain (lfoId (n, "WAVE"), (float) customWave, mask);
                pendingCurves[(size_t) (n - 1)] = std::move (curve);
            }
        }
        else
        {
            // nextInt (5) gives 0–4, so this path never picks the custom wave.
            setPendingWave (n - 1, random.nextInt (5), mask);
        }

        // Slot 1
        const float p = n == 1 ? 0.65f : 0.3f;
        const bool forced = n == 1 && lowCut;
        const auto dest1 = lfoId (n, "DEST1");
        const auto amt1 = lfoId (n, "AMT1");

        // The probability draw on the left always runs, even when the slot is forced.
        if (random.nextFloat() < p || forced)
        {
            int destination;
            bool cutoffByRule = false;

            // When forced, the short-circuit skips the 70% draw; this is the one mask-dependent
            // skip. An unforced LFO1 still targets the cutoff 70% of the time.
            if (forced || (n == 1 && random.nextFloat() < 0.7f))
            {
                destination = cutoffDestination;
                cutoffByRule = true;
            }
            else
            {
                destination = slotDestinations[random.nextInt ((int) std::size (slotDestinations))];
            }

            // Overrides the 60% filter draw so the cutoff sweep is audible. This happens only when
            // the LFO group is free.
            if (cutoffByRule && ! lfosLocked)
                writeSwitch ("FILT_ON", true, mask);

            writePlain (dest1, (float) destination, mask);
            // A low cutoff gets a positive depth of 0.5–1 to open it. Every other slot gets −0.5
            // to 0.5.
            writePlain (amt1, (cutoffByRule && lowCut) ? 0.5f + 0.5f * random.nextFloat()
                                                       : random.nextFloat() - 0.5f, mask);
        }
        else
        {
            writePlain (dest1, 0.0f, mask);
            writePlain (amt1, 0.0f, mask);
        }

        // Slots 2–8 are always cleared and use no draws.
        for (int k = 2; k <= 8; ++k)
        {
            writePlain (lfoId (n, "DEST" + juce::String (k)), 0.0f, mask);
            writePlain (lfoId (n, "AMT" + juce::String (k)), 0.0f, mask);
        }
    }
}

void PatchRandomizer::generateRecipes (int c, juce::uint32 mask)
{
    using R = PatchRecipe;

    struct Entry { int kind; float weight; };
    // The tables are indexed by character. Their weights sum to 20, 32, 44, 38 and 40 out of 100,
    // so no recipe comes 80%, 68%, 56%, 62% and 60% of the time.
    static const std::vector<Entry> tables[5] = {
        { { R::metallicBell, 12 }, { R::formant, 8 } },
        { { R::filterWobble, 12 }, { R::driveGrowl, 12 }, { R::metallicBell, 8 } },
        { { R::layeredPad, 22 }, { R::formant, 12 }, { R::slowFm, 10 } },
        { { R::filterWobble, 8 }, { R::driveGrowl, 12 }, { R::formant, 10 }, { R::slowFm, 8 } },
        { { R::layeredPad, 18 }, { R::slowFm, 14 }, { R::filterWobble, 8 } }
    };

    // For example, character 2 with v = 30 goes 30 − 22 = 8, then 8 − 12 = −4, which gives
    // formant.
    float v = 100.0f * random.nextFloat();
    int kind = R::none;

    for (auto& entry : tables[juce::jlimit (0, 4, c)])
    {
        v -= entry.weight;

        if (v < 0.0f)
        {
            kind = entry.kind;
            break;
        }
    }

    lastRecipe = kind;

    if (kind != R::none)
    {
        // The recipe draws its values whatever the mask, so the sequence stays fixed.
        auto recipe = PatchRecipe::build (kind, random);

        // With the LFOs locked and nothing sweeping the cutoff, a wobble's low resonant
        // filter would stay shut.
        if (kind == R::filterWobble && isGroupLocked (lfoGroup, mask) && ! hasCutoffModulation())
        {
            // Leaves the filter from generateFilter in place.
            recipe.remove ("FILT_CUTOFF");
            recipe.remove ("FILT_RES");
            recipe.remove ("FILT_TYPE");
        }

        applyRecipe (recipe, mask);
    }

    // The gate is an independent 17% extra. It is applied after the main recipe, so it wins where
    // they overlap.
    if (random.nextFloat() < 0.17f)
        applyRecipe (PatchRecipe::build (R::rhythmGate, random), mask);
}

void PatchRandomizer::applyRecipe (const PatchRecipe& recipe, juce::uint32 mask)
{
    // Each value still passes its own lock test.
    for (auto& [id, value] : recipe.values)
        writePlain (id, value, mask);

    if (! isGroupLocked (lfoGroup, mask))
    {
        for (int i = 0; i < 3; ++i)
        {
            // A recipe curve takes precedence over a recipe wave; a negative wave means the recipe
            // sets none for that LFO.
            if (! recipe.curves[(size_t) i].empty())
            {
                writePlain (lfoId (i + 1, "WAVE"), (float) customWave, mask);
                pendingCurves[(size_t) i] = recipe.curves[(size_t) i];
            }
            else if (recipe.waves[(size_t) i] >= 0)
            {
                setPendingWave (i, recipe.waves[(size_t) i], mask);
            }
        }
    }

    static const char* const waveIds[] = { "MOD1_WAVE", "MOD2_WAVE", "CAR_WAVE" };

    // op indexes waveIds, the lock group and the harmonics slot at once; 2 is the carrier.
    for (int op = 0; op < 3; ++op)
    {
        if (! recipe.partials[(size_t) op].set)
            continue;

        writePlain (waveIds[op], (float) customWave, mask);

        if (! isGroupLocked (op, mask))
            setHarmonics (op, recipe.partials[(size_t) op].values);
        else
            partialsHeldByLock[(size_t) op] = true;
    }

    if (recipe.shaper.set && ! isGroupLocked (shaperGroup, mask))
        setShaperSteps (recipe.shaper.values);
}

void PatchRandomizer::generateVolume (int c, juce::uint32 mask)
{
    // Reads stored values, so locked parameters count with the values they keep.
    auto get = [this] (const char* id) { return getParameterPlain (id); };

    // std::max keeps the log2 term at zero or above. For example, levels of 0.5 and 0.5 with drive
    // 1 give a load of 1.35.
    float load = 1.0f + 0.35f * (get ("MOD1_LEVEL") + get ("MOD2_LEVEL"))
                      + 0.2f * std::log2 (std::max (get ("DRIVE"), 1.0f));

    if (get ("XOR_ON") > 0.5f)
        load += 0.25f;

    load += 0.35f * get ("DISP_AMT");
    load += 0.15f * (std::abs (get ("PLASMA") - 0.5f) + std::abs (get ("VORTEX") - 0.5f) + get ("HELIX"));

    if (get ("DLY_ON") > 0.5f)
        load += 0.2f * get ("DLY_MIX");

    if (get ("REV_ON") > 0.5f)
        load += 0.3f * get ("REV_MIX");

    const float base = c == 0 ? 0.8f : (c == 1 ? 0.75f : 0.65f);
    // For example, a load of 1.42 with character 2 gives 0.65 / 1.42 ≈ 0.46 with the filter on, or
    // 0.65 / 1.57 ≈ 0.41 with it off.
    const float volume = get ("FILT_ON") < 0.5f ? base / (load + 0.15f) : base / load;

    // Whatever the load, the result stays within 0.15–0.85.
    writePlain ("VOLUME", juce::jlimit (0.15f, 0.85f, volume), mask);
}
