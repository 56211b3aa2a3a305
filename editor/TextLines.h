#pragma once

#include <juce_graphics/juce_graphics.h>

// Text that wraps onto a few lines: the save dialog's message and the pop-up notice break their
// texts with these, so that a text is measured and broken the same way where it is sized and where
// it is drawn. Message thread, as every drawing of the editor.

/** A text broken into lines no wider than `width` in `font`: at spaces where it can, inside a word
    only where the word alone is wider than a line. At most maxLines lines; when the text goes on
    beyond them, the last line ends in "...". An empty text gives no lines. */
juce::StringArray breakIntoLines (const juce::String& text, const juce::Font& font, float width, int maxLines);

/** Draws lines one below another, each lineHeight high, the block centred vertically in the area and
    each line placed in it by the justification's horizontal flags. */
void drawLines (juce::Graphics& g, const juce::StringArray& lines, juce::Rectangle<int> area,
                juce::Justification justification, int lineHeight);
