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

//==============================================================================
PlaceholderPresetBar::PlaceholderPresetBar()
{
    setName ("Preset bar");
}

void PlaceholderPresetBar::paint (juce::Graphics& g)
{
    auto area = getLocalBounds();
    if (! reservedArea.isEmpty())
        area.setWidth (reservedArea.getX() - 2);

    drawPlaceholder (g, area.toFloat(), getName());
}

void PlaceholderPresetBar::resized()
{
    // The real bar's pieces: "<" and a gap on the left; Save, Random, the mutate control and
    // Init with their gaps on the right; the kept-free area left of those.
    auto r = getLocalBounds();
    r.removeFromLeft (26);
    r.removeFromRight (36 + 2 + 48 + 2 + 80 + 2 + 32 + 2);

    reservedArea = {};
    if (reservedWidth > 0)
        reservedArea = r.removeFromRight (juce::jmin (reservedWidth, r.getWidth()));
}

void PlaceholderPresetBar::setReservedWidth (int width)
{
    width = juce::jmax (width, 0);
    if (width != reservedWidth)
    {
        reservedWidth = width;
        resized();
        repaint();
    }
}

juce::Rectangle<int> PlaceholderPresetBar::getReservedArea() const
{
    if (reservedArea.getWidth() < 1 || reservedArea.getHeight() < 1)
        return reservedArea;

    return reservedArea + getPosition();
}
