#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace bb
{
/**
    A small pill-shaped notice laid over the editor: the status message and the newer-version badge.

    It only draws. Its owner sets the text, font, justification, bounds and visibility and times
    it; the colours are the label's juce::Label::backgroundColourId (the pill) and
    juce::Label::textColourId (the text). The text is never squeezed. A notice one line high
    (heightFor (1)) draws its text on that line, cut with an ellipsis when it does not fit; a
    higher one wraps its text onto as many lines as its height holds (sizeFor gives the size a text
    needs), and keeps the rounded ends of a one-line notice at its corners. The notice never takes
    the mouse, so clicks reach whatever lies beneath it. It paints inside its bounds: keep it
    clipped.

    Message thread only, as every component.
*/
class Toast : public juce::Label
{
public:
    Toast();

    void paint (juce::Graphics&) override;

    /** The height of a notice of one line, and the space its text keeps from the sides. */
    static constexpr int singleLineHeight = 28;
    static constexpr int textInset = 12;

    /** The height of a notice that holds this many lines of text in a font. */
    static int heightFor (int numLines, const juce::Font& font);

    /** The size a notice needs for a text: `width` wide and one line high when the text fits on one
        line there; else as many lines as the text takes at that width, when maxLines hold it; else
        maxWidth wide and as many lines as it takes there, up to maxLines (the last one then ends in
        an ellipsis). Measuring the text also finds the faces for its characters. */
    static juce::Point<int> sizeFor (const juce::String& text, const juce::Font& font, int width, int maxWidth, int maxLines);

private:
    static int lineHeightFor (const juce::Font& font);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Toast)
};
} // namespace bb
