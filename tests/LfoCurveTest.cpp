/*
 * Checks LfoCurve, a breakpoint curve whose points (x, y, tension, type) are normalised on every
 * replacement and rendered into a table read through getNewestTable, getPeak, evaluate and lookup.
 * Points arrive through setPoints, setUserPoints, setFlat, the presets of makeWavePoints, and
 * parseCurveText with two, three or four numbers per point; parseLegacyTable instead replaces only
 * the table. expectWellFormed checks the invariants every replacement keeps. The pendingWave
 * checks show which replacements reset it to -1 and which leave it alone.
 */
#include "TestSupport.h"
#include "core/dsp/LfoCurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{
using P = bb::CurvePoint;

// Copies tableSize + 1 values: the cycle samples plus the one extra closing sample.
std::vector<float> tableCopy (const LfoCurve& curve)
{
    const auto* table = curve.getNewestTable();
    return { table, table + LfoCurve::tableSize + 1 };
}

float tableAt (const LfoCurve& curve, int index)
{
    return curve.getNewestTable()[index];
}

/** The invariants every replacement keeps, whatever it was given. */
void expectWellFormed (const LfoCurve& curve)
{
    // ASSERT_NO_FATAL_FAILURE returns from this helper when the shared loop check fails fatally,
    // so the per-point checks never run on a list that is already broken.
    const auto points = copyLfoCurvePoints (curve);
    ASSERT_NO_FATAL_FAILURE (testsupport::expectClosedLoop (points));

    // Per point: finite fields, x and y in 0..1, tension in -1..1, type 0 or 1, and x never
    // decreasing. Equal x values are allowed, since a jump needs them.
    for (size_t i = 0; i < points.size(); ++i)
    {
        const auto& p = points[i];
        EXPECT_TRUE (std::isfinite (p.x) && std::isfinite (p.y) && std::isfinite (p.curve));
        EXPECT_TRUE (p.x >= 0.0f && p.x <= 1.0f) << p.x;
        EXPECT_TRUE (p.y >= 0.0f && p.y <= 1.0f) << p.y;
        EXPECT_TRUE (p.curve >= -1.0f && p.curve <= 1.0f) << p.curve;
        EXPECT_TRUE (p.type == 0 || p.type == 1);

        if (i > 0)
        {
            EXPECT_LE (points[i - 1].x, p.x);
        }
    }

    const auto table = tableCopy (curve);

    // This includes the extra closing sample, which must also stay in 0..1.
    for (auto v : table)
        EXPECT_TRUE (std::isfinite (v) && v >= 0.0f && v <= 1.0f) << v;
}

void expectTableFlatAt (const LfoCurve& curve, float value)
{
    for (int i = 0; i < LfoCurve::tableSize; ++i)
        ASSERT_FLOAT_EQ (tableAt (curve, i), value) << "sample " << i;

    EXPECT_FLOAT_EQ (curve.getPeak(), value);
}
} // namespace

//==============================================================================
TEST (LfoCurve, NewCurveIsTheSinePresetRendered)
{
    LfoCurve curve;
    // The default curve is the wave-0 preset with nothing pending (-1), and its table is already
    // rendered: sample 0 sits at the midpoint 0.5 and the peak is near 1.
    EXPECT_EQ (copyLfoCurvePoints (curve), makeWavePoints (0));
    EXPECT_EQ (curve.pendingWave.load(), -1);
    EXPECT_EQ (curve.sampleRate, 44100.0);
    EXPECT_EQ (curve.rate, 1.0);
    EXPECT_EQ (curve.phase.load(), 0.0);
    EXPECT_NEAR (tableAt (curve, 0), 0.5f, 1.0e-6f);
    EXPECT_GT (curve.getPeak(), 0.99f);
}

TEST (LfoCurve, SetPointsSortsPinsAndClamps)
{
    struct Case
    {
        const char* name;
        std::vector<P> given;
        std::vector<P> expected;
    };

    // Case 1: the first point moves to x 0 and the last to x 1, and the last takes the first's y
    // (0.9 becomes 0.3). Case 3: y values -2 and 3 clamp to 0 and 1, tensions 5 and -7 clamp to
    // ±1, the step type 1 is kept, and the last point takes y 0 from the clamped first. Case 5:
    // NaN and infinity read as 0 rather than clamping to a limit, and the last point comes back
    // with tension 0 and type 0.
    const Case cases[] = {
        { "inner points are pinned to the ends and the cycle closes",
          { { 0.2f, 0.3f }, { 0.6f, 0.9f } },
          { { 0.0f, 0.3f }, { 1.0f, 0.3f } } },
        { "unsorted points are sorted by x",
          { { 1.0f, 0.4f }, { 0.5f, 0.9f, 0.5f }, { 0.0f, 0.4f, -0.3f } },
          { { 0.0f, 0.4f, -0.3f }, { 0.5f, 0.9f, 0.5f }, { 1.0f, 0.4f } } },
        { "values and tensions are clamped, the last tension is 0",
          { { 0.0f, -2.0f, 5.0f }, { 0.5f, 3.0f, -7.0f, 1 }, { 1.0f, 0.7f, 0.5f } },
          { { 0.0f, 0.0f, 1.0f }, { 0.5f, 1.0f, -1.0f, 1 }, { 1.0f, 0.0f } } },
        { "an empty list becomes the flat line",
          {},
          { { 0.0f, 0.5f }, { 1.0f, 0.5f } } },
        { "non-finite numbers read as 0",
          { { 0.0f, NAN, INFINITY }, { NAN, 0.8f }, { 1.0f, 0.2f, NAN, 7 } },
          { { 0.0f, 0.0f }, { 0.0f, 0.8f }, { 1.0f, 0.0f } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        LfoCurve curve;
        curve.setPoints (c.given);
        EXPECT_EQ (copyLfoCurvePoints (curve), c.expected);
        expectWellFormed (curve);
    }
}

TEST (LfoCurve, FlatCurvesRenderFlatTables)
{
    LfoCurve curve;
    curve.setPoints ({ { 0.2f, 0.3f }, { 0.6f, 0.9f } });
    // Pinning gives both ends the first point's 0.3, so the whole table is 0.3.
    expectTableFlatAt (curve, 0.3f);

    curve.pendingWave = 2;
    curve.setFlat();
    // setFlat gives the 0.5 line and also clears a pending wave.
    EXPECT_EQ (curve.pendingWave.load(), -1);
    expectTableFlatAt (curve, 0.5f);

    // A single point ends at x = 1 and evaluates as 0.5 everywhere.
    curve.setPoints ({ { 0.3f, 0.9f } });
    expectTableFlatAt (curve, 0.5f);

    // A flat line at 0 still has a peak of 0, never less.
    curve.setPoints ({ { 0.0f, 0.0f }, { 1.0f, 0.0f } });
    expectTableFlatAt (curve, 0.0f);
}

TEST (LfoCurve, StepPointHoldsUntilTheNextPoint)
{
    LfoCurve curve;
    curve.setPoints ({ { 0.0f, 0.2f }, { 0.5f, 0.9f, 0.0f, 1 }, { 0.75f, 0.1f }, { 1.0f, 0.2f } });

    // Before the step point, the segment from 0.2 to 0.9 has tension 0 and is straight, so x 0.25
    // (halfway) gives 0.55. From x 0.5 the step holds 0.9 up to and including 0.75. Just past 0.75
    // the curve follows the segment from 0.1 towards 0.2.
    EXPECT_FLOAT_EQ (curve.evaluate (0.25f), 0.55f);
    EXPECT_FLOAT_EQ (curve.evaluate (0.5f), 0.9f);
    EXPECT_FLOAT_EQ (curve.evaluate (0.51f), 0.9f);
    EXPECT_FLOAT_EQ (curve.evaluate (0.74f), 0.9f);
    EXPECT_FLOAT_EQ (curve.evaluate (0.75f), 0.9f);
    EXPECT_LT (curve.evaluate (0.76f), 0.2f);

    // samples 64 .. 95 lie in (0.5, 0.75)
    for (int i = 64; i <= 95; ++i)
        EXPECT_FLOAT_EQ (tableAt (curve, i), 0.9f) << i;

    // The mid value of a step segment is its held value.
    EXPECT_FLOAT_EQ (curve.segmentMidValue (1), 0.9f);
}

TEST (LfoCurve, TwoPointsAtTheSameXJump)
{
    LfoCurve curve;
    curve.setPoints ({ { 0.0f, 0.2f }, { 0.5f, 0.2f }, { 0.5f, 0.8f }, { 1.0f, 0.2f } });

    // At the shared x the first of the pair wins with 0.2. Just after it, the curve starts from
    // the second point's 0.8 and falls towards 0.2 at x 1. With sample i at x = i / 127, sample 63
    // (x 0.496) is before the jump and sample 64 (x 0.504) is after it, at about 0.795.
    EXPECT_FLOAT_EQ (curve.evaluate (0.5f), 0.2f);
    EXPECT_NEAR (curve.evaluate (0.5001f), 0.8f, 0.001f);
    EXPECT_FLOAT_EQ (tableAt (curve, 63), 0.2f);
    EXPECT_GT (tableAt (curve, 64), 0.79f);
}

TEST (LfoCurve, TensionFunction)
{
    // A tension that is practically zero leaves t alone.
    for (auto t : { 0.0f, 0.13f, 0.5f, 0.97f, 1.0f })
    {
        // Exact equality: a negligible or NaN tension returns t itself.
        EXPECT_EQ (curveTension (t, 0.00000001f), t);
        EXPECT_EQ (curveTension (t, NAN), t);
    }

    // At its limits the tension uses b = 0.9999 and b = 0.0001, and clamps beyond them.
    for (auto t : { 0.1f, 0.5f, 0.9f })
    {
        // Worked: at t 0.5, b 0.9999 gives 0.5 / (-0.9999 × 0.5 + 1) ≈ 0.9999, and b 0.0001 gives
        // 0.5 / (9998 × 0.5 + 1) = 0.0001. A tension of 25 matches a tension of 1, so tensions are
        // clamped to ±1 first.
        const auto fast = t / ((1.0f / 0.9999f - 2.0f) * (1.0f - t) + 1.0f);
        const auto slow = t / ((1.0f / 0.0001f - 2.0f) * (1.0f - t) + 1.0f);
        EXPECT_FLOAT_EQ (curveTension (t, 1.0f), fast);
        EXPECT_FLOAT_EQ (curveTension (t, 25.0f), fast);
        EXPECT_FLOAT_EQ (curveTension (t, -1.0f), slow);
        EXPECT_GT (curveTension (t, 1.0f), 0.99f);
        EXPECT_LT (curveTension (t, -1.0f), 0.001f);
    }

    for (auto c : { -1.0f, -0.4f, 0.3f, 1.0f })
    {
        // Whatever the tension, the ends stay put: 0 maps to 0 and 1 maps to 1.
        EXPECT_FLOAT_EQ (curveTension (0.0f, c), 0.0f);
        EXPECT_FLOAT_EQ (curveTension (1.0f, c), 1.0f);
    }

    // The tension is negated on falling segments, so one positive value bows a rising and a
    // falling segment alike (both above their straight line here).
    LfoCurve curve;
    // Tension 0.6 on the rise from 0 to 1 and on the fall back to 0 lifts both midpoints to 0.8.
    curve.setPoints ({ { 0.0f, 0.0f, 0.6f }, { 0.5f, 1.0f, 0.6f }, { 1.0f, 0.0f } });
    EXPECT_NEAR (curve.evaluate (0.25f), 0.8f, 1.0e-5f);
    EXPECT_NEAR (curve.evaluate (0.75f), 0.8f, 1.0e-5f);
    EXPECT_FLOAT_EQ (curve.segmentMidValue (0), curve.evaluate (0.25f));
    // Three points make two segments, so segment 5 does not exist; its mid value comes back as
    // 0.5.
    EXPECT_FLOAT_EQ (curve.segmentMidValue (5), 0.5f);
}

TEST (LfoCurve, WavePresets)
{
    struct Case
    {
        int wave;
        float peak;
        std::function<float (float)> shape;   // expected value at x
        float tolerance;
    };

    const auto pi = juce::MathConstants<float>::pi;

    const Case cases[] = {
        { 0, -1.0f, [pi] (float x) { return 0.5f + 0.5f * std::sin (2.0f * pi * x); }, 0.04f },
        { 1, -1.0f, [] (float x) { return x < 0.25f ? 0.5f + 2.0f * x : x < 0.75f ? 1.5f - 2.0f * x : 2.0f * x - 1.5f; }, 1.0e-5f },
        { 2, -1.0f, [] (float x) { return x < 1.0f ? std::min (x / 0.999f, 1.0f) : 0.0f; }, 1.0e-5f },
        { 3, 1.0f, [] (float x) { return x <= 0.499f || x >= 1.0f ? 1.0f : x >= 0.5f && x <= 0.999f ? 0.0f : -1.0f; }, 1.0e-5f },
        { 4, 0.8f, [] (float x) { return x <= 0.249f ? 0.2f : x >= 0.25f && x <= 0.499f ? 0.8f : x >= 0.5f && x <= 0.749f ? 0.4f
                                                                                                 : x >= 0.75f && x <= 0.999f ? 0.6f : x >= 1.0f ? 0.2f : -1.0f; }, 1.0e-5f },
        { 5, 0.5f, [] (float) { return 0.5f; }, 0.0f },
        { 6, 1.0f, [] (float x) { return x < 1.0f ? std::max (1.0f - x / 0.999f, 0.0f) : 1.0f; }, 1.0e-5f },
        { 7, 0.5f, [] (float) { return 0.5f; }, 0.0f },
        { -3, 0.5f, [] (float) { return 0.5f; }, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("wave " + std::to_string (c.wave));
        LfoCurve curve;
        curve.setPoints (makeWavePoints (c.wave));
        expectWellFormed (curve);

        auto largest = 0.0f;

        for (int i = 0; i < LfoCurve::tableSize; ++i)
        {
            // Sample i lies at x = i / 127, so sample 0 is x 0 and sample 127 is x 1.
            const auto x = (float) i / 127.0f;
            const auto expected = c.shape (x);
            largest = std::max (largest, tableAt (curve, i));

            if (expected >= 0.0f)   // -1 marks the 0.001-wide jumps between levels
            {
                EXPECT_NEAR (tableAt (curve, i), expected, c.tolerance) << "sample " << i;
            }
        }

        // getPeak must equal the largest of the cycle samples exactly.
        EXPECT_EQ (curve.getPeak(), largest);

        if (c.peak > 0.0f)
        {
            EXPECT_FLOAT_EQ (curve.getPeak(), c.peak);
        }
    }

    // Sine and Tri reach the top within one sample; their tables close the cycle.
    for (auto wave : { 0, 1 })
    {
        LfoCurve curve;
        curve.setPoints (makeWavePoints (wave));
        EXPECT_GT (curve.getPeak(), 0.99f);
        EXPECT_LE (curve.getPeak(), 1.0f);
        // The samples at x 0 and x 1 match.
        EXPECT_FLOAT_EQ (tableAt (curve, 0), tableAt (curve, 127));
    }
}

TEST (LfoCurve, LookupInterpolatesThePublishedTable)
{
    LfoCurve curve;
    // "0,1" loads a straight ramp from 0 to 1. lookup interpolates between samples, clamps inputs
    // outside 0..1 to the end values, and reads NaN as 0.
    curve.parseLegacyTable ("0,1");

    EXPECT_FLOAT_EQ (curve.lookup (0.0), 0.0f);
    EXPECT_NEAR (curve.lookup (0.5), 0.5f, 1.0e-6f);
    EXPECT_FLOAT_EQ (curve.lookup (1.0), 1.0f);
    EXPECT_FLOAT_EQ (curve.lookup (7.0), 1.0f);
    EXPECT_FLOAT_EQ (curve.lookup (-1.0), 0.0f);
    EXPECT_FLOAT_EQ (curve.lookup (std::nan ("")), 0.0f);
}

//==============================================================================
TEST (LfoCurveText, FourNumbersPerPointRoundTrip)
{
    LfoCurve tri;
    tri.setPoints (makeWavePoints (1));
    // Four fields per point: x, y and tension with three decimals, then the type, with points
    // separated by semicolons.
    EXPECT_EQ (tri.toCurveText(),
               "0.000,0.500,0.000,0;0.250,1.000,0.000,0;0.500,0.500,0.000,0;0.750,0.000,0.000,0;1.000,0.500,0.000,0");

    const std::vector<P> drawn { { 0.0f, 0.25f, 0.5f }, { 0.3f, 0.875f, -0.25f, 1 }, { 0.625f, 0.125f, 0.75f },
                                 { 1.0f, 0.25f } };
    LfoCurve source;
    source.setPoints (drawn);

    LfoCurve copy;
    // Parsing clears a pending wave.
    copy.pendingWave = 3;
    copy.parseCurveText (source.toCurveText());

    EXPECT_EQ (copy.pendingWave.load(), -1);
    EXPECT_EQ (copyLfoCurvePoints (copy), drawn);   // every value here is exact in three decimals
    EXPECT_EQ (tableCopy (copy), tableCopy (source));
    EXPECT_EQ (copy.toCurveText(), source.toCurveText());
}

TEST (LfoCurveText, TwoNumbersPerPointGetFittedTensions)
{
    // x and y pairs: the tensions are fitted to a smooth spline through the points.
    LfoCurve curve;
    curve.pendingWave = 1;
    // Five x,y pairs at the positions of the sine preset. The fitted tensions have the preset's
    // signs and a magnitude between 0.01 and 0.99.
    curve.parseCurveText ("0,0.5;0.25,1;0.5,0.5;0.75,0;1,0.5");
    EXPECT_EQ (curve.pendingWave.load(), -1);
    expectWellFormed (curve);

    const auto points = copyLfoCurvePoints (curve);
    const auto sine = makeWavePoints (0);
    ASSERT_EQ (points.size(), sine.size());

    // The last point is skipped, since its tension is always 0.
    for (size_t i = 0; i + 1 < points.size(); ++i)
    {
        EXPECT_EQ (points[i].x, sine[i].x);
        EXPECT_EQ (points[i].y, sine[i].y);
        EXPECT_GT (std::abs (points[i].curve), 0.01f) << i;
        EXPECT_LE (std::abs (points[i].curve), 0.99f) << i;
        EXPECT_EQ (points[i].curve > 0.0f, sine[i].curve > 0.0f) << "segment " << i << " bends like a sine";
    }

    // Written out with four numbers, the fitted curve reads back as itself.
    LfoCurve copy;
    copy.parseCurveText (curve.toCurveText());
    EXPECT_EQ (copy.toCurveText(), curve.toCurveText());

    // 0,0;1,1: the end is pulled to y 0, so the fit sees a flat segment.
    LfoCurve pulled;
    // As in any replacement, the last y is set to the first's 0, so the fitted segment is flat and
    // the table is 0.
    pulled.parseCurveText ("0,0;1,1");
    EXPECT_EQ (copyLfoCurvePoints (pulled), (std::vector<P> { { 0.0f, 0.0f }, { 1.0f, 0.0f } }));
    expectTableFlatAt (pulled, 0.0f);
}

TEST (LfoCurveText, ThreeNumbersPerPointUseTheOldTensionScale)
{
    LfoCurve curve;
    // Three fields are old-scale tensions: 1 becomes 0.5 × 0.99 × 1.2475 ≈ 0.6175, and the last
    // point still gets 0.
    curve.parseCurveText ("0,0.5,1;1,0.5,0");
    auto points = copyLfoCurvePoints (curve);
    ASSERT_EQ (points.size(), 2u);
    EXPECT_NEAR (points[0].curve, 0.5f * 0.99f * 1.2475f, 1.0e-5f);
    EXPECT_EQ (points[1].curve, 0.0f);

    // Conversion: tiny values become 0, the rest are scaled; the types stay curves.
    curve.parseCurveText ("0,0,-7;0.5,1,0.0000001;0.7,0.3,0.5;1,0,0.2");
    points = copyLfoCurvePoints (curve);
    ASSERT_EQ (points.size(), 4u);
    EXPECT_NEAR (points[0].curve, -0.5f * 0.99f * 1.2475f, 1.0e-6f);
    EXPECT_EQ (points[1].curve, 0.0f);
    EXPECT_NEAR (points[2].curve, 0.5f * 0.5f * 1.125f, 1.0e-6f);

    for (const auto& p : points)
        EXPECT_EQ (p.type, 0);

    // One item with a fourth field means every value is taken as read.
    curve.parseCurveText ("0,0,-0.99;0.5,1,0.6,1;1,0,0.2");
    points = copyLfoCurvePoints (curve);
    // With the fourth field present, -0.99 and 0.6 are kept unscaled and the step type 1 stays.
    EXPECT_FLOAT_EQ (points[0].curve, -0.99f);
    EXPECT_FLOAT_EQ (points[1].curve, 0.6f);
    EXPECT_EQ (points[1].type, 1);
}

TEST (LfoCurveText, KeepsAtMostMaxPointsAndTellsHowManyItDropped)
{
    // A document under its size cap can carry a hundred thousand points; the curve editor makes a
    // few dozen. Items that are no point do not count either way.
    const auto text = [] (int count, bool withFourFields)
    {
        // The leading "junk" and empty items and the trailing separators are not points, so they
        // change neither how many points are kept nor the returned count.
        juce::StringArray items { "junk", "" };

        // Point i sits at x = i / count, with y alternating between 0 and 1.
        for (int i = 0; i < count; ++i)
            items.add (juce::String ((double) i / count, 6) + "," + juce::String (i % 2) + (withFourFields ? ",0.5,1" : ""));

        items.add (";");
        return items.joinIntoString (";");
    };

    for (const auto withFourFields : { true, false })
    {
        SCOPED_TRACE (withFourFields ? "four fields" : "x and y pairs");

        // maxPoints points drop none, one more drops 1, and 100000 points drop all but maxPoints.
        for (const auto& [count, dropped] : { std::pair { LfoCurve::maxPoints, 0 }, std::pair { LfoCurve::maxPoints + 1, 1 },
                                              std::pair { 100000, 100000 - LfoCurve::maxPoints } })
        {
            LfoCurve curve;
            EXPECT_EQ (curve.parseCurveText (text (count, withFourFields)), dropped) << count;

            // The first points of the text, the last of them pinned to x 1 as always.
            const auto points = copyLfoCurvePoints (curve);
            ASSERT_EQ ((int) points.size(), LfoCurve::maxPoints) << count;
            // The first maxPoints points are kept in order: point 1 keeps x 1 / count and point
            // maxPoints - 2 keeps its own x, while point maxPoints - 1 is pinned to x 1.
            EXPECT_NEAR (points[1].x, 1.0f / (float) count, 1.0e-6f);
            EXPECT_NEAR (points[(size_t) LfoCurve::maxPoints - 2].x, (float) (LfoCurve::maxPoints - 2) / (float) count, 1.0e-6f);
            EXPECT_EQ (points.back().x, 1.0f);
            expectWellFormed (curve);
        }
    }

    LfoCurve curve;
    EXPECT_EQ (curve.parseCurveText ("0,0.5;1,0.5"), 0);
}

TEST (LfoCurveText, TextsThatGiveTheFlatLine)
{
    // Items with fewer than two numbers are not points, and one point ("0,0.3") is too few. Each
    // text here gives the flat preset, wave 5, at 0.5 rather than a line at 0.3.
    for (const auto* text : { "", "0.5", "abc", "0.1;0.2;0.3", ";;;", "0,0.3", ";0,0.3;" })
    {
        SCOPED_TRACE (text);
        LfoCurve curve;
        curve.pendingWave = 4;
        curve.parseCurveText (text);
        EXPECT_EQ (curve.pendingWave.load(), -1);
        EXPECT_EQ (copyLfoCurvePoints (curve), makeWavePoints (5));
        expectTableFlatAt (curve, 0.5f);
    }
}

TEST (LfoCurveText, HostileTextStaysFiniteAndInRange)
{
    const char* texts[] = {
        "nan,nan,nan,nan;inf,-inf,inf,1",
        "0,0.5,nan,1;0.5,inf,-inf,0;1,0.5,0,0",
        "1e30,1e30;-5,7;0.5,-1e38",
        "-inf,nan;inf,inf;0.5,0.5",
        "0,0.5,2,1;0.4,nan,3;1,0.5",
        "0x10,1e-50;,;0.5,,,,,;1,0.2,0.1,99",
        "nan,0.2;nan,0.9;nan,0.4",
    };

    for (const auto* text : texts)
    {
        SCOPED_TRACE (text);
        LfoCurve curve;
        curve.parseCurveText (text);
        expectWellFormed (curve);

        // evaluate is sampled every 0.01 across the cycle and must also stay finite and within
        // 0..1.
        for (float x = 0.0f; x <= 1.0f; x += 0.01f)
        {
            const auto v = curve.evaluate (x);
            EXPECT_TRUE (std::isfinite (v) && v >= 0.0f && v <= 1.0f);
        }

        EXPECT_TRUE (std::isfinite (curve.segmentMidValue (0)));
    }
}

//==============================================================================
TEST (LfoCurveLegacyTable, ResamplesIntoTheTableAndKeepsThePoints)
{
    LfoCurve curve;
    curve.setPoints (makeWavePoints (1));
    curve.pendingWave = 2;
    // parseLegacyTable replaces only the rendered table and clears the pending wave. The points
    // keep the tri preset while the table becomes the ramp i / 127.
    curve.parseLegacyTable ("0,1");

    EXPECT_EQ (curve.pendingWave.load(), -1);
    EXPECT_EQ (copyLfoCurvePoints (curve), makeWavePoints (1));   // the editor still shows the old points

    for (int i = 0; i < LfoCurve::tableSize; ++i)
        EXPECT_NEAR (tableAt (curve, i), (float) i / 127.0f, 1.0e-6f) << i;

    EXPECT_FLOAT_EQ (curve.getPeak(), 1.0f);

    // More values than samples are resampled linearly; values are clamped to 0..1.
    juce::StringArray values;

    // 255 values alternate between 2 and -1, which clamp to 1 and 0. Since 254 / 127 = 2, sample i
    // reads value 2i, always an even index, so every sample is 1.
    for (int i = 0; i < 255; ++i)
        values.add (juce::String (i % 2 == 0 ? 2.0f : -1.0f));

    curve.parseLegacyTable (values.joinIntoString (","));
    EXPECT_FLOAT_EQ (tableAt (curve, 0), 1.0f);
    EXPECT_FLOAT_EQ (tableAt (curve, 1), 1.0f);   // u = 2: an even value
    EXPECT_FLOAT_EQ (curve.getPeak(), 1.0f);

    // With three values the ends are kept exactly: 0.2 at sample 0 and 0.6 at sample 127, which is
    // also the peak.
    curve.parseLegacyTable ("0.2,0.4,0.6");
    EXPECT_FLOAT_EQ (tableAt (curve, 0), 0.2f);
    EXPECT_FLOAT_EQ (tableAt (curve, 127), 0.6f);
    EXPECT_FLOAT_EQ (curve.getPeak(), 0.6f);
}

TEST (LfoCurveLegacyTable, EmptyOrSingleValueGivesTheFlatLine)
{
    for (const auto* text : { "", "0.9" })
    {
        SCOPED_TRACE (text);
        LfoCurve curve;
        // Fewer than two values give the flat preset and a 0.5 table, so the single value 0.9 is
        // discarded.
        curve.parseLegacyTable (text);
        EXPECT_EQ (copyLfoCurvePoints (curve), makeWavePoints (5));
        expectTableFlatAt (curve, 0.5f);
    }
}

TEST (LfoCurveLegacyTable, HostileValuesStayFiniteAndInRange)
{
    for (const auto* text : { "nan,inf,-inf,1e40", "x,y,z", "nan,nan", ",,,,,", "-1e39,0.5,inf" })
    {
        SCOPED_TRACE (text);
        LfoCurve curve;
        // Non-numeric, infinite and NaN values still render into finite samples within 0..1.
        curve.parseLegacyTable (text);

        for (auto v : tableCopy (curve))
            EXPECT_TRUE (std::isfinite (v) && v >= 0.0f && v <= 1.0f) << v;
    }
}

//==============================================================================
TEST (LfoCurve, UserPointsCancelAPendingWave)
{
    LfoCurve curve;
    curve.pendingWave = 2;
    curve.setPoints (makeWavePoints (3));
    EXPECT_EQ (curve.pendingWave.load(), 2);   // the processor's own replacement leaves it

    // setUserPoints clears the pending wave, which setPoints above left at 2.
    curve.setUserPoints (makeWavePoints (4));
    EXPECT_EQ (curve.pendingWave.load(), -1);
    EXPECT_EQ (copyLfoCurvePoints (curve), makeWavePoints (4));
}
