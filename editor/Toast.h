#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace bb
{
/**
    A small pill-shaped notice laid over the editor: the status message and the newer-version badge.

    It only draws. Its owner sets the text, font, justification, bounds and visibility and times
    it; the colours are the label's juce::Label::backgroundColourId (the pill) and
    juce::Label::textColourId (the text). The text is never squeezed: it is cut with an ellipsis
    when it does not fit on one line. The notice never takes the mouse, so clicks reach whatever
    lies beneath it. It paints inside its bounds: keep it clipped.

    Message thread only, as every component.
*/
class Toast : public juce::Label
{
public:
    Toast();

    void paint (juce::Graphics&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Toast)
};
} // namespace bb
