#pragma once

#include <juce_core/juce_core.h>

#include <initializer_list>
#include <utility>

/**
    JSON as the online services write and read it: request bodies on one line, answers parsed
    defensively, and service text made safe to log or show. Every request body and every answer
    of the preset service and the update manifest goes through here.
*/
namespace bb::json
{
/** An object whose keys keep the order given. */
juce::var object (std::initializer_list<std::pair<const char*, juce::var>> properties);

/** One line of JSON. Objects keep their keys in insertion order, numbers are written as JUCE
    writes them (at most 15 decimals), and strings are escaped as JUCE's writer escapes them except
    that every control character becomes \u00XX (JUCE writes BEL as "\a", which is not JSON). */
juce::String toLine (const juce::var& value);

/** What parseAnswer does with a number whose integer part is longer than 18 digits, on which
    JUCE's reader overflows a 64-bit integer. */
enum class LongIntegers
{
    refuse,         ///< the whole text is refused (the service's answers: their numbers must be exact)
    readAsDouble    ///< the number is read as a double (texts where such a number is harmless)
};

/** Parses the text of an answer; a void var when it is not well-formed JSON or goes beyond what
    JUCE's parser reads safely: nesting deeper than 32, an integer part longer than 18 digits
    (unless longIntegers says to read it as a double) or an exponent longer than 4 digits. Escaped
    surrogate pairs are read as the one character they stand for (JUCE's parser alone would make
    two). */
juce::var parseAnswer (const juce::String& text, LongIntegers longIntegers = LongIntegers::refuse);

/** The text of an object's property; `fallback` when it is absent or not a text. */
juce::String getString (const juce::var& object, const juce::Identifier& key, const juce::String& fallback = {});

/** An object's property as a 64-bit integer: integers as they are, finite numbers truncated
    towards zero and limited to the 64-bit range; `fallback` for anything else. */
juce::int64 getInt64 (const juce::var& object, const juce::Identifier& key, juce::int64 fallback = 0);

/** The elements of an array property that are texts, in order; empty when absent or not an array. */
juce::StringArray getStringArray (const juce::var& object, const juce::Identifier& key);
} // namespace bb::json

namespace bb
{
/** Text from a service made safe to log or show: control characters (C0, DEL, C1 and the
    Unicode line and paragraph separators) removed, trimmed, and cut to `maxLength` characters. */
juce::String cleanServiceText (const juce::String& text, int maxLength);
} // namespace bb
