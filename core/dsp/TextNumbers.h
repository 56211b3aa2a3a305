#pragma once

#include <juce_core/juce_core.h>

#include <charconv>
#include <climits>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

// Numbers read from text that came from outside (state documents, preset files). JUCE's own
// reader (String::getDoubleValue and friends) accumulates an exponent in an int, which a hostile
// "1e99999999999" overflows, and String::getIntValue negates INT_MIN for "-2147483648"; these
// helpers read the same forms without undefined behaviour.
namespace bb
{
/** The number at the start of `text` (after blanks, with an optional sign); empty when there is
    none or it is not finite. Trailing characters are ignored, as JUCE's reader ignores them. */
inline std::optional<double> parseFiniteNumber (const juce::String& text)
{
    auto trimmed = text.trimStart();

    if (trimmed.startsWithChar ('+'))
        trimmed = trimmed.substring (1);

    const auto utf8 = trimmed.toStdString();
    const auto* begin = utf8.data();
    double number = 0.0;
    const auto [end, error] = std::from_chars (begin, begin + utf8.size(), number);

    if (error != std::errc() || end == begin || ! std::isfinite (number))
        return {};

    return number;
}

/** The number at the start of `text` as a float; empty when there is none or it is not finite
    as a float (1e40 is, as JUCE's getFloatValue reads it, infinite). */
inline std::optional<float> parseFiniteFloat (const juce::String& text)
{
    const auto number = parseFiniteNumber (text);

    if (! number.has_value() || std::abs (*number) > (double) std::numeric_limits<float>::max())
        return {};

    return (float) *number;
}

/** Truncates towards zero and limits to the int range; `fallback` for a non-finite value. */
inline int truncateToInt (double value, int fallback = 0) noexcept
{
    if (! std::isfinite (value))
        return fallback;

    if (value >= (double) INT_MAX)
        return INT_MAX;

    if (value <= (double) INT_MIN)
        return INT_MIN;

    return (int) value;
}
} // namespace bb
