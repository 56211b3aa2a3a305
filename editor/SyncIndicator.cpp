/*
 * Draws a spinner, a faint ring with a 120-degree accent arc turning on it, that fades in while
 * active and out after. setActive starts a 30 Hz timer; each tick moves fadeLevel a quarter of the
 * way toward 1 or 0 and advances the angle, and once inactive below 0.01 the level snaps to zero
 * and the timer stops. Clicks pass through.
 */
#include "SyncIndicator.h"

#include "Theme.h"

namespace bb
{
SyncIndicator::SyncIndicator()
{
    setInterceptsMouseClicks (false, false);
}

void SyncIndicator::setActive (bool shouldBeActive)
{
    active = shouldBeActive;

    if (active && ! isTimerRunning())
        startTimerHz (30);
}

void SyncIndicator::timerCallback()
{
    if (active)
    {
        // From 0 the level runs 0.25, 0.4375, 0.578 and on toward 1.
        fadeLevel += (1.0f - fadeLevel) * 0.25f;
    }
    else
    {
        fadeLevel -= fadeLevel * 0.25f;

        if (fadeLevel < 0.01f)
        {
            fadeLevel = 0.0f;
            stopTimer();
            repaint();
            return;
        }
    }

    // 12 degrees per tick at 30 Hz is one full turn a second.
    angle += juce::degreesToRadians (12.0f);

    if (angle > juce::MathConstants<float>::twoPi)
        angle -= juce::MathConstants<float>::twoPi;

    repaint();
}

void SyncIndicator::paint (juce::Graphics& g)
{
    if (fadeLevel <= 0.001f)
        return;

    const auto area = getLocalBounds().toFloat().reduced (6.0f);
    // Half the smaller side less 12, matching the 6 px inset: a 24x24 indicator gives radius 6,
    // and below 2 nothing is drawn.
    const auto radius = juce::jmin (juce::jmax ((float) getWidth() - 12.0f, 0.0f),
                                    juce::jmax ((float) getHeight() - 12.0f, 0.0f)) * 0.5f;

    if (radius < 2.0f)
        return;

    const auto centre = area.getCentre();

    juce::Path ring;
    ring.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, 0.0f, juce::MathConstants<float>::twoPi, true);
    g.setColour (themePalette[ThemeColour::text].withAlpha (0.14f * fadeLevel));
    g.strokePath (ring, juce::PathStrokeType (1.6f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    juce::Path arc;
    arc.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, angle, angle + juce::degreesToRadians (120.0f), true);
    g.setColour (themePalette[ThemeColour::accent].withAlpha (fadeLevel));
    g.strokePath (arc, juce::PathStrokeType (1.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
} // namespace bb
