/*
 * Holds an LFO shape as breakpoints from x = 0 to 1, each opening a segment that is curved by a
 * tension or held as a step, and renders it into a lookup table. Each change to the points runs
 * under the mutex and ends in renderTable(), which samples evaluate() across the table, stores the
 * peak in an extra slot and publishes through the hand-over; lookup() reads the newest table
 * without the lock. Text arrives as points of two or more fields per item, or as a bare list of
 * table values.
 */
#include "LfoCurve.h"

#include "TextNumbers.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
/** A number read from outside (text, a caller) that is not finite counts as 0. */
float finiteOrZero (float value) noexcept
{
    return std::isfinite (value) ? value : 0.0f;
}

float readFloat (const juce::String& field)
{
    return bb::parseFiniteFloat (field).value_or (0.0f);
}

/** Index of the first segment a (0 .. count - 2) whose end point has x >= target,
    or count - 2 when there is none. Points are sorted by x. */
int findSegment (const std::vector<bb::CurvePoint>& p, float target) noexcept
{
    const auto count = (int) p.size();
    // Searching from the second point puts a target on the first point's x into segment 0; with
    // points at x 0, 0.25, 0.5, a target of 0.3 finds index 2 and so segment 1. Needs two points
    // at least.
    const auto it = std::lower_bound (p.begin() + 1, p.end(), target,
                                      [] (const bb::CurvePoint& point, float value) { return point.x < value; });

    if (it == p.end())
        return count - 2;

    return (int) std::distance (p.begin(), it) - 1;
}

/** Value of segment a at position t (0..1) within it. */
float segmentValue (const bb::CurvePoint& from, const bb::CurvePoint& to, float t) noexcept
{
    auto c = from.curve;

    // Negating the tension on a falling segment makes a positive curve bow above the straight line
    // whether the segment rises or falls.
    if (from.y > to.y)
        c = -c;

    return juce::jlimit (0.0f, 1.0f, from.y + curveTension (t, c) * (to.y - from.y));
}

/** Old three-number curve texts used a different tension scale. */
float convertOldTension (float c) noexcept
{
    c = juce::jlimit (-1.0f, 1.0f, c);

    if (std::abs (c) < 1.0e-6f)
        return 0.0f;

    // An old 0.5 becomes 0.5 * 0.5 * 1.125 = 0.28125.
    return juce::jlimit (-0.88f, 0.88f, 0.5f * c * (1.0f + 0.25f * std::abs (c)));
}

/** Catmull-Rom spline through the points' y values, evaluated at x. */
float splineTarget (const std::vector<bb::CurvePoint>& p, float x) noexcept
{
    const auto count = (int) p.size();

    if (count < 2)
        return 0.5f;

    const auto X = juce::jlimit (0.0f, 1.0f, x);
    const auto k = findSegment (p, X);
    const auto width = p[(size_t) k + 1].x - p[(size_t) k].x;
    auto r = width > 1.0e-6f ? (X - p[(size_t) k].x) / width : 0.0f;
    r = juce::jlimit (0.0f, 1.0f, r);

    // Clamped indices make the first and last segments reuse their own end points as missing
    // neighbours.
    const auto P0 = p[(size_t) std::max (k - 1, 0)].y;
    const auto P1 = p[(size_t) k].y;
    const auto P2 = p[(size_t) std::min (k + 1, count - 1)].y;
    const auto P3 = p[(size_t) std::min (k + 2, count - 1)].y;

    const auto value = 0.5f * (2.0f * P1
                               + (P2 - P0) * r
                               + (2.0f * P0 - 5.0f * P1 + 4.0f * P2 - P3) * r * r
                               + (-P0 + 3.0f * P1 - 3.0f * P2 + P3) * r * r * r);

    return juce::jlimit (0.0f, 1.0f, value);
}
} // namespace

//==============================================================================
float curveTension (float t, float curve) noexcept
{
    if (! std::isfinite (curve))
        return t;

    const auto c = juce::jlimit (-1.0f, 1.0f, curve);

    if (std::abs (c) < 1.0e-6f)
        return t;

    // b stays short of 0 and 1, keeping the denominator positive for 0 <= t <= 1; t = 0 and 1 map
    // to themselves. Curve 0.5 gives b = 0.75, and t = 0.5 gives 0.5 / (-0.667 * 0.5 + 1) = 0.75.
    const auto b = juce::jlimit (0.0001f, 0.9999f, 0.5f * c + 0.5f);
    return t / ((1.0f / b - 2.0f) * (1.0f - t) + 1.0f);
}

//==============================================================================
LfoCurve::LfoCurve()
{
    // Every buffer starts flat at 0.5, so any of them reads a mid line before it is rendered into.
    for (auto& table : tables)
        std::fill (std::begin (table), std::end (table), 0.5f);

    const std::lock_guard<std::mutex> lock (mutex);
    setPointsLocked (makeWavePoints (0));
}

void LfoCurve::normalisePoints (std::vector<bb::CurvePoint>& p)
{
    for (auto& point : p)
    {
        point.x = finiteOrZero (point.x);
        point.y = finiteOrZero (point.y);
        point.curve = finiteOrZero (point.curve);
        point.type = point.type == 1 ? 1 : 0;
    }

    // A stable sort keeps points of equal x in their given order, which sets the direction of a
    // jump written as two points at one x.
    std::stable_sort (p.begin(), p.end(), [] (const auto& a, const auto& b) { return a.x < b.x; });

    if (p.empty())
    {
        p.push_back ({ 0.0f, 0.5f, 0.0f, 0 });
        p.push_back ({ 1.0f, 0.5f, 0.0f, 0 });
    }

    // Pinned ends plus the copied first y make the cycle start and end on the same value at x 0
    // and 1, so looping has no jump; the last point opens no segment, hence curve 0.
    p.front().x = 0.0f;
    p.back().x = 1.0f;

    for (auto& point : p)
    {
        point.x = juce::jlimit (0.0f, 1.0f, point.x);
        point.y = juce::jlimit (0.0f, 1.0f, point.y);
        point.curve = juce::jlimit (-1.0f, 1.0f, point.curve);
    }

    p.back().y = p.front().y;
    p.back().curve = 0.0f;
}

void LfoCurve::setPointsLocked (std::vector<bb::CurvePoint> newPoints)
{
    normalisePoints (newPoints);
    points = std::move (newPoints);
    renderTable();
}

void LfoCurve::setFlatLocked()
{
    points = { { 0.0f, 0.5f, 0.0f, 0 }, { 1.0f, 0.5f, 0.0f, 0 } };
    renderTable();
}

void LfoCurve::setPoints (std::vector<bb::CurvePoint> newPoints)
{
    const std::lock_guard<std::mutex> lock (mutex);
    setPointsLocked (std::move (newPoints));
}

void LfoCurve::setUserPoints (std::vector<bb::CurvePoint> newPoints)
{
    pendingWave.store (-1);
    setPoints (std::move (newPoints));
}

void LfoCurve::setFlat()
{
    pendingWave.store (-1);
    const std::lock_guard<std::mutex> lock (mutex);
    setFlatLocked();
}

void LfoCurve::renderTable()
{
    auto* table = tables[handOver.writeIndex()];
    auto peak = 0.0f;

    for (int i = 0; i < tableSize; ++i)
    {
        // Dividing by tableSize - 1 puts the first sample at x = 0 and the last at x = 1. Callers
        // hold the mutex, since evaluate() reads points unlocked.
        table[i] = evaluate ((float) i / (float) (tableSize - 1));
        peak = std::max (peak, table[i]);
    }

    table[peakIndex] = peak;
    handOver.publish();
}

float LfoCurve::evaluate (float x) const
{
    const auto& p = points;

    if (p.size() < 2)
        return 0.5f;

    x = juce::jlimit (0.0f, 1.0f, finiteOrZero (x));
    const auto a = (size_t) findSegment (p, x);
    const auto& from = p[a];
    const auto& to = p[a + 1];

    // A step segment holds its start value up to the next point.
    if (from.type == 1)
        return juce::jlimit (0.0f, 1.0f, from.y);

    const auto width = to.x - from.x;

    // Two points at one x: the value jumps straight to the second.
    if (width < 1.0e-6f)
        return juce::jlimit (0.0f, 1.0f, to.y);

    const auto t = juce::jlimit (0.0f, 1.0f, (x - from.x) / width);
    return segmentValue (from, to, t);
}

float LfoCurve::segmentMidValue (int segmentIndex) const
{
    // Out of range, the last point included, gives the mid value 0.5.
    if (segmentIndex < 0 || segmentIndex + 1 >= (int) points.size())
        return 0.5f;

    const auto& from = points[(size_t) segmentIndex];
    const auto& to = points[(size_t) segmentIndex + 1];

    if (from.type == 1)
        return juce::jlimit (0.0f, 1.0f, from.y);

    return segmentValue (from, to, 0.5f);
}

void LfoCurve::fitTensions()
{
    const std::lock_guard<std::mutex> lock (mutex);
    auto& p = points;

    for (size_t i = 0; i + 1 < p.size(); ++i)
    {
        const auto x0 = p[i].x, y0 = p[i].y;
        const auto x1 = p[i + 1].x, y1 = p[i + 1].y;

        // Any tension leaves a flat segment flat, so it gets 0.
        if (std::abs (y1 - y0) < 0.0001f)
        {
            p[i].curve = 0.0f;
            continue;
        }

        float targets[8];

        // Targets are eight spline samples at 1/9 ... 8/9 of the segment; splineTarget reads only
        // x and y, so tensions fitted earlier do not move later targets.
        for (int e = 1; e <= 8; ++e)
            targets[e - 1] = splineTarget (p, x0 + ((float) e / 9.0f) * (x1 - x0));

        const auto errorFor = [&] (float h)
        {
            // Negated on falling segments as segmentValue does, so the fitted tension sounds as
            // measured.
            const auto hh = y1 < y0 ? -h : h;
            double error = 0.0;

            for (int e = 1; e <= 8; ++e)
            {
                const auto s = curveTension ((float) e / 9.0f, hh);
                const auto diff = (double) (y0 + s * (y1 - y0) - targets[e - 1]);
                error += diff * diff;
            }

            return error;
        };

        auto best = 0.0f;
        auto bestError = (double) std::numeric_limits<float>::max();

        for (int m = 0; m <= 80; ++m)
        {
            // Coarse grid of 81 tensions from -0.99 to 0.99 in steps of 0.02475; m = 40 gives 0.
            const auto h = (float) m * 1.98f / 80.0f - 0.99f;
            const auto error = errorFor (h);

            if (error < bestError)
            {
                bestError = error;
                best = h;
            }
        }

        // Then 21 steps of 0.005 around the best, clamped; only a strictly lower error replaces
        // it, so ties keep the earlier tension.
        for (int l = -10; l <= 10; ++l)
        {
            const auto h = juce::jlimit (-0.99f, 0.99f, best + 0.005f * (float) l);
            const auto error = errorFor (h);

            if (error < bestError)
            {
                bestError = error;
                best = h;
            }
        }

        p[i].curve = best;
    }

    renderTable();
}

int LfoCurve::parseCurveText (const juce::String& text)
{
    // Empty text gives the flat line; the return value counts comma items found past maxPoints.
    if (text.isEmpty())
    {
        setFlat();
        return 0;
    }

    std::vector<bb::CurvePoint> read;
    bool anyThirdField = false, anyFourthField = false;
    int dropped = 0;

    for (const auto& item : juce::StringArray::fromTokens (text, ";", ""))
    {
        // Past the cap only the count matters: an item with a comma has two fields at least.
        if ((int) read.size() == maxPoints)
        {
            dropped += item.containsChar (',') ? 1 : 0;
            continue;
        }

        const auto fields = juce::StringArray::fromTokens (item, ",", "");

        if (fields.size() < 2)
            continue;

        bb::CurvePoint point;
        point.x = juce::jlimit (0.0f, 1.0f, readFloat (fields[0]));
        point.y = juce::jlimit (0.0f, 1.0f, readFloat (fields[1]));
        point.curve = 0.0f;
        point.type = 0;

        if (fields.size() >= 3)
        {
            anyThirdField = true;
            point.curve = juce::jlimit (-0.99f, 0.99f, readFloat (fields[2]));
        }

        if (fields.size() >= 4)
        {
            anyFourthField = true;
            // Only a field that reads as 1 after truncateToInt makes a step; anything else,
            // unreadable included, is a curve.
            point.type = bb::truncateToInt (bb::parseFiniteNumber (fields[3]).value_or (0.0)) == 1 ? 1 : 0;
        }

        read.push_back (point);
    }

    // Fewer than two usable points give the flat line.
    if (read.size() < 2)
    {
        setFlat();
        return 0;
    }

    pendingWave.store (-1);

    // Two-field points carry no tension: the points are set, then tensions are fitted to a spline
    // through them, under a second lock.
    if (! anyThirdField)
    {
        setPoints (std::move (read));
        fitTensions();
        return dropped;
    }

    // Three fields with no four-field item anywhere marks the old tension scale, converted for
    // every point.
    if (! anyFourthField)
        for (auto& point : read)
            point.curve = convertOldTension (point.curve);

    setPoints (std::move (read));
    return dropped;
}

void LfoCurve::parseLegacyTable (const juce::String& text)
{
    pendingWave.store (-1);

    const auto values = text.isEmpty() ? juce::StringArray() : juce::StringArray::fromTokens (text, ",", "");
    const auto count = values.size();

    if (count <= 1)
    {
        setFlat();
        return;
    }

    std::vector<float> v ((size_t) count);

    // Values clamped to 0 ... 1 are spread linearly over the table; only the table changes, not
    // points.
    for (int i = 0; i < count; ++i)
        v[(size_t) i] = juce::jlimit (0.0f, 1.0f, readFloat (values[i]));

    const std::lock_guard<std::mutex> lock (mutex);
    auto* table = tables[handOver.writeIndex()];
    auto peak = 0.0f;

    for (int i = 0; i < tableSize; ++i)
    {
        // u runs from 0 to count - 1: with three values, a position 0.75 of the way along gives u
        // = 1.5, halfway between v[1] and v[2]; the min keeps j + 1 in range at the last sample.
        const auto u = (double) i / (double) (tableSize - 1) * (double) (count - 1);
        const auto j = (int) u;
        const auto f = (float) (u - (double) j);
        table[i] = (1.0f - f) * v[(size_t) j] + f * v[(size_t) std::min (j + 1, count - 1)];
        peak = std::max (peak, table[i]);
    }

    table[peakIndex] = peak;
    handOver.publish();
}

juce::String LfoCurve::pointsToText (const std::vector<bb::CurvePoint>& pointList)
{
    juce::StringArray items;

    for (const auto& point : pointList)
        items.add (juce::String (point.x, 3) + "," + juce::String (point.y, 3) + ","
                   + juce::String (point.curve, 3) + "," + juce::String (point.type));

    return items.joinIntoString (";");
}

juce::String LfoCurve::toCurveText() const
{
    return pointsToText (copyLfoCurvePoints (*this));
}

float LfoCurve::lookup (double phaseToRead) const noexcept
{
    const auto* table = getNewestTable();
    const auto clamped = phaseToRead >= 0.0 ? std::min (phaseToRead, 1.0) : 0.0;   // NaN reads as 0
    const auto x = (float) clamped * (float) (tableSize - 1);
    const auto j = (int) x;
    const auto f = x - (float) j;
    // Phase 1 gives j = tableSize - 1, and the min keeps j + 1 from passing it.
    return (1.0f - f) * table[j] + f * table[std::min (j + 1, tableSize - 1)];
}

//==============================================================================
std::vector<bb::CurvePoint> makeWavePoints (int waveChoice)
{
    using P = bb::CurvePoint;

    switch (waveChoice)
    {
        case 0: // Sine
            return { P { 0.0f, 0.5f, 0.418f, 0 }, P { 0.25f, 1.0f, 0.418f, 0 }, P { 0.5f, 0.5f, -0.418f, 0 },
                     P { 0.75f, 0.0f, -0.418f, 0 }, P { 1.0f, 0.5f, 0.0f, 0 } };

        case 1: // Tri
            return { P { 0.0f, 0.5f }, P { 0.25f, 1.0f }, P { 0.5f, 0.5f }, P { 0.75f, 0.0f }, P { 1.0f, 0.5f } };

        case 2: // Saw
            // Rises over 0 ... 0.999 and drops within the last thousandth; normalisePoints sets
            // the last y to the first.
            return { P { 0.0f, 0.0f }, P { 0.999f, 1.0f }, P { 1.0f, 0.0f } };

        case 3: // Sq
            return { P { 0.0f, 1.0f }, P { 0.499f, 1.0f }, P { 0.5f, 0.0f }, P { 0.999f, 0.0f }, P { 1.0f, 1.0f } };

        case 4: // S&H: a fixed four-level pattern
            return { P { 0.0f, 0.2f }, P { 0.249f, 0.2f }, P { 0.25f, 0.8f }, P { 0.499f, 0.8f }, P { 0.5f, 0.4f },
                     P { 0.749f, 0.4f }, P { 0.75f, 0.6f }, P { 0.999f, 0.6f }, P { 1.0f, 0.2f } };

        case 6: // SawDn
            return { P { 0.0f, 1.0f }, P { 0.999f, 0.0f }, P { 1.0f, 1.0f } };

        default: // 5 Custom and anything else: the flat line
            return { P { 0.0f, 0.5f }, P { 1.0f, 0.5f } };
    }
}

std::vector<bb::CurvePoint> copyLfoCurvePoints (const LfoCurve& curve)
{
    // Copying under the curve's mutex keeps a copy from being taken halfway through a change.
    const std::lock_guard<std::mutex> lock (curve.mutex);
    return curve.points;
}
