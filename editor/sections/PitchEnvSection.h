#pragma once

#include "PitchEnvDisplay.h"
#include "SectionKit.h"

/**
    The pitch envelope's panel: the "On" switch in its header, the PitchEnvDisplay, and a row of
    the amount (semitones) and the A, D, S, R knobs.

    Message thread only.
*/
class PitchEnvSection : public juce::Component,
                        private juce::Timer
{
public:
    explicit PitchEnvSection (juce::AudioProcessorValueTreeState& tree);
    ~PitchEnvSection() override;

    struct Layout
    {
        juce::Rectangle<int> onSwitch, display;
        std::array<juce::Rectangle<int>, 5> knobs;   // amount, A, D, S, R
    };

    static Layout computeLayout (juce::Rectangle<int> bounds);

    void resized() override;
    void timerCallback() override;

    juce::ToggleButton onSwitch;
    sectionkit::LabelledKnob amount;
    std::array<sectionkit::LabelledKnob, 4> stages;
    PitchEnvDisplay display;

private:
    std::unique_ptr<sectionkit::ButtonAttachment> onAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PitchEnvSection)
};
