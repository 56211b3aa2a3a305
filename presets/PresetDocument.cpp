#include "presets/PresetDocument.h"
#include "core/StateDocument.h"

#include <string_view>

namespace
{
    /** Where the root element's start tag ends: the index just past its '>', or 0 when the bytes end
        before it. Processing instructions, comments and declarations before the root are stepped
        over (a declaration stays in the bytes, so the strict parser still refuses it); quotes inside
        the tag are honoured. In UTF-8 no byte of a longer character is '<', '>' or a quote, so the
        bytes are scanned as they are. */
    size_t findRootStartTagEnd (std::string_view bytes)
    {
        for (auto open = bytes.find ('<'); open != std::string_view::npos; open = bytes.find ('<', open))
        {
            if (open + 1 >= bytes.size())
                return 0;

            const auto next = bytes[open + 1];

            if (next == '?' || next == '!')
            {
                const std::string_view close = next == '?' ? "?>" : (bytes.substr (open).rfind ("<!--", 0) == 0 ? "-->" : ">");
                const auto end = bytes.find (close, open + 2);

                if (end == std::string_view::npos)
                    return 0;

                open = end + close.size();
                continue;
            }

            char quote = 0;

            for (auto i = open + 1; i < bytes.size(); ++i)
            {
                const auto c = bytes[i];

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
                    return i + 1;
                }
            }

            return 0;
        }

        return 0;
    }

    /** The bytes up to the root's start tag, closed as an empty element, parsed strictly. */
    std::unique_ptr<juce::XmlElement> parseRootElementOf (std::string_view bytes)
    {
        const auto end = findRootStartTagEnd (bytes);

        if (end == 0)
            return {};

        if (bytes[end - 2] == '/')
            return bb::parseUntrustedXml (bytes.data(), end);

        std::string head (bytes.substr (0, end - 1));
        head += "/>";
        return bb::parseUntrustedXml (head.data(), head.size());
    }
}

std::unique_ptr<juce::XmlElement> parsePresetXml (const juce::String& text)
{
    return bb::parseUntrustedXml (text);
}

std::unique_ptr<juce::XmlElement> readPresetFile (const juce::File& file)
{
    return bb::parseUntrustedXmlFile (file);
}

std::unique_ptr<juce::XmlElement> parsePresetRootElement (const void* utf8Data, size_t numBytes)
{
    if (utf8Data == nullptr || numBytes == 0 || numBytes > bb::maxStateDocumentBytes)
        return {};

    return parseRootElementOf ({ static_cast<const char*> (utf8Data), numBytes });
}

std::unique_ptr<juce::XmlElement> readPresetRootElement (const juce::File& file)
{
    const auto size = file.getSize();

    if (size <= 0 || size > (juce::int64) bb::maxStateDocumentBytes)
        return {};

    juce::FileInputStream in (file);

    if (! in.openedOk())
        return {};

    // The start tag is a few kilobytes; read in growing steps until it ends (each step scans
    // everything read so far, so doubling keeps the work linear).
    std::string bytes;

    for (size_t step = 4096; ! in.isExhausted(); step *= 2)
    {
        const auto start = bytes.size();
        bytes.resize (start + step);
        const auto numRead = in.read (bytes.data() + start, (int) step);
        bytes.resize (start + (size_t) juce::jmax (0, numRead));

        if (numRead <= 0)
            break;

        if (findRootStartTagEnd (bytes) != 0)
            return parseRootElementOf (bytes);
    }

    return {};
}

bool writeXmlThroughTemporaryFile (const juce::XmlElement& xml, const juce::File& target)
{
    juce::TemporaryFile temp (target);
    return xml.writeTo (temp.getFile()) && temp.overwriteTargetFileWithTemporary();
}

juce::CriticalSection& getPresetFileLock()
{
    static juce::CriticalSection lock;
    return lock;
}
