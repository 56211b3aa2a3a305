// Hostile state documents as a DAW or a user hands them over through the host tool: elements that
// name a parameter without being one, values that are no numbers, text between the elements and
// byte-order marks. Every parameter a host sees reads a number, the editor opens in a real window,
// and the tool hands the plug-in the document as it was given, or refuses it and says why.

#include "HostHarness.h"

#include <cmath>

using namespace hosttest;

namespace
{
constexpr int timeoutMs = 120000;

/** The "index<TAB>name<TAB>value" lines of a parameter dump, by index. */
juce::StringArray parameterLines (const HostResult& r)
{
    juce::StringArray lines;

    for (const auto& line : juce::StringArray::fromLines (r.output))
        if (const auto fields = juce::StringArray::fromTokens (line, "\t", "");
            fields.size() == 3 && fields[0].isNotEmpty() && fields[0].containsOnly ("0123456789"))
            lines.add (line);

    return lines;
}

/** The parameters of a fresh instance that first restores `document` (written to a file as bytes). */
HostResult paramsAfter (const ScratchFolder& scratch, const juce::String& name, const juce::MemoryBlock& document)
{
    const auto file = scratch.file (name + ".xml");
    file.replaceWithData (document.getData(), document.getSize());
    return runHost ("params", { "--state-xml", file.getFullPathName() }, timeoutMs);
}

juce::MemoryBlock utf8 (const juce::String& text)
{
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}

/** Empty when the dumps agree line by line, else the first line that differs in both. */
juce::String firstDifference (const juce::StringArray& actual, const juce::StringArray& expected)
{
    if (actual.size() != expected.size())
        return juce::String (actual.size()) + " lines, expected " + juce::String (expected.size());

    for (int i = 0; i < actual.size(); ++i)
        if (actual[i] != expected[i])
            return "\"" + actual[i] + "\", expected \"" + expected[i] + "\"";

    return {};
}

void expectAllNumbers (const juce::StringArray& lines)
{
    ASSERT_EQ (lines.size(), 2367);

    for (const auto& line : lines)
        EXPECT_TRUE (std::isfinite (line.fromLastOccurrenceOf ("\t", false, false).getDoubleValue())
                     && ! line.endsWithIgnoreCase ("nan") && ! line.endsWithIgnoreCase ("inf")) << line;
}

const juce::String clean = R"(<TessorixState schemaVersion="7"><PARAM id="VOLUME" value="0.25"/>)"
                           R"(<PARAM id="FILT_CUTOFF" value="1000"/></TessorixState>)";
} // namespace

// Only PARAM children set parameters, and only with numbers: a document with foreign elements
// restores the same sound as one without them.
TEST (HostileState, ElementsThatAreNoParamSetNothingAndTheEditorOpens)
{
    ScratchFolder scratch;
    const auto reference = paramsAfter (scratch, "clean", utf8 (clean));
    ASSERT_EQ (reference.exitCode, 0) << reference.output;
    const auto expected = parameterLines (reference);
    ASSERT_NO_FATAL_FAILURE (expectAllNumbers (expected));

    const struct
    {
        const char* name;
        const char* foreign;
    } cases[] = {
        { "foreign", R"(<Foo id="VOLUME" value="nan"/><Foo id="FILT_CUTOFF" value="inf"/>)" },
        { "lower-case", R"(<param id="VOLUME" value="1e308"/><param id="FILT_CUTOFF" value="nan"/>)" },
        { "other names", R"(<Param id="VOLUME" value="abc"/><PARAMS id="FILT_CUTOFF" value="-inf"/>)" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto document = clean.replace ("</TessorixState>", juce::String (c.foreign) + "</TessorixState>");
        const auto r = paramsAfter (scratch, c.name, utf8 (document));
        ASSERT_EQ (r.exitCode, 0) << r.output;
        const auto difference = firstDifference (parameterLines (r), expected);
        EXPECT_TRUE (difference.isEmpty()) << difference;
    }

    // The editor of an instance that restored such a state opens and shows itself.
    const auto file = scratch.file ("editor.xml");
    file.replaceWithText (clean.replace ("</TessorixState>", juce::String (cases[0].foreign) + "</TessorixState>"));
    const auto r = runHost ("editor", { "--state-xml", file.getFullPathName(), "--open-seconds", "0.5" }, timeoutMs, true);
    ASSERT_EQ (r.exitCode, 0) << r.output;
    EXPECT_EQ (r.value ("editor size"), "920 x 615");
}

// The tool hands the plug-in the bytes of --state-xml as they are: text between elements, a
// byte-order mark or a declaration naming another encoding reach the plug-in, which decides.
TEST (HostileState, TheHostToolHandsOverTheDocumentAsGivenOrSaysWhyNot)
{
    ScratchFolder scratch;
    const auto fresh = runHost ("params", {}, timeoutMs);
    const auto reference = paramsAfter (scratch, "clean", utf8 (clean));
    ASSERT_EQ (fresh.exitCode, 0) << fresh.output;
    ASSERT_EQ (reference.exitCode, 0) << reference.output;
    ASSERT_NE (parameterLines (fresh), parameterLines (reference));

    const auto withMark = [] (const juce::String& text)
    {
        juce::MemoryBlock bytes ("\xef\xbb\xbf", 3);
        bytes.append (text.toRawUTF8(), text.getNumBytesAsUTF8());
        return bytes;
    };

    const struct
    {
        const char* name;
        juce::MemoryBlock document;
        const HostResult& expected;
    } cases[] = {
        // JUCE's one-line XML writer crashed on text before an element that has children.
        { "text before an element with children", utf8 ("<X>t<P><Q/></P></X>"), fresh },
        { "text in the state", utf8 (clean.replace ("<PARAM id=\"VOLUME\" value=\"0.25\"/>",
                                                    "text<PARAM id=\"VOLUME\" value=\"0.25\">a<Q><R/></Q></PARAM>b")), reference },
        { "byte-order mark", withMark (clean), reference },
        { "byte-order mark and a UTF-16 declaration", withMark ("<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + clean), reference },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto r = paramsAfter (scratch, c.name, c.document);
        ASSERT_EQ (r.exitCode, 0) << r.output;
        const auto difference = firstDifference (parameterLines (r), parameterLines (c.expected));
        EXPECT_TRUE (difference.isEmpty()) << difference;
    }

    // Saving the instance's state writes what it loaded, text and all, without a crash.
    const auto textState = scratch.file ("text.xml");
    textState.replaceWithText (clean.replace ("<PARAM id=\"VOLUME\" value=\"0.25\"/>", "t<PARAM id=\"VOLUME\" value=\"0.25\"><Q/></PARAM>"));
    const auto save = runHost ("save", { scratch.file ("text.state").getFullPathName(), "--state-xml", textState.getFullPathName() }, timeoutMs);
    EXPECT_EQ (save.exitCode, 0) << save.output;

    // UTF-16 text is no document the plug-in reads: refused, with the reason.
    const auto utf16 = scratch.file ("utf16.xml");
    {
        juce::MemoryOutputStream out;
        out.writeByte ((char) 0xff);
        out.writeByte ((char) 0xfe);
        const auto* text = clean.toUTF16().getAddress();
        out.write (text, (size_t) clean.length() * 2);
        utf16.replaceWithData (out.getData(), out.getDataSize());
    }

    const auto refused = runHost ("params", { "--state-xml", utf16.getFullPathName() }, timeoutMs);
    EXPECT_EQ (refused.exitCode, 1);
    EXPECT_TRUE (refused.output.contains ("tessorix-host: state XML file " + utf16.getFullPathName()
                                          + ": UTF-16 text; the plug-in reads XML documents in UTF-8")) << refused.output;
}
