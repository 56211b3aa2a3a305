/*
 * Breaks a text into lines no wider than a width and draws such lines as a vertically centred
 * block. breakIntoLines packs space-separated words onto the current line while they fit. It cuts
 * a word wider than a line into pieces with charactersThatFit, then trims the result to maxLines,
 * closing the last line with withEllipsis.
 */
#include "TextLines.h"

namespace
{
    /** The longest start of a text (at least one character) that fits the width. */
    int charactersThatFit (const juce::String& text, const juce::Font& font, float width)
    {
        // Starting at one guarantees progress even when a single character is wider than the
        // width, so the caller's splitting loop always shortens the word.
        auto count = 1;

        while (count < text.length() && font.getStringWidthFloat (text.substring (0, count + 1)) <= width)
            ++count;

        return count;
    }

    /** A line cut to fit the width with "..." after it. */
    juce::String withEllipsis (juce::String line, const juce::Font& font, float width)
    {
        line = line.trimEnd();

        // If even one character plus the dots is too wide, the line empties and the result is
        // "..." alone, which may still overflow.
        while (line.isNotEmpty() && font.getStringWidthFloat (line + "...") > width)
            line = line.dropLastCharacters (1).trimEnd();

        return line + "...";
    }
}

juce::StringArray breakIntoLines (const juce::String& text, const juce::Font& font, float width, int maxLines)
{
    juce::StringArray lines;
    juce::String current;
    const auto fits = [&] (const juce::String& s) { return font.getStringWidthFloat (s) <= width; };

    // Words between single spaces; a run of spaces keeps its inner ones within a line.
    juce::StringArray words;
    words.addTokens (text.trim(), " ", {});

    for (auto word : words)
    {
        if (current.isNotEmpty())
        {
            if (fits (current + " " + word))
            {
                current << " " << word;
                continue;
            }

            lines.add (current);
            current = {};
        }

        // A word three lines wide leaves two full pieces as lines of their own, and its rest
        // becomes the new current line.
        while (word.isNotEmpty() && ! fits (word))
        {
            const auto count = charactersThatFit (word, font, width);
            lines.add (word.substring (0, count));
            word = word.substring (count);
        }

        current = word;
    }

    if (current.isNotEmpty())
        lines.add (current);

    // A maxLines of zero or less means no limit; Toast::sizeFor passes 0 to count every line.
    if (maxLines > 0 && lines.size() > maxLines)
    {
        lines.removeRange (maxLines, lines.size() - maxLines);
        lines.set (maxLines - 1, withEllipsis (lines[maxLines - 1], font, width));
    }

    return lines;
}

void drawLines (juce::Graphics& g, const juce::StringArray& lines, juce::Rectangle<int> area,
                juce::Justification justification, int lineHeight)
{
    const auto blockHeight = lines.size() * lineHeight;
    // The top margin is half the spare height, rounded toward zero; when the block is taller than
    // the area it turns negative and the block spills above and below.
    auto row = area.withTrimmedTop ((area.getHeight() - blockHeight) / 2).withHeight (lineHeight);
    const juce::Justification placement (justification.getOnlyHorizontalFlags() | juce::Justification::verticallyCentred);

    for (const auto& line : lines)
    {
        g.drawText (line, row, placement, true);
        row.translate (0, lineHeight);
    }
}
