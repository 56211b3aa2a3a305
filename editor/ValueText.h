#pragma once

#include <juce_core/juce_core.h>

#include <cmath>

/** The integer part of value × 100, cut toward zero, for percentage texts ("35%", "-35%").

    A parameter on a grid stores its steps as start + interval × n in float, so 0.29 is held as
    0.28999996 and plain truncation would show 28. A nudge of a thousandth of a percent away from
    zero comes first: stored steps show their own number, and real fractions are still cut, never
    rounded (0.2899 shows 28). A value that is not finite shows 0. */
inline int truncatedPercent (float value) noexcept
{
    if (! std::isfinite (value))
        return 0;

    return (int) (value * 100.0f + std::copysign (1.0e-3f, value));
}

/**
    The value texts of the sound panels: what a knob's label shows while the knob is held, and what
    the always-shown labels (ratio, fine, division, rate) show at every tick.

    Whole numbers and percentages are cut toward zero, never rounded, after the nudge of
    truncatedPercent (a thousandth away from zero, so that a value stored in float shows its own
    number). Texts with decimals print the value to that many decimals (2.36 with one decimal shows
    "2.4"), and general() prints six significant digits (a delay of 0.35 s, held as 349.99999 ms,
    shows "350").

    The unit texts differ by panel on purpose: the operator panels write "k Hz" and " Hz", the
    filter "kHz" and "Hz", the volume shaper " Hz" and the LFO panel "Hz".

    All functions are pure and take the knob's plain value (juce::Slider::getValue). A value that
    is not finite prints as 0.
*/
namespace valuetext
{
    /** A formatter for one label: plain value in, text out. */
    using Format = juce::String (*) (double value);

    //==============================================================================
    // The conversions every text is built from.

    /** The value cut toward zero, as a plain integer: -0.7 prints "0", without a sign. */
    juce::String integer (double value);

    /** The value in fixed notation with exactly `decimals` decimals (1, 2 or 3), no grouping,
        never "-0.0". */
    juce::String fixed (double value, int decimals);

    /** Up to six significant digits, no trailing zeros: 123.4 → "123.4", 150.0 → "150". */
    juce::String general (double value);

    /** truncatedPercent followed by "%": 0.755 → "75%", 0.29 → "29%". */
    juce::String percent (double value);

    //==============================================================================
    // The label formats, by what the knob holds.

    /** Operator ratio (coarse): 0 → "x0.5", else "x" + the integer ("x3"). */
    juce::String ratio (double coarse);

    /** Operator fixed frequency: "1.0k Hz" from 1000 Hz up, else "440 Hz". */
    juce::String operatorFrequency (double hz);

    /** Operator fine tune in cents: "+3ct", "-12ct", and "0ct" within half a cent of 0. */
    juce::String fineTune (double cents);

    /** Operator frequency multiplier: "x0", "x0.001", "x0.01", "x0.1", "x1", "x10" for 0 to 5. */
    juce::String multiplier (double index);

    /** Envelope times in seconds: "10.0ms" below 1 s, else "1.00s". */
    juce::String envelopeTime (double seconds);

    /** Envelope sustain, three decimals: "0.700". */
    juce::String sustain (double level);

    /** The macro time knob 0 to 1 as its factor 4^(2v - 1): "0.25x", "1.00x", "4.00x". */
    juce::String macroTime (double value);

    /** Filter cutoff: "20.0kHz" from 1000 Hz up, else "999Hz". */
    juce::String filterCutoff (double hz);

    /** Drive factor: "1.0x". */
    juce::String drive (double factor);

    /** The glide time in seconds: "250ms" below 1 s (six significant digits), else "1.50s". */
    juce::String shortTime (double seconds);

    /** The delay time in seconds: whole milliseconds below 1 s ("332ms"), else "1.20s". */
    juce::String delayTime (double seconds);

    /** Pitch amount in semitones, signed when above 0: "+12st", "-24st", "0st". */
    juce::String semitones (double value);

    /** A time already in milliseconds: "37ms". */
    juce::String milliseconds (double value);

    /** The volume shaper's free rate: "4.0 Hz". */
    juce::String shaperRate (double hz);

    /** An LFO's free rate: "1.0Hz". */
    juce::String lfoRate (double hz);

    //==============================================================================
    // Tempo divisions, by the index of the sync choice (0 is "Free").

    /** Delay and shaper divisions: 1 → "1/1" … 9 → "1/16T"; anything else gives an empty text. */
    juce::String noteDivision (int syncIndex);

    /** LFO divisions: 1 → "8 bar" … 12 → "1/16T"; anything else gives an empty text. */
    juce::String lfoDivision (int syncIndex);
}
