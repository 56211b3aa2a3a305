#pragma once

#include "SectionKit.h"

/**
    The voice filter's panel: the "On" switch, the type box (LP, HP, BP, Notch), the cutoff knob
    (a slower drag: 500 pixels for the full range) and the resonance knob.

    Message thread only.
*/
class FilterSection : public juce::Component,
                      private juce::Timer
{
public:
    explicit FilterSection (juce::AudioProcessorValueTreeState& tree);
    ~FilterSection() override;

    struct Layout
    {
        juce::Rectangle<int> onSwitch, typeBox, cutoff, resonance;
    };

    static Layout computeLayout (juce::Rectangle<int> bounds);

    void resized() override;
    void timerCallback() override;

    juce::ToggleButton onSwitch;
    juce::ComboBox typeBox;
    sectionkit::LabelledKnob cutoff, resonance;

private:
    std::unique_ptr<sectionkit::ButtonAttachment> onAttachment;
    std::unique_ptr<sectionkit::ComboBoxAttachment> typeAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilterSection)
};
