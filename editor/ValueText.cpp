/*
 * Formats parameter values as display text. Every path passes its number through finiteOrZero, so
 * NaN or infinity shows as zero, and the shared printers never show a negative zero. cut, fixed
 * and general do the rounding; the named formatters pick units and switch scale at thresholds such
 * as 1000 Hz or one second.
 */
#include "ValueText.h"

#include "core/ParameterLayout.h"

#include <cstdio>

namespace valuetext
{
    namespace
    {
        double finiteOrZero (double value) noexcept
        {
            return std::isfinite (value) ? value : 0.0;
        }

        /** The value cut toward zero after a nudge of a thousandth away from zero (as
            truncatedPercent); never -0. */
        double cut (double value) noexcept
        {
            const auto v = finiteOrZero (value);
            // The nudge turns 2.9995 into 3, while 2.998 still gives 2; a result of -0.0 compares
            // equal to 0.0 and is replaced.
            const auto whole = std::trunc (v + std::copysign (1.0e-3, v));
            return whole == 0.0 ? 0.0 : whole;
        }

        juce::String print (const char* format, int decimals, double value)
        {
            char text[64];
            // The decimals fill the star precision of the format; output longer than the 64-byte
            // buffer is truncated by snprintf.
            std::snprintf (text, sizeof (text), format, decimals, value);
            return text;
        }

        juce::String divisionName (const juce::StringArray& names, int syncIndex)
        {
            // Index 0 and any index past the list give an empty text.
            return syncIndex >= 1 && syncIndex < names.size() ? names[syncIndex] : juce::String();
        }
    }

    juce::String integer (double value)
    {
        return print ("%.*f", 0, cut (value));
    }

    juce::String fixed (double value, int decimals)
    {
        const auto printed = print ("%.*f", juce::jlimit (0, 6, decimals), finiteOrZero (value));
        // A small negative value such as -0.04 at one decimal prints "-0.0"; text made only of
        // minus, zero and point loses its sign.
        return printed.startsWithChar ('-') && printed.containsOnly ("-0.") ? printed.substring (1) : printed;
    }

    juce::String general (double value)
    {
        const auto printed = print ("%.*g", 6, finiteOrZero (value));
        return printed == "-0" ? juce::String ("0") : printed;
    }

    juce::String percent (double value)
    {
        return juce::String (truncatedPercent ((float) value)) + "%";
    }

    //==============================================================================
    juce::String ratio (double coarse)
    {
        const auto text = integer (coarse);
        return text == "0" ? juce::String ("x0.5") : "x" + text;
    }

    juce::String operatorFrequency (double hz)
    {
        hz = finiteOrZero (hz);

        return hz >= 1000.0 ? fixed (hz / 1000.0, 1) + "k Hz" : integer (hz) + " Hz";
    }

    juce::String fineTune (double cents)
    {
        cents = finiteOrZero (cents);

        if (cents > 0.5)
            return "+" + integer (cents) + "ct";

        if (cents < -0.5)
            return integer (cents) + "ct";

        return "0ct";
    }

    juce::String multiplier (double index)
    {
        static const char* const names[] = { "x0", "x0.001", "x0.01", "x0.1", "x1", "x10" };
        // The index is cut and then clamped to the six names, so 3.7 gives x0.1 and anything above
        // 5 gives x10.
        return names[juce::jlimit (0, 5, (int) cut (index))];
    }

    juce::String envelopeTime (double seconds)
    {
        seconds = finiteOrZero (seconds);

        return seconds < 1.0 ? fixed (seconds * 1000.0, 1) + "ms" : fixed (seconds, 2) + "s";
    }

    juce::String sustain (double level)
    {
        return fixed (level, 3);
    }

    juce::String macroTime (double value)
    {
        // An input of 0 gives 0.25x, 0.5 gives 1.00x and 1 gives 4.00x.
        return fixed (std::pow (4.0, 2.0 * finiteOrZero (value) - 1.0), 2) + "x";
    }

    juce::String filterCutoff (double hz)
    {
        hz = finiteOrZero (hz);

        return hz >= 1000.0 ? fixed (hz / 1000.0, 1) + "kHz" : integer (hz) + "Hz";
    }

    juce::String drive (double factor)
    {
        return fixed (factor, 1) + "x";
    }

    juce::String shortTime (double seconds)
    {
        seconds = finiteOrZero (seconds);

        // Below a second the text uses six significant digits without trailing zeros, so 0.0125 s
        // shows as 12.5ms.
        return seconds < 1.0 ? general (seconds * 1000.0) + "ms" : fixed (seconds, 2) + "s";
    }

    juce::String delayTime (double seconds)
    {
        seconds = finiteOrZero (seconds);

        return seconds < 1.0 ? integer (seconds * 1000.0) + "ms" : fixed (seconds, 2) + "s";
    }

    juce::String semitones (double value)
    {
        // The sign is decided on the cut value, so 0.4 shows 0st without a plus; negatives take
        // their minus from integer.
        return (cut (value) > 0.0 ? "+" : "") + integer (value) + "st";
    }

    juce::String milliseconds (double value)
    {
        return integer (value) + "ms";
    }

    juce::String shaperRate (double hz)
    {
        return fixed (hz, 1) + " Hz";
    }

    juce::String lfoRate (double hz)
    {
        return fixed (hz, 1) + "Hz";
    }

    //==============================================================================
    juce::String noteDivision (int syncIndex)
    {
        return divisionName (ParameterChoices::noteDivisions(), syncIndex);
    }

    juce::String lfoDivision (int syncIndex)
    {
        return divisionName (ParameterChoices::lfoDivisions(), syncIndex);
    }
}
