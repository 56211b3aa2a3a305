/*
 * Sizes and paints the pill-shaped notice through the same breakIntoLines and drawLines used
 * elsewhere, so the size sizeFor computes matches what paint draws. paint recovers the line count
 * from the component's height by inverting heightFor.
 */
#include "Toast.h"

#include "TextLines.h"

namespace bb
{
Toast::Toast()
{
    setInterceptsMouseClicks (false, false);
}

int Toast::lineHeightFor (const juce::Font& font)
{
    return juce::roundToInt (font.getHeight()) + 3;
}

int Toast::heightFor (int numLines, const juce::Font& font)
{
    return singleLineHeight + juce::jmax (numLines - 1, 0) * lineHeightFor (font);
}

juce::Point<int> Toast::sizeFor (const juce::String& text, const juce::Font& font, int width, int maxWidth, int maxLines)
{
    const auto linesAt = [&] (int w)
    {
        // A limit of 0 counts every line the text takes, with no ellipsis; both side insets come
        // off the width.
        return breakIntoLines (text, font, (float) juce::jmax (w - 2 * textInset, 0), 0).size();
    };

    if (const auto lines = linesAt (width); lines <= juce::jmax (maxLines, 1))
        return { width, heightFor (lines, font) };

    return { maxWidth, heightFor (juce::jmin (linesAt (maxWidth), maxLines), font) };
}

void Toast::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    const auto height = getHeight();

    // A taller notice keeps the ends of a one-line one at its corners.
    g.setColour (findColour (juce::Label::backgroundColourId));
    g.fillRoundedRectangle (bounds, (float) juce::jmin (height, singleLineHeight) * 0.5f);

    g.setColour (findColour (juce::Label::textColourId));
    g.setFont (getFont());

    const auto lineHeight = lineHeightFor (getFont());
    // Inverts heightFor: a 13-point font gives lines of 16, so a height of 60 holds 1 + (60 - 28)
    // / 16 = 3 lines.
    const auto numLines = 1 + juce::jmax (height - singleLineHeight, 0) / lineHeight;
    const auto textArea = getLocalBounds().reduced (textInset, 0);

    if (numLines <= 1)
    {
        g.drawFittedText (getText(), textArea, getJustificationType(), 1, 1.0f);
        return;
    }

    drawLines (g, breakIntoLines (getText(), getFont(), (float) textArea.getWidth(), numLines), textArea,
               getJustificationType(), lineHeight);
}
} // namespace bb
