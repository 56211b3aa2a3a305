#include "core/StateDocument.h"

#include "core/StateMigration.h"
#include "core/TessorixProcessor.h"

#include <climits>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <vector>

namespace bb
{
namespace
{
    const juce::Identifier schemaVersionId ("schemaVersion");
    const juce::Identifier idProperty ("id");
    const juce::Identifier valueProperty ("value");

    // JUCE's marker at the start of XML state (AudioProcessor::copyXmlToBinary).
    constexpr juce::uint32 xmlStateMagic = 0x21324356;

    constexpr juce::juce_wchar byteOrderMark = 0xfeff;

    // A light scan of the element nesting, so that a hostile document cannot drive the recursive
    // parser into a stack overflow. Declarations, comments and CDATA are skipped at their start;
    // quotes are honoured inside tags. Over-counting only ever refuses, never accepts, a document.
    bool nestsDeeperThan (const juce::String& text, int maxDepth)
    {
        int depth = 0;
        auto p = text.getCharPointer();

        while (! p.isEmpty())
        {
            if (p.getAndAdvance() != '<')
                continue;

            const auto next = *p;

            if (next == '/')
            {
                --depth;
                continue;
            }

            if (next == '?' || next == '!')
                continue;

            juce::juce_wchar quote = 0, previous = 0;
            bool selfClosing = false;

            while (! p.isEmpty())
            {
                const auto c = p.getAndAdvance();

                if (quote != 0)
                {
                    if (c == quote)
                        quote = 0;
                }
                else if (c == '"' || c == '\'')
                {
                    quote = c;
                }
                else if (c == '>')
                {
                    selfClosing = previous == '/';
                    break;
                }

                previous = c;
            }

            if (! selfClosing && ++depth > maxDepth)
                return true;
        }

        return false;
    }

    // Whether the text holds "<!DOCTYPE" or "<!ENTITY" in any letter case, anywhere (inside
    // comments and CDATA too). Looks for "<!" first: comparing the whole text ignoring case costs
    // far more than parsing a preset's first element.
    bool containsDeclaration (const juce::String& text)
    {
        for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        {
            if (*p != '<' || *(p + 1) != '!')
                continue;

            const auto rest = p + 2;

            if (rest.compareIgnoreCaseUpTo (juce::CharPointer_ASCII ("DOCTYPE"), 7) == 0
                || rest.compareIgnoreCaseUpTo (juce::CharPointer_ASCII ("ENTITY"), 6) == 0)
                return true;
        }

        return false;
    }

    juce::String paramId (const juce::ValueTree& child)
    {
        return child[idProperty].toString();
    }

    // Rebuilds the child list only when something changed; ValueTree::removeChild is linear, so
    // removing many duplicates one by one would take quadratic time.
    void replaceChildren (juce::ValueTree& tree, const std::vector<juce::ValueTree>& children)
    {
        tree.removeAllChildren (nullptr);

        for (const auto& child : children)
            tree.appendChild (child, nullptr);
    }
}

//==================================================================================================
std::unique_ptr<juce::XmlElement> parseUntrustedXml (const juce::String& documentText)
{
    // A UTF-8 byte-order mark (editors on other systems write one) is no part of the document.
    // JUCE's parser skips it only in input streams, so it is skipped here; only one, only first.
    const auto text = documentText.startsWithChar (byteOrderMark) ? documentText.substring (1) : documentText;

    if (text.isEmpty() || text.getNumBytesAsUTF8() > maxStateDocumentBytes)
        return {};

    if (containsDeclaration (text))
        return {};

    if (nestsDeeperThan (text, maxStateDocumentDepth))
        return {};

    // JUCE's parser returns what it has read when the input ends inside the outer start tag, and
    // carries on past some errors; a document cut short or damaged is refused instead.
    if (! text.trimEnd().endsWithChar ('>'))
        return {};

    juce::XmlDocument document (text);
    auto xml = document.getDocumentElement();

    if (document.getLastParseError().isNotEmpty())
        return {};

    return xml;
}

std::unique_ptr<juce::XmlElement> parseUntrustedXml (const void* utf8Data, size_t numBytes)
{
    if (utf8Data == nullptr || numBytes == 0 || numBytes > maxStateDocumentBytes)
        return {};

    // A terminating zero after the bytes keeps every UTF-8 reader inside the buffer.
    juce::MemoryBlock copy (numBytes + 1, true);
    copy.copyFrom (utf8Data, 0, numBytes);
    const auto* chars = static_cast<const char*> (copy.getData());

    if (! juce::CharPointer_UTF8::isValidString (chars, (int) numBytes))
        return {};

    return parseUntrustedXml (juce::String::fromUTF8 (chars, (int) numBytes));
}

std::unique_ptr<juce::XmlElement> parseUntrustedXmlFile (const juce::File& file)
{
    if (! file.existsAsFile())
        return {};

    const auto size = file.getSize();

    if (size <= 0 || size > (juce::int64) maxStateDocumentBytes)
        return {};

    juce::MemoryBlock bytes;

    if (! file.loadFileAsData (bytes))
        return {};

    return parseUntrustedXml (bytes.getData(), bytes.getSize());
}

std::unique_ptr<juce::XmlElement> parseStateBinary (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8)
        return {};

    if (juce::ByteOrder::littleEndianInt (data) != xmlStateMagic)
        return {};

    const auto storedLength = (size_t) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    const auto numBytes = juce::jmin ((size_t) sizeInBytes - 8, storedLength);

    return parseUntrustedXml (juce::addBytesToPointer (data, 8), numBytes);
}

bool hasStateRootTag (const juce::XmlElement& xml)
{
    return xml.getTagName().equalsIgnoreCase (stateRootTag);
}

juce::ValueTree stateTreeFromXml (const juce::XmlElement& xml)
{
    auto tree = juce::ValueTree::fromXml (xml);

    if (! tree.isValid() || tree.hasType (stateRootTag))
        return tree;

    juce::ValueTree renamed (stateRootTag);
    renamed.copyPropertiesAndChildrenFrom (tree, nullptr);
    return renamed;
}

//==================================================================================================
std::optional<double> readFiniteNumber (const juce::var& value)
{
    double number = 0.0;

    if (value.isString())
    {
        const auto parsed = parseFiniteNumber (value.toString());

        if (! parsed.has_value())
            return {};

        number = *parsed;
    }
    else if (value.isInt() || value.isInt64() || value.isDouble() || value.isBool())
    {
        number = (double) value;
    }
    else
    {
        return {};
    }

    if (! std::isfinite (number))
        return {};

    return number;
}

bool isPlainNumberText (const juce::String& text)
{
    auto p = text.getCharPointer();

    if (*p == '-')
        ++p;

    int digits = 0;

    for (; p.isDigit(); ++p)
        ++digits;

    if (*p == '.')
        for (++p; p.isDigit(); ++p)
            ++digits;

    if (digits == 0)
        return false;

    if (*p == 'e' || *p == 'E')
    {
        ++p;

        if (*p == '-' || *p == '+')
            ++p;

        int exponentDigits = 0;

        for (; p.isDigit(); ++p)
            ++exponentDigits;

        if (exponentDigits == 0 || exponentDigits > 3)
            return false;
    }

    return p.isEmpty();
}

//==================================================================================================
const float defaultShaperPattern[numShaperSteps] = {
    0.0f, 0.1f, 0.25f, 0.4f, 0.55f, 0.7f, 0.8f, 0.88f, 0.94f, 0.97f,
    1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f,
    1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f,
    0.8f, 0.4f
};

juce::String shaperStepsToText (const float* steps)
{
    juce::String text;
    text.preallocateBytes (numShaperSteps * 6);

    for (int i = 0; i < numShaperSteps; ++i)
    {
        if (i > 0)
            text << ',';

        text << juce::String (steps[i], 3);
    }

    return text;
}

bool shaperStepsFromText (const juce::String& text, float* steps)
{
    juce::StringArray items;
    int start = 0;

    // Split at every ",": an empty item still counts (and reads as 0).
    while (items.size() < numShaperSteps)
    {
        const auto comma = text.indexOfChar (start, ',');
        items.add (text.substring (start, comma < 0 ? text.length() : comma));

        if (comma < 0)
            break;

        start = comma + 1;
    }

    if (text.isEmpty() || items.size() < numShaperSteps)
    {
        std::copy (std::begin (defaultShaperPattern), std::end (defaultShaperPattern), steps);
        return false;
    }

    for (int i = 0; i < numShaperSteps; ++i)
        steps[i] = (float) juce::jlimit (0.0, 1.0, readFiniteNumber (items[i]).value_or (0.0));

    return true;
}

//==================================================================================================
void sanitiseStateTree (juce::ValueTree& tree)
{
    // JUCE's parameter state binds a parameter to the last child of any type that carries its id,
    // and reads its value unchecked: only PARAM children (the exact name) may stay.
    std::vector<juce::ValueTree> params;
    params.reserve ((size_t) tree.getNumChildren());

    for (const auto& child : tree)
        if (child.hasType (stateParamType))
            params.push_back (child);

    if ((int) params.size() != tree.getNumChildren())
        replaceChildren (tree, params);

    for (auto child : tree)
    {
        if (! child.hasProperty (valueProperty))
            continue;

        const auto& value = child[valueProperty];
        const auto number = readFiniteNumber (value);

        // Parameters hold floats: a value beyond the float range is not finite for them. A plain
        // number keeps its text, so that saving it again writes the same digits; any other usable
        // value is stored as a number, so that no later reader parses odd text.
        if (number.has_value() && std::abs (*number) <= (double) std::numeric_limits<float>::max())
        {
            if (! (value.isString() && isPlainNumberText (value.toString())))
                child.setProperty (valueProperty, *number, nullptr);
        }
        else
        {
            child.removeProperty (valueProperty, nullptr);
        }
    }

    collapseDuplicateParams (tree);
}

void collapseDuplicateParams (juce::ValueTree& tree)
{
    std::vector<juce::ValueTree> kept;
    kept.reserve ((size_t) tree.getNumChildren());
    std::unordered_map<juce::String, size_t> positions;
    bool replacedAny = false;

    for (const auto& child : tree)
    {
        if (child.hasType (stateParamType))
        {
            const auto id = paramId (child);

            if (const auto found = positions.find (id); found != positions.end())
            {
                kept[found->second] = child;
                replacedAny = true;
                continue;
            }

            positions.emplace (id, kept.size());
        }

        kept.push_back (child);
    }

    if (replacedAny)
        replaceChildren (tree, kept);
}
} // namespace bb
