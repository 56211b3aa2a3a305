/*
 * Draws the settings menu's zoom row and turns clicks on its step boxes into zoom level changes.
 * The boxes are measured back from the row's right edge, so they follow the width the menu gives
 * the row. A mouse-up on a box whose step keeps the index within 0 and maxIndex updates
 * currentIndex, calls the callback and dismisses the menu. The percentage shown is looked up in
 * uizoom::levels at that index.
 */
#include "editor/ZoomStepperItem.h"

#include "editor/Theme.h"
#include "editor/UiZoom.h"

// Both indexes are clamped to the level table, so paint can index uizoom::levels without a further
// check.
ZoomStepperItem::ZoomStepperItem (int current, int max, std::function<void (int)> onChange)
    : juce::PopupMenu::CustomComponent (false),
      currentIndex (juce::jlimit (0, uizoom::maxLevelIndex, current)),
      maxIndex (juce::jlimit (0, uizoom::maxLevelIndex, max)),
      onIndexChanged (std::move (onChange))
{
}

juce::Rectangle<int> ZoomStepperItem::boxEndingAt (int fromRight, int maxWidth) const
{
    // A box that starts `fromRight` pixels left of the row's right edge (both limited by the width).
    const int w = getWidth(), h = getHeight();
    // At the ideal width of 196 the boxes are minus 110 to 132, percentage 132 to 174 and plus 174
    // to 196, each 24 high in a 28-high row; a row under 5 pixels high gets boxes of height 0.
    const int start = w - juce::jmin (w, fromRight);
    return { start, 2, juce::jmin (w, fromRight, maxWidth), h < 5 ? 0 : h - 4 };
}

juce::Rectangle<int> ZoomStepperItem::minusBox() const    { return boxEndingAt (86, 22); }
juce::Rectangle<int> ZoomStepperItem::percentBox() const  { return boxEndingAt (64, 42); }
juce::Rectangle<int> ZoomStepperItem::plusBox() const     { return boxEndingAt (22, 22); }

int ZoomStepperItem::stepAt (juce::Point<int> position) const
{
    if (minusBox().contains (position))
        return -1;

    return plusBox().contains (position) ? 1 : 0;
}

void ZoomStepperItem::mouseMove (const juce::MouseEvent& event)
{
    if (const int step = stepAt (event.getPosition()); step != hoveredStep)
    {
        hoveredStep = step;
        repaint();
    }
}

void ZoomStepperItem::mouseExit (const juce::MouseEvent&)
{
    if (hoveredStep != 0)
    {
        hoveredStep = 0;
        repaint();
    }
}

void ZoomStepperItem::mouseUp (const juce::MouseEvent& event)
{
    const int step = stepAt (event.getPosition());
    const int next = currentIndex + step;

    // A release off both boxes, or a step past either end, leaves the menu open and the index
    // unchanged.
    if (step == 0 || next < 0 || next > maxIndex)
        return;

    currentIndex = next;
    if (onIndexChanged != nullptr)
        onIndexChanged (next);

    triggerMenuItem();
}

void ZoomStepperItem::paint (juce::Graphics& g)
{
    const auto text = themePalette[ThemeColour::text];
    const auto accent = themePalette[ThemeColour::accent];
    g.setFont (monospacedFont (12.0f));

    g.setColour (text);
    g.drawText ("UI Size", juce::Rectangle<int> (10, 2, juce::jmax (getWidth() - 20, 0), getHeight() - 4),
                juce::Justification::centredLeft, false);

    auto drawStep = [&] (const juce::String& sign, juce::Rectangle<int> box, bool active, int step)
    {
        // A step that would leave the range is drawn at a quarter opacity, and an enabled one
        // turns to the accent only while hovered.
        g.setColour (active ? (hoveredStep == step ? accent : text) : text.withAlpha (0.25f));
        g.drawText (sign, box, juce::Justification::centred, false);
    };
    drawStep (juce::String::fromUTF8 ("\xe2\x88\x92"), minusBox(), currentIndex > 0, -1);
    drawStep ("+", plusBox(), currentIndex < maxIndex, 1);

    g.setColour (text);
    g.drawText (juce::String (juce::roundToInt (uizoom::levels[(size_t) currentIndex] * 100.0f)) + " %",
                percentBox(), juce::Justification::centred, false);
}

void ZoomStepperItem::getIdealSize (int& idealWidth, int& idealHeight)
{
    idealWidth = 196;
    idealHeight = 28;
}
