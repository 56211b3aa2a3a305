/*
 * Builds random material for patches: LFO curves, 32-slot operator spectra, 32-step volume-shaper
 * rhythms and a few sampling helpers. randomLfoCurve picks one of eight curve families with
 * walkWeights and lets that family's builder lay out raw points. finishRandomCurve then sorts,
 * clamps and spaces those points and closes the cycle. randomHarmonics maps a weighted slot to a
 * spectrum type through a role-specific table, and every spectrum path ends in finishSpectrum. The
 * only state is the juce::Random passed by reference, so output for a seed depends on the exact
 * number and order of draws.
 */
#include "RandomShapes.h"

#include <algorithm>
#include <cmath>

namespace RandomShapes
{
namespace
{
    // Upper bound on tension magnitude; several builders draw tensions that reach exactly 0.88 or
    // -0.88, so the clamps leave those ranges intact.
    constexpr float maxTension = 0.88f;

    float clampTension (float c) noexcept { return juce::jlimit (-maxTension, maxTension, c); }
    float clampUnit (float v) noexcept    { return juce::jlimit (0.0f, 1.0f, v); }

    // Returns 0 ... n - 1; for n of 0 or less it returns 0 without consuming a draw, so the number
    // of draws taken depends on n.
    int draw (juce::Random& random, int n)
    {
        return n > 0 ? random.nextInt (n) : 0;
    }

    // Walks a table of weights with v, subtracting each weight in turn; the index at which
    // v becomes negative wins, and the last index when rounding leaves none.
    int walkWeights (float v, std::initializer_list<float> weights)
    {
        int index = 0;

        for (auto w : weights)
        {
            v -= w;

            if (v < 0.0f)
                return index;

            ++index;
        }

        // Reached only when rounding leaves v at or above zero after every weight, for example u
        // close to 1 against weights whose float sum falls slightly short of 1.
        return (int) weights.size() - 1;
    }

    CurvePoints rampCurve (juce::Random& random)
    {
        // One end is drawn in 0 ... 0.12 and the other in 0.88 ... 1, and rising picks which end
        // is low, so every ramp spans at least 0.76 of the range.
        const bool rising = random.nextBool();
        const float lo = 0.12f * random.nextFloat();
        const float hi = 0.88f + 0.12f * random.nextFloat();
        const float start = rising ? lo : hi;
        const float end   = rising ? hi : lo;

        auto tension = [&random]
        {
            // Tension magnitude is 0.45 ... 0.88 with a random sign; the lambda draws twice per
            // call, so each point's tension costs two numbers.
            const float c = 0.45f + 0.43f * random.nextFloat();
            return random.nextBool() ? c : -c;
        };

        CurvePoints points;
        points.push_back (makePoint (0.0f, start, tension(), 0));

        // Optional middle point at x 0.3 ... 0.7, with y 30 to 70 percent of the way from start to
        // end so it stays between them. Example: start 0.1, end 0.9 and factor 0.5 give y 0.5.
        if (random.nextBool())
        {
            const float x = grid (0.3f + 0.4f * random.nextFloat());
            const float y = start + (0.3f + 0.4f * random.nextFloat()) * (end - start);
            points.push_back (makePoint (x, y, tension(), 0));
        }

        // The ramp reaches end at 0.999 and jumps back to start at 1.0, a near-vertical reset that
        // closes the cycle; both closing segments get zero tension.
        points.push_back (makePoint (0.999f, end, 0.0f, 0));
        points.push_back (makePoint (1.0f, start, 0.0f, 0));
        return points;
    }

    CurvePoints staircaseCurve (juce::Random& random)
    {
        // 3 ... 8 points quantised to 3 ... 6 levels; n is at least 3, so n - 1 below is never
        // zero.
        const int n = 3 + draw (random, 6);
        const int levels = 3 + draw (random, 4);
        const bool falling = random.nextBool();

        CurvePoints points;

        for (int i = 0; i < n; ++i)
        {
            // e runs 0 ... 1 across the points, reversed when falling, and y is e rounded to the
            // nearest of levels + 1 steps. Example: n 4, levels 3, rising gives y 0, 1/3, 2/3, 1
            // at x 0, 0.25, 0.5, 0.75.
            auto e = (float) i / (float) (n - 1);

            if (falling)
                e = 1.0f - e;

            const auto y = clampUnit (std::round ((float) levels * e) / (float) levels);
            points.push_back (makePoint (grid ((float) i / (float) n), y, 0.0f, 1));
        }

        // The closing point repeats the first level, so the cycle wraps without a jump.
        points.push_back (makePoint (1.0f, points.front().y, 0.0f, 0));
        return points;
    }

    CurvePoints gateCurve (juce::Random& random)
    {
        int steps, k;

        // Either 8 steps with 1 ... 8 hits or 16 steps with 1 ... 11 hits; w, the pulse width as a
        // fraction of a step, is drawn in 0.25 ... 0.75.
        if (random.nextBool())
        {
            steps = 8;
            k = 1 + draw (random, 8);
        }
        else
        {
            steps = 16;
            k = 1 + draw (random, 11);
        }

        const float w = 0.25f + 0.5f * random.nextFloat();
        std::vector<bool> pattern;

        // 60 percent of gates use the evenly spread Euclidean pattern; the rest pick their hits at
        // random.
        if (random.nextFloat() < 0.6f)
        {
            pattern = euclideanPattern (k, steps);
        }
        else
        {
            // k distinct steps by a partial shuffle of 0 ... steps - 1
            std::vector<int> order ((size_t) steps);

            for (int i = 0; i < steps; ++i)
                order[(size_t) i] = i;

            pattern.assign ((size_t) steps, false);

            for (int i = 0; i < k; ++i)
            {
                // Partial Fisher-Yates shuffle: j is drawn from the not-yet-chosen tail i ...
                // steps - 1, so the k chosen steps are distinct. Because k never exceeds steps,
                // the draw range stays positive.
                const int j = i + draw (random, steps - i);
                std::swap (order[(size_t) i], order[(size_t) j]);
                pattern[(size_t) order[(size_t) i]] = true;
            }
        }

        // curveFromPattern already runs finishRandomCurve, and randomLfoCurve runs it again on the
        // result.
        return curveFromPattern (pattern, w);
    }

    CurvePoints randomStepsCurve (juce::Random& random)
    {
        // 4 ... 16 evenly spaced steps, each with its own random level.
        const int n = 4 + draw (random, 13);
        CurvePoints points;

        for (int i = 0; i < n; ++i)
            points.push_back (makePoint (grid ((float) i / (float) n), random.nextFloat(), 0.0f, 1));

        points.push_back (makePoint (1.0f, points.front().y, 0.0f, 0));
        return points;
    }

    CurvePoints envelopeCurve (juce::Random& random)
    {
        // Attack peak at x 0.03 ... 0.12 with level 0.85 ... 1, decay to 0.15 ... 0.45 by x 0.3
        // ... 0.55, then a fall to 0 at x 1. The first tension is positive and the next two are
        // negative.
        const float x1 = grid (0.03f + 0.09f * random.nextFloat());
        const float x2 = grid (0.3f + 0.25f * random.nextFloat());
        const float y1 = 0.85f + 0.15f * random.nextFloat();
        const float y2 = 0.15f + 0.3f * random.nextFloat();
        const float c0 = clampTension (0.5f + 0.38f * random.nextFloat());
        const float c1 = clampTension (-0.88f + 0.48f * random.nextFloat());
        const float c2 = clampTension (-0.6f + 0.4f * random.nextFloat());

        return { makePoint (0.0f, 0.0f, c0, 0),
                 makePoint (x1, y1, c1, 0),
                 makePoint (x2, y2, c2, 0),
                 makePoint (1.0f, 0.0f, 0.0f, 0) };
    }

    CurvePoints riserCurve (juce::Random& random)
    {
        // A low level of 0.15 ... 0.35 is reached by x 0.55 ... 0.8, followed by a climb to 1 at
        // 0.999 and an instant drop back to 0 at 1.
        const float x1 = grid (0.55f + 0.25f * random.nextFloat());
        const float y1 = 0.15f + 0.2f * random.nextFloat();
        const float c0 = clampTension (-0.3f + 0.4f * random.nextFloat());
        const float c1 = clampTension (-0.88f + 0.28f * random.nextFloat());

        return { makePoint (0.0f, 0.0f, c0, 0),
                 makePoint (x1, y1, c1, 0),
                 makePoint (0.999f, 1.0f, 0.0f, 0),
                 makePoint (1.0f, 0.0f, 0.0f, 0) };
    }

    CurvePoints segmentsCurve (juce::Random& random)
    {
        // 5 ... 9 segments alternate between long ones (even index, raw width 0.25 ... 0.85) and
        // short ones (odd index, 0.06 ... 0.15).
        const int n = 5 + draw (random, 5);
        std::vector<float> widths ((size_t) n);
        float sum = 0.0f;

        for (int i = 0; i < n; ++i)
        {
            widths[(size_t) i] = (i % 2 == 0) ? 0.25f + 0.6f * random.nextFloat()
                                              : 0.06f + 0.09f * random.nextFloat();
            sum += widths[(size_t) i];
        }

        CurvePoints points;
        float before = 0.0f;

        for (int i = 0; i < n; ++i)
        {
            // Each segment starts at the running width total divided by sum, so the widths are
            // scaled to fill 0 ... 1. Example: widths 0.6 and 0.1 with a sum of 2.0 put the third
            // segment at 0.35.
            const float x = (i == 0) ? 0.0f : grid (before / sum);
            const float y = random.nextFloat();

            // Short segments get type 1 points with no tension. Long ones get a strongly curved
            // point with tension 0.7 ... 0.88 and a random sign; y is drawn before this branch
            // either way.
            if (i % 2 == 1)
            {
                points.push_back (makePoint (x, y, 0.0f, 1));
            }
            else
            {
                const bool positive = random.nextBool();
                const float c = 0.7f + 0.18f * random.nextFloat();
                points.push_back (makePoint (x, y, clampTension (positive ? c : -c), 0));
            }

            before += widths[(size_t) i];
        }

        points.push_back (makePoint (1.0f, points.front().y, 0.0f, 0));
        return points;
    }

    float partialPower (int partialNumber, float exponent)
    {
        // Amplitude n^-exponent for partial n, computed in double. Example: partialPower (3, 1) is
        // 1/3, and partial 1 is always 1.
        return (float) std::pow ((double) partialNumber, -(double) exponent);
    }

    Spectrum nearSineSpectrum (juce::Random& random, Role role)
    {
        const bool mod = role == Role::modulator;
        Spectrum s {};
        // Fundamental at full level; the second partial gets 0.08 ... 0.25 for a modulator or 0.15
        // ... 0.35 for a carrier.
        s[0] = 1.0f;
        s[1] = mod ? 0.08f + 0.17f * random.nextFloat() : 0.15f + 0.2f * random.nextFloat();

        // The third partial appears with chance 0.2 (modulator) or 0.4 (carrier); its level is
        // drawn only in that case, so the draw count varies.
        if (random.nextFloat() < (mod ? 0.2f : 0.4f))
            s[2] = mod ? 0.04f + 0.08f * random.nextFloat() : 0.05f + 0.15f * random.nextFloat();

        // This builder finishes its own result, which is why randomHarmonics returns it without a
        // second finishSpectrum.
        finishSpectrum (s, role);
        return s;
    }

    Spectrum fallingSeriesSpectrum (juce::Random& random, Role role)
    {
        const bool mod = role == Role::modulator;
        const float u = random.nextFloat();
        // Rolloff exponent is 1.5 ... 2.5 for a modulator and 0.5 ... 2.5 for a carrier; a
        // modulator leaves every partial above 8 at zero.
        const float p = mod ? 1.5f + u : 0.5f + 2.0f * u;
        Spectrum s {};

        for (int n = 1; n <= (mod ? 8 : 32); ++n)
            s[(size_t) (n - 1)] = partialPower (n, p);

        return s;
    }

    Spectrum oddPartialsSpectrum (juce::Random& random, Role role)
    {
        const bool mod = role == Role::modulator;
        const float p = 0.7f + 1.5f * random.nextFloat();
        Spectrum s {};

        // Only odd partials up to 7 (modulator) or 31 (carrier) are set, each at n^-p with p in
        // 0.7 ... 2.2.
        for (int n = 1; n <= (mod ? 7 : 31); n += 2)
            s[(size_t) (n - 1)] = partialPower (n, p);

        return s;
    }

    Spectrum combSpectrum (juce::Random& random, Role role)
    {
        const bool mod = role == Role::modulator;
        // Sets every third or fourth partial starting from the fundamental; for example, spacing 3
        // on a modulator sets partials 1, 4, 7, 10 and 13.
        const int spacing = 3 + draw (random, 2);
        const float p = 0.3f + 0.7f * random.nextFloat();
        Spectrum s {};

        for (int n = 1; n <= (mod ? 15 : 32); n += spacing)
            s[(size_t) (n - 1)] = partialPower (n, p);

        return s;
    }

    Spectrum gappedPowerLawSpectrum (juce::Random& random, Role role)
    {
        const bool mod = role == Role::modulator;
        const float u = random.nextFloat();
        const float p = mod ? 0.8f * u + 1.0f : 0.8f * u + 0.6f;
        Spectrum s {};

        for (int n = 1; n <= 32; ++n)
            s[(size_t) (n - 1)] = partialPower (n, p);

        // A modulator's series is also cut off from a partial drawn in 11 ... 17 upward.
        if (mod)
            for (int n = 11 + draw (random, 7); n <= 32; ++n)
                s[(size_t) (n - 1)] = 0.0f;

        const int gaps = 1 + draw (random, 3);

        for (int g = 0; g < gaps; ++g)
        {
            // Each of the 1 ... 3 gaps zeroes partials f + 3 through f + width + 5, that is width
            // + 3 partials, clipped at 32. Example: f 0 with width 0 clears partials 3 ... 5.
            // Since no gap starts below partial 3, partials 1 and 2 survive.
            const int f = draw (random, 25);
            const int width = draw (random, 6);

            for (int n = f + 3; n <= std::min (f + width + 5, 32); ++n)
                s[(size_t) (n - 1)] = 0.0f;
        }

        return s;
    }

    Spectrum sparsePeaksSpectrum (juce::Random& random, Role role)
    {
        const bool mod = role == Role::modulator;
        // 2 ... 4 peaks for a modulator and 3 ... 7 for a carrier, placed at partials 3 ... 16 or
        // 3 ... 32.
        const int wanted = mod ? 2 + draw (random, 3) : 3 + draw (random, 5);
        const int highest = mod ? 16 : 32;
        std::vector<int> accepted;

        for (int tries = 0; tries < 400 && (int) accepted.size() < wanted; ++tries)
        {
            const int e = 3 + draw (random, mod ? 14 : 30);
            // A candidate is rejected if it equals or neighbours an accepted partial, which keeps
            // random peaks at least two partials apart; the loop stops after 400 tries even if
            // short.
            const bool clear = std::none_of (accepted.begin(), accepted.end(),
                                             [e] (int a) { return std::abs (a - e) <= 1; });
            if (clear)
                accepted.push_back (e);
        }

        // Fallback when the random tries fall short: fill from partial 3 upward with any partial
        // not yet taken, which may sit next to an existing peak.
        for (int n = 3; n <= highest && (int) accepted.size() < wanted; ++n)
            if (std::find (accepted.begin(), accepted.end(), n) == accepted.end())
                accepted.push_back (n);

        Spectrum s {};
        s[0] = 1.0f;

        // Each peak gets a level of 0.15 ... 0.85, drawn in acceptance order.
        for (auto n : accepted)
            s[(size_t) (n - 1)] = 0.15f + 0.7f * random.nextFloat();

        return s;
    }
}

bb::CurvePoint makePoint (float x, float y, float curve, int type)
{
    bb::CurvePoint p {};
    p.x = x;
    p.y = y;
    p.curve = curve;
    p.type = type;
    return p;
}

float grid (float x) noexcept
{
    // Rounds to the nearest thousandth, with halves going away from zero; for example, grid
    // (0.0625) is 0.063.
    return std::round (x * 1000.0f) / 1000.0f;
}

void finishRandomCurve (CurvePoints& points)
{
    // Fewer than two points become a flat line at 0.5.
    if (points.size() < 2)
        points = { makePoint (0.0f, 0.5f, 0.0f, 0), makePoint (1.0f, 0.5f, 0.0f, 0) };

    // The stable sort keeps points that share an x in the order the builder emitted them.
    std::stable_sort (points.begin(), points.end(),
                      [] (const bb::CurvePoint& a, const bb::CurvePoint& b) { return a.x < b.x; });

    points.front().x = 0.0f;
    points.back().x = 1.0f;

    for (auto& p : points)
    {
        p.x = grid (clampUnit (p.x));
        p.y = clampUnit (p.y);
        p.curve = clampTension (p.curve);
    }

    // Forward pass: each x is pushed to at least 0.001 past its predecessor. The slack absorbs
    // float error, so already-gridded neighbours such as 0.122 and 0.123 stay put. This pass can
    // push the tail past 1.
    constexpr float gap = 0.001f, slack = 0.0001f;

    for (size_t i = 1; i < points.size(); ++i)
        if (points[i].x < points[i - 1].x + gap - slack)
            points[i].x = grid (points[i - 1].x + gap);

    points.back().x = 1.0f;

    // Backward pass from the pinned end pulls earlier points down to restore the gap. Example:
    // 0.998, 0.999, 0.999, 1.0 becomes 0.998, 0.999, 1.0, 1.001 going forward, then 0.997, 0.998,
    // 0.999, 1.0 once the end is pinned and this pass runs.
    for (size_t i = points.size() - 1; i >= 1; --i)
        if (points[i - 1].x > points[i].x - gap + slack)
            points[i - 1].x = grid (points[i].x - gap);

    points.front().x = 0.0f;
    // The closing point takes the first point's level and zero tension, so the cycle joins without
    // a jump.
    points.back().y = points.front().y;
    points.back().curve = 0.0f;
}

CurvePoints randomLfoCurve (juce::Random& random)
{
    // draw gives an integer 0 ... 16 and the weights total 17, so each family has chance
    // weight/17: gate and wobbled sine 3/17, segments 1/17, the rest 2/17. Example: 5 passes 2 and
    // 2, then goes negative on 3, choosing family 2.
    const auto family = walkWeights ((float) draw (random, 17), { 2, 2, 3, 2, 2, 3, 2, 1 });
    CurvePoints points;

    switch (family)
    {
        case 0:  points = rampCurve (random); break;
        case 1:  points = staircaseCurve (random); break;
        case 2:  points = gateCurve (random); break;
        case 3:  points = randomStepsCurve (random); break;
        case 4:  points = envelopeCurve (random); break;
        case 5:  points = wobbledSineCurve (random); break;
        case 6:  points = riserCurve (random); break;
        default: points = segmentsCurve (random); break;
    }

    finishRandomCurve (points);
    return points;
}

CurvePoints wobbledSineCurve (juce::Random& random)
{
    // The base shape rises from mid-level to 1 at a quarter, returns to mid at half, falls to 0 at
    // three quarters and comes back. Each point's level then moves by up to 0.15 and its tension
    // by up to 0.3 either way before clamping.
    CurvePoints points { makePoint (0.0f,  0.5f,  0.418f, 0),
                         makePoint (0.25f, 1.0f,  0.418f, 0),
                         makePoint (0.5f,  0.5f, -0.418f, 0),
                         makePoint (0.75f, 0.0f, -0.418f, 0),
                         makePoint (1.0f,  0.5f,  0.0f,   0) };

    for (auto& p : points)
    {
        p.y = clampUnit (p.y + 0.3f * random.nextFloat() - 0.15f);
        p.curve = clampTension (p.curve + 0.6f * random.nextFloat() - 0.3f);
    }

    // The jitter moves the last level on its own, so it is reset to the first before finishing.
    points.back().y = points.front().y;
    finishRandomCurve (points);
    return points;
}

std::vector<bool> euclideanPattern (int k, int n)
{
    // n of 0 or less gives an empty pattern. A k outside 0 ... n is clamped, so k = n sets every
    // step and k = 0 sets none.
    std::vector<bool> pattern ((size_t) std::max (n, 0), false);

    if (n <= 0)
        return pattern;

    k = juce::jlimit (0, n, k);
    int d = 0;

    for (int i = 0; i < n; ++i)
    {
        // Step i is on when adding k to the running total i·k crosses a multiple of n, which
        // happens exactly k times over n steps.
        pattern[(size_t) i] = (d / n) < ((d + k) / n);
        d += k;
    }

    return pattern;
}

CurvePoints curveFromPattern (const std::vector<bool>& pattern, float w)
{
    const int n = (int) pattern.size();
    w = juce::jlimit (0.1f, 0.9f, w);
    // Step 0's rising edge is the first point itself, so the curve starts high when step 0 is on
    // and low otherwise; the last point ends at the same level.
    const float edge = (n > 0 && pattern[0]) ? 1.0f : 0.0f;

    CurvePoints points { makePoint (0.0f, edge, 0.0f, 1) };

    for (int i = 0; i < n; ++i)
    {
        if (! pattern[(size_t) i])
            continue;

        // Each on step rises to 1 at i/n and drops to 0 at (i + w)/n. Example: 8 steps, w 0.5,
        // steps 0 and 4 on gives (0, 1), (0.063, 0), (0.5, 1), (0.563, 0), (1, 1). Capping w at
        // 0.9 keeps a drop before the next step's rise.
        if (i > 0)
            points.push_back (makePoint (grid ((float) i / (float) n), 1.0f, 0.0f, 1));

        points.push_back (makePoint (grid (((float) i + w) / (float) n), 0.0f, 0.0f, 1));
    }

    // The trailing point is type 0, unlike the pulse points.
    points.push_back (makePoint (1.0f, edge, 0.0f, 0));
    finishRandomCurve (points);
    return points;
}

Spectrum randomHarmonics (juce::Random& random, Role role)
{
    // Convenience form that discards the reported type.
    int type = 0;
    return randomHarmonics (random, role, type);
}

Spectrum randomHarmonics (juce::Random& random, Role role, int& typeChosen)
{
    // A weighted slot is drawn and then mapped through these tables. For a modulator, type 0 has
    // weight 0.30, type 6 has 0.18, type 2 has 0.14, and so on; both weight lists total 1.
    static constexpr int modTypes[] = { 0, 6, 2, 1, 3, 4, 5 };
    static constexpr int carTypes[] = { 0, 3, 1, 5, 6, 2, 4 };

    const float u = random.nextFloat();
    const bool mod = role == Role::modulator;
    const int slot = mod ? walkWeights (u, { 0.30f, 0.18f, 0.14f, 0.12f, 0.12f, 0.09f, 0.05f })
                         : walkWeights (u, { 0.26f, 0.20f, 0.16f, 0.12f, 0.10f, 0.09f, 0.07f });
    // Example: a carrier with u 0.3 passes 0.26, goes negative on 0.20 and lands in slot 1, which
    // maps to type 3.
    typeChosen = mod ? modTypes[slot] : carTypes[slot];

    // Types 0 and 3 finish their own spectra, so they return here, before the shared
    // finishSpectrum.
    switch (typeChosen)
    {
        case 0:  return nearSineSpectrum (random, role);
        case 3:  return formantSpectrum (random, role, 0);
        default: break;
    }

    Spectrum s {};

    switch (typeChosen)
    {
        case 1:  s = fallingSeriesSpectrum (random, role); break;
        case 2:  s = oddPartialsSpectrum (random, role); break;
        case 4:  s = combSpectrum (random, role); break;
        case 5:  s = gappedPowerLawSpectrum (random, role); break;
        // Type 6, and any other value, gives sparse peaks.
        default: s = sparsePeaksSpectrum (random, role); break;
    }

    finishSpectrum (s, role);
    return s;
}

Spectrum formantSpectrum (juce::Random& random, Role role, int peaks)
{
    const bool mod = role == Role::modulator;
    // A modulator gets up to 2 peaks over array indices 3 ... 14; a carrier gets up to 3 over 3
    // ... 30. A peaks value of 0 or less draws a count, and larger counts are clamped.
    const int maxPeaks = mod ? 2 : 3;
    const int span = mod ? 12 : 28;
    const int lastHi = mod ? 14 : 30;

    if (peaks < 1)
        peaks = 1 + draw (random, maxPeaks);

    peaks = juce::jlimit (1, maxPeaks, peaks);

    Spectrum s {};
    s[0] = 1.0f;

    for (int j = 1; j <= peaks; ++j)
    {
        // Band j covers indices lo ... hi, splitting span evenly between peaks. Example: a carrier
        // with 2 peaks gets bands 3 ... 16 and 17 ... 30.
        const int lo = 3 + (j - 1) * span / peaks;
        const int hi = (j == peaks) ? lastHi : 2 + j * span / peaks;

        const float f = mod ? 0.6f + 0.4f * random.nextFloat() : 0.7f + 0.8f * random.nextFloat();
        // half is the peak's reach on each side: at least 1, at most ceil (2f), and no more than
        // about half the band. Example: f 1.0 in band 3 ... 16 gives half 2.
        const int half = std::min (std::max ((hi - lo - 1) / 2, 1), (int) std::ceil (2.0f * f));

        int centre;

        // When the band has room, the centre is drawn so the whole peak stays inside it; for
        // example, band 3 ... 16 with half 2 draws a centre in 5 ... 13. Otherwise the centre sits
        // at the lower of the band middle and lo + half.
        if (lo + half < hi - half - 1)
            centre = lo + half + draw (random, hi - half - (lo + half));
        else
            centre = std::min ((hi + lo) / 2, lo + half);

        const float a = mod ? 0.25f + 0.35f * random.nextFloat() : 0.4f + 0.5f * random.nextFloat();

        for (int k = -half; k <= half; ++k)
        {
            const int index = centre + k;

            // Index 0 holds the fundamental and 31 is the last slot, so a peak never touches the
            // fundamental or runs past the array.
            if (index < 1 || index > 31)
                continue;

            // Gaussian with width f; values below 0.02 are dropped, and where peaks overlap the
            // larger value wins.
            const auto t = a * std::exp (-(float) (k * k) / (2.0f * f * f));

            if (t >= 0.02f)
                s[(size_t) index] = std::max (s[(size_t) index], t);
        }
    }

    finishSpectrum (s, role);
    return s;
}

void finishSpectrum (Spectrum& s, Role role)
{
    // NaN and infinities become 0 and every other level is clamped to 0 ... 1, so negative levels
    // also count as absent below.
    for (auto& a : s)
        a = std::isfinite (a) ? clampUnit (a) : 0.0f;

    // The fundamental never ends up below 0.1, whatever the builder left there.
    s[0] = std::max (s[0], 0.1f);

    if (role == Role::carrier)
        return;

    constexpr int maxOvertones = 8;

    // Modulator only: while more than 8 overtones are non-zero, the quietest one is removed. On a
    // tie the lowest partial goes first, because the comparison is strict.
    for (;;)
    {
        int count = 0, smallest = -1;

        for (int i = 1; i < 32; ++i)
        {
            if (s[(size_t) i] == 0.0f)
                continue;

            ++count;

            if (smallest < 0 || s[(size_t) i] < s[(size_t) smallest])
                smallest = i;
        }

        if (count <= maxOvertones)
            break;

        s[(size_t) smallest] = 0.0f;
    }

    // Partials 17 ... 32 are scaled by exp (-0.35 (n - 16)), about 0.70 at 17 and under 0.004 at
    // 32. This runs after pruning, so pruning compares unscaled levels.
    for (int n = 17; n <= 32; ++n)
        s[(size_t) (n - 1)] *= std::exp (-0.35f * (float) (n - 16));
}

StepValues randomShaperRhythm (juce::Random& random)
{
    const int n = random.nextBool() ? 8 : 16;
    // 8 or 16 steps with 1 ... n - 1 hits, so the rhythm is never empty or completely filled.
    const int k = 1 + draw (random, n - 1);
    auto pattern = euclideanPattern (k, n);

    if (random.nextFloat() < 0.35f)
    {
        // 35 percent of the time the pattern is rotated left by r steps, so old step r becomes
        // step 0.
        const int r = draw (random, n);
        std::rotate (pattern.begin(), pattern.begin() + r, pattern.end());
    }

    // Each step covers 32 / n cells (4 or 2), and an on step lights its first `on` cells: 1 ... 3
    // of 4, or 1 ... 2 of 2. Example: 8 steps with on 2 gives 1, 1, 0, 0 for each hit.
    const int cells = 32 / n;
    const int on = juce::jlimit (1, cells, (int) std::round ((float) cells * (0.35f + 0.5f * random.nextFloat())));

    StepValues values {};

    for (int step = 0; step < n; ++step)
        for (int c = 0; c < cells; ++c)
            values[(size_t) (step * cells + c)] = (pattern[(size_t) step] && c < on) ? 1.0f : 0.0f;

    return values;
}

//==============================================================================
float randomUniform (juce::Random& random, float a, float b)
{
    // When a is not below b, no draw is taken, which shifts every later draw compared with a call
    // that does draw.
    return a < b ? a + random.nextFloat() * (b - a) : a;
}

float randomLogUniform (juce::Random& random, float a, float b)
{
    // A non-positive a is lifted to 1e-6 so the log is defined, and the result is clamped back
    // into a ... b against rounding. Example: a 20, b 20000, u 0.5 gives sqrt (20 · 20000) ≈
    // 632.5.
    a = std::max (a, 1.0e-6f);
    b = std::max (b, a);
    const auto la = std::log (a), lb = std::log (b);
    return juce::jlimit (a, b, std::exp (la + random.nextFloat() * (lb - la)));
}

float randomKumaraswamy (juce::Random& random, float a, float b)
{
    const double u = random.nextFloat();
    const double sa = std::max ((double) a, 0.001), sb = std::max ((double) b, 0.001);
    // Inverse of the Kumaraswamy CDF, (1 - (1 - u)^(1/b))^(1/a); with a = b = 1 it returns u. A
    // non-finite result becomes 0.
    const double v = std::pow (1.0 - std::pow (1.0 - u, 1.0 / sb), 1.0 / sa);
    return (float) juce::jlimit (0.0, 1.0, std::isfinite (v) ? v : 0.0);
}

int randomWeightedIndex (juce::Random& random, const float* weights, int n)
{
    // The draw comes before the argument checks, so every call consumes exactly one number.
    const float u = random.nextFloat();

    if (weights == nullptr || n <= 0)
        return 0;

    // Weights that are NaN, infinite, zero or negative are skipped in both the sum and the walk.
    auto counted = [weights] (int i) { return std::isfinite (weights[i]) && weights[i] > 0.0f; };
    float sum = 0.0f;

    for (int i = 0; i < n; ++i)
        if (counted (i))
            sum += weights[i];

    if (! (sum > 0.0f))
        return 0;

    // Example: weights 40, 18, 14 ... totalling 100 with u 0.5 give a target of 50. The target
    // stays positive after 40 and goes negative on 18, choosing index 1.
    float target = u * sum;
    int lastCounted = 0;

    for (int i = 0; i < n; ++i)
    {
        if (! counted (i))
            continue;

        lastCounted = i;
        target -= weights[i];

        if (target < 0.0f)
            return i;
    }

    // Reached only when rounding keeps target non-negative; the result is then the last usable
    // weight, not n - 1.
    return lastCounted;
}

int randomWeightedIndex (juce::Random& random, std::initializer_list<float> weights)
{
    return randomWeightedIndex (random, weights.begin(), (int) weights.size());
}

float randomFineOffset (juce::Random& random)
{
    // Three calls in four give no offset. Otherwise the weighted pick chooses either a small
    // random detune of 8 ... 104 cents (weight 40 of 100) or one of five fixed cent values, and
    // the sign is drawn last.
    if (random.nextFloat() < 0.75f)
        return 0.0f;

    float cents = 0.0f;

    switch (randomWeightedIndex (random, { 40, 18, 14, 12, 8, 8 }))
    {
        case 0:  cents = std::round (8.0f + 96.0f * random.nextFloat()); break;
        case 1:  cents = 1000.0f; break;
        case 2:  cents = 700.0f; break;
        case 3:  cents = 200.0f; break;
        case 4:  cents = 400.0f; break;
        default: cents = 300.0f; break;
    }

    return random.nextBool() ? cents : -cents;
}

float randomMacroValue (juce::Random& random)
{
    // Four calls in five return exactly 0.5; otherwise the result is uniform in 0.35 ... 0.65.
    if (random.nextFloat() < 0.8f)
        return 0.5f;

    return juce::jlimit (0.35f, 0.65f, 0.5f + (2.0f * random.nextFloat() - 1.0f) * 0.15f);
}

FilterSetting randomFilterSetting (juce::Random& random)
{
    // All four numbers are drawn up front, so the draw count is the same on every branch.
    const float u1 = random.nextFloat();
    const float u2 = random.nextFloat();
    const float u3 = random.nextFloat();
    const float u4 = random.nextFloat();

    // A third of settings use the low range 25 ... 150 and the rest use 300 ... 18000; the cutoff
    // is log-uniform within the range, driven by u2.
    const bool low = u1 < 0.33f;
    const float lo = low ? 25.0f : 300.0f;
    const float hi = low ? 150.0f : 18000.0f;

    FilterSetting result;
    result.cutoff = juce::jlimit (lo, hi, std::exp (std::log (lo) + u2 * (std::log (hi) - std::log (lo))));

    // 0.6173814 = k / (1 + k) with k = 0.85 / sqrt (1 - 0.85^2): the same u2 that places the
    // cutoff darkens the blend, so low cutoffs come with strong resonance.
    const float f = juce::jlimit (0.0f, 1.0f, 0.3826186f * u3 + 0.6173814f * (1.0f - u2));

    // Resonance is off with chance 0.06 in the low range or 0.46 otherwise. Example: u2 0 and u3 0
    // give f ≈ 0.617 and a low-range resonance of about 0.766.
    if (u4 < (low ? 0.06f : 0.46f))
        result.resonance = 0.0f;
    else
        result.resonance = low ? 0.55f + 0.35f * f : 0.4f + 0.45f * f;

    return result;
}
}
