/*
 * Writes the preset service's JSON on one line and reads its answers with JUCE's parser, guarded
 * by a pre-pass. toLine walks a var recursively and escapes every string itself. parseAnswer first
 * runs prepareForParser over the raw UTF-8 bytes, which refuses deep nesting and oversized numbers
 * and rewrites escaped surrogates, and only then calls juce::JSON::parse. The getters read
 * properties from a parsed object and fall back to a default whenever the type is not the one
 * asked for. cleanServiceText is separate: it removes control characters from service text before
 * it is logged or shown.
 */
#include "online/ServiceJson.h"

#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace bb::json
{
namespace
{
// Bounds on answers that JUCE's parser is not trusted with: nesting depth, digits before the point
// and exponent digits.
constexpr int maxDepth = 32;
constexpr int maxIntegerDigits = 18;
constexpr int maxExponentDigits = 4;

void writeString (juce::MemoryOutputStream& out, const juce::String& text)
{
    const auto writeEscaped = [&out] (juce::uint16 unit)
    {
        out << "\\u" << juce::String::toHexString ((int) unit).paddedLeft ('0', 4);
    };

    out << '"';

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        switch (c)
        {
            case '"':   out << "\\\""; break;
            case '\\':  out << "\\\\"; break;
            case '\b':  out << "\\b";  break;
            case '\f':  out << "\\f";  break;
            case '\t':  out << "\\t";  break;
            case '\r':  out << "\\r";  break;
            case '\n':  out << "\\n";  break;

            default:
                // Printable ASCII is written as it is; DEL, other control characters and all
                // non-ASCII characters are escaped.
                if (c >= 32 && c < 127)
                {
                    out << (char) c;
                }
                else if (juce::CharPointer_UTF16::getBytesRequiredFor (c) > 2)
                {
                    juce::CharPointer_UTF16::CharType units[2];
                    juce::CharPointer_UTF16 utf16 (units);
                    utf16.write (c);
                    writeEscaped ((juce::uint16) units[0]);
                    writeEscaped ((juce::uint16) units[1]);
                }
                else
                {
                    writeEscaped ((juce::uint16) c);
                }

                break;
        }
    }

    out << '"';
}

void write (juce::MemoryOutputStream& out, const juce::var& value)
{
    // Strings are tested first, so each string is escaped by writeString and never by JUCE's
    // writer.
    if (value.isString())
    {
        writeString (out, value.toString());
    }
    else if (const auto* array = value.getArray())
    {
        out << '[';

        for (int i = 0; i < array->size(); ++i)
        {
            if (i > 0)
                out << ',';

            write (out, array->getReference (i));
        }

        out << ']';
    }
    else if (auto* dynamicObject = value.getDynamicObject())
    {
        out << '{';
        bool first = true;

        // Properties come out in the DynamicObject's own order, which object() fills in the order
        // given.
        for (const auto& property : dynamicObject->getProperties())
        {
            if (! first)
                out << ',';

            first = false;
            writeString (out, property.name.toString());
            out << ':';
            write (out, property.value);
        }

        out << '}';
    }
    else
    {
        // Numbers, booleans and void go to JUCE's writer, on one line with at most 15 decimal
        // places.
        out << juce::JSON::toString (value, true, 15);
    }
}

bool isDigit (char c) noexcept    { return c >= '0' && c <= '9'; }

/** The value of four hex digits at p; -1 when they are not (reads no further than a NUL). */
int readHex4 (const char* p) noexcept
{
    int value = 0;

    for (int i = 0; i < 4; ++i)
    {
        // A NUL has no hex value, so the loop returns before it can read past the end of the text.
        const auto digit = juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) p[i]);

        if (digit < 0)
            return -1;

        value = (value << 4) | digit;
    }

    return value;
}

void appendUtf8 (std::string& out, juce::uint32 c)
{
    // Four-byte form only; it is called only with a character from a surrogate pair, which lies in
    // U+10000 to U+10FFFF.
    out += (char) (0xf0 | (c >> 18));
    out += (char) (0x80 | ((c >> 12) & 0x3f));
    out += (char) (0x80 | ((c >> 6) & 0x3f));
    out += (char) (0x80 | (c & 0x3f));
}

/** The answer's text as JUCE's parser can read it safely, or nothing when it goes beyond that.
    Walks the UTF-8 bytes once (structural characters are ASCII, so no byte of a multi-byte
    character can be taken for one). JUCE's reader turns each half of an escaped surrogate pair
    ("\ud834\udd1e") into a character of its own, which is no valid text: a pair becomes the
    character itself, a lone half U+FFFD. An integer part too long for JUCE's reader is refused,
    or rewritten as the same number in exponent form. */
std::optional<std::string> prepareForParser (const juce::String& text, LongIntegers longIntegers)
{
    // Depth and number checks apply only outside strings, so brackets and digits inside a string
    // are never counted.
    const char* p = text.toRawUTF8();
    std::string out;
    out.reserve (text.getNumBytesAsUTF8());
    int depth = 0;

    while (*p != 0)
    {
        const char c = *p;

        if (c == '"')
        {
            out += *p++;

            // A string with no closing quote is copied up to the end of the text and left for
            // JUCE's parser to refuse.
            while (*p != 0 && *p != '"')
            {
                if (p[0] == '\\' && p[1] == 'u')
                {
                    const auto unit = readHex4 (p + 2);

                    if (unit >= 0xd800 && unit <= 0xdbff)
                    {
                        // When readHex4 has succeeded, p[2] to p[5] are not NUL, so p[6] can be
                        // read. p[7] is read only when p[6] is a backslash.
                        const auto low = p[6] == '\\' && p[7] == 'u' ? readHex4 (p + 8) : -1;

                        if (low >= 0xdc00 && low <= 0xdfff)
                        {
                            appendUtf8 (out, 0x10000u + ((juce::uint32) (unit - 0xd800) << 10) + (juce::uint32) (low - 0xdc00));
                            p += 12;
                        }
                        else
                        {
                            // A high half without a low half becomes U+FFFD, and only its own 6
                            // characters are consumed, so the next unit is examined again.
                            out += "\\ufffd";
                            p += 6;
                        }

                        continue;
                    }

                    if (unit >= 0xdc00 && unit <= 0xdfff)
                    {
                        out += "\\ufffd";
                        p += 6;
                        continue;
                    }
                }

                // A backslash and the character after it are copied together, so an escaped quote
                // never ends the string.
                if (p[0] == '\\' && p[1] != 0)
                    out += *p++;

                out += *p++;
            }

            if (*p == '"')
                out += *p++;

            continue;
        }

        if (c == '[' || c == '{')
        {
            if (++depth > maxDepth)
                return std::nullopt;
        }
        else if (c == ']' || c == '}')
        {
            // Depth may go below zero on unbalanced text; JUCE's parser then refuses it.
            --depth;
        }
        else if (c == '-' || isDigit (c))
        {
            const char* start = p;
            const auto skipDigits = [&p]
            {
                int n = 0;

                for (; isDigit (*p); ++p)
                    ++n;

                return n;
            };

            if (c == '-')
                ++p;

            const char* integerStart = p;
            // Counts every digit, leading zeros included, so "0000000000000000001" (19 digits) is
            // still treated as long.
            const auto integerDigits = skipDigits();
            const char* integerEnd = p;
            const char* fractionStart = p;

            if (*p == '.')
            {
                ++p;
                fractionStart = p;
                skipDigits();
            }

            const char* fractionEnd = p;
            int exponent = 0;

            if (*p == 'e' || *p == 'E')
            {
                ++p;
                const bool negative = *p == '-';

                if (*p == '+' || *p == '-')
                    ++p;

                const char* exponentStart = p;

                // At most 4 exponent digits keep the exponent within 9999, so the int cannot
                // overflow.
                if (skipDigits() > maxExponentDigits)
                    return std::nullopt;

                for (const char* d = exponentStart; d < p; ++d)
                    exponent = exponent * 10 + (*d - '0');

                if (negative)
                    exponent = -exponent;
            }

            // A lone "-" counts 0 digits and is copied as it is for the parser to judge.
            if (integerDigits <= maxIntegerDigits)
            {
                out.append (start, p);
                continue;
            }

            if (longIntegers == LongIntegers::refuse)
                return std::nullopt;

            // Leading zeros are dropped, keeping at least one digit.
            while (integerEnd - integerStart > 1 && *integerStart == '0')
                ++integerStart;

            // The same number with one digit before the point, which JUCE's parser hands to its
            // double reader before its integer can overflow.
            if (c == '-')
                out += '-';

            out += *integerStart;
            out += '.';
            out.append (integerStart + 1, integerEnd);
            out.append (fractionStart, fractionEnd);
            out += 'e';
            // Example: "12345678901234567890" (20 digits) becomes "1.2345678901234567890e19": the
            // exponent is 0 + 20 - 1.
            out += std::to_string ((long long) exponent + (integerEnd - integerStart - 1));
            continue;
        }

        out += *p++;
    }

    return out;
}
} // namespace

juce::var object (std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    // The var takes over the object through its reference count; a repeated key keeps its first
    // place and its last value.
    auto* result = new juce::DynamicObject();

    for (const auto& [key, value] : properties)
        result->setProperty (key, value);

    return juce::var (result);
}

juce::String toLine (const juce::var& value)
{
    juce::MemoryOutputStream out;
    write (out, value);
    return out.toUTF8();
}

juce::var parseAnswer (const juce::String& text, LongIntegers longIntegers)
{
    const auto prepared = prepareForParser (text, longIntegers);

    // A text such as "null" also parses to a void var, so a caller cannot tell it apart from a
    // refused text.
    if (! prepared.has_value())
        return {};

    juce::var result;

    // JUCE's parser reads the result of the pre-pass, which may differ from the original text in
    // its numbers and surrogate escapes.
    if (juce::JSON::parse (juce::String::fromUTF8 (prepared->data(), (int) prepared->size()), result).failed())
        return {};

    return result;
}

juce::String getString (const juce::var& object, const juce::Identifier& key, const juce::String& fallback)
{
    const auto& value = object.getProperty (key, {});
    // A number or boolean gives the fallback and is never turned into text.
    return value.isString() ? value.toString() : fallback;
}

juce::int64 getInt64 (const juce::var& object, const juce::Identifier& key, juce::int64 fallback)
{
    const auto& value = object.getProperty (key, {});

    // Booleans are neither ints nor doubles, so they give the fallback.
    if (value.isInt() || value.isInt64())
        return (juce::int64) value;

    if (value.isDouble())
    {
        const auto number = (double) value;

        if (! std::isfinite (number))
            return fallback;

        // 2^63 is exactly representable; anything at or beyond it is out of range.
        constexpr double limit = 9223372036854775808.0;

        // Example: 1e19 gives the int64 maximum, and 3.9 gives 3 (-3.9 gives -3).
        if (number >= limit)
            return std::numeric_limits<juce::int64>::max();

        if (number <= -limit)
            return std::numeric_limits<juce::int64>::min();

        return (juce::int64) number;
    }

    return fallback;
}

juce::StringArray getStringArray (const juce::var& object, const juce::Identifier& key)
{
    juce::StringArray result;

    // Elements that are not strings are skipped, so the indices of the result need not match those
    // of the array.
    if (const auto* array = object.getProperty (key, {}).getArray())
        for (const auto& element : *array)
            if (element.isString())
                result.add (element.toString());

    return result;
}
} // namespace bb::json

namespace bb
{
juce::String cleanServiceText (const juce::String& text, int maxLength)
{
    juce::String result;
    int length = 0;

    // Counts only kept characters, so removed ones never use up maxLength; a maxLength of zero or
    // less gives an empty result.
    for (auto p = text.getCharPointer(); ! p.isEmpty() && length < maxLength;)
    {
        const auto c = p.getAndAdvance();
        // Covers C0, DEL with C1 (0x7f to 0x9f), and U+2028 and U+2029.
        const bool isControl = c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x2028 || c == 0x2029;

        // Leading whitespace is dropped only until the first kept character: with maxLength 8, "
        // Error\n: bad" gives "Error: b".
        if (isControl || (length == 0 && juce::CharacterFunctions::isWhitespace (c)))
            continue;

        result += c;
        ++length;
    }

    // The trim comes after the cut, so the result can be shorter than maxLength.
    return result.trimEnd();
}
} // namespace bb
