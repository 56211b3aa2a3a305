#pragma once

#include "SectionKit.h"

/**
    The macro panel: the four macro knobs Vortex, Helix, Plasma and Time in one row, each showing
    its value while held (percentages, and the time knob as its factor, "1.00x" at the middle).

    Message thread only.
*/
class ModMatrixSection : public juce::Component,
                         private juce::Timer
{
public:
    explicit ModMatrixSection (juce::AudioProcessorValueTreeState& tree);
    ~ModMatrixSection() override;

    /** The four knob columns (knob above label) in a panel of the given size. */
    static std::array<juce::Rectangle<int>, 4> computeLayout (juce::Rectangle<int> bounds);

    void resized() override;
    void timerCallback() override;

    sectionkit::LabelledKnob vortex, helix, plasma, time;

private:
    std::array<sectionkit::LabelledKnob*, 4> knobs() noexcept     { return { &vortex, &helix, &plasma, &time }; }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModMatrixSection)
};
