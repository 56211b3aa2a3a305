#include "Toast.h"

namespace bb
{
Toast::Toast()
{
    setInterceptsMouseClicks (false, false);
}

void Toast::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (findColour (juce::Label::backgroundColourId));
    g.fillRoundedRectangle (bounds, bounds.getHeight() * 0.5f);

    g.setColour (findColour (juce::Label::textColourId));
    g.setFont (getFont());
    g.drawFittedText (getText(), getLocalBounds().reduced (12, 0), getJustificationType(), 1, 1.0f);
}
} // namespace bb
