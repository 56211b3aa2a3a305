/*
 * Reads six raw pitch-envelope values and paints their curve. EnvelopeTimeline.place turns the
 * three times into x positions, and draw joins the zero line, the peak and the sustain level. The
 * timer compares a weighted sum of the values with the last one and repaints only when it moved.
 */
#include "PitchEnvDisplay.h"

#include "SectionKit.h"
#include "editor/Theme.h"

PitchEnvDisplay::PitchEnvDisplay (juce::AudioProcessorValueTreeState& tree)
    : on (tree, "PENV_ON"), amount (tree, "PENV_AMT"), attack (tree, "PENV_A"), decay (tree, "PENV_D"),
      sustain (tree, "PENV_S"), release (tree, "PENV_R")
{
    setInterceptsMouseClicks (false, false);
    startTimerHz (sectionkit::displayTimerHz);
}

PitchEnvDisplay::~PitchEnvDisplay() = default;

juce::Rectangle<float> PitchEnvDisplay::getInnerArea() const noexcept
{
    return { 1.0f, 1.0f, (float) juce::jmax (0, getWidth() - 2), (float) juce::jmax (0, getHeight() - 2) };
}

float PitchEnvDisplay::getZeroLineY() const noexcept
{
    const auto inner = getInnerArea();
    // The line sits midway between 4-pixel margins. A 50-pixel-high component gives an inner area
    // 48 high from y 1 and usable height 40, so the line is at 1 + 4 + 20 = 25.
    return inner.getY() + 4.0f + juce::jmax (0.0f, inner.getHeight() - 8.0f) * 0.5f;
}

void PitchEnvDisplay::paint (juce::Graphics& g)
{
    const auto inner = getInnerArea();
    g.setColour (themePalette[ThemeColour::displayBackground]);
    g.fillRoundedRectangle (inner, 3.0f);

    const auto usable = juce::jmax (0.0f, inner.getHeight() - 8.0f);
    const auto y0 = getZeroLineY();
    // The timeline keeps a 6-pixel margin on the left and right of the inner area.
    const EnvelopeTimeline line { inner.getX() + 6.0f, juce::jmax (0.0f, inner.getWidth() - 12.0f) };

    // Off, the text alone (the zero line would strike it through), muted but readable in both
    // themes: the grid colour almost vanishes on the dark display background.
    if (on.get() <= 0.5f)
    {
        g.setColour (themePalette[ThemeColour::text].withAlpha (0.5f));
        g.setFont (monospacedFont (9.0f));
        g.drawText ("OFF", inner, juce::Justification::centred, true);
        return;
    }

    if (line.width > 4.0f)
    {
        g.setColour (themePalette[ThemeColour::displayGrid]);
        g.drawLine (line.left + 2.0f, y0, line.left + line.width - 2.0f, y0);
    }

    const auto semitones = amount.get();
    // With a usable height of 40: 40 × 0.45 / 96 = 0.1875 pixels per semitone, so +96 peaks 18
    // pixels above the line. Positive amounts go up because y grows downward.
    const auto perSemitone = usable * 0.45f / 96.0f;
    const auto x = line.place (attack.get(), decay.get(), release.get());

    // The sustain level is the peak height scaled by the sustain value.
    line.draw (g, x, y0, y0 - semitones * perSemitone, y0 - semitones * sustain.get() * perSemitone,
               themePalette[ThemeColour::accent], 0.06f);
}

void PitchEnvDisplay::timerCallback()
{
    // Each value gets a different weight, so changes to several at once seldom cancel. Since
    // lastChecksum starts at −1, the first tick normally repaints.
    const auto sum = 0.01f * amount.get() + attack.get() + 3.17f * decay.get() + 5.41f * sustain.get()
                   + 7.83f * release.get() + (on.get() > 0.5f ? 1000.0f : 0.0f);

    if (std::abs (sum - lastChecksum) > 0.0001f)
    {
        lastChecksum = sum;
        repaint();
    }
}
