// The value texts of the sound panels' labels: every format in one table.

#include "editor/ValueText.h"

#include <gtest/gtest.h>

namespace
{
    // One row of the table: a label for the failure message, the function that formats, the input
    // and the text it must give.
    struct Case
    {
        // Printed only in the failure message, so several rows can share one label, as the "fine"
        // rows do.
        const char* what;
        // The wrappers below have the shape juce::String (double), which is the shape every entry
        // here must have.
        valuetext::Format format;
        // Values written as (double) 0.29f widen a float, so the row checks the small error a
        // float-stored parameter carries rather than the exact decimal.
        double value;
        // Compared as a juce::String; an empty text is the expected result for a free or
        // out-of-range division.
        const char* expected;
    };

    // Binds two decimals. Unlike percent, this rounds: 2.369 gives "2.37", and -0.004 rounds to
    // "0.00" with no minus sign.
    juce::String twoDecimals (double v)     { return valuetext::fixed (v, 2); }
    // The cast cuts toward zero; the table passes only whole numbers, so 3 reaches the function as
    // 3 and gives "1/4", and 0 gives the empty text.
    juce::String noteDivision (double v)    { return valuetext::noteDivision ((int) v); }
    // Same cast as above; 1 gives "8 bar", 12 gives "1/16T", and 13 lies past the last division
    // and gives the empty text.
    juce::String lfoDivision (double v)     { return valuetext::lfoDivision ((int) v); }

    // Worked rows: percent 0.755 is 75.5, cut to "75%"; envelope time switches from milliseconds
    // to seconds at 1.0 (0.3 gives "300.0ms", 1.0 gives "1.00s"); delay 0.9999 is cut to "999ms";
    // the macro time rows fit 4 to the power 2v - 1 (0 gives 0.25, 0.5 gives 1, 1 gives 4);
    // multiplier 7 is clamped to "x10"; infinity and NaN give zero in the format's own unit.
    const Case cases[] = {
        // Percentages cut, never round; a value stored in float shows its own number.
        { "percent", valuetext::percent, 0.999, "99%" },
        { "percent", valuetext::percent, 1.0, "100%" },
        { "percent", valuetext::percent, 0.755, "75%" },
        { "percent of a float step", valuetext::percent, (double) 0.29f, "29%" },
        { "percent just under a step", valuetext::percent, 0.2899, "28%" },
        { "negative percent", valuetext::percent, -0.36, "-36%" },
        { "feedback", valuetext::percent, (double) 0.899f, "89%" },

        { "cut toward zero", valuetext::integer, -0.7, "0" },
        { "cut toward zero", valuetext::integer, -12.9, "-12" },
        { "fixed", twoDecimals, 2.369, "2.37" },
        { "fixed of a float", twoDecimals, (double) 0.07f, "0.07" },
        { "fixed never -0", twoDecimals, -0.004, "0.00" },
        { "general", valuetext::general, 123.4, "123.4" },
        { "general", valuetext::general, 150.0, "150" },

        { "ratio", valuetext::ratio, 0.0, "x0.5" },
        { "ratio", valuetext::ratio, 3.0, "x3" },
        { "fixed frequency", valuetext::operatorFrequency, 999.9, "999 Hz" },
        { "fixed frequency", valuetext::operatorFrequency, 1000.0, "1.0k Hz" },
        { "fixed frequency", valuetext::operatorFrequency, 16000.0, "16.0k Hz" },
        { "fine", valuetext::fineTune, 0.7, "+0ct" },
        { "fine", valuetext::fineTune, -0.7, "0ct" },
        { "fine", valuetext::fineTune, 0.3, "0ct" },
        { "fine", valuetext::fineTune, -12.3, "-12ct" },
        { "multiplier", valuetext::multiplier, 0.0, "x0" },
        { "multiplier", valuetext::multiplier, 2.0, "x0.01" },
        { "multiplier", valuetext::multiplier, 4.0, "x1" },
        { "multiplier clamped", valuetext::multiplier, 7.0, "x10" },

        { "envelope time", valuetext::envelopeTime, (double) 0.01f, "10.0ms" },
        { "envelope time", valuetext::envelopeTime, 0.3, "300.0ms" },
        { "envelope time", valuetext::envelopeTime, 1.0, "1.00s" },
        { "envelope time", valuetext::envelopeTime, 8.0, "8.00s" },
        { "sustain", valuetext::sustain, (double) 0.7f, "0.700" },
        { "sustain", valuetext::sustain, 1.0, "1.000" },

        { "macro time", valuetext::macroTime, 0.0, "0.25x" },
        { "macro time", valuetext::macroTime, 0.5, "1.00x" },
        { "macro time", valuetext::macroTime, 1.0, "4.00x" },
        { "cutoff", valuetext::filterCutoff, 999.9, "999Hz" },
        { "cutoff", valuetext::filterCutoff, 20000.0, "20.0kHz" },
        { "drive", valuetext::drive, 1.0, "1.0x" },
        { "drive", valuetext::drive, (double) 2.36f, "2.4x" },
        { "porta", valuetext::shortTime, 0.25, "250ms" },
        { "porta", valuetext::shortTime, 1.0, "1.00s" },
        { "porta", valuetext::shortTime, 1.5, "1.50s" },
        { "semitones", valuetext::semitones, -24.0, "-24st" },
        { "semitones", valuetext::semitones, 12.5, "+12st" },
        { "semitones", valuetext::semitones, -0.5, "0st" },
        { "semitones", valuetext::semitones, 0.0, "0st" },

        { "delay time", valuetext::delayTime, (double) 0.35f, "350ms" },
        { "delay time", valuetext::delayTime, 0.332352, "332ms" },
        { "delay time", valuetext::delayTime, 0.9999, "999ms" },
        { "delay time", valuetext::delayTime, 1.2, "1.20s" },
        { "not finite", valuetext::delayTime, std::numeric_limits<double>::infinity(), "0ms" },
        { "pre-delay", valuetext::milliseconds, 37.8, "37ms" },
        { "shaper rate", valuetext::shaperRate, 4.0, "4.0 Hz" },
        { "LFO rate", valuetext::lfoRate, 1.0, "1.0Hz" },
        { "LFO rate", valuetext::lfoRate, (double) 0.05f, "0.1Hz" },

        { "delay division", noteDivision, 3, "1/4" },
        { "delay division", noteDivision, 9, "1/16T" },
        { "delay free", noteDivision, 0, "" },
        { "LFO division", lfoDivision, 1, "8 bar" },
        { "LFO division", lfoDivision, 12, "1/16T" },
        { "LFO division out of range", lfoDivision, 13, "" },

        { "not finite", valuetext::percent, std::numeric_limits<double>::quiet_NaN(), "0%" },
        { "not finite", valuetext::envelopeTime, std::numeric_limits<double>::quiet_NaN(), "0.0ms" },
    };
}

// One test walks the whole table, so adding a format means adding rows, not a new test.
TEST (ValueText, EveryFormat)
{
    // EXPECT rather than ASSERT, so one failing row does not hide the rows after it; the message
    // names the label and the input.
    for (const auto& c : cases)
        EXPECT_EQ (c.format (c.value), juce::String (c.expected)) << c.what << " of " << c.value;
}
