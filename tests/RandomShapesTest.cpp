/*
 * Checks the random shape generators: curve tidying, Euclidean patterns, pattern curves, spectra,
 * shaper rhythms and single random values. The sweep tests feed numSeeds sources from seeded()
 * through each generator and check every result with the shared helpers expectFinishedCurve and
 * expectValidSpectrum. Each sweep returns at its first failing seed, so one broken case does not
 * flood the output. The deterministic tests run two juce::Random objects from one seed side by
 * side, so any difference in how many values a function draws shows up as diverging later numbers.
 */
#include "TestSupport.h"
#include "presets/RandomShapes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

using namespace RandomShapes;

namespace
{
// Seeds 1 to numSeeds are swept by each randomised test; its loop stops after the first seed that
// fails.
constexpr int numSeeds = 2000;

/** A source for test run i. Small seeds give juce::Random a tiny first number, so spread them. */
juce::Random seeded (int i)
{
    // The multiply is done in unsigned 64-bit so its wraparound is defined. Shifting right by 8
    // leaves a value below 2^56, so the cast to int64 always gives a non-negative seed.
    return juce::Random ((juce::int64) ((juce::uint64) i * 0x9E3779B97F4A7C15ull >> 8));
}

// True when x is within 1e-3 of a whole number of thousandths. For example 0.401 gives 401.0 and
// passes, while 0.4003 gives 400.3, which is 0.3 off, and fails.
bool onGrid (float x)
{
    return std::abs (x * 1000.0f - std::round (x * 1000.0f)) < 1.0e-3f;
}

/** Everything a generated curve promises. */
void expectFinishedCurve (const CurvePoints& points, const std::string& context)
{
    SCOPED_TRACE (context);
    // If the closed-loop check fails fatally, this returns from the helper, so the per-point
    // checks never index into a broken list.
    ASSERT_NO_FATAL_FAILURE (testsupport::expectClosedLoop (points));

    for (size_t i = 0; i < points.size(); ++i)
    {
        const auto& p = points[i];
        EXPECT_TRUE (onGrid (p.x)) << "x " << p.x;
        EXPECT_TRUE (p.y >= 0.0f && p.y <= 1.0f) << "y " << p.y;
        // Curvature must lie in [-0.88, 0.88]; the crowded case below shows values beyond this
        // being clamped to the limit exactly.
        EXPECT_TRUE (p.curve >= -0.88f && p.curve <= 0.88f) << "curve " << p.curve;
        EXPECT_TRUE (p.type == 0 || p.type == 1);

        if (i > 0)
        {
            // Neighbouring points must be at least 0.001 apart in x, less 1e-5 of slack for float
            // rounding.
            EXPECT_GE (p.x - points[i - 1].x, 0.001f - 1.0e-5f) << "point " << i;
        }
    }
}

void expectValidSpectrum (const Spectrum& s, Role role)
{
    // The fundamental keeps a floor of 0.1; finishSpectrum raises a NaN fundamental to exactly
    // this value.
    EXPECT_GE (s[0], 0.1f);

    for (auto a : s)
        EXPECT_TRUE (std::isfinite (a) && a >= 0.0f && a <= 1.0f) << a;

    if (role == Role::modulator)
    {
        // Partial n is stored at index n - 1, so this counts the non-zero overtones from partial 2
        // upward.
        const auto overtones = std::count_if (s.begin() + 1, s.end(), [] (float a) { return a != 0.0f; });
        EXPECT_LE (overtones, 8);

        // Modulator partials 17 to 32 have a falling ceiling: partial 17 may be at most e^-0.35 ≈
        // 0.705 and partial 32 at most e^-5.6 ≈ 0.0037, plus 1e-6 of slack.
        for (int n = 17; n <= 32; ++n)
            EXPECT_LE (s[(size_t) (n - 1)], std::exp (-0.35f * (float) (n - 16)) + 1.0e-6f) << "partial " << n;
    }
}
} // namespace

TEST (RandomShapes, FinishRandomCurveTidiesAnyList)
{
    // Both points share x = 0.5; the result must still run from x = 0 to x = 1 and end at the
    // first point's y.
    CurvePoints same { makePoint (0.5f, 0.2f, 0.0f, 0), makePoint (0.5f, 0.9f, 0.0f, 0) };
    finishRandomCurve (same);
    ASSERT_EQ (same.size(), 2u);
    EXPECT_EQ (same[0].x, 0.0f);
    EXPECT_EQ (same[1].x, 1.0f);
    EXPECT_EQ (same[1].y, same[0].y);

    // This list breaks every rule at once: curvature of 2 and -3, y of 1.4, and points 0.0003 and
    // 0.0004 from their neighbours.
    CurvePoints crowded { makePoint (0.0f, 0.1f, 2.0f, 0), makePoint (0.4f, 0.5f, -3.0f, 1),
                          makePoint (0.4003f, 0.6f, 0.0f, 0), makePoint (0.9996f, 1.4f, 0.5f, 0),
                          makePoint (1.0f, 0.0f, 0.7f, 0) };
    finishRandomCurve (crowded);
    expectFinishedCurve (crowded, "crowded");
    EXPECT_FLOAT_EQ (crowded[2].x, 0.401f);        // pushed to exactly 0.001 after its neighbour
    EXPECT_FLOAT_EQ (crowded[3].x, 0.999f);        // the backward pass keeps room before x = 1
    // Out-of-range curvature is clamped to exactly ±0.88, not scaled.
    EXPECT_EQ (crowded[0].curve, 0.88f);
    EXPECT_EQ (crowded[1].curve, -0.88f);

    // A lone point still yields a two-point curve, and its start y is 0.5, not the 0.9 it was
    // given.
    CurvePoints single { makePoint (0.3f, 0.9f, 0.0f, 0) };
    finishRandomCurve (single);
    ASSERT_EQ (single.size(), 2u);
    EXPECT_EQ (single[0].y, 0.5f);
}

TEST (RandomShapes, EuclideanPatternsSpreadTheirHits)
{
    // Turns a pattern into the indices of its hit steps, so patterns can be compared as lists.
    const auto onSteps = [] (int k, int n)
    {
        std::vector<int> steps;
        auto pattern = euclideanPattern (k, n);

        for (int i = 0; i < (int) pattern.size(); ++i)
            if (pattern[(size_t) i])
                steps.push_back (i);

        return steps;
    };

    EXPECT_TRUE (onSteps (0, 8).empty());
    EXPECT_EQ (onSteps (8, 8), (std::vector<int> { 0, 1, 2, 3, 4, 5, 6, 7 }));
    // 3 of 8 puts its hits on steps 2, 5 and 7, so the last step is a hit. The gaps are 3, 2 and
    // 3, counting the wrap from 7 back round to 2 + 8.
    EXPECT_EQ (onSteps (3, 8), (std::vector<int> { 2, 5, 7 }));
    EXPECT_EQ (onSteps (12, 8).size(), 8u);        // k is limited to n
    // A negative count gives no hits, just as k = 0 does.
    EXPECT_TRUE (onSteps (-2, 8).empty());

    // Every k of n: exactly k hits, gaps differing by at most one step.
    for (int n : { 8, 16 })
    {
        for (int k = 1; k <= n; ++k)
        {
            const auto steps = onSteps (k, n);
            ASSERT_EQ ((int) steps.size(), k);
            int shortest = n, longest = 0;

            for (size_t i = 0; i < steps.size(); ++i)
            {
                // The last gap wraps round the loop: from the last hit to the first hit plus n.
                const int gap = (i + 1 < steps.size() ? steps[i + 1] : steps[0] + n) - steps[i];
                shortest = std::min (shortest, gap);
                longest = std::max (longest, gap);
            }

            // Even spreading means the gaps differ by at most one step; for example 3 of 8 gives
            // gaps of 2 and 3.
            EXPECT_LE (longest - shortest, 1) << k << " of " << n;
        }
    }
}

TEST (RandomShapes, PatternCurvePulsesOnTheOnSteps)
{
    const auto pattern = euclideanPattern (3, 8);
    const auto points = curveFromPattern (pattern, 0.5f);
    expectFinishedCurve (points, "pattern");

    LfoCurve curve;
    curve.setPoints (points);

    for (int step = 0; step < 8; ++step)
    {
        const float expected = pattern[(size_t) step] ? 1.0f : 0.0f;
        // Each step is sampled at a quarter and three quarters of its width. For step 2, (2 +
        // 0.25) / 8 = 0.28125 must give 1 because step 2 is a hit, and 2.75 / 8 must give 0. The
        // exact equality means the curve is flat at both points.
        EXPECT_EQ (curve.evaluate (((float) step + 0.25f) / 8.0f), expected) << "step " << step;
        EXPECT_EQ (curve.evaluate (((float) step + 0.75f) / 8.0f), 0.0f) << "step " << step;
    }
}

TEST (RandomShapes, RandomCurvesKeepTheirInvariantsOverManySeeds)
{
    for (int seed = 1; seed <= numSeeds; ++seed)
    {
        auto random = seeded (seed);
        expectFinishedCurve (randomLfoCurve (random), "curve seed " + std::to_string (seed));
        expectFinishedCurve (wobbledSineCurve (random), "wobble seed " + std::to_string (seed));

        // Stop at the first failing seed rather than report the same fault thousands of times.
        if (HasFailure())
            return;
    }
}

TEST (RandomShapes, SameSeedGivesTheSameShapes)
{
    // Both sources start from seed 42 and make the same interleaved calls, so equal results show
    // that each generator depends only on its source's state.
    juce::Random a (42), b (42);

    for (int i = 0; i < 50; ++i)
    {
        EXPECT_EQ (randomLfoCurve (a), randomLfoCurve (b));
        EXPECT_EQ (randomHarmonics (a, Role::carrier), randomHarmonics (b, Role::carrier));
        EXPECT_EQ (randomShaperRhythm (a), randomShaperRhythm (b));
    }
}

TEST (RandomShapes, SpectraKeepTheirLimitsOverManySeeds)
{
    // Counts how often each spectrum type index 0 to 6 is reported, one tally per role.
    std::array<int, 7> modTypes {}, carTypes {};
    int richCarriers = 0;

    for (int seed = 1; seed <= numSeeds; ++seed)
    {
        auto random = seeded (seed);
        int type = -1;

        // This overload also reports which spectrum type it chose through its third argument.
        const auto mod = randomHarmonics (random, Role::modulator, type);
        ASSERT_TRUE (type >= 0 && type <= 6);
        ++modTypes[(size_t) type];
        expectValidSpectrum (mod, Role::modulator);

        const auto car = randomHarmonics (random, Role::carrier, type);
        ASSERT_TRUE (type >= 0 && type <= 6);
        ++carTypes[(size_t) type];
        expectValidSpectrum (car, Role::carrier);
        // A carrier counts as rich when more than nine of its partials are non-zero, which no
        // modulator can reach with its eight-overtone cap.
        richCarriers += std::count_if (car.begin(), car.end(), [] (float a) { return a != 0.0f; }) > 9 ? 1 : 0;

        // Formant spectra are checked for every peak count from 0 to 4 in both roles.
        for (int peaks = 0; peaks <= 4; ++peaks)
        {
            expectValidSpectrum (formantSpectrum (random, Role::modulator, peaks), Role::modulator);
            expectValidSpectrum (formantSpectrum (random, Role::carrier, peaks), Role::carrier);
        }

        if (HasFailure())
            return;
    }

    // Every spectrum type turns up, and carriers may keep more than nine partials.
    for (int t = 0; t < 7; ++t)
    {
        EXPECT_GT (modTypes[(size_t) t], 0) << "modulator type " << t;
        EXPECT_GT (carTypes[(size_t) t], 0) << "carrier type " << t;
    }

    EXPECT_GT (richCarriers, 0);
}

TEST (RandomShapes, FinishSpectrumRepairsAndThinsOut)
{
    // Every partial starts at 0.5; then one is NaN, one too large, one negative and one infinite.
    Spectrum s {};
    s.fill (0.5f);
    s[0] = std::numeric_limits<float>::quiet_NaN();
    s[3] = 7.0f;
    s[4] = -1.0f;
    s[5] = std::numeric_limits<float>::infinity();

    auto carrier = s;
    finishSpectrum (carrier, Role::carrier);
    // The NaN fundamental rises to the 0.1 floor, 7 clamps to 1, and both -1 and infinity become
    // 0. The untouched 0.5 at partial 32 shows that carriers get no high-partial taper.
    EXPECT_EQ (carrier[0], 0.1f);
    EXPECT_EQ (carrier[3], 1.0f);
    EXPECT_EQ (carrier[4], 0.0f);
    EXPECT_EQ (carrier[5], 0.0f);
    EXPECT_EQ (carrier[31], 0.5f);

    // Eight overtones survive: the largest, and among equals the highest-numbered ones.
    auto mod = s;
    // After clamping, partial 4 is 1.0 and partial 11 is 0.9, so these two rank first. Six
    // overtones still at 0.5 fill the remaining places.
    mod[10] = 0.9f;
    finishSpectrum (mod, Role::modulator);
    expectValidSpectrum (mod, Role::modulator);
    EXPECT_EQ (mod[3], 1.0f);
    EXPECT_EQ (mod[10], 0.9f);
    // Partial 2 keeps its 0.5 but loses the tie to higher-numbered partials, so it is zeroed.
    EXPECT_EQ (mod[1], 0.0f);
    // Partial 32 survives thinning at 0.5 and is then scaled by e^(-0.35 × 16). Had the taper come
    // before the ranking, it would have been far below the 0.5 partials and dropped, so the
    // ranking uses untapered values.
    EXPECT_FLOAT_EQ (mod[31], 0.5f * std::exp (-0.35f * 16.0f));
}

TEST (RandomShapes, ShaperRhythmsAreGroupedEuclideanGates)
{
    for (int seed = 1; seed <= numSeeds; ++seed)
    {
        auto random = seeded (seed);
        const auto values = randomShaperRhythm (random);

        // Find the step length: a 16-step rhythm never has a group of 4 that starts 1,1,1.
        const int ones = (int) std::count (values.begin(), values.end(), 1.0f);
        ASSERT_GT (ones, 0) << seed;
        // Every value is exactly 0 or 1, and all 32 are one or the other.
        ASSERT_EQ (ones + (int) std::count (values.begin(), values.end(), 0.0f), 32);

        bool fitsCells = false;

        // Tries a cell width of 4 (8 steps) before 2 (16 steps); the comment above explains why
        // this order tells them apart.
        for (int cells : { 4, 2 })
        {
            const int n = 32 / cells;
            std::vector<bool> pattern ((size_t) n);
            int onCount = -1;
            bool consistent = true;

            for (int step = 0; step < n && consistent; ++step)
            {
                int run = 0;

                // Counts the leading ones in the cell; the rest of the cell must be zeros, and
                // every hit cell must have the same run of ones.
                while (run < cells && values[(size_t) (step * cells + run)] == 1.0f)
                    ++run;

                for (int c = run; c < cells; ++c)
                    consistent &= values[(size_t) (step * cells + c)] == 0.0f;

                pattern[(size_t) step] = run > 0;

                if (run > 0)
                {
                    consistent &= onCount < 0 || onCount == run;
                    onCount = run;
                }
            }

            if (! consistent)
                continue;

            // The hits are a rotation of the Euclidean pattern with as many hits.
            const int k = (int) std::count (pattern.begin(), pattern.end(), true);
            auto euclid = euclideanPattern (k, n);

            // The pattern matches if any of the n rotations of the Euclidean pattern equals it.
            for (int r = 0; r < n && ! fitsCells; ++r)
            {
                fitsCells = euclid == pattern;
                // Rotate left by one step for the next try.
                std::rotate (euclid.begin(), euclid.begin() + 1, euclid.end());
            }

            if (fitsCells)
                break;
        }

        EXPECT_TRUE (fitsCells) << "seed " << seed;

        if (HasFailure())
            return;
    }
}

TEST (RandomShapes, RandomValueFunctions)
{
    // randomUniform with an empty range draws nothing.
    {
        juce::Random a (7), b (7);
        // The draw after this call matches b's first draw, which shows that an empty range returns
        // its bound without touching the source.
        EXPECT_EQ (randomUniform (a, 0.5f, 0.5f), 0.5f);
        EXPECT_EQ (a.nextInt(), b.nextInt());
    }

    // All weights zero: 0, after exactly one draw; so for a missing table.
    {
        juce::Random a (7), b (7);
        const float zeros[] = { 0, 0, 0 };
        EXPECT_EQ (randomWeightedIndex (a, zeros, 3), 0);
        EXPECT_EQ (randomWeightedIndex (a, nullptr, 3), 0);
        // b makes one draw for each of a's two calls; if either call drew more or fewer, the
        // following integers would differ.
        b.nextFloat();
        b.nextFloat();
        EXPECT_EQ (a.nextInt(), b.nextInt());
    }

    // Non-finite and negative weights are never chosen.
    {
        juce::Random random (3);
        // Only index 2 has a usable weight, so every one of the 200 draws must land on it.
        const float weights[] = { std::numeric_limits<float>::quiet_NaN(), -4.0f, 1.0f, std::numeric_limits<float>::infinity() };

        for (int i = 0; i < 200; ++i)
            EXPECT_EQ (randomWeightedIndex (random, weights, 4), 2);
    }

    juce::Random random (11);

    for (int i = 0; i < 5000; ++i)
    {
        // A lower bound of 0 is raised, so results stay at or above 1e-6.
        const auto logValue = randomLogUniform (random, 0.0f, 10.0f);
        EXPECT_TRUE (logValue >= 1.0e-6f && logValue <= 10.0f) << logValue;

        const auto k = randomKumaraswamy (random, 0.0f, 0.4f);
        EXPECT_TRUE (k >= 0.0f && k <= 1.0f) << k;

        const auto macro = randomMacroValue (random);
        EXPECT_TRUE (macro >= 0.35f && macro <= 0.65f) << macro;

        // The absolute offset is 0, a value between 8 and 104, or one of five fixed values.
        const auto cents = std::abs (randomFineOffset (random));
        EXPECT_TRUE (cents == 0.0f || (cents >= 8.0f && cents <= 104.0f) || cents == 200.0f || cents == 300.0f
                     || cents == 400.0f || cents == 700.0f || cents == 1000.0f) << cents;

        const auto filter = randomFilterSetting (random);
        EXPECT_TRUE (filter.cutoff >= 25.0f && filter.cutoff <= 18000.0f) << filter.cutoff;
        EXPECT_TRUE (filter.resonance == 0.0f || (filter.resonance >= 0.4f && filter.resonance <= 0.9f)) << filter.resonance;

        // A cutoff under 150 with any resonance at all needs at least 0.55 of resonance.
        if (filter.cutoff < 150.0f && filter.resonance > 0.0f)
        {
            EXPECT_GE (filter.resonance, 0.55f);
        }
    }
}
