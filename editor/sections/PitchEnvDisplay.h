#pragma once

#include "EnvelopeTimeline.h"
#include "SectionKit.h"

#include <juce_audio_processors/juce_audio_processors.h>

/**
    A drawing of the pitch envelope around its zero line: the peak at the amount (semitones,
    ±96 filling 45 % of the height above or below the line), the sustain at amount × sustain, on the
    square-root time scale of EnvelopeTimeline. With the envelope off it shows only "OFF". No mouse
    input.

    The 15 Hz timer repaints when the values moved (a weighted sum in which switching the envelope
    on or off counts 1000). Message thread only; each paint reads each raw value once.
*/
class PitchEnvDisplay : public juce::Component,
                        protected juce::Timer
{
public:
    explicit PitchEnvDisplay (juce::AudioProcessorValueTreeState& tree);
    ~PitchEnvDisplay() override;

    /** The area the drawing fills: the bounds less 1 pixel on every side. */
    juce::Rectangle<float> getInnerArea() const noexcept;

    /** The zero line's height in the component. */
    float getZeroLineY() const noexcept;

    void timerCallback() override;
    void paint (juce::Graphics&) override;

private:
    const sectionkit::RawValue on, amount, attack, decay, sustain, release;
    float lastChecksum = -1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PitchEnvDisplay)
};
