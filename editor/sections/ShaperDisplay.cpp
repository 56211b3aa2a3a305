/*
 * Draws the volume shaper's steps as bars with its playhead, and turns clicks and drags into step
 * levels. A mouse position goes through setStepFromMouse to one step or to a group of steps. Each
 * step is then handed to onStepChanged or, when that is not set, stored in the shaper's array. The
 * timer polls the same atomics that paint reads, and it repaints only when the phase, the grouping
 * or the weighted step sum moved.
 */
#include "ShaperDisplay.h"

#include "editor/Theme.h"

namespace
{
    constexpr int stepsPerGroup = 4;
}

ShaperDisplay::ShaperDisplay (VolumeShaper* shaperToShow)
    : shaper (shaperToShow)
{
    // The display is opaque because paint fills every pixel with the background first.
    setOpaque (true);
    startTimerHz (30);
}

ShaperDisplay::~ShaperDisplay() = default;

juce::Rectangle<float> ShaperDisplay::getInnerArea() const noexcept
{
    // jmax keeps the size from going negative: a display 3 pixels wide gets an inner width of 0.
    return { 2.0f, 2.0f, (float) juce::jmax (0, getWidth() - 4), (float) juce::jmax (0, getHeight() - 4) };
}

float ShaperDisplay::readPhase() const noexcept
{
    return shaper != nullptr ? (float) shaper->phase.load (std::memory_order_relaxed) : 0.0f;
}

float ShaperDisplay::readStep (int step) const noexcept
{
    return shaper != nullptr ? shaper->steps[step].load (std::memory_order_relaxed) : 0.0f;
}

void ShaperDisplay::setStep (int step, float value)
{
    // The callback takes precedence, and only the direct write checks the step index.
    if (onStepChanged)
        onStepChanged (step, value);
    else if (shaper != nullptr && step >= 0 && step < VolumeShaper::numSteps)
        shaper->steps[step].store (value, std::memory_order_relaxed);
}

//==============================================================================
void ShaperDisplay::setStepFromMouse (juce::Point<float> position)
{
    const auto inner = getInnerArea();

    if (inner.getWidth() < 1.0f || inner.getHeight() < 1.0f)
        return;

    const auto columns = grouped ? VolumeShaper::numSteps / stepsPerGroup : VolumeShaper::numSteps;
    // With 32 steps and an inner area 320 wide starting at x 2, x 50 gives 48 / 10, which is
    // column 4. Grouped into 8 columns of 40, the same x gives column 1, which sets steps 4 to 7.
    const auto column = juce::jlimit (0, columns - 1, (int) ((position.x - inner.getX()) / (inner.getWidth() / (float) columns)));
    // The scale is inverted so the top of the area is 1 and the bottom is 0; a drag past either
    // edge clamps to these.
    const auto value = juce::jlimit (0.0f, 1.0f, 1.0f - (position.y - inner.getY()) / inner.getHeight());

    if (grouped)
        for (int i = 0; i < stepsPerGroup; ++i)
            setStep (column * stepsPerGroup + i, value);
    else
        setStep (column, value);
}

void ShaperDisplay::mouseDown (const juce::MouseEvent& e)
{
    setStepFromMouse (e.position);
}

void ShaperDisplay::mouseDrag (const juce::MouseEvent& e)
{
    setStepFromMouse (e.position);
}

//==============================================================================
void ShaperDisplay::timerCallback()
{
    const auto phase = readPhase();
    // Each step is weighted by its number so that moving a level between steps changes the sum: a
    // level of 1 at step 0 gives 1, and at step 1 gives 2.
    auto checksum = 0.0f;

    for (int i = 0; i < VolumeShaper::numSteps; ++i)
        checksum += (float) (i + 1) * readStep (i);

    // The starting values of -1 make the first tick repaint.
    auto changed = false;

    if (std::abs (phase - lastPhase) > 0.002f)
    {
        lastPhase = phase;
        changed = true;
    }

    if (grouped != lastGrouped)
    {
        lastGrouped = grouped;
        changed = true;
    }

    if (std::abs (checksum - lastChecksum) > 1.0e-4f)
    {
        lastChecksum = checksum;
        changed = true;
    }

    if (changed)
        repaint();
}

void ShaperDisplay::paint (juce::Graphics& g)
{
    g.fillAll (themePalette[ThemeColour::background]);
    g.setColour (themePalette[ThemeColour::displayBackground]);
    g.fillRoundedRectangle (getLocalBounds().toFloat().reduced (1.0f), 3.0f);

    const auto inner = getInnerArea();
    const auto columns = grouped ? VolumeShaper::numSteps / stepsPerGroup : VolumeShaper::numSteps;
    // This is 1 when ungrouped and the group size otherwise, and each bar is drawn at the mean of
    // its steps.
    const auto stepsPerColumn = VolumeShaper::numSteps / columns;
    const auto columnWidth = inner.getWidth() / (float) columns;

    g.setColour (themePalette[ThemeColour::gridLine].withAlpha (0.7f));

    for (int column = 0; column < columns; ++column)
    {
        auto level = 0.0f;

        for (int i = 0; i < stepsPerColumn; ++i)
            level += readStep (column * stepsPerColumn + i);

        level = juce::jlimit (0.0f, 1.0f, level / (float) stepsPerColumn);
        const auto height = level * inner.getHeight();
        // Bars are inset by a pixel on each side and are never narrower than one pixel.
        g.fillRect (inner.getX() + 1.0f + (float) column * columnWidth, inner.getBottom() - height,
                    juce::jmax (1.0f, columnWidth - 2.0f), height);
    }

    const auto phase = readPhase();

    // A phase at or near 0, which is also what a missing shaper reads, draws no playhead.
    if (phase > 0.001f)
    {
        g.setColour (themePalette[ThemeColour::accent]);
        const auto x = (int) (inner.getX() + inner.getWidth() * phase);
        g.drawVerticalLine (x, inner.getY(), inner.getBottom());
    }
}
