/*
 * Checks HarmonicTable, which turns up to numPartials harmonic amplitudes into one rendered cycle
 * read through getNewestTable(), and its text form handled by toText, setPartialsFromText and
 * parseHarmonics. The helpers set and read the atomic partials, copy the newest table with its
 * trailing guard sample, and measure single DFT bins, so the spectral tests compare bin ratios
 * instead of raw samples. Across the tests the rendered cycle is scaled so its largest sample is
 * exactly 1 in magnitude. Near-silent amplitudes leave the cycle all zero, and render() or a parse
 * clears dirty.
 */
#include "core/dsp/HarmonicTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace
{
// The tests treat this as 4096 samples: index 1024 is a quarter cycle and 512 an eighth.
constexpr int size = HarmonicTable::tableSize;

std::vector<float> tableCopy (const HarmonicTable& table)
{
    const auto* samples = table.getNewestTable();
    // Copies size + 1 values; the extra one is the guard sample past the cycle, which
    // expectGuardSample requires to equal sample 0.
    return { samples, samples + size + 1 };
}

void setPartials (HarmonicTable& table, std::initializer_list<float> amplitudes)
{
    std::vector<float> values (amplitudes);
    // Partials that are not listed are padded with 0, so each call replaces the whole set rather
    // than only the leading ones; a longer list is cut to numPartials.
    values.resize ((size_t) HarmonicTable::numPartials, 0.0f);

    for (int i = 0; i < HarmonicTable::numPartials; ++i)
        table.partials[i] = values[(size_t) i];
}

std::vector<float> partialsOf (const HarmonicTable& table)
{
    std::vector<float> result;

    for (const auto& partial : table.partials)
        result.push_back (partial.load());

    return result;
}

/** Magnitude of DFT bin k of one cycle. */
double binMagnitude (const std::vector<float>& cycle, int k)
{
    // A direct DFT over the size cycle samples, with the guard left out. A unit sine at harmonic k
    // puts size / 2 (2048 here) into bin k; callers only divide one bin by another, so that scale
    // cancels.
    std::complex<double> sum;

    for (int i = 0; i < size; ++i)
        sum += (double) cycle[(size_t) i] * std::polar (1.0, -juce::MathConstants<double>::twoPi * k * i / size);

    return std::abs (sum);
}

float largestMagnitude (const std::vector<float>& cycle)
{
    // Starts at 0, so an all-zero cycle yields 0. The tests compare the result with exactly 1.0f,
    // so the scaling in render() must land a sample on ±1 with no rounding left over.
    float largest = 0.0f;

    for (auto v : cycle)
        largest = std::max (largest, std::abs (v));

    return largest;
}

void expectGuardSample (const HarmonicTable& table)
{
    const auto* samples = table.getNewestTable();
    EXPECT_EQ (samples[size], samples[0]);
}
} // namespace

//==============================================================================
TEST (HarmonicTable, NewTableIsAPureSine)
{
    HarmonicTable table;
    EXPECT_EQ (partialsOf (table)[0], 1.0f);

    for (int i = 1; i < HarmonicTable::numPartials; ++i)
        EXPECT_EQ (partialsOf (table)[(size_t) i], 0.0f);

    EXPECT_FALSE (table.dirty.load());
    const auto cycle = tableCopy (table);

    for (int i = 0; i < size; ++i)
        ASSERT_NEAR (cycle[(size_t) i], std::sin (juce::MathConstants<double>::twoPi * i / size), 1.0e-6) << i;

    EXPECT_EQ (cycle[1024], 1.0f);
    EXPECT_EQ (cycle[3072], -1.0f);
    expectGuardSample (table);
}

TEST (HarmonicTable, OnePartialGivesAUnitSineWhateverItsLevel)
{
    HarmonicTable table;

    // 0.3, 1 and 16 all give the same cycle, because render() scales the sum to a peak of 1
    // whatever the level.
    for (auto level : { 0.3f, 1.0f, 16.0f })
    {
        // Index 2 is harmonic 3, so the table holds three sine cycles.
        setPartials (table, { 0.0f, 0.0f, level });   // harmonic 3 alone
        table.render();
        const auto cycle = tableCopy (table);

        for (int i = 0; i < size; ++i)
            ASSERT_NEAR (cycle[(size_t) i], std::sin (juce::MathConstants<double>::twoPi * 3 * i / size), 1.0e-6) << i;

        EXPECT_EQ (largestMagnitude (cycle), 1.0f);
    }
}

TEST (HarmonicTable, TwoEqualPartialsHaveEqualPeaksAndAPeakOfExactlyOne)
{
    HarmonicTable table;
    setPartials (table, { 1.0f, 1.0f });
    table.render();
    const auto cycle = tableCopy (table);

    const auto first = binMagnitude (cycle, 1), second = binMagnitude (cycle, 2);
    EXPECT_NEAR (first / second, 1.0, 1.0e-6);
    // Bin 3 must stay below 1e-5 of bin 1, so nothing appears beyond the two set harmonics.
    EXPECT_LT (binMagnitude (cycle, 3), first * 1.0e-5);
    EXPECT_EQ (largestMagnitude (cycle), 1.0f);
    expectGuardSample (table);

    // Unequal levels keep their ratio; the largest sample is still exactly 1 in magnitude.
    setPartials (table, { 0.7f, 0.0f, 0.0f, 0.0f, 0.35f, 0.0f, 0.123f });
    table.render();
    const auto mixed = tableCopy (table);
    // Harmonic 5 at 0.35 against harmonic 1 at 0.7 gives 0.35 / 0.7 = 0.5, because the same scale
    // applies to every partial.
    EXPECT_NEAR (binMagnitude (mixed, 5) / binMagnitude (mixed, 1), 0.5, 1.0e-6);
    EXPECT_EQ (largestMagnitude (mixed), 1.0f);
}

TEST (HarmonicTable, SilentAmplitudesAreNotNormalised)
{
    HarmonicTable table;
    setPartials (table, { 0.0001f, -0.5f, 0.0f, 0.00005f });   // at or below 0.0001: none sounds
    // With no partial sounding, render() leaves every sample at 0 instead of scaling a near-silent
    // sum up to a peak of 1.
    table.render();

    for (auto v : tableCopy (table))
        ASSERT_EQ (v, 0.0f);
}

TEST (HarmonicTable, RenderClearsDirty)
{
    HarmonicTable table;
    table.dirty = true;
    table.render();
    EXPECT_FALSE (table.dirty.load());
}

TEST (HarmonicTable, WaveShapes)
{
    HarmonicTable table;

    table.loadWaveShape (1);   // Saw
    // Saw: partial n gets 1 / n for all 32 partials.
    for (int n = 1; n <= 32; ++n)
        EXPECT_FLOAT_EQ (partialsOf (table)[(size_t) n - 1], 1.0f / (float) n);

    table.loadWaveShape (3);   // Tri: odd partials by magnitude, so every one of them sounds
    EXPECT_FLOAT_EQ (partialsOf (table)[0], 1.0f);
    EXPECT_FLOAT_EQ (partialsOf (table)[1], 0.0f);
    EXPECT_FLOAT_EQ (partialsOf (table)[2], 1.0f / 9.0f);
    EXPECT_FLOAT_EQ (partialsOf (table)[4], 1.0f / 25.0f);
    EXPECT_FLOAT_EQ (partialsOf (table)[6], 1.0f / 49.0f);
    const auto triCycle = tableCopy (table);
    EXPECT_NEAR (binMagnitude (triCycle, 3) / binMagnitude (triCycle, 1), 1.0 / 9.0, 1.0e-3) << "the third partial sounds";

    table.loadWaveShape (2);   // Square
    EXPECT_FLOAT_EQ (partialsOf (table)[2], 1.0f / 3.0f);
    EXPECT_FLOAT_EQ (partialsOf (table)[3], 0.0f);

    table.loadWaveShape (4);   // Pulse
    // Pulse: partial n is 2 sin(n pi / 4) / (n pi). For n = 1 that is 2 sin(pi / 4) / pi ≈ 0.450;
    // for n = 4 it is sin(pi), which is 0 up to float rounding.
    EXPECT_FLOAT_EQ (partialsOf (table)[0], (float) (2.0 * std::sin (juce::MathConstants<double>::pi / 4.0) / juce::MathConstants<double>::pi));
    EXPECT_NEAR (partialsOf (table)[3], 0.0f, 1.0e-7f);   // sin(pi) = 0

    // dirty is set first so the check below shows that loadWaveShape also renders; shape 6 falls
    // back to the default sine in both the partials and the table.
    table.dirty = true;
    table.loadWaveShape (6);   // Noise and any other choice: a sine
    EXPECT_EQ (partialsOf (table), partialsOf (HarmonicTable()));
    EXPECT_FALSE (table.dirty.load());
    EXPECT_EQ (tableCopy (table), tableCopy (HarmonicTable()));
}

//==============================================================================
TEST (HarmonicText, DefaultTextAndRoundTrip)
{
    HarmonicTable table;
    // toText writes all 32 partials with four decimals, separated by commas without spaces.
    juce::String expected ("1.0000");

    for (int i = 1; i < 32; ++i)
        expected << ",0.0000";

    EXPECT_EQ (table.toText(), expected);

    // Every value is exact in four decimals, so the text round trip can be compared with exact
    // equality.
    setPartials (table, { 0.25f, 0.0f, 0.5f, 0.125f, 1.0f, 0.0625f });
    table.render();
    HarmonicTable copy;
    copy.setPartialsFromText (table.toText());
    EXPECT_EQ (partialsOf (copy), partialsOf (table));
    EXPECT_EQ (tableCopy (copy), tableCopy (table));
    EXPECT_EQ (copy.toText(), table.toText());
}

TEST (HarmonicText, ValuesAreClampedAndMissingOnesAreZero)
{
    struct Case
    {
        const char* text;
        std::vector<std::pair<int, float>> expected;   // every other partial is 0
    };

    // 25 clamps to 16 and negatives become 0. nan, inf, -inf, 1e40 (beyond float), text and empty
    // items also read as 0, yet each still takes its slot, so 0.5 lands at index 3 and 0.25 at
    // index 7.
    const Case cases[] = {
        { "0.1,0.2,0,0,0.5,0,0,0,0,1", { { 0, 0.1f }, { 1, 0.2f }, { 4, 0.5f }, { 9, 1.0f } } },
        { "25,0.5", { { 0, 16.0f }, { 1, 0.5f } } },
        { "-3,0.5", { { 1, 0.5f } } },
        { "", {} },
        { "nan,inf,-inf,0.5,1e40,abc,,0.25", { { 3, 0.5f }, { 7, 0.25f } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        HarmonicTable table;
        table.setPartialsFromText (c.text);

        std::vector<float> expected (32, 0.0f);
        for (const auto& [index, value] : c.expected)
            expected[(size_t) index] = value;

        EXPECT_EQ (partialsOf (table), expected);

        for (auto v : tableCopy (table))
            ASSERT_TRUE (std::isfinite (v) && std::abs (v) <= 1.0f);
    }

    // Values past the 32nd are ignored.
    juce::StringArray many;
    // Of these 40 values the last 8 are 1, but only the first 32 are read, so every partial stays
    // 0.
    for (int i = 0; i < 40; ++i)
        many.add (i < 32 ? "0" : "1");

    HarmonicTable table;
    table.setPartialsFromText (many.joinIntoString (","));
    EXPECT_EQ (partialsOf (table), std::vector<float> (32, 0.0f));
}

TEST (HarmonicText, ParseHarmonicsFromATree)
{
    const juce::Identifier property ("carHarmonics");
    HarmonicTable table;

    juce::ValueTree empty ("TessorixState");
    empty.setProperty (property, "", nullptr);
    parseHarmonics (empty, property, table);
    EXPECT_EQ (partialsOf (table), std::vector<float> (32, 0.0f));   // present but empty: silent

    for (auto v : tableCopy (table))
        ASSERT_EQ (v, 0.0f);

    // An absent property resets the table to the default sine, even though it was silent before.
    parseHarmonics (juce::ValueTree ("TessorixState"), property, table);   // absent: the pure sine
    EXPECT_EQ (partialsOf (table), partialsOf (HarmonicTable()));
    EXPECT_EQ (tableCopy (table), tableCopy (HarmonicTable()));

    juce::ValueTree state ("TessorixState");
    state.setProperty (property, "0,1", nullptr);
    table.dirty = true;
    // parseHarmonics also renders, so dirty goes back to false.
    parseHarmonics (state, property, table);
    EXPECT_FALSE (table.dirty.load());
    EXPECT_EQ (partialsOf (table)[1], 1.0f);
    EXPECT_EQ (tableCopy (table)[512], 1.0f);   // sin(2 * 2pi * 512 / 4096)
}
