#pragma once

#include "EnvelopeTimeline.h"
#include "SectionKit.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

/**
    A drawing of the carrier envelope (ENV3) with three handles that can be dragged: the attack's
    peak (ENV3_A), the decay's end at the sustain level (ENV3_D and ENV3_S) and the release's end
    (ENV3_R). Times use the square-root scale of EnvelopeTimeline.

    A drag is one change gesture per parameter it moves, from mouse-down to mouse-up. A display
    with no drawing area (under a pixel wide or high) draws its background only and ignores the
    mouse, so no division by its size can reach a parameter.

    The 15 Hz timer repaints when the envelope moved (a weighted sum of the four values) or the
    hovered handle changed. Message thread only; the values are read as the parameters' raw values.
*/
class CarrierEnvDisplay : public juce::Component,
                          protected juce::Timer
{
public:
    explicit CarrierEnvDisplay (juce::AudioProcessorValueTreeState& tree);
    ~CarrierEnvDisplay() override;

    /** The drawing's frame inside the bounds: 6 pixels in at the left and right, 4 at the top and
        the bottom (width and height not below 0). */
    juce::Rectangle<float> getDrawingArea() const noexcept;

    /** The three handles where the current values put them: attack, decay/sustain, release. */
    std::array<juce::Point<float>, 3> getHandlePositions() const;

    /** The first handle within 8 pixels of the point, or -1. */
    int hitTestHandle (juce::Point<float> point) const;

    /** Sends a plain value to a parameter through the host-notifying setter, clamped to its range. */
    void setEnvelopeValue (const juce::String& parameterId, float value);

    int getDragIndex() const noexcept       { return dragIndex; }
    int getHoverIndex() const noexcept      { return hoverIndex; }

    void timerCallback() override;

    void paint (juce::Graphics&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    struct Values
    {
        float attack, decay, sustain, release;
    };

    Values readValues() const;
    EnvelopeTimeline timeline() const noexcept;
    bool hasDrawingArea() const noexcept;
    void setHover (int index);
    void setGestures (int handle, bool begin);

    juce::AudioProcessorValueTreeState& tree;
    const sectionkit::RawValue attack { tree, "ENV3_A" }, decay { tree, "ENV3_D" }, sustain { tree, "ENV3_S" },
                               release { tree, "ENV3_R" };
    int dragIndex = -1;
    int hoverIndex = -1;
    float lastChecksum = -1.0f;
    int lastHoverIndex = -2;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CarrierEnvDisplay)
};
