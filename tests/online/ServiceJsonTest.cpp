/*
 * Checks bb::json and bb::cleanServiceText. toLine writes compact JSON with keys in insertion
 * order and strict escapes, and parseAnswer reads that output back unchanged. parseAnswer returns
 * a void var for input too deep, integers too long, non-finite numbers or truncated text. The
 * getters skip values of the wrong type or return the given default. cleanServiceText strips
 * control and line-separator characters before cutting to a length.
 */
#include "online/ServiceJson.h"

#include <gtest/gtest.h>

TEST (ServiceJson, RequestBodiesAreOneLineOfStrictJson)
{
    struct Case { juce::var value; const char* json; };

    const Case cases[] = {
        { bb::json::object ({ { "b", 1 }, { "a", juce::int64 (9007199254740993) }, { "c", true } }),
          "{\"b\":1,\"a\":9007199254740993,\"c\":true}" },
        { juce::Array<juce::var> { juce::String::fromUTF8 ("q\"b\\s/t\tn\nbel\x07" "del\x7f" "e\xc3\xa9" "clef\xf0\x9d\x84\x9e") },
          "[\"q\\\"b\\\\s/t\\tn\\nbel\\u0007del\\u007fe\\u00e9clef\\ud834\\udd1e\"]" },
        { juce::Array<juce::var> { "x", 2.5, juce::var() }, "[\"x\",2.5,null]" },
        { bb::json::object ({ { "empty", juce::Array<juce::var>() } }), "{\"empty\":[]}" },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (bb::json::toLine (c.value), c.json);
        // Parsing the expected text and writing it again must give the same line.
        EXPECT_EQ (bb::json::toLine (bb::json::parseAnswer (c.json)), c.json);      // reads back
    }

    // A lone half of a surrogate pair cannot stand for a character.
    EXPECT_EQ (bb::json::parseAnswer ("[\"a\\ud834b\\udd1e\"]")[0].toString(), juce::String::fromUTF8 ("a\xef\xbf\xbd" "b\xef\xbf\xbd"));
}

TEST (ServiceJson, AnswersBeyondWhatTheParserReadsSafelyAreRefused)
{
    const auto nested = [] (int depth) { return juce::String::repeatedString ("[", depth) + juce::String::repeatedString ("]", depth); };

    // Depth 32 is read, and 33 is refused as a whole.
    EXPECT_TRUE (bb::json::parseAnswer (nested (32)).isArray());
    EXPECT_TRUE (bb::json::parseAnswer (nested (33)).isVoid());
    EXPECT_TRUE (bb::json::parseAnswer (juce::String::repeatedString ("{\"a\":", 100000)).isVoid());

    // Brackets and digits inside strings do not count.
    EXPECT_EQ (bb::json::getString (bb::json::parseAnswer ("{\"a\":\"[[[[\\\"12345678901234567890\"}"), "a"),
               "[[[[\"12345678901234567890");

    // 18 digits parse exactly and 19 are refused, even with a fraction. 1e99999 is refused, while
    // 1e300 clamps to the int64 maximum. A quoted "7" is not a number, so the default -1 is
    // returned.
    EXPECT_EQ (bb::json::getInt64 (bb::json::parseAnswer ("{\"n\":-123456789012345678}"), "n"), -123456789012345678);
    EXPECT_TRUE (bb::json::parseAnswer ("{\"n\":1234567890123456789}").isVoid());     // 19 digits
    EXPECT_TRUE (bb::json::parseAnswer ("{\"n\":1234567890123456789.5}").isVoid());
    EXPECT_TRUE (bb::json::parseAnswer ("{\"n\":1e99999}").isVoid());
    EXPECT_EQ (bb::json::getInt64 (bb::json::parseAnswer ("{\"n\":1e300}"), "n"), std::numeric_limits<juce::int64>::max());
    EXPECT_EQ (bb::json::getInt64 (bb::json::parseAnswer ("{\"n\":\"7\"}"), "n", -1), -1);
    EXPECT_TRUE (bb::json::parseAnswer ("{\"a\":1").isVoid());

    // Non-string items are skipped, and a string where an array is expected gives an empty result.
    EXPECT_EQ (bb::json::getStringArray (bb::json::parseAnswer ("{\"u\":[\"a\",1,null,\"b\"]}"), "u"), juce::StringArray ("a", "b"));
    EXPECT_TRUE (bb::json::getStringArray (bb::json::parseAnswer ("{\"u\":\"a\"}"), "u").isEmpty());
}

TEST (ServiceJson, ServiceTextIsCleanedForLogsAndMessages)
{
    // Surrounding blanks, CR/LF, BEL, ESC, U+2028 and U+0085 are removed. The cut to the limit
    // happens after removal, so 500 newlines followed by "late" still give "late".
    EXPECT_EQ (bb::cleanServiceText ("  a\r\nb\x07\x1b" "c  ", 100), "abc");
    EXPECT_EQ (bb::cleanServiceText (juce::String::fromUTF8 ("x\xe2\x80\xa8y\xc2\x85z"), 100), "xyz");
    EXPECT_EQ (bb::cleanServiceText ("abcdef", 4), "abcd");
    EXPECT_EQ (bb::cleanServiceText (juce::String::repeatedString ("\n", 500) + "late", 4), "late");
}
