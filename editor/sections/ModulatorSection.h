#pragma once

#include "OperatorControls.h"

/**
    The panel of one modulator operator (MOD1 with ENV1, or MOD2 with ENV2): wave, ratio or fixed
    frequency, fine tune or multiplier, the "Fixed" and "On" switches, level and the envelope; or,
    in its harmonic view, the operator's 32-bar HarmonicEditor.

    The 5 Hz timer, in order: the Fixed switch follows keyboard tracking; the knob view shows the
    right knob of each pair and the ratio and fine texts; the open harmonic view reloads a newly
    chosen wave; the level and envelope labels show their values while held. The constructor runs
    it once, so the labels are right before the first paint.

    Message thread only.
*/
class ModulatorSection : public juce::Component,
                         private juce::Timer
{
public:
    /** prefix "MOD1" or "MOD2", envelopePrefix "ENV1" or "ENV2", and the operator's table. */
    ModulatorSection (juce::AudioProcessorValueTreeState& tree, TessorixProcessor& processor,
                      const juce::String& prefix, const juce::String& envelopePrefix, HarmonicTable& table);
    ~ModulatorSection() override;

    /** Switches between the knob view and the harmonic view, then lays out again. */
    void setHarmonicView (bool on);

    /** After a preset or state load: back to the knob view unless the mouse is over the bars. */
    void leaveHarmonicView()                            { controls.leaveHarmonicView(); }

    void writeHarmonicParameters()                      { controls.writeHarmonicParameters(); }

    bool isHarmonicView() const noexcept                { return controls.isHarmonicView(); }
    int getLastWave() const noexcept                    { return controls.getLastWave(); }

    /** The places of the controls in a panel of the given size. */
    struct Layout
    {
        juce::Rectangle<int> waveBox, viewButton, fixedSwitch, harmonicEditor;
        juce::Rectangle<int> onSwitch, frequency, fine, level;
        std::array<juce::Rectangle<int>, 4> envelope;
    };

    static Layout computeLayout (juce::Rectangle<int> bounds);

    void resized() override;
    void timerCallback() override;

    //==============================================================================
    OperatorControls controls;
    juce::ToggleButton onSwitch;
    sectionkit::LabelledKnob level;

private:
    std::unique_ptr<sectionkit::ButtonAttachment> onAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModulatorSection)
};
