// Reading state documents from untrusted bytes, numbers from documents, and the shaper text.

#include "TestSupport.h"
#include "core/StateDocument.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

namespace
{
    // Builds depth levels of nested <a> elements; for example nested (2) gives "<a><a></a></a>".
    juce::String nested (int depth)
    {
        return juce::String::repeatedString ("<a>", depth) + juce::String::repeatedString ("</a>", depth);
    }
}

TEST (StateDocument, UntrustedXmlIsRefusedWhenDangerousOrMalformed)
{
    // Each case is parsed twice, once from the string and once from its raw UTF-8 bytes, and both
    // forms must agree on whether it is accepted.
    struct Case { const char* name; juce::String text; bool accepted; };

    // Accepted inputs include attribute values that hold > and /. Refused inputs include any
    // document type declaration in any letter case, ENTITY text even inside CDATA, nesting beyond
    // maxStateDocumentDepth, and text over maxStateDocumentBytes. A single byte-order mark is
    // allowed only at the very start and only before the root or the declaration.
    const Case cases[] = {
        { "plain document", R"(<TessorixState a="1"><PARAM id="X" value="1"/></TessorixState>)", true },
        { "declaration and comment", "<?xml version=\"1.0\"?>\n<!-- c --><TessorixState/>", true },
        { "quoted > and / inside attributes", R"(<TessorixState a="/>" b='>'><PARAM id="a/b"/></TessorixState>)", true },
        { "empty", "", false },
        { "not XML", "hello world", false },
        { "unclosed", "<TessorixState><PARAM>", false },
        { "cut short in the start tag", "<TessorixState a=\"1\" b=", false },
        { "unknown entity", "<TessorixState a=\"&bogus;\"/>", false },
        { "DOCTYPE", "<!DOCTYPE x><TessorixState/>", false },
        { "doctype in other case", "<!doctype x><TessorixState/>", false },
        { "entity bomb",
          "<?xml version=\"1.0\"?><!DOCTYPE l [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
          "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]><TessorixState x=\"&c;\"/>", false },
        { "external entity", "<!DOCTYPE x [<!ENTITY e SYSTEM \"/etc/passwd\">]><TessorixState a=\"&e;\"/>", false },
        { "ENTITY alone", "<TessorixState><![CDATA[<!ENTITY]]></TessorixState>", false },
        { "nested to the limit", nested (bb::maxStateDocumentDepth), true },
        { "nested past the limit", nested (bb::maxStateDocumentDepth + 1), false },
        { "deeply nested", nested (200000), false },
        { "larger than the cap", "<TessorixState a=\"" + juce::String::repeatedString ("x", (int) bb::maxStateDocumentBytes) + "\"/>", false },
        { "byte-order mark", juce::String::fromUTF8 ("\xef\xbb\xbf<TessorixState/>"), true },
        { "byte-order mark and declaration", juce::String::fromUTF8 ("\xef\xbb\xbf<?xml version=\"1.0\"?><TessorixState/>"), true },
        { "two byte-order marks", juce::String::fromUTF8 ("\xef\xbb\xbf\xef\xbb\xbf<TessorixState/>"), false },
        { "byte-order mark after a blank", juce::String::fromUTF8 (" \xef\xbb\xbf<TessorixState/>"), false },
        { "byte-order mark alone", juce::String::fromUTF8 ("\xef\xbb\xbf"), false },
        { "byte-order mark and document type", juce::String::fromUTF8 ("\xef\xbb\xbf<!DOCTYPE x><TessorixState/>"), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (bb::parseUntrustedXml (c.text) != nullptr, c.accepted);
        EXPECT_EQ (bb::parseUntrustedXml (c.text.toRawUTF8(), c.text.getNumBytesAsUTF8()) != nullptr, c.accepted);
    }
}

TEST (StateDocument, UntrustedBytesMustBeValidUtf8)
{
    // The bytes 0xff and 0xfe can never appear in valid UTF-8, so the whole buffer is refused even
    // though its markup is well formed.
    const char invalid[] = { '<', 'a', ' ', 'b', '=', '"', (char) 0xff, (char) 0xfe, '"', '/', '>' };
    EXPECT_EQ (bb::parseUntrustedXml (invalid, sizeof (invalid)), nullptr);

    // A lead byte at the very end must not make the reader run past the buffer.
    const char truncated[] = { '<', 'a', '/', '>', (char) 0xf0 };
    // 0xf0 opens a four-byte sequence, but no continuation bytes follow before the buffer ends.
    EXPECT_EQ (bb::parseUntrustedXml (truncated, sizeof (truncated)), nullptr);

    // The multi-byte dash must come through the byte reader unchanged into the attribute value.
    const auto text = juce::String::fromUTF8 ("<a name=\"Bass — Deep\"/>");
    const auto xml = bb::parseUntrustedXml (text.toRawUTF8(), text.getNumBytesAsUTF8());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("name"), juce::String::fromUTF8 ("Bass — Deep"));
}

TEST (StateDocument, StateBinaryWrapper)
{
    const juce::String document = R"(<TessorixState schemaVersion="7"/>)";

    // What JUCE writes is what we read.
    juce::MemoryBlock written;
    // The blob that copyXmlToBinary writes must be accepted by parseStateBinary.
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (document), written);
    auto xml = bb::parseStateBinary (written.getData(), (int) written.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "TessorixState");

    const auto wrapped = testsupport::wrapStateText (document);
    EXPECT_NE (bb::parseStateBinary (wrapped.getData(), (int) wrapped.getSize()), nullptr);

    // Wrong magic, a header only, no data, a length beyond the data, a length of zero.
    auto wrongMagic = wrapped;
    // Flipping the lowest bit of the first byte breaks the magic number.
    static_cast<char*> (wrongMagic.getData())[0] ^= 1;
    EXPECT_EQ (bb::parseStateBinary (wrongMagic.getData(), (int) wrongMagic.getSize()), nullptr);
    // Eight bytes hold only the header: the magic and a 32-bit length, which the writes below show
    // at word index 1.
    EXPECT_EQ (bb::parseStateBinary (wrapped.getData(), 8), nullptr);
    EXPECT_EQ (bb::parseStateBinary (nullptr, 100), nullptr);

    auto longLength = wrapped;
    // A stored length larger than the buffer is not refused; the document is still read from the
    // bytes present.
    static_cast<juce::uint32*> (longLength.getData())[1] = 0xffffffffu;
    EXPECT_NE (bb::parseStateBinary (longLength.getData(), (int) longLength.getSize()), nullptr);

    auto zeroLength = wrapped;
    // A stored length of zero is refused even though the document bytes follow.
    static_cast<juce::uint32*> (zeroLength.getData())[1] = 0;
    EXPECT_EQ (bb::parseStateBinary (zeroLength.getData(), (int) zeroLength.getSize()), nullptr);

    // A truncated document does not parse.
    EXPECT_EQ (bb::parseStateBinary (wrapped.getData(), 20), nullptr);
}

TEST (StateDocument, RootTagAndTreeType)
{
    // The root tag is matched regardless of letter case, while a different tag name is rejected.
    const auto lower = juce::parseXML ("<tessorixstate a=\"1\"><PARAM id=\"X\" value=\"2\"/></tessorixstate>");
    ASSERT_NE (lower, nullptr);
    EXPECT_TRUE (bb::hasStateRootTag (*lower));
    EXPECT_FALSE (bb::hasStateRootTag (*juce::parseXML ("<TessorixPreset/>")));

    // The tree gets the canonical type even from a lowercase root, and keeps the attributes and
    // child elements.
    const auto tree = bb::stateTreeFromXml (*lower);
    EXPECT_TRUE (tree.hasType ("TessorixState"));
    EXPECT_EQ (tree["a"].toString(), "1");
    EXPECT_EQ (tree.getNumChildren(), 1);
}

TEST (StateDocument, NumbersFromDocuments)
{
    struct Case { juce::var value; std::optional<double> expected; };

    // readFiniteNumber accepts blanks around the number, a leading plus, a bare fraction and
    // trailing text after a number ("1.5abc" reads as 1.5). Numeric and bool vars are converted
    // directly. NaN, infinity, overflow such as 1e999, empty or non-numeric text and a void var
    // give no value.
    const Case cases[] = {
        { "0.25", 0.25 }, { " -3 ", -3.0 }, { "1e3", 1000.0 }, { 7, 7.0 }, { 2.5, 2.5 }, { true, 1.0 },
        { "+2", 2.0 }, { "1.5abc", 1.5 }, { ".5", 0.5 },
        { "nan", {} }, { "NaN", {} }, { "inf", {} }, { "-inf", {} }, { "1e999", {} }, { "", {} }, { "abc", {} },
        { "1e99999999999", {} }, { "-", {} },
        { juce::var(), {} }, { std::numeric_limits<double>::quiet_NaN(), {} }, { std::numeric_limits<double>::infinity(), {} },
    };

    for (const auto& c : cases)
        EXPECT_EQ (bb::readFiniteNumber (c.value), c.expected) << c.value.toString();

    // isPlainNumberText is stricter. It refuses signs other than minus, blanks, hex and an
    // exponent with no digits. "0e99999999999" is refused even though its value is 0, so the size
    // of the exponent is limited as well as the result.
    for (const auto* text : { "1", "-0.25", "439.9999084472656", "1e-06", "1.5E+100" })
        EXPECT_TRUE (bb::isPlainNumberText (text)) << text;

    for (const auto* text : { "", "-", ".", "+1", " 1", "1 ", "0x10", "1e", "1e1234", "0e99999999999", "nan", "1,5" })
        EXPECT_FALSE (bb::isPlainNumberText (text)) << text;

    // Truncation goes toward zero and saturates at the int limits; a non-finite input returns the
    // given fallback.
    EXPECT_EQ (bb::truncateToInt (2.9), 2);
    EXPECT_EQ (bb::truncateToInt (-2.9), -2);
    EXPECT_EQ (bb::truncateToInt (1e300), INT_MAX);
    EXPECT_EQ (bb::truncateToInt (-1e300), INT_MIN);
    EXPECT_EQ (bb::truncateToInt (std::nan (""), 5), 5);
    EXPECT_EQ (bb::truncateToInt (INFINITY, -1), -1);
}

TEST (StateDocument, ShaperText)
{
    float steps[bb::numShaperSteps];

    // i / 31 spreads the values from 0 to 1. Three decimals are written, so 1/31 ≈ 0.0323 becomes
    // "0.032" and 2/31 ≈ 0.0645 becomes "0.065".
    for (int i = 0; i < bb::numShaperSteps; ++i)
        steps[i] = (float) i / 31.0f;

    const auto text = bb::shaperStepsToText (steps);
    EXPECT_TRUE (text.startsWith ("0.000,0.032,0.065,"));
    EXPECT_TRUE (text.endsWith (",0.968,1.000"));
    EXPECT_EQ (juce::StringArray::fromTokens (text, ",", "").size(), 32);

    auto read = [] (const juce::String& t, float* out) { return bb::shaperStepsFromText (t, out); };
    // 31 copies of "1,"; dropping the last comma leaves 31 values, one short of a full pattern.
    const auto ones = juce::String::repeatedString ("1,", 31);
    float result[bb::numShaperSteps];

    // 31 values: the default pattern.
    EXPECT_FALSE (read (ones.dropLastCharacters (1), result));
    EXPECT_TRUE (std::equal (result, result + 32, bb::defaultShaperPattern));

    // Empty text: the default pattern.
    EXPECT_FALSE (read ({}, result));
    EXPECT_FLOAT_EQ (result[30], 0.8f);

    // 33 values: the first 32; out-of-range values clamped; empty and non-finite items read as 0.
    EXPECT_TRUE (read ("2.5,-1,,nan,inf,0.5," + juce::String::repeatedString ("0.25,", 25) + "0.75,0.1", result));
    EXPECT_FLOAT_EQ (result[0], 1.0f);
    EXPECT_FLOAT_EQ (result[1], 0.0f);
    EXPECT_FLOAT_EQ (result[2], 0.0f);
    EXPECT_FLOAT_EQ (result[3], 0.0f);
    EXPECT_FLOAT_EQ (result[4], 0.0f);
    EXPECT_FLOAT_EQ (result[5], 0.5f);
    EXPECT_FLOAT_EQ (result[31], 0.75f);

    // 32 empty items (31 commas) still count as 32 items.
    EXPECT_TRUE (read (juce::String::repeatedString (",", 31), result));
    EXPECT_FLOAT_EQ (result[0], 0.0f);
}

TEST (StateDocument, SanitisingKeepsOnlyParamsTheLastOfDuplicatesAndDropsNonFiniteValues)
{
    auto tree = juce::ValueTree::fromXml (*juce::parseXML (
        R"(<TessorixState><PARAM id="A" value="1"/><Other id="B" value="3"/><PARAM id="A" value="2"/>)"
        R"(<PARAM id="B" value="nan"/><param id="A" value="4"/><PARAM id="C" value=" 0.5 "/></TessorixState>)"));

    // Of the six children, "Other" and the lowercase "param" are dropped. The later A overrides
    // the first A, and B's nan value is removed while B itself stays.
    bb::sanitiseStateTree (tree);

    // Only the PARAM children; the last "A" in the first one's place.
    ASSERT_EQ (tree.getNumChildren(), 3);
    // A's value is 2 and not 4, so the lowercase "param" child does not count as a duplicate: the
    // match on the type is case-sensitive.
    EXPECT_EQ (tree.getChild (0)["value"].toString(), "2");
    EXPECT_EQ (tree.getChild (1)["id"].toString(), "B");
    EXPECT_FALSE (tree.getChild (1).hasProperty ("value"));
    EXPECT_TRUE (tree.getChild (2)["value"].isDouble());   // " 0.5 " is stored as a number
    EXPECT_EQ ((double) tree.getChild (2)["value"], 0.5);
}
