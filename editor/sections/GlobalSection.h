#pragma once

#include "SectionKit.h"

/**
    The global panel: the "Mono" and "Rtrg" switches, then the glide time (Porta), drive, fold and
    output volume knobs.

    Message thread only.
*/
class GlobalSection : public juce::Component,
                      private juce::Timer
{
public:
    explicit GlobalSection (juce::AudioProcessorValueTreeState& tree);
    ~GlobalSection() override;

    struct Layout
    {
        juce::Rectangle<int> monoSwitch, retrigSwitch, porta, drive, fold, volume;
    };

    static Layout computeLayout (juce::Rectangle<int> bounds);

    void resized() override;
    void timerCallback() override;

    sectionkit::LabelledKnob volume, drive, fold, porta;
    juce::ToggleButton monoSwitch, retrigSwitch;

private:
    std::unique_ptr<sectionkit::ButtonAttachment> monoAttachment, retrigAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlobalSection)
};
