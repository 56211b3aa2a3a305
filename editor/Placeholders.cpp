/*
 * Paints a placeholder section as a faint dashed rounded outline with its component name centred
 * in small monospaced text; the name is set once in the constructor, so paint needs no other
 * state.
 */
#include "editor/Placeholders.h"

#include "editor/Theme.h"

namespace
{
void drawPlaceholder (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& name)
{
    const auto colour = themePalette[ThemeColour::text];
    juce::Path outline;
    outline.addRoundedRectangle (area.reduced (1.0f), 6.0f);

    juce::Path dashed;
    const float dashes[] = { 4.0f, 4.0f };
    // The rounded outline becomes a path of 4-pixel dashes and 4-pixel gaps, which is then filled.
    juce::PathStrokeType (1.0f).createDashedStroke (dashed, outline, dashes, 2);
    g.setColour (colour.withAlpha (0.25f));
    g.fillPath (dashed);

    g.setColour (colour.withAlpha (0.45f));
    g.setFont (monospacedFont (11.0f));
    g.drawFittedText (name, area.toNearestInt().reduced (4), juce::Justification::centred, 1, 1.0f);
}
} // namespace

PlaceholderSection::PlaceholderSection (const juce::String& name)
{
    setName (name);
}

void PlaceholderSection::paint (juce::Graphics& g)
{
    drawPlaceholder (g, getLocalBounds().toFloat(), getName());
}
