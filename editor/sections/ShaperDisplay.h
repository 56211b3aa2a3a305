#pragma once

#include "core/dsp/VolumeShaper.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/**
    The volume shaper's 32 steps as bars, with the shaper's playhead. A click or a drag (any
    button) sets the step under the pointer to the pointer's height; grouped, the display shows
    8 columns of 4 steps, draws each column at the mean of its steps and sets all four at once.

    Edits go to onStepChanged (the panel writes the step parameters, and the processor's listener
    copies them into the shaper's array); without it they write the array directly. The display
    reads the array and the phase, which the audio thread uses, without a lock: a torn read only
    affects one frame of the drawing. A display with no inner area (under a pixel wide or high)
    ignores the mouse, so no division by its size can reach a step.

    Its 30 Hz timer repaints only when the playhead moved, the grouping changed or the steps moved
    (a weighted sum of them). Message thread only.
*/
class ShaperDisplay : public juce::Component,
                      protected juce::Timer
{
public:
    explicit ShaperDisplay (VolumeShaper* shaper);
    ~ShaperDisplay() override;

    /** Called with (step 0 to 31, level 0 to 1) for each step an edit sets. */
    std::function<void (int step, float value)> onStepChanged;

    /** 8 columns of 4 steps instead of 32; the owner repaints after changing it. */
    bool grouped = false;

    /** The bars' area: the bounds less 2 pixels on every side. */
    juce::Rectangle<float> getInnerArea() const noexcept;

    /** Sets the column under a position (clamped to the first and last column) to the height of
        the position (clamped to 0..1). */
    void setStepFromMouse (juce::Point<float> position);

    void timerCallback() override;

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;

private:
    float readPhase() const noexcept;
    float readStep (int step) const noexcept;
    void setStep (int step, float value);

    VolumeShaper* const shaper;
    float lastPhase = -1.0f;
    float lastChecksum = -1.0f;
    bool lastGrouped = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ShaperDisplay)
};
